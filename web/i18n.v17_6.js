// Quor Vantile 17.6.0-rc6 keyed localizations, no DOM text matching
(function (global) {
  "use strict";

  const LANGUAGES = ["ko", "en", "ja", "zh-CN"];
  const STORAGE_KEY = "quor-vantile-language-v1";
  const CHANGE_EVENT = "quorvantile:language";
  const ATTRIBUTE_KEYS = [
    ["data-i18n-title", "title"],
    ["data-i18n-aria-label", "aria-label"],
    ["data-i18n-placeholder", "placeholder"],
    ["data-i18n-alt", "alt"],
  ];
  const MARKED = "[data-i18n],[data-i18n-title],[data-i18n-aria-label],[data-i18n-placeholder],[data-i18n-alt]";

  // The table is written by webtools/catalog.py from webtools/catalog.json; "ui." keys are the
  // first 12 hex digits of the SHA-256 of the Korean text, so a changed text gets a new key.
  const catalog = {
    // catalog:begin
    "ui.1a21470f811e": { "ko": "Quor Vantile 자동 클릭·동작 녹화", "en": "Quor Vantile · Auto clicker & macro recorder", "ja": "Quor Vantile · 自動クリック・操作記録", "zh-CN": "Quor Vantile · 自动点击与动作录制" },
    "ui.ebe208ce07d9": { "ko": "Quor Vantile 홈으로", "en": "Quor Vantile home", "ja": "Quor Vantile ホームへ", "zh-CN": "返回 Quor Vantile 首页" },
    "ui.72fbacf096bf": { "ko": "주 메뉴", "en": "Main menu", "ja": "メインメニュー", "zh-CN": "主菜单" },
    "ui.034999faab05": { "ko": "홈", "en": "Home", "ja": "ホーム", "zh-CN": "首页" },
    "ui.43a321c026ef": { "ko": "내 작업", "en": "My macros", "ja": "マイマクロ", "zh-CN": "我的宏" },
    "ui.19f9d4a5680e": { "ko": "언어 선택", "en": "Language", "ja": "表示言語", "zh-CN": "界面语言" },
    "ui.157f006d32cb": { "ko": "연결 확인 중", "en": "Checking connection…", "ja": "接続を確認中…", "zh-CN": "正在检查连接…" },
    "ui.dce601dd9098": { "ko": "Windows 연결됨 · v${v0}", "en": "Windows connected · v${v0}", "ja": "Windows 接続済み · v${v0}", "zh-CN": "Windows 已连接 · v${v0}" },
    "ui.dde574ea7294": { "ko": "알 수 없음", "en": "unknown", "ja": "不明", "zh-CN": "未知" },
    "ui.5bcdd3b25d44": { "ko": "Windows 미연결 · 다시 연결 중", "en": "Windows not connected · Reconnecting", "ja": "Windows 未接続 · 再接続中", "zh-CN": "Windows 未连接 · 正在重新连接" },
    "ui.22e511359c6a": { "ko": "실행 도구 미연결", "en": "Helper not connected", "ja": "実行ツール未接続", "zh-CN": "运行工具未连接" },
    "ui.2b484e584b30": { "ko": "디자인 체험 중", "en": "Design preview", "ja": "デザイン体験中", "zh-CN": "设计体验中" },
    "ui.90241a8d01e4": { "ko": "도움말", "en": "Help", "ja": "ヘルプ", "zh-CN": "帮助" },
    "ui.fd07cb10b31b": { "ko": "매크로 실행 중", "en": "Macro running", "ja": "マクロ実行中", "zh-CN": "宏正在运行" },
    "ui.ca7443b5a5a1": { "ko": "매크로 녹화 중", "en": "Recording a macro", "ja": "マクロ記録中", "zh-CN": "正在录制宏" },
    "ui.eb94bc687f6e": { "ko": "중지하려면", "en": "Press", "ja": "停止するには", "zh-CN": "如需停止，请按" },
    "ui.7e2d2f96a4ec": { "ko": "키를 누르세요", "en": "to stop", "ja": "キーを押してください", "zh-CN": "键" },
    "ui.25d0ae97f4a7": { "ko": "디자인 체험 모드", "en": "Design preview mode", "ja": "デザイン体験モード", "zh-CN": "设计体验模式" },
    "ui.8a5f671d50cb": { "ko": "이 미리보기는 실제 Windows 마우스·키보드를 조작하지 않아요.", "en": "This preview never moves your real Windows mouse or keyboard.", "ja": "このプレビューでは、実際の Windows のマウスやキーボードは操作されません。", "zh-CN": "此预览不会操作真实的 Windows 鼠标和键盘。" },
    "ui.97486f6ade76": { "ko": "코딩 없이 누구나 만드는 클릭·키보드 매크로", "en": "Click and keyboard macros anyone can make, no coding needed", "ja": "コーディング不要、誰でも作れるクリック・キーボードマクロ", "zh-CN": "无需编程，人人都能制作的点击与键盘宏" },
    "ui.0b08f32a4495": { "ko": "Windows 로컬 실행 도구 연결 · F7 실행 · F8 중지", "en": "Works with the Windows helper on this PC · F7 run · F8 stop", "ja": "Windows ローカル実行ツールと連携 · F7 実行 · F8 停止", "zh-CN": "连接本机 Windows 运行工具 · F7 运行 · F8 停止" },
    "ui.e0bdacb03885": { "ko": "처음 사용하시나요?", "en": "New here?", "ja": "初めてお使いですか？", "zh-CN": "第一次使用吗？" },
    "ui.61c4e6e605ca": { "ko": "자동 클릭은 클릭할 위치를 지정하고 반복 횟수를 정하면 돼요. 동작 녹화는 녹화를 누르고 평소 하던 일을 진행한 후 종료하면 돼요.", "en": "For auto clicking, place the spots to click and choose how often to repeat. To record, press Record, do your task as usual, then stop.", "ja": "自動クリックは、クリックする位置を決めて繰り返し回数を選ぶだけ。操作の記録は、記録を押していつもの作業をしてから終了するだけです。", "zh-CN": "自动点击：设置好点击位置和重复次数即可。动作录制：点击录制，照常完成操作后停止即可。" },
    "ui.5cc2c718dc86": { "ko": "녹화 중에는 비밀번호 입력을 피하세요. F7로 실행하고 F8로 중지하세요.", "en": "Avoid typing passwords while recording. Press F7 to run and F8 to stop.", "ja": "記録中はパスワードを入力しないでください。F7 で実行、F8 で停止します。", "zh-CN": "录制时请避免输入密码。按 F7 运行，按 F8 停止。" },
    "ui.ad1a664ad757": { "ko": "설치된 프로그램 관리", "en": "Manage the installed app", "ja": "インストール済みアプリの管理", "zh-CN": "管理已安装的程序" },
    "ui.6ffc73c4c2f2": { "ko": "설치 위치:", "en": "Install location:", "ja": "インストール先:", "zh-CN": "安装位置：" },
    "ui.fa7892449c64": { "ko": "설치 위치 복사", "en": "Copy location", "ja": "場所をコピー", "zh-CN": "复制安装位置" },
    "ui.6e7bce20591f": { "ko": "제거 도구 받기", "en": "Download the uninstaller", "ja": "アンインストーラーを入手", "zh-CN": "下载卸载工具" },
    "ui.a51abda2864e": { "ko": "직접 설치 위치를 변경한 경우 이 화면에 실행 도구가 알려준 실제 경로가 표시됩니다. 제거 도구도 해당 설치 위치를 확인합니다.", "en": "If you chose your own install location, this shows the actual path reported by the helper. The uninstaller checks that location too.", "ja": "インストール先を変更した場合は、実行ツールが伝えた実際のパスがここに表示されます。アンインストーラーもその場所を確認します。", "zh-CN": "如果您自行更改过安装位置，这里会显示运行工具报告的实际路径。卸载工具也会检查该位置。" },
    "ui.a9e1da81ef19": { "ko": "제거 도구를 실행하면 삭제 확인창이 열립니다. 제거하면 저장된 매크로도 삭제됩니다.", "en": "The uninstaller asks before removing anything. Uninstalling also deletes your saved macros.", "ja": "アンインストーラーを実行すると削除の確認画面が開きます。アンインストールすると保存したマクロも削除されます。", "zh-CN": "运行卸载工具时会先弹出确认窗口。卸载后，已保存的宏也会被删除。" },
    "ui.0aa4f812beac": { "ko": "확인했어요", "en": "Got it", "ja": "わかりました", "zh-CN": "知道了" },
    "ui.1e8c10206f5b": { "ko": "닫기", "en": "Close", "ja": "閉じる", "zh-CN": "关闭" },
    "ui.781f36bd12b4": { "ko": "설치 경로가 복사됐어요. Win + R로 열 수 있어요.", "en": "Install path copied. Open it with Win + R.", "ja": "インストール先をコピーしました。Win + R で開けます。", "zh-CN": "已复制安装路径，可用 Win + R 打开。" },
    "ui.d852b808bf3d": { "ko": "복사할 수 없어요: ${v0}", "en": "Couldn't copy: ${v0}", "ja": "コピーできません: ${v0}", "zh-CN": "无法复制：${v0}" },
    "ui.d41b830dbe67": { "ko": "Windows 실행 도구에 연결됐어요.", "en": "Connected to the Windows helper.", "ja": "Windows 実行ツールに接続しました。", "zh-CN": "已连接到 Windows 运行工具。" },
    "ui.8b38dad73a24": { "ko": "연결되지 않았어요. 실행 도구를 확인해 주세요.", "en": "Not connected. Please check the helper.", "ja": "接続できませんでした。実行ツールを確認してください。", "zh-CN": "未能连接，请检查运行工具。" },
    "ui.7412dffb303c": { "ko": "Windows 실행 도구가 연결되어 있지 않아요", "en": "The Windows helper isn't connected", "ja": "Windows 実行ツールが接続されていません", "zh-CN": "Windows 运行工具未连接" },
    "ui.c7da6d2d89da": { "ko": "Windows 실행 도구를 먼저 설치하고 실행해주세요.", "en": "Install and start the Windows helper first.", "ja": "先に Windows 実行ツールをインストールして起動してください。", "zh-CN": "请先安装并启动 Windows 运行工具。" },
    "ui.dcad9389ebf3": { "ko": "로컬 연결 실패", "en": "Local connection failed", "ja": "ローカル接続に失敗しました", "zh-CN": "本地连接失败" },
    "ui.a5a4a0f1e03f": { "ko": "잘못된 실행 도구 응답", "en": "Unexpected answer from the helper", "ja": "実行ツールの応答が正しくありません", "zh-CN": "运行工具的响应无效" },
    "ui.9202f112365e": { "ko": "F7 설정 동기화 실패: ${v0}", "en": "Couldn't sync the F7 settings: ${v0}", "ja": "F7 設定の同期に失敗しました: ${v0}", "zh-CN": "F7 设置同步失败：${v0}" },
    "ui.367009a5d38e": { "ko": "✦ 코딩 없이, 누구나 쉽게", "en": "✦ No coding. Easy for everyone.", "ja": "✦ コーディング不要、誰でもかんたん", "zh-CN": "✦ 无需编程，人人都能轻松上手" },
    "ui.d72ef350002b": { "ko": "반복 작업은 이제,", "en": "Repetitive work,", "ja": "繰り返し作業は、", "zh-CN": "重复的工作，" },
    "ui.4cf28bcfafb0": { "ko": "간단하게 끝내세요.", "en": "done in a few clicks.", "ja": "もっとシンプルに。", "zh-CN": "从此轻松搞定。" },
    "ui.8c5f8020719f": { "ko": "클릭 또는 녹화 중 원하는 방법만 고르면 돼요.", "en": "Just pick clicking or recording, whichever suits you.", "ja": "クリックか記録か、好きな方法を選ぶだけ。", "zh-CN": "在点击和录制中选一种喜欢的方式即可。" },
    "ui.e5b85d36fadf": { "ko": "설정한 작업은 저장하고 언제든 다시 사용할 수 있어요.", "en": "Save what you set up and reuse it any time.", "ja": "設定した作業は保存して、いつでも使い回せます。", "zh-CN": "设置好的任务可以保存，随时再用。" },
    "ui.81ed0c6283dd": { "ko": "자동 클릭 • 키보드 매크로", "en": "Auto click • Keyboard macro", "ja": "自動クリック • キーボードマクロ", "zh-CN": "自动点击 • 键盘宏" },
    "ui.b7fdf7f0f9ac": { "ko": "클릭과 키보드 입력을", "en": "Runs clicks and keystrokes", "ja": "クリックとキー入力を", "zh-CN": "按您想要的顺序" },
    "ui.7907a3791c91": { "ko": "원하는 순서대로 실행해요.", "en": "in the order you choose.", "ja": "好きな順番で実行します。", "zh-CN": "执行点击和键盘输入。" },
    "ui.31d252838e0a": { "ko": "드래그로 위치 선택", "en": "Drag to place", "ja": "ドラッグで位置指定", "zh-CN": "拖动选择位置" },
    "ui.0705f4687b95": { "ko": "내 동작 녹화하기", "en": "Record what I do", "ja": "自分の操作を記録", "zh-CN": "录制我的操作" },
    "ui.b0d7a4aab2be": { "ko": "마우스·키보드 사용을 기록해", "en": "Captures your mouse and keyboard", "ja": "マウスとキーボードの操作を記録して", "zh-CN": "记录鼠标和键盘操作，" },
    "ui.032f2f4cecf1": { "ko": "똑같이 다시 실행해요.", "en": "and plays it back exactly.", "ja": "そのまま再実行します。", "zh-CN": "再原样重现。" },
    "ui.655888fca9ac": { "ko": "한 번 녹화, 반복 실행", "en": "Record once, replay often", "ja": "一度記録して何度でも", "zh-CN": "录制一次，反复执行" },
    "ui.8c55a0e0baad": { "ko": "처음이라도 괜찮아요.", "en": "New to this? No problem.", "ja": "初めてでも大丈夫。", "zh-CN": "第一次使用也没关系。" },
    "ui.2f82094dbb9e": { "ko": "필요한 기능 하나만 선택하세요.", "en": "Just pick the one thing you need.", "ja": "必要な機能をひとつ選ぶだけです。", "zh-CN": "只需选择您需要的一项功能。" },
    "ui.0e1d8606cbc1": { "ko": "저장한 작업 열기", "en": "Open saved macros", "ja": "保存した作業を開く", "zh-CN": "打开已保存的宏" },
    "ui.f9135dc90a7f": { "ko": "✓ Windows 전체 화면 지원", "en": "✓ Works across your whole Windows screen", "ja": "✓ Windows の全画面に対応", "zh-CN": "✓ 支持 Windows 全屏幕" },
    "ui.385b8ef924e8": { "ko": "✓ 내 PC에 안전하게 저장", "en": "✓ Saved safely on your PC", "ja": "✓ 自分の PC に安全に保存", "zh-CN": "✓ 安全保存在您的电脑上" },
    "ui.fc33bb4bee0c": { "ko": "✓ F7 실행 · F8 중지", "en": "✓ F7 to run · F8 to stop", "ja": "✓ F7 で実行 · F8 で停止", "zh-CN": "✓ F7 运行 · F8 停止" },
    "ui.048aaeb75385": { "ko": "클릭하고, 입력하고, 반복해요.", "en": "Click, type, repeat.", "ja": "クリックして、入力して、繰り返す。", "zh-CN": "点击、输入、重复。" },
    "ui.be27fc3c50a5": { "ko": "동작을 추가한 뒤 오른쪽 실행 순서를 드래그해 정리하세요.", "en": "Add actions, then drag them into place in the run order on the right.", "ja": "動作を追加したら、右の実行順をドラッグして並べ替えましょう。", "zh-CN": "添加动作后，在右侧的执行顺序中拖动整理。" },
    "ui.16c1d5262423": { "ko": "동작 녹화", "en": "Record actions", "ja": "操作の記録", "zh-CN": "动作录制" },
    "ui.af05d8cb62cd": { "ko": "하던 일을 그대로 반복해요.", "en": "Repeat what you did, exactly.", "ja": "いつもの作業をそのまま繰り返します。", "zh-CN": "原样重复您做过的操作。" },
    "ui.480ac56aef0b": { "ko": "녹화를 누르고 평소처럼 사용하면 돼요.", "en": "Press Record and work as usual.", "ja": "記録を押して、いつもどおり操作するだけです。", "zh-CN": "点击录制，然后照常操作即可。" },
    "ui.fcfdb3ab0c77": { "ko": "저장한 매크로를 필요할 때 다시 불러오세요.", "en": "Bring back your saved macros whenever you need them.", "ja": "保存したマクロを、必要なときに呼び出せます。", "zh-CN": "需要时随时载入已保存的宏。" },
    "ui.aaf709a088ce": { "ko": "실행 순서 자세히 편집", "en": "Edit the run order in detail", "ja": "実行順を詳しく編集", "zh-CN": "详细编辑执行顺序" },
    "ui.36cc95822bde": { "ko": "≡ 손잡이를 드래그하여 순서를 변경하고, 입력값을 수정하세요.", "en": "≡ Drag the handles to reorder, and edit the values.", "ja": "≡ ハンドルをドラッグして順番を変え、値を編集してください。", "zh-CN": "≡ 拖动手柄调整顺序，并修改输入值。" },
    "ui.b713230619e8": { "ko": "← 처음으로", "en": "← Back to start", "ja": "← 最初の画面へ", "zh-CN": "← 返回首页" },
    "ui.fff8e90cec7c": { "ko": "← 이전 화면으로", "en": "← Back", "ja": "← 前の画面へ", "zh-CN": "← 返回上一页" },
    "ui.3933b5afc3a0": { "ko": "Quor Vantile 로컬 연결 확인", "en": "Quor Vantile local connection check", "ja": "Quor Vantile ローカル接続の確認", "zh-CN": "Quor Vantile 本地连接检查" },
    "ui.d79b1c48a16a": { "ko": "Quor Vantile 연결 확인", "en": "Quor Vantile connection check", "ja": "Quor Vantile 接続確認", "zh-CN": "Quor Vantile 连接检查" },
    "ui.e92dc5d09dba": { "ko": "Windows 실행 도구의 응답을 확인하고 있어요.", "en": "Checking that the Windows helper responds…", "ja": "Windows 実行ツールの応答を確認しています…", "zh-CN": "正在确认 Windows 运行工具的响应…" },
    "ui.f7041ae4118c": { "ko": "창 닫기", "en": "Close window", "ja": "ウィンドウを閉じる", "zh-CN": "关闭窗口" },
    "ui.55f51310fa8d": { "ko": "연결 확인창을 웹사이트에서 다시 열어 주세요.", "en": "Please reopen this check from the website.", "ja": "接続確認ウィンドウをウェブサイトから開き直してください。", "zh-CN": "请从网站重新打开连接检查窗口。" },
    "ui.99f2acf7ff65": { "ko": "실행 도구가 응답하지 않았어요.", "en": "The helper didn't respond.", "ja": "実行ツールが応答しませんでした。", "zh-CN": "运行工具没有响应。" },
    "ui.a44379eb42c1": { "ko": "실행 도구를 확인하지 못했어요.", "en": "Couldn't confirm the helper.", "ja": "実行ツールを確認できませんでした。", "zh-CN": "无法确认运行工具。" },
    "ui.76a550de6aa2": { "ko": "연결 확인 완료! 잠시 후 이 창이 닫힙니다.", "en": "Connection confirmed! This window will close in a moment.", "ja": "接続を確認しました！このウィンドウはまもなく閉じます。", "zh-CN": "连接确认完成！此窗口即将关闭。" },
    "ui.cccfc8c6f5d5": { "ko": "연결 확인이 실패했어요.", "en": "The connection check failed.", "ja": "接続確認に失敗しました。", "zh-CN": "连接检查失败。" },
    "status.actionCount": { "ko": "${count}개", "en": "${count} steps", "ja": "${count}件", "zh-CN": "${count} 个" },
    "step.click": { "ko": "클릭 (${x}, ${y})", "en": "Click (${x}, ${y})", "ja": "クリック (${x}, ${y})", "zh-CN": "点击 (${x}, ${y})" },
    "step.wait": { "ko": "대기 ${ms}ms", "en": "Wait ${ms} ms", "ja": "待機 ${ms}ms", "zh-CN": "等待 ${ms} 毫秒" },
    "step.hotkey": { "ko": "단축키: ${key}", "en": "Shortcut: ${key}", "ja": "ショートカット: ${key}", "zh-CN": "快捷键：${key}" },
    "step.text": { "ko": "글자 입력: ${value}", "en": "Type: ${value}", "ja": "文字入力: ${value}", "zh-CN": "输入文字：${value}" },
    "summary.forever": { "ko": "${count}개 동작을 중지할 때까지 계속 반복해요", "en": "Repeats ${count} steps until you stop them", "ja": "${count}個の動作を停止するまで繰り返します", "zh-CN": "重复 ${count} 个动作，直到手动停止" },
    "summary.times": { "ko": "${count}개 동작을 ${repeat}번 반복해요", "en": "Runs ${count} steps ${repeat} times", "ja": "${count}個の動作を${repeat}回繰り返します", "zh-CN": "${count} 个动作重复 ${repeat} 次" },
    "notice.waitChange": { "ko": "대기 시간을 ${seconds}초로 변경했어요.", "en": "Wait changed to ${seconds} s.", "ja": "待機時間を${seconds}秒に変更しました。", "zh-CN": "等待时间已改为 ${seconds} 秒。" },
    "notice.shortcutAdded": { "ko": "${key} 키 동작을 추가했어요.", "en": "Added a ${key} key step.", "ja": "${key} キーの動作を追加しました。", "zh-CN": "已添加 ${key} 按键动作。" },
    "notice.saved": { "ko": "✓ “${name}” 저장 완료 · 내 작업에서 다시 열 수 있어요.", "en": "✓ Saved “${name}” · Open it again from My macros.", "ja": "✓ 「${name}」を保存しました · マイマクロからいつでも開けます。", "zh-CN": "✓ 已保存“${name}” · 可在“我的宏”中再次打开。" },
    "notice.loaded": { "ko": "✓ “${name}” 작업을 불러왔어요.", "en": "✓ Loaded “${name}”.", "ja": "✓ 「${name}」を読み込みました。", "zh-CN": "✓ 已载入“${name}”。" },
    "notice.fileLoaded": { "ko": "✓ “${name}” 파일을 불러와 저장했어요.", "en": "✓ Imported and saved “${name}”.", "ja": "✓ 「${name}」をファイルから読み込んで保存しました。", "zh-CN": "✓ 已导入并保存“${name}”。" },
    "notice.exported": { "ko": "✓ ${filename} 파일로 내보냈어요.", "en": "✓ Exported as ${filename}.", "ja": "✓ ${filename} に書き出しました。", "zh-CN": "✓ 已导出为 ${filename}。" },
    "notice.overwrite": { "ko": "“${name}” 작업이 이미 있어요. 덮어쓸까요?", "en": "“${name}” already exists. Replace it?", "ja": "「${name}」はすでにあります。上書きしますか？", "zh-CN": "“${name}”已存在，要覆盖吗？" },
    "notice.delete": { "ko": "“${name}” 작업을 삭제할까요?", "en": "Delete “${name}”?", "ja": "「${name}」を削除しますか？", "zh-CN": "要删除“${name}”吗？" },
    "notice.error": { "ko": "${action}: ${error}", "en": "${action}: ${error}", "ja": "${action}: ${error}", "zh-CN": "${action}: ${error}" },
    "notice.waitSeconds": { "ko": "${seconds}초 대기", "en": "Wait ${seconds} s", "ja": "${seconds}秒待機", "zh-CN": "等待 ${seconds} 秒" },
    "status.actionIndex": { "ko": "${n}번 동작 삭제", "en": "Delete step ${n}", "ja": "${n}番目の動作を削除", "zh-CN": "删除第 ${n} 个动作" },
    "status.positionIndex": { "ko": "${n}번 위치 삭제", "en": "Remove position ${n}", "ja": "位置 ${n} を削除", "zh-CN": "删除位置 ${n}" },
    "status.positionX": { "ko": "${n}번 위치 X 좌표", "en": "Position ${n}, X", "ja": "位置 ${n} の X 座標", "zh-CN": "位置 ${n} 的 X 坐标" },
    "status.positionY": { "ko": "${n}번 위치 Y 좌표", "en": "Position ${n}, Y", "ja": "位置 ${n} の Y 座標", "zh-CN": "位置 ${n} 的 Y 坐标" },
    "status.countRecorded": { "ko": "${count}개 동작을 녹화했어요.", "en": "Recorded ${count} steps.", "ja": "${count}個の動作を記録しました。", "zh-CN": "已录制 ${count} 个动作。" },
    "status.moreCount": { "ko": "외 ${count}개 동작", "en": "and ${count} more", "ja": "ほか${count}個の動作", "zh-CN": "另有 ${count} 个动作" },
    "status.loading": { "ko": "${attempt}/${total}번째 연결 확인 중", "en": "Checking the connection (${attempt}/${total})…", "ja": "接続を確認中 (${attempt}/${total})…", "zh-CN": "正在检查连接（${attempt}/${total}）…" },
    "status.agentOld": { "ko": "이전 버전 실행 도구(v${version})에 연결됐어요. 업데이트해 주세요.", "en": "Connected to an older helper (v${version}). Please update it.", "ja": "古い実行ツール (v${version}) に接続しました。更新してください。", "zh-CN": "已连接到旧版运行工具（v${version}），请更新。" },
    "status.agentReady": { "ko": "실행 도구(v${version})가 응답하고 있어요.", "en": "The helper (v${version}) is responding.", "ja": "実行ツール (v${version}) が応答しています。", "zh-CN": "运行工具（v${version}）正在响应。" },
    "status.agentLegacy": { "ko": "다른 방식으로 버전을 확인하는 실행 도구(v${version})를 찾았어요.", "en": "Found a helper (v${version}) that reports its version the older way.", "ja": "別の方式でバージョンを確認する実行ツール (v${version}) が見つかりました。", "zh-CN": "发现以旧方式报告版本的运行工具（v${version}）。" },
    "status.defaultFolder": { "ko": "기본 설치 위치: ${path}", "en": "Default install location: ${path}", "ja": "既定のインストール先: ${path}", "zh-CN": "默认安装位置：${path}" },
    "status.chooseFolder": { "ko": "설치 위치를 고르려면 내려받은 ${file} 파일을 실행하세요.", "en": "To choose the install folder, run the downloaded ${file}.", "ja": "インストール先を選ぶには、ダウンロードした ${file} を実行してください。", "zh-CN": "如需选择安装位置，请运行已下载的 ${file}。" },
    "error.request": { "ko": "연결 요청에 실패했어요 (HTTP ${status}).", "en": "The request failed (HTTP ${status}).", "ja": "リクエストに失敗しました (HTTP ${status})。", "zh-CN": "请求失败（HTTP ${status}）。" },
    "error.native": { "ko": "Windows 실행 중 오류가 발생했어요. 실행 도구 상태를 확인해 주세요.", "en": "Something went wrong while running on Windows. Please check the helper.", "ja": "Windows での実行中にエラーが発生しました。実行ツールの状態を確認してください。", "zh-CN": "在 Windows 上运行时出错，请检查运行工具的状态。" },
    "status.agentI18nOutdated": { "ko": "설치된 실행 도구의 번역이 이전 버전이에요.", "en": "The installed helper still has older translations.", "ja": "インストール済みの実行ツールの翻訳が古いバージョンです。", "zh-CN": "已安装的运行工具使用的是旧版翻译。" },
    "status.updateWindowsAgent": { "ko": "Windows 실행 도구 업데이트", "en": "Update the Windows helper", "ja": "Windows 実行ツールを更新", "zh-CN": "更新 Windows 运行工具" },
    // catalog:end
  };

  function accepted(code) {
    return typeof code === "string" && LANGUAGES.includes(code);
  }

  let language = "ko";
  try {
    const saved = global.localStorage.getItem(STORAGE_KEY);
    if (accepted(saved)) language = saved;
  } catch (_) {
    // Blocked storage (private mode) only loses the remembered choice.
  }
  try {
    const fromAddress = new URLSearchParams(global.location.search).get("lang");
    if (accepted(fromAddress)) language = fromAddress;
  } catch (_) {
    // No address to read: keep the stored or default language.
  }

  function t(key, variables) {
    const vars = variables || {};
    const entry = Object.prototype.hasOwnProperty.call(catalog, key) ? catalog[key] : undefined;
    if (!entry) {
      global.console.warn("[Quorvantile i18n] unknown key", key);
      return "[" + key + "]";
    }
    let text = entry[language];
    if (text === null || text === undefined) text = entry.ko;
    return String(text).replace(/\$\{([A-Za-z0-9_]+)\}/g, (whole, name) =>
      Object.prototype.hasOwnProperty.call(vars, name) ? String(vars[name]) : whole);
  }

  function tr(value) {
    return value === null || value === undefined ? "" : String(value);
  }

  function translateElement(element) {
    const key = element.getAttribute("data-i18n");
    if (key) element.textContent = t(key);
    for (const [marker, attribute] of ATTRIBUTE_KEYS) {
      const attributeKey = element.getAttribute(marker);
      if (attributeKey) element.setAttribute(attribute, t(attributeKey));
    }
  }

  function apply(root) {
    const doc = global.document;
    const start = root || doc;
    if (start.nodeType === 1) translateElement(start);
    for (const element of start.querySelectorAll(MARKED)) translateElement(element);
    for (const selector of doc.querySelectorAll("[data-language-selector]")) selector.value = language;
    doc.documentElement.setAttribute("lang", language);
    const title = doc.querySelector("title");
    if (title && title.hasAttribute("data-i18n")) doc.title = t(title.getAttribute("data-i18n"));
  }

  function setLanguage(code) {
    if (!accepted(code)) return;
    language = code;
    try {
      global.localStorage.setItem(STORAGE_KEY, code);
    } catch (_) {
      // The page still switches; only the memory of the choice is lost.
    }
    apply(global.document);
    global.document.dispatchEvent(new global.CustomEvent(CHANGE_EVENT, { detail: { language: code } }));
  }

  global.qvI18n = {
    build: "17.6.0-rc6",
    get language() {
      return language;
    },
    t,
    tr,
    apply,
    update: apply,
    setLanguage,
    catalog,
  };

  function start() {
    apply(global.document);
    for (const selector of global.document.querySelectorAll("[data-language-selector]")) {
      selector.addEventListener("change", () => setLanguage(selector.value));
    }
  }

  if (global.document) {
    if (global.document.readyState === "loading") {
      global.document.addEventListener("DOMContentLoaded", start, { once: true });
    } else {
      start();
    }
  }
})(typeof window !== "undefined" ? window : globalThis);
