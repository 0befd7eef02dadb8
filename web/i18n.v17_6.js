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
    "ui.55454ad56590": { "ko": "+ Enter", "en": "+ Enter", "ja": "+ Enter", "zh-CN": "+ Enter" },
    "ui.27f9e7cec1b3": { "ko": "+ 글자 입력", "en": "+ Type text", "ja": "+ 文字入力", "zh-CN": "+ 输入文字" },
    "ui.06ba0e5e18c6": { "ko": "+ 글자 추가", "en": "+ Add text", "ja": "+ 文字を追加", "zh-CN": "+ 添加文字" },
    "ui.38ff8dce249c": { "ko": "+ 대기", "en": "+ Wait", "ja": "+ 待機", "zh-CN": "+ 等待" },
    "ui.60f536f98c23": { "ko": "+ 스크롤", "en": "+ Scroll", "ja": "+ スクロール", "zh-CN": "+ 滚动" },
    "ui.0f3078dd4b59": { "ko": "+ 클릭", "en": "+ Click", "ja": "+ クリック", "zh-CN": "+ 点击" },
    "ui.1e8debbacc8e": { "ko": "+ 키 추가", "en": "+ Add key", "ja": "+ キーを追加", "zh-CN": "+ 添加按键" },
    "ui.d0011c9ba28f": { "ko": "10번", "en": "10×", "ja": "10回", "zh-CN": "10 次" },
    "ui.9b9d993fd01f": { "ko": "50번", "en": "50×", "ja": "50回", "zh-CN": "50 次" },
    "ui.f93bd4202c86": { "ko": "100번", "en": "100×", "ja": "100回", "zh-CN": "100 次" },
    "ui.82945ddea7b4": { "ko": "3초", "en": "3 s", "ja": "3秒", "zh-CN": "3 秒" },
    "ui.0eb564e10046": { "ko": "5초", "en": "5 s", "ja": "5秒", "zh-CN": "5 秒" },
    "ui.9fe307a68a35": { "ko": "10초", "en": "10 s", "ja": "10秒", "zh-CN": "10 秒" },
    "ui.a6ec84bf0b00": { "ko": "2배", "en": "2×", "ja": "2倍", "zh-CN": "2 倍" },
    "ui.c9caf49dda01": { "ko": "Windows 전체 화면에서 번호 아이콘을 드래그하거나 좌표를 직접 입력하세요.", "en": "Drag the numbered icons anywhere on the Windows screen, or type the coordinates.", "ja": "Windows 画面全体で番号アイコンをドラッグするか、座標を直接入力してください。", "zh-CN": "在整个 Windows 屏幕上拖动编号图标，或直接输入坐标。" },
    "ui.bf2e5be6ee91": { "ko": "작업 저장", "en": "Save", "ja": "保存", "zh-CN": "保存" },
    "ui.459727d294c7": { "ko": "≡ 손잡이를 잡고 원하는 순서로 드래그하세요.", "en": "≡ Drag a handle to put the steps in order.", "ja": "≡ ハンドルをつかんで好きな順にドラッグしてください。", "zh-CN": "≡ 拖动手柄，按想要的顺序排列。" },
    "ui.301b13bb1e7d": { "ko": "⚙ 더 자세히 설정하기", "en": "⚙ More settings", "ja": "⚙ 詳細設定", "zh-CN": "⚙ 更多设置" },
    "ui.3e59bbdff6ad": { "ko": "내보낸 JSON에는 녹화된 키 입력이 포함될 수 있어요. 파일 공유 시 주의하세요.", "en": "Exported JSON may contain recorded keystrokes. Take care when sharing files.", "ja": "書き出した JSON には記録したキー入力が含まれることがあります。ファイルの共有にはご注意ください。", "zh-CN": "导出的 JSON 可能包含录制的按键，分享文件时请注意。" },
    "ui.f947b9936da8": { "ko": "녹화 끝내기", "en": "Stop recording", "ja": "記録を終了", "zh-CN": "结束录制" },
    "ui.4a1629a27343": { "ko": "녹화 대기 중", "en": "Ready to record", "ja": "記録待機中", "zh-CN": "等待录制" },
    "ui.255c28fd0ac2": { "ko": "녹화 시작", "en": "Start recording", "ja": "記録開始", "zh-CN": "开始录制" },
    "ui.bc9c1e1ec173": { "ko": "녹화 시작을 눌러주세요", "en": "Press Start recording", "ja": "記録開始を押してください", "zh-CN": "请按“开始录制”" },
    "ui.fa348f547389": { "ko": "녹화를 완료하면 내용이 여기에 표시돼요.", "en": "Your recording shows up here when you finish.", "ja": "記録を終えると内容がここに表示されます。", "zh-CN": "录制完成后，内容会显示在这里。" },
    "ui.64ca78c6fb50": { "ko": "녹화한 동작 실행", "en": "Play recording", "ja": "記録した動作を実行", "zh-CN": "运行录制的动作" },
    "ui.36ad8304aae1": { "ko": "녹화한 동작을 계속 재생 · F8 또는 ■ 중지", "en": "Replays the recording nonstop · F8 or ■ stops", "ja": "記録した動作を連続再生 · F8 または ■ で停止", "zh-CN": "连续回放录制的动作 · F8 或 ■ 停止" },
    "ui.bfc8b9fcdedc": { "ko": "녹화한 작업", "en": "Recorded macro", "ja": "記録した作業", "zh-CN": "录制的任务" },
    "ui.e27ca16cb842": { "ko": "느리게 (0.5배)", "en": "Slow (0.5×)", "ja": "ゆっくり (0.5倍)", "zh-CN": "慢速（0.5 倍）" },
    "ui.1605c317029f": { "ko": "다시 실행하기", "en": "Play it again", "ja": "もう一度実行", "zh-CN": "再次运行" },
    "ui.fe8466ad4922": { "ko": "동작 사이의 대기 시간은 위", "en": "Pauses between steps go in", "ja": "動作の間の待機時間は、上の", "zh-CN": "动作之间的等待时间，请在上方" },
    "ui.f91ee76eea6a": { "ko": "로 추가하세요.", "en": " to add one.", "ja": "で追加してください。", "zh-CN": "添加。" },
    "ui.0af9865bb848": { "ko": "마우스 이동, 클릭, 키보드 입력을 기록할 수 있어요.", "en": "Records mouse moves, clicks and keyboard input.", "ja": "マウスの移動、クリック、キーボード入力を記録できます。", "zh-CN": "可记录鼠标移动、点击和键盘输入。" },
    "ui.c71f48094e09": { "ko": "매크로 실행", "en": "Run macro", "ja": "マクロを実行", "zh-CN": "运行宏" },
    "ui.8d4106bc8129": { "ko": "몇 번 반복할까요?", "en": "How many times?", "ja": "何回繰り返しますか？", "zh-CN": "重复几次？" },
    "ui.2adbfeca98dd": { "ko": "모두 삭제", "en": "Delete all", "ja": "すべて削除", "zh-CN": "全部删除" },
    "ui.9cb0ac278d5a": { "ko": "바로 시작", "en": "Start at once", "ja": "すぐに開始", "zh-CN": "立即开始" },
    "ui.8b9fce7dc872": { "ko": "번 반복", "en": "times", "ja": "回繰り返す", "zh-CN": "次" },
    "ui.6036bfee49ec": { "ko": "보통 (1배)", "en": "Normal (1×)", "ja": "ふつう (1倍)", "zh-CN": "正常（1 倍）" },
    "ui.2c0097e29d67": { "ko": "비밀번호·결제 정보 입력 시에는 반드시 녹화를 멈춰주세요.", "en": "Always stop recording before typing passwords or payment details.", "ja": "パスワードや決済情報を入力するときは、必ず記録を止めてください。", "zh-CN": "输入密码或支付信息时，请务必停止录制。" },
    "ui.4dbbd0f179ed": { "ko": "빠르게 (1.5배)", "en": "Fast (1.5×)", "ja": "速く (1.5倍)", "zh-CN": "快速（1.5 倍）" },
    "ui.2fb9f2e7b48a": { "ko": "수정사항 적용", "en": "Apply changes", "ja": "変更を適用", "zh-CN": "应用修改" },
    "ui.18c510591b4b": { "ko": "시작 전 대기", "en": "Wait before start", "ja": "開始前の待機", "zh-CN": "开始前等待" },
    "ui.5d51e44a7fab": { "ko": "실제 화면에서 배치하거나 X·Y 좌표를 직접 수정할 수 있어요.", "en": "Place them on the real screen or edit X and Y here.", "ja": "実際の画面で配置するか、X・Y 座標を直接修正できます。", "zh-CN": "可在真实屏幕上放置，或直接修改 X、Y 坐标。" },
    "ui.018f4d7c5e9a": { "ko": "실행 ·", "en": "run ·", "ja": "実行 ·", "zh-CN": "运行 ·" },
    "ui.b731281f45b4": { "ko": "실행 계획", "en": "Run plan", "ja": "実行プラン", "zh-CN": "执行计划" },
    "ui.c0e7160ca6c3": { "ko": "실행 속도", "en": "Playback speed", "ja": "実行速度", "zh-CN": "运行速度" },
    "ui.4613a5cff41b": { "ko": "실행 순서", "en": "Run order", "ja": "実行順序", "zh-CN": "执行顺序" },
    "ui.696c13413e0f": { "ko": "실행 순서 편집", "en": "Edit run order", "ja": "実行順序を編集", "zh-CN": "编辑执行顺序" },
    "ui.3a863cffeff7": { "ko": "실행 순서와 반복 설정을 함께 저장해요. 저장 후에도 이 화면에서 계속 작업할 수 있어요.", "en": "Saves the run order together with the repeat settings. You can keep working here after saving.", "ja": "実行順序と繰り返し設定を一緒に保存します。保存後もこの画面で作業を続けられます。", "zh-CN": "执行顺序和重复设置会一起保存。保存后仍可在此界面继续操作。" },
    "ui.d3c4eb0785dc": { "ko": "실행 전 3초 동안 준비할 수 있어요.", "en": "You get 3 seconds to get ready before it starts.", "ja": "実行前に3秒間の準備時間があります。", "zh-CN": "运行前有 3 秒准备时间。" },
    "ui.dd5b8bfef8a2": { "ko": "실행 준비", "en": "Ready to run", "ja": "実行準備OK", "zh-CN": "准备就绪" },
    "ui.99ec2519545d": { "ko": "실행 중지", "en": "Stop", "ja": "実行を停止", "zh-CN": "停止运行" },
    "ui.f4a3e79e85f3": { "ko": "아직 동작이 없어요. 위의 버튼으로 추가해 보세요.", "en": "No steps yet. Add some with the buttons above.", "ja": "まだ動作がありません。上のボタンで追加してみましょう。", "zh-CN": "还没有动作，请用上方按钮添加。" },
    "ui.0683089808d3": { "ko": "아직 저장한 작업이 없어요. 위에 이름을 적고 저장해 보세요.", "en": "Nothing saved yet. Enter a name above and save.", "ja": "まだ保存した作業はありません。上に名前を入力して保存してみましょう。", "zh-CN": "还没有保存的任务。请在上方输入名称并保存。" },
    "ui.5d984f51bea5": { "ko": "안전한 녹화 안내", "en": "Record safely", "ja": "安全な記録のご案内", "zh-CN": "安全录制提示" },
    "ui.ad0a71c6ce50": { "ko": "얼마나 반복할까요?", "en": "How often should it repeat?", "ja": "どのくらい繰り返しますか？", "zh-CN": "要重复多少次？" },
    "ui.193afab29c4b": { "ko": "에서", "en": " above: use", "ja": "の", "zh-CN": "中用" },
    "ui.014b0ea18119": { "ko": "예: 매일 반복하는 작업", "en": "e.g. Daily routine", "ja": "例: 毎日の繰り返し作業", "zh-CN": "例如：每天重复的任务" },
    "ui.74ff8ecd989e": { "ko": "예: 안녕하세요", "en": "e.g. Hello", "ja": "例: こんにちは", "zh-CN": "例如：你好" },
    "ui.f5fb6faaf1ef": { "ko": "원형 번호를 Windows 화면 어디든 드래그하세요. Enter로 완료해요.", "en": "Drag the round numbers anywhere on the Windows screen. Press Enter to finish.", "ja": "丸い番号を Windows 画面のどこへでもドラッグしてください。Enter で完了します。", "zh-CN": "将圆形编号拖到 Windows 屏幕任意位置，按 Enter 完成。" },
    "ui.638fe880b11e": { "ko": "위에서부터 순서대로 실행돼요", "en": "Runs from top to bottom", "ja": "上から順に実行されます", "zh-CN": "从上到下依次执行" },
    "ui.7f76f26fa9a2": { "ko": "이 작업 저장", "en": "Save this macro", "ja": "この作業を保存", "zh-CN": "保存此任务" },
    "ui.90dd6ff5e2fa": { "ko": "입력할 글자", "en": "Text to type", "ja": "入力する文字", "zh-CN": "要输入的文字" },
    "ui.c2426a18b4e4": { "ko": "자세히 편집 →", "en": "Edit in detail →", "ja": "詳しく編集 →", "zh-CN": "详细编辑 →" },
    "ui.de841035bc8a": { "ko": "작업 이름", "en": "Name", "ja": "作業名", "zh-CN": "任务名称" },
    "ui.6266cc37af84": { "ko": "작업 이름 입력 (예: 문서 반복 클릭)", "en": "Enter a name (e.g. Document clicks)", "ja": "作業名を入力 (例: 文書の繰り返しクリック)", "zh-CN": "输入任务名称（例如：文档重复点击）" },
    "ui.c0025a15ab2c": { "ko": "저장 창 닫기", "en": "Close the save window", "ja": "保存ウィンドウを閉じる", "zh-CN": "关闭保存窗口" },
    "ui.5087db04e9f7": { "ko": "저장하기", "en": "Save", "ja": "保存する", "zh-CN": "保存" },
    "ui.b29857bc1df6": { "ko": "전체 화면에서 위치 정하기", "en": "Place on full screen", "ja": "全画面で位置を決める", "zh-CN": "在全屏上指定位置" },
    "ui.f437fe8cde93": { "ko": "중지 (Windows 전체 적용)", "en": "stop (all of Windows)", "ja": "停止 (Windows 全体で有効)", "zh-CN": "停止（适用于整个 Windows）" },
    "ui.6cbf20d312f1": { "ko": "중지할 때까지 계속 반복", "en": "Repeat until stopped", "ja": "停止するまで繰り返す", "zh-CN": "重复直到停止" },
    "ui.be876433993a": { "ko": "취소", "en": "Cancel", "ja": "キャンセル", "zh-CN": "取消" },
    "ui.26ae4b2e2dde": { "ko": "클릭한 다음 글자를 입력하거나 단축키를 누르게 할 수 있어요.", "en": "After a click, type text or press a shortcut.", "ja": "クリックの後に文字を入力したり、ショートカットを押したりできます。", "zh-CN": "点击后可以输入文字或按快捷键。" },
    "ui.14183fcc5d96": { "ko": "클릭할 위치 정하기", "en": "Choose where to click", "ja": "クリックする位置を決める", "zh-CN": "指定点击位置" },
    "ui.56cb7b2b004e": { "ko": "키보드 입력 추가하기", "en": "Add keyboard input", "ja": "キーボード入力を追加", "zh-CN": "添加键盘输入" },
    "ui.d9f9f9e01ad3": { "ko": "키보드 입력은 현재 선택된 프로그램의 입력 칸에 들어가요. 실행 순서는 아래에서 확인하세요.", "en": "Keyboard input goes into the focused field of the active program. Check the run order below.", "ja": "キーボード入力は、現在選択中のプログラムの入力欄に入ります。実行順序は下で確認してください。", "zh-CN": "键盘输入会进入当前所选程序的输入框。执行顺序请在下方查看。" },
    "ui.822dd89271bd": { "ko": "특수키·단축키", "en": "Special keys & shortcuts", "ja": "特殊キー・ショートカット", "zh-CN": "特殊键与快捷键" },
    "ui.d2312c6a8c39": { "ko": "파일 불러오기", "en": "Import file", "ja": "ファイルを読み込む", "zh-CN": "导入文件" },
    "ui.a7a0493d1546": { "ko": "파일로 내보내기", "en": "Export to file", "ja": "ファイルに書き出す", "zh-CN": "导出为文件" },
    "ui.a5c3fd5eceb0": { "ko": "현재 작업 저장", "en": "Save current macro", "ja": "現在の作業を保存", "zh-CN": "保存当前任务" },
    "ui.926eb086e563": { "ko": "횟수 제한 없이 반복 · F8 또는 ■ 중지", "en": "No repeat limit · F8 or ■ stops", "ja": "回数無制限で繰り返し · F8 または ■ で停止", "zh-CN": "不限次数重复 · F8 或 ■ 停止" },
    "ui.a3fa452eb25e": { "ko": "＋ 대기", "en": "＋ Wait", "ja": "＋ 待機", "zh-CN": "＋ 等待" },
    "ui.170a592133dd": { "ko": "＋ 위치 추가", "en": "＋ Add position", "ja": "＋ 位置を追加", "zh-CN": "＋ 添加位置" },
    "ui.a6bb9eae4718": { "ko": "클릭", "en": "Click", "ja": "クリック", "zh-CN": "点击" },
    "ui.a10fcdff956b": { "ko": "마우스 이동", "en": "Mouse move", "ja": "マウス移動", "zh-CN": "鼠标移动" },
    "ui.2a73ed53178a": { "ko": "대기", "en": "Wait", "ja": "待機", "zh-CN": "等待" },
    "ui.66665db4f0c3": { "ko": "스크롤", "en": "Scroll", "ja": "スクロール", "zh-CN": "滚动" },
    "ui.d0aa211e34b9": { "ko": "마우스 누름", "en": "Mouse down", "ja": "マウス押下", "zh-CN": "鼠标按下" },
    "ui.8a61bf966faa": { "ko": "마우스 놓음", "en": "Mouse up", "ja": "マウス解放", "zh-CN": "鼠标松开" },
    "ui.13c9f9bcbfef": { "ko": "키 누름", "en": "Key down", "ja": "キー押下", "zh-CN": "按下按键" },
    "ui.26476ec1c733": { "ko": "키 놓음", "en": "Key up", "ja": "キー解放", "zh-CN": "松开按键" },
    "ui.43ee4f49ebbf": { "ko": "글자 입력", "en": "Type text", "ja": "文字入力", "zh-CN": "输入文字" },
    "ui.086f41200b47": { "ko": "단축키", "en": "Shortcut", "ja": "ショートカット", "zh-CN": "快捷键" },
    "ui.802f61d0a105": { "ko": "Ctrl + A (전체 선택)", "en": "Ctrl + A (Select all)", "ja": "Ctrl + A (すべて選択)", "zh-CN": "Ctrl + A（全选）" },
    "ui.f7e60eca647e": { "ko": "Ctrl + C (복사)", "en": "Ctrl + C (Copy)", "ja": "Ctrl + C (コピー)", "zh-CN": "Ctrl + C（复制）" },
    "ui.f9d65f11d0c4": { "ko": "Ctrl + V (붙여넣기)", "en": "Ctrl + V (Paste)", "ja": "Ctrl + V (貼り付け)", "zh-CN": "Ctrl + V（粘贴）" },
    "ui.d2d3197dad0f": { "ko": "Ctrl + S (저장)", "en": "Ctrl + S (Save)", "ja": "Ctrl + S (保存)", "zh-CN": "Ctrl + S（保存）" },
    "ui.d72d379cfccb": { "ko": "↑ 방향키", "en": "↑ Arrow key", "ja": "↑ 矢印キー", "zh-CN": "↑ 方向键" },
    "ui.1d612c4c0158": { "ko": "↓ 방향키", "en": "↓ Arrow key", "ja": "↓ 矢印キー", "zh-CN": "↓ 方向键" },
    "ui.431540554b02": { "ko": "← 방향키", "en": "← Arrow key", "ja": "← 矢印キー", "zh-CN": "← 方向键" },
    "ui.5f710198ca6d": { "ko": "→ 방향키", "en": "→ Arrow key", "ja": "→ 矢印キー", "zh-CN": "→ 方向键" },
    "ui.c873779e845b": { "ko": "현재 작업을 먼저 중지해 주세요.", "en": "Please stop the current task first.", "ja": "先に現在の作業を停止してください。", "zh-CN": "请先停止当前任务。" },
    "ui.eb2fe03bc950": { "ko": "먼저 입력할 글자를 적어 주세요.", "en": "Enter the text to type first.", "ja": "先に入力する文字を書いてください。", "zh-CN": "请先填写要输入的文字。" },
    "ui.14ca0ca91abf": { "ko": "200자 이하로 입력해 주세요.", "en": "Please use 200 characters or fewer.", "ja": "200文字以内で入力してください。", "zh-CN": "请输入 200 个字符以内。" },
    "ui.e0efbfa94357": { "ko": "글자 입력 동작을 추가했어요.", "en": "Added a typing step.", "ja": "文字入力の動作を追加しました。", "zh-CN": "已添加文字输入动作。" },
    "ui.a6c58634b123": { "ko": "대기 1초를 추가했어요. 목록에서 시간을 바꿀 수 있어요.", "en": "Added a 1 s wait. You can change the time in the list.", "ja": "1秒の待機を追加しました。時間はリストで変更できます。", "zh-CN": "已添加 1 秒等待，可在列表中修改时间。" },
    "ui.d221c4eb207f": { "ko": "실행 순서를 변경했어요.", "en": "Run order changed.", "ja": "実行順序を変更しました。", "zh-CN": "已调整执行顺序。" },
    "ui.f65456cb6e49": { "ko": "아직 클릭할 위치가 없어요.", "en": "No click positions yet.", "ja": "クリック位置はまだありません。", "zh-CN": "还没有点击位置。" },
    "ui.054ece62e2b0": { "ko": "빈 글자 입력은 사용할 수 없어요.", "en": "A typing step can't be empty.", "ja": "空の文字入力は使えません。", "zh-CN": "输入文字不能为空。" },
    "ui.d377655047b8": { "ko": "입력할 글자를 적어 주세요 (최대 200자)", "en": "Enter the text to type (up to 200 characters)", "ja": "入力する文字を書いてください (最大200文字)", "zh-CN": "请填写要输入的文字（最多 200 个字符）" },
    "ui.7df10bf0eb67": { "ko": "수정사항을 적용했어요.", "en": "Changes applied.", "ja": "変更を適用しました。", "zh-CN": "已应用修改。" },
    "ui.2d52d299b8c8": { "ko": "수정사항 적용 실패: ${v0}", "en": "Couldn't apply the changes: ${v0}", "ja": "変更の適用に失敗しました: ${v0}", "zh-CN": "应用修改失败：${v0}" },
    "ui.ebfc380173e2": { "ko": "현재 작업의 모든 동작을 삭제할까요?", "en": "Delete every step of the current macro?", "ja": "現在の作業の動作をすべて削除しますか？", "zh-CN": "要删除当前任务的所有动作吗？" },
    "ui.87843405fdd1": { "ko": "자동 저장 실패: ${v0}", "en": "Auto-save failed: ${v0}", "ja": "自動保存に失敗しました: ${v0}", "zh-CN": "自动保存失败：${v0}" },
    "ui.b93f366a7c24": { "ko": "먼저 클릭 또는 키보드 동작을 추가해 주세요.", "en": "Add a click or keyboard step first.", "ja": "先にクリックまたはキーボードの動作を追加してください。", "zh-CN": "请先添加点击或键盘动作。" },
    "ui.be64c7533694": { "ko": "녹화한 동작이 없어요.", "en": "Nothing has been recorded yet.", "ja": "記録された動作がありません。", "zh-CN": "没有已录制的动作。" },
    "ui.7b4b3ea83c58": { "ko": "연속 반복 중이에요. ■ 또는 F8로 중지하세요.", "en": "Repeating until stopped. Press ■ or F8 to stop.", "ja": "連続で繰り返しています。■ または F8 で停止します。", "zh-CN": "正在连续重复。按 ■ 或 F8 停止。" },
    "ui.63f0579c89d3": { "ko": "실행 중이에요. F8을 누르면 멈출 수 있어요.", "en": "Running. Press F8 to stop.", "ja": "実行中です。F8 で停止できます。", "zh-CN": "正在运行。按 F8 可停止。" },
    "ui.2645d1778dcb": { "ko": "실행 실패: ${v0}", "en": "Couldn't start: ${v0}", "ja": "実行に失敗しました: ${v0}", "zh-CN": "运行失败：${v0}" },
    "ui.9784e2740e99": { "ko": "새로 녹화하면 현재 작업 내용이 바뀝니다. 계속할까요?", "en": "A new recording replaces the current macro. Continue?", "ja": "新しく記録すると現在の作業内容が置き換わります。続けますか？", "zh-CN": "重新录制会替换当前任务内容。要继续吗？" },
    "ui.6adcaa07d6dd": { "ko": "Windows 전체 화면 녹화를 시작했어요.", "en": "Recording the whole Windows screen.", "ja": "Windows 画面全体の記録を開始しました。", "zh-CN": "已开始录制整个 Windows 屏幕。" },
    "ui.1567dee9690e": { "ko": "녹화 시작 실패: ${v0}", "en": "Couldn't start recording: ${v0}", "ja": "記録の開始に失敗しました: ${v0}", "zh-CN": "开始录制失败：${v0}" },
    "ui.18f43dfb3837": { "ko": "중지했어요.", "en": "Stopped.", "ja": "停止しました。", "zh-CN": "已停止。" },
    "ui.0ab5e05de2d4": { "ko": "중지 실패: ${v0}", "en": "Couldn't stop: ${v0}", "ja": "停止に失敗しました: ${v0}", "zh-CN": "停止失败：${v0}" },
    "ui.fccb31f63bb3": { "ko": "지금 열려 있는 화면은 웹 체험판이에요. 브라우저에서는 Windows 창이 뒤로 보이지 않습니다.", "en": "This is the web preview. A browser can't show your Windows screen behind it.", "ja": "今開いている画面は Web 体験版です。ブラウザーでは後ろの Windows 画面は見えません。", "zh-CN": "当前打开的是网页体验版，浏览器中看不到后面的 Windows 窗口。" },
    "ui.910f4861d7b1": { "ko": "실제 Windows 화면에서 위치를 지정하려면 설치된 Quor Vantile 편집기로 이동해야 해요. 이동할까요?", "en": "To place positions on your real Windows screen, switch to the installed Quor Vantile editor. Go there now?", "ja": "実際の Windows 画面で位置を指定するには、インストールされた Quor Vantile エディターに移動する必要があります。移動しますか？", "zh-CN": "要在真实的 Windows 屏幕上指定位置，需要前往已安装的 Quor Vantile 编辑器。现在前往吗？" },
    "ui.5fdf01d524ef": { "ko": "Windows 화면 전체에서 번호를 드래그하세요. Enter로 배치 완료.", "en": "Drag the numbers anywhere on the Windows screen. Press Enter when done.", "ja": "Windows 画面全体で番号をドラッグしてください。Enter で配置完了。", "zh-CN": "在整个 Windows 屏幕上拖动编号，按 Enter 完成放置。" },
    "ui.f8272600e68f": { "ko": "위치 지정 실패: ${v0}", "en": "Couldn't open position placing: ${v0}", "ja": "位置指定に失敗しました: ${v0}", "zh-CN": "指定位置失败：${v0}" },
    "ui.bd6018032c38": { "ko": "● 녹화 중", "en": "● Recording", "ja": "● 記録中", "zh-CN": "● 正在录制" },
    "ui.171137640acf": { "ko": "▶ 실행 중", "en": "▶ Running", "ja": "▶ 実行中", "zh-CN": "▶ 正在运行" },
    "ui.beef231eb655": { "ko": "✥ 위치 선택 중", "en": "✥ Placing positions", "ja": "✥ 位置を選択中", "zh-CN": "✥ 正在选择位置" },
    "ui.0543c7980591": { "ko": "동작을 기록하고 있어요", "en": "Recording your actions", "ja": "動作を記録しています", "zh-CN": "正在记录动作" },
    "ui.642c257c1abf": { "ko": "녹화한 동작을 계속 반복 중이에요", "en": "Repeating the recording until stopped", "ja": "記録した動作を繰り返し実行中です", "zh-CN": "正在连续重复录制的动作" },
    "ui.a343249f4909": { "ko": "매크로 실행 중이에요", "en": "The macro is running", "ja": "マクロを実行中です", "zh-CN": "宏正在运行" },
    "ui.08c500ccfbc5": { "ko": "평소처럼 작업한 뒤 F8 또는 녹화 끝내기를 눌러주세요.", "en": "Work as usual, then press F8 or Stop recording.", "ja": "いつも通り作業したら、F8 または記録を終了を押してください。", "zh-CN": "照常操作后，按 F8 或“结束录制”。" },
    "ui.7c8d6310b554": { "ko": "F8로 언제든 중지할 수 있어요.", "en": "Press F8 to stop at any time.", "ja": "F8 でいつでも停止できます。", "zh-CN": "随时可按 F8 停止。" },
    "ui.e707272c207c": { "ko": "계속 반복 중", "en": "Repeating", "ja": "連続実行中", "zh-CN": "连续重复中" },
    "ui.8fa63ff13bf0": { "ko": "동작 중", "en": "Running", "ja": "実行中", "zh-CN": "运行中" },
    "ui.a6aa84fefbe9": { "ko": "체험 모드: 실제 PC 입력은 기록되지 않아요.", "en": "Preview: nothing is recorded from your PC.", "ja": "体験モード: 実際の PC の入力は記録されません。", "zh-CN": "体验模式：不会记录真实的电脑输入。" },
    "ui.4e7ded45f142": { "ko": "예시 동작 4개를 추가했어요 (실제 녹화 아님).", "en": "Added 4 sample steps (not a real recording).", "ja": "サンプル動作を4つ追加しました (実際の記録ではありません)。", "zh-CN": "已添加 4 个示例动作（并非真实录制）。" },
    "ui.721356f6df91": { "ko": "체험 실행을 중지했어요.", "en": "Preview run stopped.", "ja": "体験実行を停止しました。", "zh-CN": "已停止体验运行。" },
    "ui.32fd5cdf5178": { "ko": "체험 모드: PC는 제어하지 않아요. ${v0}", "en": "Preview: your PC is not controlled. ${v0}", "ja": "体験モード: PC は操作しません。${v0}", "zh-CN": "体验模式：不会控制电脑。${v0}" },
    "ui.379db9fea52b": { "ko": "계속 반복 중 (■ 또는 F8 중지)", "en": "Repeating (■ or F8 stops)", "ja": "繰り返し中 (■ または F8 で停止)", "zh-CN": "连续重复中（■ 或 F8 停止）" },
    "ui.3aa4fbe1ec2b": { "ko": "실행을 미리 보여드려요.", "en": "Here is how the run looks.", "ja": "実行の様子をお見せします。", "zh-CN": "为您预览运行效果。" },
    "ui.c2fd1d37dc7c": { "ko": "체험 실행이 끝났어요.", "en": "Preview run finished.", "ja": "体験実行が終わりました。", "zh-CN": "体验运行已结束。" },
    "ui.f604ec2ac533": { "ko": "클릭 또는 키보드 동작을 추가하세요", "en": "Add a click or keyboard step", "ja": "クリックまたはキーボードの動作を追加してください", "zh-CN": "请添加点击或键盘动作" },
    "ui.1bd8e0b1f4c4": { "ko": "${v0}개의 동작이 기록되어 있어요.", "en": "${v0} steps are recorded.", "ja": "${v0}個の動作が記録されています。", "zh-CN": "已记录 ${v0} 个动作。" },
    "ui.ec768d3495b1": { "ko": "아직 기록된 동작이 없어요.", "en": "Nothing recorded yet.", "ja": "まだ記録された動作はありません。", "zh-CN": "还没有录制的动作。" },
    "ui.8638aa02a84b": { "ko": "외 ${v0}개 동작", "en": "and ${v0} more", "ja": "ほか${v0}個の動作", "zh-CN": "另有 ${v0} 个动作" },
    "ui.f87579dafbc9": { "ko": "처음 300개만 표시돼요. 전체 ${v0}개 동작", "en": "Only the first 300 are shown. ${v0} steps in all", "ja": "最初の300個のみ表示しています。全${v0}個の動作", "zh-CN": "仅显示前 300 个，共 ${v0} 个动作" },
    "ui.2a65f25c55d9": { "ko": "이 동작을 드래그해 순서 변경 (Alt+방향키 가능)", "en": "Drag to reorder this step (or Alt+arrow keys)", "ja": "ドラッグして順序を変更 (Alt+矢印キーも可)", "zh-CN": "拖动以调整此动作顺序（也可用 Alt+方向键）" },
    "ui.103ee12c1eb5": { "ko": "드래그해 순서 변경", "en": "Drag to reorder", "ja": "ドラッグで並べ替え", "zh-CN": "拖动调整顺序" },
    "ui.c5adc3628e8c": { "ko": "동작 삭제", "en": "Delete step", "ja": "動作を削除", "zh-CN": "删除动作" },
    "ui.1fd639e1ec96": { "ko": "초", "en": "s", "ja": "秒", "zh-CN": "秒" },
    "ui.3f9608b2c02f": { "ko": "위치 삭제", "en": "Remove position", "ja": "位置を削除", "zh-CN": "删除位置" },
    "ui.6139b6c3ed73": { "ko": "삭제", "en": "Delete", "ja": "削除", "zh-CN": "删除" },
    "ui.d05f45e12d49": { "ko": "처음 300개 동작만 표시 중 (전체 ${v0}개)", "en": "Showing the first 300 steps (${v0} in all)", "ja": "最初の300個の動作のみ表示中 (全${v0}個)", "zh-CN": "仅显示前 300 个动作（共 ${v0} 个）" },
    "ui.c79a20aa7f1b": { "ko": "동작 전 대기(ms)", "en": "Delay before (ms)", "ja": "動作前の待機(ms)", "zh-CN": "动作前等待(ms)" },
    "ui.c4b512a870d2": { "ko": "대기(ms)", "en": "Wait (ms)", "ja": "待機(ms)", "zh-CN": "等待(ms)" },
    "ui.b2d538b9072f": { "ko": "휠", "en": "Wheel", "ja": "ホイール", "zh-CN": "滚轮" },
    "ui.e37db65fd90d": { "ko": "키", "en": "Key", "ja": "キー", "zh-CN": "按键" },
    "ui.689153fae1fc": { "ko": "작업 이름을 입력해 주세요.", "en": "Please enter a name.", "ja": "作業名を入力してください。", "zh-CN": "请输入任务名称。" },
    "ui.96d410c33ec6": { "ko": "이름은 48자 이내로 입력해 주세요.", "en": "Names can be up to 48 characters.", "ja": "名前は48文字以内で入力してください。", "zh-CN": "名称请控制在 48 个字符以内。" },
    "ui.2efbc5f14084": { "ko": "먼저 동작을 녹화해 주세요.", "en": "Record something first.", "ja": "先に動作を記録してください。", "zh-CN": "请先录制动作。" },
    "ui.2f1d030fe575": { "ko": "먼저 클릭이나 키보드 동작을 추가해 주세요.", "en": "Add click or keyboard steps first.", "ja": "先にクリックやキーボードの動作を追加してください。", "zh-CN": "请先添加点击或键盘动作。" },
    "ui.8988aac34260": { "ko": "저장 실패: ${v0}", "en": "Couldn't save: ${v0}", "ja": "保存に失敗しました: ${v0}", "zh-CN": "保存失败：${v0}" },
    "ui.26324cccffb7": { "ko": "녹화한 동작이 없어요. 녹화부터 시작해 주세요.", "en": "Nothing recorded yet. Start with a recording.", "ja": "記録した動作がありません。まず記録してください。", "zh-CN": "没有录制的动作，请先开始录制。" },
    "ui.cbb6ead80592": { "ko": "클릭이나 키보드 동작을 먼저 추가해 주세요.", "en": "Add click or keyboard steps first, then save.", "ja": "クリックやキーボードの動作を先に追加してください。", "zh-CN": "请先添加点击或键盘动作，再保存。" },
    "ui.47269f1b0689": { "ko": "녹화한 작업 저장", "en": "Save the recording", "ja": "記録した作業を保存", "zh-CN": "保存录制的任务" },
    "ui.2025874cb68b": { "ko": "자동 클릭·키보드 작업 저장", "en": "Save the click & keyboard macro", "ja": "自動クリック・キーボード作業を保存", "zh-CN": "保存自动点击与键盘任务" },
    "ui.8f3715e96c0d": { "ko": "녹화한 동작과 반복 설정을 저장해요.", "en": "Saves the recorded steps and the repeat settings.", "ja": "記録した動作と繰り返し設定を保存します。", "zh-CN": "保存录制的动作和重复设置。" },
    "ui.a2ccf12d0cb7": { "ko": "클릭·키보드 순서와 반복 설정을 저장해요.", "en": "Saves the click & keyboard order and the repeat settings.", "ja": "クリック・キーボードの順序と繰り返し設定を保存します。", "zh-CN": "保存点击与键盘顺序以及重复设置。" },
    "ui.88daaeedfe4c": { "ko": "저장 중…", "en": "Saving…", "ja": "保存中…", "zh-CN": "正在保存…" },
    "ui.797fe7242beb": { "ko": "현재 화면에서 저장하지 않은 내용이 바뀝니다. 저장된 작업을 불러올까요?", "en": "Unsaved changes on this screen will be replaced. Load the saved macro?", "ja": "この画面の保存していない内容が置き換わります。保存した作業を読み込みますか？", "zh-CN": "当前界面未保存的内容将被替换。要载入已保存的任务吗？" },
    "ui.6dc994ccb302": { "ko": "저장된 작업을 찾을 수 없어요.", "en": "Couldn't find that saved macro.", "ja": "保存した作業が見つかりません。", "zh-CN": "找不到已保存的任务。" },
    "ui.ac6c5e98cb6d": { "ko": "작업에 실행 동작 목록이 없습니다.", "en": "The macro has no list of steps.", "ja": "作業に実行する動作のリストがありません。", "zh-CN": "该任务没有动作列表。" },
    "ui.239544b278cc": { "ko": "작업 불러오기 실패: ${v0}", "en": "Couldn't load the macro: ${v0}", "ja": "作業の読み込みに失敗しました: ${v0}", "zh-CN": "载入任务失败：${v0}" },
    "ui.7d069c2e5c20": { "ko": "저장된 작업을 삭제했어요.", "en": "Saved macro deleted.", "ja": "保存した作業を削除しました。", "zh-CN": "已删除保存的任务。" },
    "ui.71bcac6d3d4b": { "ko": "삭제 실패: ${v0}", "en": "Couldn't delete: ${v0}", "ja": "削除に失敗しました: ${v0}", "zh-CN": "删除失败：${v0}" },
    "ui.24dfafefc7c9": { "ko": "✓ 작업을 ${v0} 파일로 내보냈어요.", "en": "✓ Exported the macro as ${v0}.", "ja": "✓ 作業を ${v0} に書き出しました。", "zh-CN": "✓ 已将任务导出为 ${v0}。" },
    "ui.4c2f0278848b": { "ko": "내보내기 완료 · ${v0}", "en": "Exported · ${v0}", "ja": "書き出し完了 · ${v0}", "zh-CN": "导出完成 · ${v0}" },
    "ui.5c8e7787f1e3": { "ko": "내보내기 완료: ${v0}", "en": "Exported: ${v0}", "ja": "書き出し完了: ${v0}", "zh-CN": "导出完成：${v0}" },
    "ui.2998a37978e3": { "ko": "저장된 작업이 없어요.", "en": "There is no such saved macro.", "ja": "保存した作業がありません。", "zh-CN": "没有已保存的任务。" },
    "ui.f16cd640b758": { "ko": "저장된 작업의 동작 목록을 읽을 수 없어요.", "en": "Couldn't read the saved macro's steps.", "ja": "保存した作業の動作リストを読み取れません。", "zh-CN": "无法读取已保存任务的动作列表。" },
    "ui.017697fa4b21": { "ko": "내보내기 실패: ${v0}", "en": "Export failed: ${v0}", "ja": "書き出しに失敗しました: ${v0}", "zh-CN": "导出失败：${v0}" },
    "ui.3d21fcedecc2": { "ko": "파일은 2MB 이하여야 해요.", "en": "The file must be 2 MB or smaller.", "ja": "ファイルは2MB以下にしてください。", "zh-CN": "文件不能超过 2MB。" },
    "ui.337c92e425d2": { "ko": "저장하지 않은 현재 작업이 바뀝니다. 파일을 불러올까요?", "en": "Your unsaved macro will be replaced. Import the file?", "ja": "保存していない現在の作業が置き換わります。ファイルを読み込みますか？", "zh-CN": "未保存的当前任务将被替换。要导入文件吗？" },
    "ui.a96c8b767bcb": { "ko": "파일 불러오기 실패: ${v0}", "en": "Couldn't import the file: ${v0}", "ja": "ファイルの読み込みに失敗しました: ${v0}", "zh-CN": "导入文件失败：${v0}" },
    "ui.68e93dda42a6": { "ko": "매크로 JSON 파일이 아니에요.", "en": "This is not a macro JSON file.", "ja": "マクロの JSON ファイルではありません。", "zh-CN": "这不是宏 JSON 文件。" },
    "ui.063cf65b6caa": { "ko": "매크로 동작 목록이 없어요.", "en": "The file has no list of macro steps.", "ja": "マクロの動作リストがありません。", "zh-CN": "文件中没有宏动作列表。" },
    "ui.9b45e0704e30": { "ko": "동작은 최대 20,000개까지 가능해요.", "en": "A macro can have at most 20,000 steps.", "ja": "動作は最大20,000個までです。", "zh-CN": "动作最多 20,000 个。" },
    "ui.4e0d96ac2cc2": { "ko": "${v0}번째 동작이 지원되지 않아요.", "en": "Step ${v0} is not supported.", "ja": "${v0}番目の動作はサポートされていません。", "zh-CN": "第 ${v0} 个动作不受支持。" },
    "ui.ccd2d2e301a6": { "ko": "${v0}번째 동작의 대기 시간이 잘못됐어요.", "en": "Step ${v0} has an invalid delay.", "ja": "${v0}番目の動作の待機時間が正しくありません。", "zh-CN": "第 ${v0} 个动作的等待时间无效。" },
    "ui.9c710af34ede": { "ko": "${v0}번째 동작의 좌표가 잘못됐어요.", "en": "Step ${v0} has invalid coordinates.", "ja": "${v0}番目の動作の座標が正しくありません。", "zh-CN": "第 ${v0} 个动作的坐标无效。" },
    "ui.717577c5e9d9": { "ko": "${v0}번째 마우스 버튼이 잘못됐어요.", "en": "Step ${v0} has an invalid mouse button.", "ja": "${v0}番目のマウスボタンが正しくありません。", "zh-CN": "第 ${v0} 个动作的鼠标按键无效。" },
    "ui.18831ed56b84": { "ko": "${v0}번째 스크롤 값이 잘못됐어요.", "en": "Step ${v0} has an invalid scroll amount.", "ja": "${v0}番目のスクロール値が正しくありません。", "zh-CN": "第 ${v0} 个动作的滚动值无效。" },
    "ui.98e2d9dbf3c2": { "ko": "${v0}번째 대기 시간이 잘못됐어요.", "en": "Step ${v0} has an invalid wait time.", "ja": "${v0}番目の待機時間が正しくありません。", "zh-CN": "第 ${v0} 个等待时间无效。" },
    "ui.d15cdc1b3a6e": { "ko": "${v0}번째 키 입력이 잘못됐어요.", "en": "Step ${v0} has an invalid key.", "ja": "${v0}番目のキー入力が正しくありません。", "zh-CN": "第 ${v0} 个按键输入无效。" },
    "ui.bdab42569681": { "ko": "${v0}번째 글자 입력이 잘못됐어요.", "en": "Step ${v0} has invalid text.", "ja": "${v0}番目の文字入力が正しくありません。", "zh-CN": "第 ${v0} 个文字输入无效。" },
    "ui.c442fda48275": { "ko": "${v0}번째 단축키가 잘못됐어요.", "en": "Step ${v0} has an invalid shortcut.", "ja": "${v0}番目のショートカットが正しくありません。", "zh-CN": "第 ${v0} 个快捷键无效。" },
    "ui.059cde4c22ae": { "ko": "파일의 ${v0} 설정이 올바르지 않아요.", "en": "The file's ${v0} setting is invalid.", "ja": "ファイルの ${v0} 設定が正しくありません。", "zh-CN": "文件中的 ${v0} 设置无效。" },
    "ui.72d5f8211bbe": { "ko": "<strong class='empty__title'>아직 실행할 동작이 없어요</strong><span class='empty__text'>클릭 위치 또는 키보드 입력을 추가해 보세요.</span>", "en": "<strong class='empty__title'>No steps yet</strong><span class='empty__text'>Add a click position or keyboard input.</span>", "ja": "<strong class='empty__title'>まだ実行する動作がありません</strong><span class='empty__text'>クリック位置またはキーボード入力を追加してください。</span>", "zh-CN": "<strong class='empty__title'>还没有要执行的动作</strong><span class='empty__text'>请添加点击位置或键盘输入。</span>" },
    "ui.6baa02e20266": { "ko": "<span class='library__icon' aria-hidden='true'>▤</span><span class='library__name'></span><span class='library__actions'><button type='button' class='button button--secondary button--small' data-action='load'>불러오기</button><button type='button' class='button button--ghost button--small' data-action='export'>내보내기</button><button type='button' class='button button--ghost button--small button--danger-text' data-action='delete'>삭제</button></span>", "en": "<span class='library__icon' aria-hidden='true'>▤</span><span class='library__name'></span><span class='library__actions'><button type='button' class='button button--secondary button--small' data-action='load'>Load</button><button type='button' class='button button--ghost button--small' data-action='export'>Export</button><button type='button' class='button button--ghost button--small button--danger-text' data-action='delete'>Delete</button></span>", "ja": "<span class='library__icon' aria-hidden='true'>▤</span><span class='library__name'></span><span class='library__actions'><button type='button' class='button button--secondary button--small' data-action='load'>読み込む</button><button type='button' class='button button--ghost button--small' data-action='export'>書き出す</button><button type='button' class='button button--ghost button--small button--danger-text' data-action='delete'>削除</button></span>", "zh-CN": "<span class='library__icon' aria-hidden='true'>▤</span><span class='library__name'></span><span class='library__actions'><button type='button' class='button button--secondary button--small' data-action='load'>载入</button><button type='button' class='button button--ghost button--small' data-action='export'>导出</button><button type='button' class='button button--ghost button--small button--danger-text' data-action='delete'>删除</button></span>" },
    "ui.3a3415c5533f": { "ko": "<span class='position__num' aria-hidden='true'>${v0}</span><label class='position__field'><span class='position__axis'>X</span><input class='input input--coord' type='number' min='-100000' max='100000' step='1' data-field='x' value='${v1}'></label><label class='position__field'><span class='position__axis'>Y</span><input class='input input--coord' type='number' min='-100000' max='100000' step='1' data-field='y' value='${v2}'></label>", "en": "<span class='position__num' aria-hidden='true'>${v0}</span><label class='position__field'><span class='position__axis'>X</span><input class='input input--coord' type='number' min='-100000' max='100000' step='1' data-field='x' value='${v1}'></label><label class='position__field'><span class='position__axis'>Y</span><input class='input input--coord' type='number' min='-100000' max='100000' step='1' data-field='y' value='${v2}'></label>", "ja": "<span class='position__num' aria-hidden='true'>${v0}</span><label class='position__field'><span class='position__axis'>X</span><input class='input input--coord' type='number' min='-100000' max='100000' step='1' data-field='x' value='${v1}'></label><label class='position__field'><span class='position__axis'>Y</span><input class='input input--coord' type='number' min='-100000' max='100000' step='1' data-field='y' value='${v2}'></label>", "zh-CN": "<span class='position__num' aria-hidden='true'>${v0}</span><label class='position__field'><span class='position__axis'>X</span><input class='input input--coord' type='number' min='-100000' max='100000' step='1' data-field='x' value='${v1}'></label><label class='position__field'><span class='position__axis'>Y</span><input class='input input--coord' type='number' min='-100000' max='100000' step='1' data-field='y' value='${v2}'></label>" },
    "ui.50b57e831b85": { "ko": "불러오기 전의 작업으로 되돌릴 수 있어요.", "en": "You can go back to the macro you had before loading.", "ja": "読み込む前の作業に戻せます。", "zh-CN": "可以恢复到载入之前的作业。" },
    "ui.b9bfec48e209": { "ko": "되돌리기", "en": "Undo", "ja": "元に戻す", "zh-CN": "撤销" },
    "ui.77529264e7b3": { "ko": "불러오기 전의 작업으로 되돌렸어요.", "en": "The macro you had before loading is back.", "ja": "読み込む前の作業に戻しました。", "zh-CN": "已恢复载入之前的作业。" },
    "ui.989beb1b90b2": { "ko": "1개", "en": "1 step", "ja": "1件", "zh-CN": "1 个" },
    "ui.12ab267f9cff": { "ko": "1개 동작을 중지할 때까지 계속 반복해요", "en": "Repeats 1 step until you stop it", "ja": "1個の動作を停止するまで繰り返します", "zh-CN": "重复 1 个动作，直到手动停止" },
    "ui.6232637e9e1d": { "ko": "1개 동작을 ${v0}번 반복해요", "en": "Runs 1 step ${v0} times", "ja": "1個の動作を${v0}回繰り返します", "zh-CN": "1 个动作重复 ${v0} 次" },
    "ui.1931fbde8eba": { "ko": "${v0}개 동작을 1번 반복해요", "en": "Runs ${v0} steps once", "ja": "${v0}個の動作を1回繰り返します", "zh-CN": "${v0} 个动作重复 1 次" },
    "ui.9aa0a79624d2": { "ko": "1개 동작을 1번 반복해요", "en": "Runs 1 step once", "ja": "1個の動作を1回繰り返します", "zh-CN": "1 个动作重复 1 次" },
    "ui.aa90f96d7b51": { "ko": "1개의 동작이 기록되어 있어요.", "en": "1 step is recorded.", "ja": "1個の動作が記録されています。", "zh-CN": "已记录 1 个动作。" },
    "ui.4b7c95e9f419": { "ko": "<span id='recordCount' class='record-count__number'>${v0}</span> 개의 동작", "en": "<span id='recordCount' class='record-count__number'>${v0}</span> steps", "ja": "<span id='recordCount' class='record-count__number'>${v0}</span> 個の動作", "zh-CN": "<span id='recordCount' class='record-count__number'>${v0}</span> 个动作" },
    "ui.2ebc30c59d5e": { "ko": "<span id='recordCount' class='record-count__number'>1</span> 개의 동작", "en": "<span id='recordCount' class='record-count__number'>1</span> step", "ja": "<span id='recordCount' class='record-count__number'>1</span> 個の動作", "zh-CN": "<span id='recordCount' class='record-count__number'>1</span> 个动作" },
    "ui.53c4abd980fe": { "ko": "다른 곳에서 바뀐 최신 작업을 보여 드려요.", "en": "Showing the newer version changed elsewhere.", "ja": "別の場所で変更された最新の内容を表示しています。", "zh-CN": "正在显示在别处更改的最新内容。" },
    "ui.b76142dded9b": { "ko": "다른 곳에서 작업이 바뀌었어요. 최신 내용을 확인해 주세요.", "en": "The macro was changed elsewhere. Check the newer version first.", "ja": "マクロが別の場所で変更されました。最新の内容を確認してください。", "zh-CN": "宏已在别处更改，请先查看最新内容。" },
    "ui.599da2f2aee9": { "ko": "이 작업이 다른 곳에서 바뀌어 최신 내용을 보여 드려요. 이 탭에서 고친 내용은 다시 적용할 수 있어요.", "en": "This macro was changed elsewhere, so the newer version is shown. You can apply this tab's change again.", "ja": "このマクロは別の場所で変更されたため、最新の内容を表示しています。このタブでの変更はもう一度適用できます。", "zh-CN": "此宏已在别处更改，现显示最新内容。你可以再次应用此标签页中的修改。" },
    "ui.070f72273980": { "ko": "내 수정 다시 적용", "en": "Apply my change again", "ja": "自分の変更を再適用", "zh-CN": "重新应用我的修改" },
    "ui.728ad6ce7eb4": { "ko": "이 탭에서 고친 내용을 다시 적용했어요.", "en": "Applied this tab's change again.", "ja": "このタブでの変更を再適用しました。", "zh-CN": "已重新应用此标签页中的修改。" },
    "ui.e9cb38a11827": { "ko": "← 이전 300개", "en": "← Previous 300", "ja": "← 前の 300 件", "zh-CN": "← 上一组 300 个" },
    "ui.b8f189461edb": { "ko": "다음 300개 →", "en": "Next 300 →", "ja": "次の 300 件 →", "zh-CN": "下一组 300 个 →" },
    "ui.a5e28d3a9f50": { "ko": "${v0}–${v1}번째 동작 (전체 ${v2}개)", "en": "Steps ${v0}–${v1} of ${v2}", "ja": "${v0}～${v1} 番目の動作（全 ${v2} 件）", "zh-CN": "第 ${v0}–${v1} 个动作（共 ${v2} 个）" },
    "ui.5deabb59d3e9": { "ko": "이동할 동작 번호", "en": "Go to step number", "ja": "移動する動作の番号", "zh-CN": "要跳转的动作编号" },
    "ui.83b651b85e13": { "ko": "이동", "en": "Go", "ja": "移動", "zh-CN": "跳转" },
    "ui.66b4f7c9ece3": { "ko": "1부터 ${v0}까지의 번호를 입력해 주세요.", "en": "Enter a number from 1 to ${v0}.", "ja": "1 から ${v0} までの番号を入力してください。", "zh-CN": "请输入 1 到 ${v0} 之间的编号。" },
    "ui.bab5cc652380": { "ko": "동작 목록 이동", "en": "Move through the steps", "ja": "動作リストの移動", "zh-CN": "浏览动作列表" },
    "ui.78f8b1c1814a": { "ko": "실행 전 ${v0}초 동안 준비할 수 있어요.", "en": "You get ${v0} seconds to get ready before it starts.", "ja": "実行前に${v0}秒間の準備時間があります。", "zh-CN": "运行前有 ${v0} 秒准备时间。" },
    "ui.e5f0c23ef89a": { "ko": "실행 전 1초 동안 준비할 수 있어요.", "en": "You get 1 second to get ready before it starts.", "ja": "実行前に1秒間の準備時間があります。", "zh-CN": "运行前有 1 秒准备时间。" },
    "ui.9e32819bc318": { "ko": "누르면 바로 시작해요.", "en": "It starts as soon as you press it.", "ja": "押すとすぐに始まります。", "zh-CN": "按下后立即开始。" },
    "ui.0f5b94214dc1": { "ko": "목록 건너뛰고 실행 버튼으로", "en": "Skip the list to the Run button", "ja": "リストを飛ばして実行ボタンへ", "zh-CN": "跳过列表，前往运行按钮" },
    "ui.7c60f5084088": { "ko": "마우스를 움직이거나 키를 누르면 중지", "en": "Stop when I move the mouse or press a key", "ja": "マウスを動かすかキーを押すと停止", "zh-CN": "移动鼠标或按键时停止" },
    "ui.b4204fca0cab": { "ko": "대기 시간 흔들림 (±ms)", "en": "Pause variation (± ms)", "ja": "待機時間のゆらぎ (±ms)", "zh-CN": "等待时间浮动（±毫秒）" },
    "ui.55172359fa91": { "ko": "위치 흔들림 (±px)", "en": "Position variation (± px)", "ja": "位置のゆらぎ (±px)", "zh-CN": "位置浮动（±像素）" },
    "ui.9d84a66f5b7b": { "ko": "마우스나 키보드 입력이 감지되어 실행을 멈췄어요.", "en": "Stopped: you moved the mouse or pressed a key.", "ja": "マウスやキーボードの操作を検知したため、実行を停止しました。", "zh-CN": "检测到鼠标或键盘操作，已停止运行。" },
    "ui.edde22d42137": { "ko": "화면이 잠겨 실행을 멈췄어요.", "en": "Stopped: the screen was locked.", "ja": "画面がロックされたため、実行を停止しました。", "zh-CN": "屏幕已锁定，已停止运行。" },
    "ui.c52047879494": { "ko": "편집 창이 모두 닫혀 실행을 멈췄어요.", "en": "Stopped: every editor tab was closed.", "ja": "編集タブがすべて閉じられたため、実行を停止しました。", "zh-CN": "编辑页面已全部关闭，已停止运行。" },
    "ui.9c6d96337200": { "ko": "오류로 실행을 멈췄어요.", "en": "Stopped because of an error.", "ja": "エラーのため実行を停止しました。", "zh-CN": "因出错已停止运行。" },
    "ui.27aa9e9eb7b0": { "ko": "이 작업은 다른 화면(${v0})에서 만들어졌어요. 지금 화면은 ${v1}이라 위치가 어긋날 수 있어요.", "en": "This macro was made on another screen (${v0}). This screen is ${v1}, so positions may miss their targets.", "ja": "このマクロは別の画面（${v0}）で作られました。いまの画面は ${v1} のため、位置がずれることがあります。", "zh-CN": "此宏是在另一屏幕（${v0}）上制作的。当前屏幕为 ${v1}，位置可能会偏移。" },
    "ui.23034384e2d5": { "ko": "이 작업은 모니터 구성이 다른 화면에서 만들어졌어요. 위치가 어긋날 수 있어요.", "en": "This macro was made with a different monitor layout. Positions may miss their targets.", "ja": "このマクロはモニター構成の異なる画面で作られました。位置がずれることがあります。", "zh-CN": "此宏是在显示器布局不同的屏幕上制作的。位置可能会偏移。" },
    "ui.79e812551c5b": { "ko": "${v0}개 동작의 위치가 지금 화면 밖에 있어요.", "en": "${v0} actions lie outside this screen.", "ja": "${v0} 件の操作の位置がいまの画面の外にあります。", "zh-CN": "有 ${v0} 个动作的位置在当前屏幕之外。" },
    "ui.f7135785fc94": { "ko": "실행은 그대로 할 수 있어요.", "en": "You can still run it as it is.", "ja": "このまま実行することもできます。", "zh-CN": "仍可按原样运行。" },
    "ui.b63d569e5901": { "ko": "이 화면에 맞추기", "en": "Fit to this screen", "ja": "この画面に合わせる", "zh-CN": "适配当前屏幕" },
    "ui.16d631d69ec3": { "ko": "위치를 이 화면(${v0})에 맞췄어요.", "en": "Positions fitted to this screen (${v0}).", "ja": "位置をこの画面（${v0}）に合わせました。", "zh-CN": "已将位置适配到当前屏幕（${v0}）。" },
    "ui.22a7489d867e": { "ko": "맞추기 되돌리기", "en": "Undo fit", "ja": "合わせる前に戻す", "zh-CN": "撤销适配" },
    "ui.c1be84dfe8fc": { "ko": "화면에 맞추기 전으로 되돌렸어요.", "en": "Fit undone: the positions are as they were.", "ja": "画面に合わせる前の位置に戻しました。", "zh-CN": "已撤销适配，位置已恢复。" },
    "ui.c377ac00c7d3": { "ko": "화면 맞추기 실패: ${v0}", "en": "Could not fit to the screen: ${v0}", "ja": "画面に合わせられませんでした: ${v0}", "zh-CN": "适配屏幕失败：${v0}" },
    "ui.40d408029254": { "ko": "녹화에서 빠진 부분이 있어요", "en": "Parts of this recording may be missing", "ja": "この記録には抜けている部分があります", "zh-CN": "本次录制可能有遗漏" },
    "ui.336a6fab0b9f": { "ko": "관리자 권한으로 실행 중인 창에서 한 입력은 녹화되지 않아요 (${v0}번)", "en": "Input into windows running as administrator isn't recorded (${v0}×)", "ja": "管理者として実行中のウィンドウへの入力は記録されません（${v0} 回）", "zh-CN": "在以管理员身份运行的窗口中的输入不会被录制（${v0} 次）" },
    "ui.38fc132360b0": { "ko": "입력이 한꺼번에 몰려 ${v0}개를 녹화하지 못했어요", "en": "Inputs that came in too fast to record: ${v0}", "ja": "入力が集中したため ${v0} 件を記録できませんでした", "zh-CN": "输入过于集中，有 ${v0} 个未能录制" },
    "ui.1133aae7b27b": { "ko": "녹화할 수 없는 입력 ${v0}개(옆 버튼, 가로 스크롤, 특수 키)는 빠졌어요", "en": "Inputs that can't be recorded (side buttons, sideways scrolling, special keys), left out: ${v0}", "ja": "記録できない入力 ${v0} 件（サイドボタン、横スクロール、特殊キー）は含まれていません", "zh-CN": "有 ${v0} 个无法录制的输入（侧键、横向滚动、特殊按键）未包含在内" },
    "ui.1275c590e2ea": { "ko": "입력 감지를 ${v0}번 다시 연결했어요. 그 사이의 입력은 빠졌을 수 있어요", "en": "Input capture was reconnected ${v0}×; input in between may be missing", "ja": "入力の検出を ${v0} 回つなぎ直しました。その間の入力は抜けている可能性があります", "zh-CN": "输入捕获重新连接了 ${v0} 次，其间的输入可能有遗漏" },
    "ui.d39713ca9596": { "ko": "+ 색 기다리기", "en": "+ Wait for colour", "ja": "+ 色を待つ", "zh-CN": "+ 等待颜色" },
    "ui.b0b3546740a7": { "ko": "색 기다리기", "en": "Wait for colour", "ja": "色を待つ", "zh-CN": "等待颜色" },
    "ui.1dea238b82dd": { "ko": "기다릴 색", "en": "Colour", "ja": "待つ色", "zh-CN": "颜色" },
    "ui.be7f4a96bd54": { "ko": "지금 색 가져오기", "en": "Pick", "ja": "今の色を取得", "zh-CN": "取色" },
    "ui.13c814fac740": { "ko": "허용 오차", "en": "Tolerance", "ja": "許容差", "zh-CN": "容差" },
    "ui.291ac97193c1": { "ko": "조건", "en": "Until", "ja": "条件", "zh-CN": "条件" },
    "ui.0cc59e756b35": { "ko": "색이 보일 때까지", "en": "it shows", "ja": "表示されるまで", "zh-CN": "直到出现" },
    "ui.9acc4d05baad": { "ko": "색이 사라질 때까지", "en": "it is gone", "ja": "消えるまで", "zh-CN": "直到消失" },
    "ui.cce0e84d5e29": { "ko": "제한 시간(ms)", "en": "Time-out (ms)", "ja": "制限時間(ms)", "zh-CN": "超时(毫秒)" },
    "ui.b2f82f5c3123": { "ko": "화면에서 위치 정하기", "en": "Place on screen", "ja": "画面で位置を指定", "zh-CN": "在屏幕上指定位置" },
    "ui.0cafa78c3aaf": { "ko": "지금 화면의 색 ${v0}을 가져왔어요.", "en": "Picked the colour on screen now: ${v0}.", "ja": "今の画面の色 ${v0} を取得しました。", "zh-CN": "已获取当前屏幕颜色 ${v0}。" },
    "ui.2d4a721ecabe": { "ko": "화면 색을 읽지 못했어요", "en": "Couldn't read the screen colour", "ja": "画面の色を読み取れませんでした", "zh-CN": "无法读取屏幕颜色" },
    "ui.5ccc75841dff": { "ko": "색 기다리기를 추가했어요. 위치와 색을 정하세요.", "en": "Added a wait for colour. Set its point and colour.", "ja": "色を待つ動作を追加しました。位置と色を決めてください。", "zh-CN": "已添加等待颜色。请设置位置和颜色。" },
    "ui.b44a9261f11c": { "ko": "${v0}번째 색 기다리기 설정이 잘못됐어요.", "en": "Step ${v0} has an invalid colour wait.", "ja": "${v0}番目の色待ちの設定が正しくありません。", "zh-CN": "第 ${v0} 个动作的等待颜色设置无效。" },
    "ui.4e2e4083797d": { "ko": "색 기다리기 ${v0} (${v1}, ${v2})", "en": "Wait for ${v0} at (${v1}, ${v2})", "ja": "色を待つ ${v0} (${v1}, ${v2})", "zh-CN": "等待颜色 ${v0} (${v1}, ${v2})" },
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
    "error.elevatedTarget": { "ko": "대상 창이 관리자 권한으로 실행 중이라 클릭과 키 입력이 차단돼요. 그 프로그램을 일반 권한으로 실행해 주세요.", "en": "The target window is running as administrator, so Windows blocks our clicks and keys. Please run that program without administrator rights.", "ja": "対象のウィンドウが管理者として実行されているため、クリックとキー入力がブロックされます。そのプログラムを通常の権限で実行してください。", "zh-CN": "目标窗口以管理员身份运行，点击和按键会被 Windows 阻止。请以普通权限运行该程序。" },
    "error.desktopLocked": { "ko": "화면이 잠겨 재생을 중지했어요. 잠금을 풀고 다시 실행해 주세요.", "en": "The screen was locked, so the run stopped. Unlock it and start the run again.", "ja": "画面がロックされたため、再生を停止しました。ロックを解除してもう一度実行してください。", "zh-CN": "屏幕已锁定，播放已停止。请解锁后重新运行。" },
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
