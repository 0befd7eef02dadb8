// The page script's pure rules: the texts it shows and every rule that needs no page, so that
// node's test runner loads them on their own (tests/web). Under node the script ends here, at
// their export.

// ---- texts ----------------------------------------------------------------------------------
// Catalog keys of the texts this script shows; the Korean text beside each is its source.
const TEXT = {
  connecting: "ui.157f006d32cb", // 연결 확인 중
  connected: "ui.dce601dd9098", // Windows 연결됨 · v${v0}
  unknownVersion: "ui.dde574ea7294", // 알 수 없음
  offlineRetrying: "ui.5bcdd3b25d44", // Windows 미연결 · 다시 연결 중
  toolDisconnected: "ui.22e511359c6a", // 실행 도구 미연결
  previewBadge: "ui.2b484e584b30", // 디자인 체험 중
  running: "ui.fd07cb10b31b", // 매크로 실행 중
  recording: "ui.ca7443b5a5a1", // 매크로 녹화 중
  connectedToast: "ui.d41b830dbe67", // Windows 실행 도구에 연결됐어요.
  notConnectedToast: "ui.8b38dad73a24", // 연결되지 않았어요. 실행 도구를 확인해 주세요.
  notConnected: "ui.7412dffb303c", // Windows 실행 도구가 연결되어 있지 않아요
  installFirst: "ui.c7da6d2d89da", // Windows 실행 도구를 먼저 설치하고 실행해주세요.
  localConnectFailed: "ui.dcad9389ebf3", // 로컬 연결 실패
  badAgentReply: "ui.a5a4a0f1e03f", // 잘못된 실행 도구 응답
  pathCopied: "ui.781f36bd12b4", // 설치 경로가 복사됐어요. Win + R로 열 수 있어요.
  cannotCopy: "ui.d852b808bf3d", // 복사할 수 없어요: ${v0}
  shortcutSyncFailed: "ui.9202f112365e", // F7 설정 동기화 실패: ${v0}
  // names of the kinds of action
  typeClick: "ui.a6bb9eae4718", // 클릭
  typeMove: "ui.a10fcdff956b", // 마우스 이동
  typeWait: "ui.2a73ed53178a", // 대기
  addWaitColor: "ui.d39713ca9596", // + 색 기다리기
  stepWaitColor: "ui.4e2e4083797d", // 색 기다리기 ${v0} (${v1}, ${v2})
  typeWaitColor: "ui.b0b3546740a7", // 색 기다리기
  fieldColor: "ui.1dea238b82dd", // 기다릴 색
  pickColor: "ui.be7f4a96bd54", // 지금 색 가져오기
  fieldTolerance: "ui.13c814fac740", // 허용 오차
  fieldUntil: "ui.291ac97193c1", // 조건
  untilShown: "ui.0cc59e756b35", // 색이 보일 때까지
  untilGone: "ui.9acc4d05baad", // 색이 사라질 때까지
  fieldTimeout: "ui.cce0e84d5e29", // 제한 시간(ms)
  placeOnScreen: "ui.b2f82f5c3123", // 화면에서 위치 정하기
  colorPicked: "ui.0cafa78c3aaf", // 지금 화면의 색 ${v0}을 가져왔어요.
  pickFailed: "ui.2d4a721ecabe", // 화면 색을 읽지 못했어요
  waitColorAdded: "ui.5ccc75841dff", // 색 기다리기를 추가했어요. 위치와 색을 정하세요.
  typeScroll: "ui.66665db4f0c3", // 스크롤
  typeMouseDown: "ui.d0aa211e34b9", // 마우스 누름
  typeMouseUp: "ui.8a61bf966faa", // 마우스 놓음
  typeKeyDown: "ui.13c9f9bcbfef", // 키 누름
  typeKeyUp: "ui.26476ec1c733", // 키 놓음
  typeText: "ui.43ee4f49ebbf", // 글자 입력
  typeHotkey: "ui.086f41200b47", // 단축키
  // shortcut choices that need words
  optCtrlA: "ui.802f61d0a105", // Ctrl + A (전체 선택)
  optCtrlC: "ui.f7e60eca647e", // Ctrl + C (복사)
  optCtrlV: "ui.f9d65f11d0c4", // Ctrl + V (붙여넣기)
  optCtrlS: "ui.d2d3197dad0f", // Ctrl + S (저장)
  optUp: "ui.d72d379cfccb", // ↑ 방향키
  optDown: "ui.1d612c4c0158", // ↓ 방향키
  optLeft: "ui.431540554b02", // ← 방향키
  optRight: "ui.5f710198ca6d", // → 방향키
  // editing
  stopFirst: "ui.c873779e845b", // 현재 작업을 먼저 중지해 주세요.
  textEmpty: "ui.eb2fe03bc950", // 먼저 입력할 글자를 적어 주세요.
  textTooLong: "ui.14ca0ca91abf", // 200자 이하로 입력해 주세요.
  textAdded: "ui.e0efbfa94357", // 글자 입력 동작을 추가했어요.
  textControl: "ui.bdab42569681", // ${v0}번째 글자 입력이 잘못됐어요.
  waitAdded: "ui.a6c58634b123", // 대기 1초를 추가했어요. 목록에서 시간을 바꿀 수 있어요.
  orderChanged: "ui.d221c4eb207f", // 실행 순서를 변경했어요.
  noPositions: "ui.f65456cb6e49", // 아직 클릭할 위치가 없어요.
  emptyTextRefused: "ui.054ece62e2b0", // 빈 글자 입력은 사용할 수 없어요.
  textPrompt: "ui.d377655047b8", // 입력할 글자를 적어 주세요 (최대 200자)
  editsApplied: "ui.7df10bf0eb67", // 수정사항을 적용했어요.
  applyFailed: "ui.2d52d299b8c8", // 수정사항 적용 실패: ${v0}
  clearAllQuestion: "ui.ebfc380173e2", // 현재 작업의 모든 동작을 삭제할까요?
  autoSaveFailed: "ui.87843405fdd1", // 자동 저장 실패: ${v0}
  // runs
  playEmptyClick: "ui.b93f366a7c24", // 먼저 클릭 또는 키보드 동작을 추가해 주세요.
  playEmptyRecord: "ui.be64c7533694", // 녹화한 동작이 없어요.
  playingForever: "ui.7b4b3ea83c58", // 연속 반복 중이에요. ■ 또는 F8로 중지하세요.
  playingOnce: "ui.63f0579c89d3", // 실행 중이에요. F8을 누르면 멈출 수 있어요.
  playFailed: "ui.2645d1778dcb", // 실행 실패: ${v0}
  recordOverQuestion: "ui.9784e2740e99", // 새로 녹화하면 현재 작업 내용이 바뀝니다. 계속할까요?
  recordStarted: "ui.6adcaa07d6dd", // Windows 전체 화면 녹화를 시작했어요.
  recordFailed: "ui.1567dee9690e", // 녹화 시작 실패: ${v0}
  stopped: "ui.18f43dfb3837", // 중지했어요.
  stopFailed: "ui.0ab5e05de2d4", // 중지 실패: ${v0}
  overlayPreviewOne: "ui.fccb31f63bb3", // 지금 열려 있는 화면은 웹 체험판이에요. 브라우저에서는 Windows 창이 뒤로 보이지 않습니다.
  overlayPreviewTwo: "ui.910f4861d7b1", // 실제 Windows 화면에서 위치를 지정하려면 설치된 Quor Vantile 편집기로 이동해야 해요. 이동할까요?
  overlayOpened: "ui.5fdf01d524ef", // Windows 화면 전체에서 번호를 드래그하세요. Enter로 배치 완료.
  overlayFailed: "ui.f8272600e68f", // 위치 지정 실패: ${v0}
  // run controls
  stopRecording: "ui.f947b9936da8", // 녹화 끝내기
  startRecording: "ui.255c28fd0ac2", // 녹화 시작
  stopRun: "ui.99ec2519545d", // 실행 중지
  statusRecording: "ui.bd6018032c38", // ● 녹화 중
  statusPlaying: "ui.171137640acf", // ▶ 실행 중
  statusOverlay: "ui.beef231eb655", // ✥ 위치 선택 중
  statusIdle: "ui.4a1629a27343", // 녹화 대기 중
  headRecording: "ui.0543c7980591", // 동작을 기록하고 있어요
  headForever: "ui.642c257c1abf", // 녹화한 동작을 계속 반복 중이에요
  headPlaying: "ui.a343249f4909", // 매크로 실행 중이에요
  headIdle: "ui.bc9c1e1ec173", // 녹화 시작을 눌러주세요
  explainRecording: "ui.08c500ccfbc5", // 평소처럼 작업한 뒤 F8 또는 녹화 끝내기를 눌러주세요.
  explainPlaying: "ui.7c8d6310b554", // F8로 언제든 중지할 수 있어요.
  explainIdle: "ui.0af9865bb848", // 마우스 이동, 클릭, 키보드 입력을 기록할 수 있어요.
  readyForever: "ui.e707272c207c", // 계속 반복 중
  readyBusy: "ui.8fa63ff13bf0", // 동작 중
  readyIdle: "ui.dd5b8bfef8a2", // 실행 준비
  // preview runs
  previewRecording: "ui.a6aa84fefbe9", // 체험 모드: 실제 PC 입력은 기록되지 않아요.
  previewSamples: "ui.4e7ded45f142", // 예시 동작 4개를 추가했어요 (실제 녹화 아님).
  previewStopped: "ui.721356f6df91", // 체험 실행을 중지했어요.
  previewPlaying: "ui.32fd5cdf5178", // 체험 모드: PC는 제어하지 않아요. ${v0}
  previewForever: "ui.379db9fea52b", // 계속 반복 중 (■ 또는 F8 중지)
  previewOnce: "ui.3aa4fbe1ec2b", // 실행을 미리 보여드려요.
  previewFinished: "ui.c2fd1d37dc7c", // 체험 실행이 끝났어요.
  // lists
  summaryEmpty: "ui.f604ec2ac533", // 클릭 또는 키보드 동작을 추가하세요
  recordedCount: "ui.1bd8e0b1f4c4", // ${v0}개의 동작이 기록되어 있어요.
  // English says "1 step", not "1 steps": a count of one has entries of its own, whose Korean
  // text has the 1 written in (so the key made from it differs); Korean reads the same.
  oneAction: "ui.989beb1b90b2", // 1개
  oneForever: "ui.12ab267f9cff", // 1개 동작을 중지할 때까지 계속 반복해요
  oneTimes: "ui.6232637e9e1d", // 1개 동작을 ${v0}번 반복해요
  countOnce: "ui.1931fbde8eba", // ${v0}개 동작을 1번 반복해요
  oneOnce: "ui.9aa0a79624d2", // 1개 동작을 1번 반복해요
  oneRecorded: "ui.aa90f96d7b51", // 1개의 동작이 기록되어 있어요.
  recordCount: "ui.4b7c95e9f419", // <span id='recordCount' class='record-count__number'>${v0}</span> 개의 동작
  oneRecordCount: "ui.2ebc30c59d5e", // <span id='recordCount' class='record-count__number'>1</span> 개의 동작
  nothingRecorded: "ui.ec768d3495b1", // 아직 기록된 동작이 없어요.
  moreRecorded: "ui.8638aa02a84b", // 외 ${v0}개 동작
  // what a recording could not see
  recordWarningsTitle: "ui.40d408029254", // 녹화에서 빠진 부분이 있어요
  warnElevatedTarget: "ui.336a6fab0b9f", // 관리자 권한으로 실행 중인 창에서 한 입력은 녹화되지 않아요 (${v0}번)
  warnInputDropped: "ui.38fc132360b0", // 입력이 한꺼번에 몰려 ${v0}개를 녹화하지 못했어요
  warnNotRecordable: "ui.1133aae7b27b", // 녹화할 수 없는 입력 ${v0}개(옆 버튼, 가로 스크롤, 특수 키)는 빠졌어요
  warnHooksReinstalled: "ui.1275c590e2ea", // 입력 감지를 ${v0}번 다시 연결했어요. 그 사이의 입력은 빠졌을 수 있어요
  sequenceMore: "ui.f87579dafbc9", // 처음 300개만 표시돼요. 전체 ${v0}개 동작
  handleLabel: "ui.2a65f25c55d9", // 이 동작을 드래그해 순서 변경 (Alt+방향키 가능)
  handleTip: "ui.103ee12c1eb5", // 드래그해 순서 변경
  removeAction: "ui.c5adc3628e8c", // 동작 삭제
  seconds: "ui.1fd639e1ec96", // 초
  removePosition: "ui.3f9608b2c02f", // 위치 삭제
  remove: "ui.6139b6c3ed73", // 삭제
  timelineMore: "ui.d05f45e12d49", // 처음 300개 동작만 표시 중 (전체 ${v0}개)
  fieldDelay: "ui.c79a20aa7f1b", // 동작 전 대기(ms)
  fieldMs: "ui.c4b512a870d2", // 대기(ms)
  fieldDelta: "ui.b2d538b9072f", // 휠
  fieldKey: "ui.e37db65fd90d", // 키
  fieldText: "ui.90dd6ff5e2fa", // 입력할 글자
  fieldKeys: "ui.086f41200b47", // 단축키
  emptySequence: "ui.72d5f8211bbe", // <strong class='empty__title'>아직 실행할 동작이 없어요</strong><span class='empty__text'>클릭 위치 또는 키보드 입력을 추가해 보세요.</span>
  positionRow: "ui.3a3415c5533f", // <span class='position__num' aria-hidden='true'>${v0}</span><label class='position__field'><span class='position__axis'>X</span><input class='input input--coord' type='number' min='-100000' max='100000' step='1' data-field='x' value='${v1}'></label><label class='position__field'><span class='position__axis'>Y</span><input class='input input--coord' type='number' min='-100000' max='100000' step='1' data-field='y' value='${v2}'></label>
  // saved macros
  nameMissing: "ui.689153fae1fc", // 작업 이름을 입력해 주세요.
  nameTooLong: "ui.96d410c33ec6", // 이름은 48자 이내로 입력해 주세요.
  saveEmptyRecord: "ui.2efbc5f14084", // 먼저 동작을 녹화해 주세요.
  saveEmptyClick: "ui.2f1d030fe575", // 먼저 클릭이나 키보드 동작을 추가해 주세요.
  saveFailed: "ui.8988aac34260", // 저장 실패: ${v0}
  dialogEmptyRecord: "ui.26324cccffb7", // 녹화한 동작이 없어요. 녹화부터 시작해 주세요.
  dialogEmptyClick: "ui.cbb6ead80592", // 클릭이나 키보드 동작을 먼저 추가해 주세요.
  dialogTitleRecord: "ui.47269f1b0689", // 녹화한 작업 저장
  dialogTitleClick: "ui.2025874cb68b", // 자동 클릭·키보드 작업 저장
  dialogDescRecord: "ui.8f3715e96c0d", // 녹화한 동작과 반복 설정을 저장해요.
  dialogDescClick: "ui.a2ccf12d0cb7", // 클릭·키보드 순서와 반복 설정을 저장해요.
  saving: "ui.88daaeedfe4c", // 저장 중…
  saveSubmit: "ui.5087db04e9f7", // 저장하기
  loadOverQuestion: "ui.797fe7242beb", // 현재 화면에서 저장하지 않은 내용이 바뀝니다. 저장된 작업을 불러올까요?
  previewMissing: "ui.6dc994ccb302", // 저장된 작업을 찾을 수 없어요.
  noActionList: "ui.ac6c5e98cb6d", // 작업에 실행 동작 목록이 없습니다.
  loadFailed: "ui.239544b278cc", // 작업 불러오기 실패: ${v0}
  deleted: "ui.7d069c2e5c20", // 저장된 작업을 삭제했어요.
  deleteFailed: "ui.71bcac6d3d4b", // 삭제 실패: ${v0}
  exportedCurrent: "ui.24dfafefc7c9", // ✓ 작업을 ${v0} 파일로 내보냈어요.
  exportedCurrentToast: "ui.4c2f0278848b", // 내보내기 완료 · ${v0}
  exportedSavedToast: "ui.5c8e7787f1e3", // 내보내기 완료: ${v0}
  exportMissing: "ui.2998a37978e3", // 저장된 작업이 없어요.
  exportNoList: "ui.f16cd640b758", // 저장된 작업의 동작 목록을 읽을 수 없어요.
  exportFailed: "ui.017697fa4b21", // 내보내기 실패: ${v0}
  fileTooLarge: "ui.3d21fcedecc2", // 파일은 2MB 이하여야 해요.
  importOverQuestion: "ui.337c92e425d2", // 저장하지 않은 현재 작업이 바뀝니다. 파일을 불러올까요?
  importFailed: "ui.a96c8b767bcb", // 파일 불러오기 실패: ${v0}
  undoDone: "ui.77529264e7b3", // 불러오기 전의 작업으로 되돌렸어요.
  libraryRow: "ui.6baa02e20266", // <span class='library__icon' aria-hidden='true'>▤</span><span class='library__name'></span><span class='library__actions'><button type='button' class='button button--secondary button--small' data-action='load'>불러오기</button><button type='button' class='button button--ghost button--small' data-action='export'>내보내기</button><button type='button' class='button button--ghost button--small button--danger-text' data-action='delete'>삭제</button></span>
  // refusals of an imported file
  importNotMacro: "ui.68e93dda42a6", // 매크로 JSON 파일이 아니에요.
  importNoEvents: "ui.063cf65b6caa", // 매크로 동작 목록이 없어요.
  importTooMany: "ui.9b45e0704e30", // 동작은 최대 20,000개까지 가능해요.
  importUnsupported: "ui.4e0d96ac2cc2", // ${v0}번째 동작이 지원되지 않아요.
  importDelay: "ui.ccd2d2e301a6", // ${v0}번째 동작의 대기 시간이 잘못됐어요.
  importPoint: "ui.9c710af34ede", // ${v0}번째 동작의 좌표가 잘못됐어요.
  importButton: "ui.717577c5e9d9", // ${v0}번째 마우스 버튼이 잘못됐어요.
  importDelta: "ui.18831ed56b84", // ${v0}번째 스크롤 값이 잘못됐어요.
  importWait: "ui.98e2d9dbf3c2", // ${v0}번째 대기 시간이 잘못됐어요.
  importColorWait: "ui.b44a9261f11c", // ${v0}번째 색 기다리기 설정이 잘못됐어요.
  importKey: "ui.d15cdc1b3a6e", // ${v0}번째 키 입력이 잘못됐어요.
  importText: "ui.bdab42569681", // ${v0}번째 글자 입력이 잘못됐어요.
  importKeys: "ui.c442fda48275", // ${v0}번째 단축키가 잘못됐어요.
  importSetting: "ui.059cde4c22ae", // 파일의 ${v0} 설정이 올바르지 않아요.
  // the keyboard and the countdown
  countdownThree: "ui.d3c4eb0785dc", // 실행 전 3초 동안 준비할 수 있어요.
  countdownReady: "ui.78f8b1c1814a", // 실행 전 ${v0}초 동안 준비할 수 있어요.
  countdownReadyOne: "ui.e5f0c23ef89a", // 실행 전 1초 동안 준비할 수 있어요.
  countdownNone: "ui.9e32819bc318", // 누르면 바로 시작해요.
  skipToRun: "ui.0f5b94214dc1", // 목록 건너뛰고 실행 버튼으로
  // one working macro for every tab, and long lists
  changedElsewhere: "ui.53c4abd980fe", // 다른 곳에서 바뀐 최신 작업을 보여 드려요.
  staleRefused: "ui.b76142dded9b", // 다른 곳에서 작업이 바뀌었어요. 최신 내용을 확인해 주세요.
  offerNote: "ui.599da2f2aee9", // 이 작업이 다른 곳에서 바뀌어 최신 내용을 보여 드려요. 이 탭에서 고친 내용은 다시 적용할 수 있어요.
  offerApply: "ui.070f72273980", // 내 수정 다시 적용
  offerApplied: "ui.728ad6ce7eb4", // 이 탭에서 고친 내용을 다시 적용했어요.
  pagePrevious: "ui.e9cb38a11827", // ← 이전 300개
  pageNext: "ui.b8f189461edb", // 다음 300개 →
  pageShown: "ui.a5e28d3a9f50", // ${v0}–${v1}번째 동작 (전체 ${v2}개)
  goToLabel: "ui.5deabb59d3e9", // 이동할 동작 번호
  goToButton: "ui.83b651b85e13", // 이동
  goToRange: "ui.66b4f7c9ece3", // 1부터 ${v0}까지의 번호를 입력해 주세요.
  stepsNav: "ui.bab5cc652380", // 동작 목록 이동
};

// ---- pure rules (also run by node's test runner) --------------------------------------------
const LANGUAGES = ["ko", "en", "ja", "zh-CN"];
const ROUTES = ["home", "click", "record", "saved", "timeline"];
const START_ROUTES = ["click", "record", "saved"];
const LANGUAGE_STORAGE_KEY = "quor-vantile-language-v1";
const PREVIEW_STORAGE_KEY = "quor-vantile-clean-preview-v1";
const UNSENT_STORAGE_KEY = "quor-vantile-unsent-v1";
// Names that are data, not interface: they end up in files and in the agent's library, so they
// stay the same whatever language the page shows.
const UNNAMED = "이름없는작업";
const IMPORTED = "불러온 작업";
const LIST_LIMIT = 300;
const MAX_ACTIONS = 20000;
// A file may hold what the agent takes in one push (2 MiB of body, the actions written
// compactly as the page's own export writes them) and the file's name, mode and settings
// beside it, which stay far below 1 KiB.
const MAX_PUSH_BYTES = 2097152;
const MAX_IMPORT_BYTES = MAX_PUSH_BYTES + 1024;
const REPEAT_PRESETS = [10, 50, 100];

function acceptedLanguage(code) {
  return typeof code === "string" && LANGUAGES.includes(code);
}

// The agent's token is 64 lower-case hex digits; anything else means another program answered.
function validToken(token) {
  return typeof token === "string" && /^[0-9a-f]{64}$/.test(token);
}

function helpBuildLine(pageBuild, agentVersion, catalogBuild) {
  return "UI " + (pageBuild || "unknown") + " · Windows " + (agentVersion || "unavailable") +
    " · i18n " + (catalogBuild || "unknown");
}

function startRoute(search) {
  const wanted = new URLSearchParams(search || "").get("start");
  return START_ROUTES.includes(wanted) ? wanted : "home";
}

function previewFlag(globalFlag, protocol, search) {
  return Boolean(globalFlag) || protocol === "file:" || new URLSearchParams(search || "").has("demo");
}

// The agent's language is asked for only when the user has not chosen one in this browser.
function shouldAskAgentLanguage(search, storedLanguage) {
  return !new URLSearchParams(search || "").has("lang") && (storedLanguage === null || storedLanguage === undefined);
}

function makeTabSessionId(cryptoObject, nowMs, random) {
  if (cryptoObject && typeof cryptoObject.randomUUID === "function") {
    return "tab-" + cryptoObject.randomUUID();
  }
  return "tab-" + nowMs + "-" + random().toString(36).slice(2, 14);
}

function num(value, fallback, min, max) {
  const n = typeof value === "number" ? value : Number(value === "" || value === null ? NaN : value);
  if (!Number.isFinite(n)) return fallback;
  return Math.min(max, Math.max(min, n));
}

const isRecord = (v) => v !== null && typeof v === "object" && !Array.isArray(v);

// The preview keeps everything in one local-storage record; unreadable content starts afresh.
function readPreviewRecord(text) {
  const empty = { events: [], profiles: {}, settings: {} };
  if (typeof text !== "string" || text === "") return empty;
  let parsed;
  try {
    parsed = JSON.parse(text);
  } catch (_) {
    return empty;
  }
  if (!isRecord(parsed)) return empty;
  return {
    events: Array.isArray(parsed.events) ? parsed.events : [],
    profiles: isRecord(parsed.profiles) ? parsed.profiles : {},
    settings: isRecord(parsed.settings) ? parsed.settings : {},
  };
}

// A saved macro of the preview; entries of older previews are a bare list of actions.
function previewEntry(entry) {
  if (Array.isArray(entry)) return { events: entry, settings: null };
  if (!isRecord(entry)) return null;
  return { events: entry.events, settings: isRecord(entry.settings) ? entry.settings : null };
}

// An Error whose text is a catalog entry: it keeps the key, so that a toast or feedback line
// that shows it can say it again in another language.
function keyedError(t, key, vars) {
  const error = new Error(t(key, vars));
  error.key = key;
  error.vars = vars;
  return error;
}

// An agent error is shown once per distinct text for the page's life, even when it was cleared
// in between: the agent keeps reporting its last error until something replaces it.
function errorOnce() {
  let last = "";
  return (text) => {
    if (!text || text === last) return false;
    last = text;
    return true;
  };
}

// The agent reports its errors in Korean. Those the user can act on get words of their own in
// every language; any other is the general notice. Each entry is the start of the agent's text.
const AGENT_ERROR_KEYS = [
  // A target window that runs as administrator: Windows drops our input to it.
  ["대상 창이 관리자 권한으로 실행 중이라", "error.elevatedTarget"],
  // The desktop was locked during a run, which stopped it.
  ["화면이 잠겨 재생을 중지했습니다", "error.desktopLocked"],
];
function agentErrorKey(text) {
  if (typeof text !== "string") return "error.native";
  const known = AGENT_ERROR_KEYS.find(([start]) => text.startsWith(start));
  return known ? known[1] : "error.native";
}

// ---- actions ----
const TYPE_NAMES = {
  click: TEXT.typeClick, move: TEXT.typeMove, wait: TEXT.typeWait, scroll: TEXT.typeScroll,
  mouse_down: TEXT.typeMouseDown, mouse_up: TEXT.typeMouseUp, key_down: TEXT.typeKeyDown,
  key_up: TEXT.typeKeyUp, text: TEXT.typeText, hotkey: TEXT.typeHotkey, wait_color: TEXT.typeWaitColor,
};
const ACTION_TYPES = Object.keys(TYPE_NAMES);
const POINTER_TYPES = ["click", "move", "scroll", "mouse_down", "mouse_up", "wait_color"];
// What the agent accepts of a colour wait: the colour as #rrggbb, the largest difference of a
// channel, whether it waits for the colour to show or to go, and a time-out of 1 ms to 600 s.
const COLOR_PATTERN = /^#[0-9a-fA-F]{6}$/;
const COLOR_UNTIL = ["shown", "gone"];
const BUTTON_TYPES = ["click", "mouse_down", "mouse_up"];

// Keys are Windows virtual-key codes; `text` is the catalog key of the choice's words, when it
// has any beyond its label.
const SHORTCUT_OPTIONS = [
  { value: "enter", keys: [13], label: "Enter" },
  { value: "tab", keys: [9], label: "Tab" },
  { value: "esc", keys: [27], label: "Esc" },
  { value: "backspace", keys: [8], label: "Backspace" },
  { value: "delete", keys: [46], label: "Delete" },
  { value: "ctrl+a", keys: [17, 65], label: "Ctrl + A", text: TEXT.optCtrlA },
  { value: "ctrl+c", keys: [17, 67], label: "Ctrl + C", text: TEXT.optCtrlC },
  { value: "ctrl+v", keys: [17, 86], label: "Ctrl + V", text: TEXT.optCtrlV },
  { value: "ctrl+s", keys: [17, 83], label: "Ctrl + S", text: TEXT.optCtrlS },
  { value: "arrowup", keys: [38], label: "↑", text: TEXT.optUp },
  { value: "arrowdown", keys: [40], label: "↓", text: TEXT.optDown },
  { value: "arrowleft", keys: [37], label: "←", text: TEXT.optLeft },
  { value: "arrowright", keys: [39], label: "→", text: TEXT.optRight },
];

function sameKeys(a, b) {
  return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((k, i) => k === b[i]);
}

function shortcutOption(keys) {
  return SHORTCUT_OPTIONS.find((option) => sameKeys(option.keys, keys)) || null;
}

function shortcutLabel(keys) {
  const option = shortcutOption(keys);
  if (option) return option.label;
  return (Array.isArray(keys) ? keys : []).join(" + ");
}

function displayName(type, t) {
  return Object.prototype.hasOwnProperty.call(TYPE_NAMES, type) ? t(TYPE_NAMES[type]) : String(type);
}

function stepLabel(step, t) {
  const s = step || {};
  switch (s.type) {
    case "click":
      return t("step.click", { x: s.x || 0, y: s.y || 0 });
    case "text": {
      const text = String(s.text ?? "");
      return t("step.text", { value: text.length > 18 ? text.slice(0, 18) + "…" : text });
    }
    case "hotkey":
      return t("step.hotkey", { key: shortcutLabel(s.keys) });
    case "wait":
      return t("step.wait", { ms: s.ms || 0 });
    case "wait_color":
      return t(TEXT.stepWaitColor, { v0: String(s.color || ""), v1: s.x || 0, v2: s.y || 0 });
    default:
      return displayName(s.type, t);
  }
}

function codePoints(text) {
  return [...String(text)].length;
}

// The agent refuses every control character of the Latin-1 range in a text step but tab and
// line feed, C1 (U+0080-U+009F) included; the page must refuse the same ones, or each
// automatic push would fail without saying which step is at fault.
function textControlChar(text) {
  return /[\u0000-\u0008\u000b-\u001f\u007f-\u009f]/.test(String(text));
}

// The catalog key of the refusal of a typed text, or null when it may be added.
function typedTextProblem(text) {
  if (String(text).trim() === "") return TEXT.textEmpty;
  if (codePoints(text) > 200) return TEXT.textTooLong;
  return null;
}

// A new colour wait at the middle of the screen: black until the user picks or chooses a colour,
// a small tolerance for anti-aliased edges, ten seconds before it gives up.
function centreColorWait(screen) {
  const click = centreClick(screen);
  return { type: "wait_color", x: click.x, y: click.y, delay_ms: 0, ms: 10000, color: "#000000", tolerance: 16 };
}

// The query of GET /api/pixel for a step's point.
function pixelQuery(step) {
  const s = step || {};
  return `x=${Math.trunc(Number(s.x)) || 0}&y=${Math.trunc(Number(s.y)) || 0}`;
}

// The colour a colour box may hold (#rrggbb in lower case), or null for anything else.
function colorValue(text) {
  const value = String(text ?? "").trim();
  return COLOR_PATTERN.test(value) ? value.toLowerCase() : null;
}

function centreClick(screen) {
  return {
    type: "click",
    x: Math.round(screen.left + screen.width / 2),
    y: Math.round(screen.top + screen.height / 2),
    button: "left",
    delay_ms: 0,
  };
}

// A box's text as a number, or NaN: an empty box is no number, although Number("") is 0.
function boxNumber(value) {
  if (typeof value === "number") return value;
  const text = String(value ?? "").trim();
  return text === "" ? NaN : Number(text);
}

// A field of the detailed editor: the rounded value within its range; an entry that is no
// number keeps the old value.
function fieldValue(value, min, max, old) {
  const n = boxNumber(value);
  if (!Number.isFinite(n)) return old;
  return Math.min(max, Math.max(min, Math.round(n)));
}

// A position box: like a field, but an entry that is no number stores 0.
function positionValue(value) {
  return fieldValue(value, -100000, 100000, 0);
}

// The wait editor shows seconds; the action keeps milliseconds between 0.1 s and 600 s.
function waitMs(value, oldMs) {
  const n = boxNumber(value);
  if (!Number.isFinite(n)) return oldMs;
  return Math.round(Math.min(600, Math.max(0.1, n)) * 1000);
}

function waitSecondsText(ms) {
  return ((Number(ms) || 0) / 1000).toFixed(1);
}

// Reordering: the drop place is the first row whose vertical middle lies below the pointer
// (rows' middles in list order), else the end of the list.
function dropPlace(middles, y) {
  const index = middles.findIndex((middle) => middle > y);
  return index === -1 ? middles.length : index;
}

// The dragged row leaves its place first, so a drop place after it is one less.
function dropTarget(from, place) {
  return place > from ? place - 1 : place;
}

function moveItem(list, from, to) {
  const copy = list.slice();
  const [item] = copy.splice(from, 1);
  copy.splice(to, 0, item);
  return copy;
}

function clickSummary(count, repeatText, continuous, t) {
  if (!count) return t(TEXT.summaryEmpty);
  if (continuous) return count === 1 ? t(TEXT.oneForever) : t("summary.forever", { count });
  const repeat = String(repeatText ?? "").trim() || "10";
  const once = Number(repeat) === 1;
  if (count === 1) return once ? t(TEXT.oneOnce) : t(TEXT.oneTimes, { v0: repeat });
  return once ? t(TEXT.countOnce, { v0: count }) : t("summary.times", { count, repeat });
}

function actionCountText(count, t) {
  return count === 1 ? t(TEXT.oneAction) : t("status.actionCount", { count });
}

function recordedText(count, t) {
  return count === 1 ? t(TEXT.oneRecorded) : t(TEXT.recordedCount, { v0: count });
}

// Markup: the number is drawn large, in a span of its own.
function recordCountMarkup(count, t) {
  return count === 1 ? t(TEXT.oneRecordCount) : t(TEXT.recordCount, { v0: Math.trunc(Number(count)) || 0 });
}

// The lines the record screen shows for the warnings of the diagnostics reply's "recording"
// member: one per code it knows with a positive count, in the reply's order; anything else is
// left out, so that an agent with more codes than this page never shows a key in brackets.
const RECORD_WARNING_TEXTS = {
  elevatedTarget: TEXT.warnElevatedTarget,
  inputDropped: TEXT.warnInputDropped,
  notRecordable: TEXT.warnNotRecordable,
  hooksReinstalled: TEXT.warnHooksReinstalled,
};
function recordWarningLines(recording, t) {
  const warnings = recording && Array.isArray(recording.warnings) ? recording.warnings : [];
  const lines = [];
  for (const warning of warnings) {
    const key = warning && Object.prototype.hasOwnProperty.call(RECORD_WARNING_TEXTS, warning.code)
      ? RECORD_WARNING_TEXTS[warning.code] : null;
    const count = warning ? Math.trunc(Number(warning.count)) : 0;
    if (key && count > 0) lines.push(t(key, { v0: count }));
  }
  return lines;
}

// ---- run settings ----
// The F7 settings of the active editor; the agent keeps them apart from the page.
function shortcutPayload(editor, controls) {
  const c = controls || {};
  if (editor === "record") {
    return {
      mode: "record",
      repeat: Math.round(num(c.recordRepeat, 1, 1, 10000)),
      continuous: Boolean(c.recordContinuous),
      speed: num(c.recordSpeed, 1, 0.1, 10),
      countdown: 3,
    };
  }
  return {
    mode: "click",
    repeat: Math.round(num(c.clickRepeat, 1, 1, 10000)),
    continuous: Boolean(c.clickContinuous),
    speed: 1,
    countdown: Math.round(num(c.clickCountdown, 3, 0, 15)),
  };
}

// The body of ▶: an emptied repeat box plays as often as the summary beside it says.
function playSettings(editor, controls) {
  const c = controls || {};
  const record = editor === "record";
  return {
    repeat: Math.round(num(record ? c.recordRepeat : c.clickRepeat, record ? 1 : 10, 1, 10000)),
    speed: record ? num(c.recordSpeed, 1, 0.1, 10) : 1,
    countdown: record ? 3 : Math.round(num(c.clickCountdown, 3, 0, 15)),
    continuous: Boolean(record ? c.recordContinuous : c.clickContinuous),
  };
}

// What a run adds to its settings: the failsafe (the person's own key or move stops it) and
// human pacing (pauses and positions varied at random). Pacing goes to F7's settings as well.
function pacingPayload(editor, controls) {
  const c = controls || {};
  const record = editor === "record";
  return {
    jitter_ms: Math.round(num(record ? c.recordJitterMs : c.clickJitterMs, 0, 0, 1000)),
    jitter_px: Math.round(num(record ? c.recordJitterPx : c.clickJitterPx, 0, 0, 50)),
  };
}

function runOptions(editor, controls) {
  const c = controls || {};
  return { stop_on_input: c.stopOnInput !== false, ...pacingPayload(editor, c) };
}

// The notice for a run's end that the person did not ask for (the agent's lastStop reason), or
// null for the ends they chose or expect: the end itself, the editor's stop, F8.
const STOP_NOTICES = {
  personInput: "ui.9d84a66f5b7b", // 마우스나 키보드 입력이 감지되어 실행을 멈췄어요.
  desktopLocked: "ui.edde22d42137", // 화면이 잠겨 실행을 멈췄어요.
  lastTabClosed: "ui.c52047879494", // 편집 창이 모두 닫혀 실행을 멈췄어요.
  error: "ui.9c6d96337200", // 오류로 실행을 멈췄어요.
};
function stopNoticeKey(lastStop) {
  const reason = isRecord(lastStop) ? lastStop.reason : null;
  return typeof reason === "string" && Object.prototype.hasOwnProperty.call(STOP_NOTICES, reason)
    ? STOP_NOTICES[reason] : null;
}

// The settings stored with a saved macro: numbers only, since the agent keeps a map of numbers.
function profileSettings(kind, controls) {
  const c = controls || {};
  return {
    clickRepeat: Math.round(num(c.clickRepeat, 10, 1, 10000)),
    clickContinuous: c.clickContinuous ? 1 : 0,
    clickCountdown: Math.round(num(c.clickCountdown, 3, 0, 15)),
    recordRepeat: Math.round(num(c.recordRepeat, 1, 1, 10000)),
    recordContinuous: c.recordContinuous ? 1 : 0,
    recordSpeed: num(c.recordSpeed, 1, 0.1, 10),
    profileMode: kind === "record" ? 1 : 0,
  };
}

function savedProfileMode(settings) {
  return isRecord(settings) && settings.profileMode === 1 ? "record" : "click";
}

// What a settings record changes in the controls; keys it lacks or holds badly change nothing.
function appliedControls(settings) {
  const out = {};
  if (!isRecord(settings)) return out;
  const has = (key) => Object.prototype.hasOwnProperty.call(settings, key);
  for (const key of ["clickContinuous", "recordContinuous"]) {
    if (has(key)) out[key] = settings[key] === true || settings[key] === 1;
  }
  for (const key of ["clickRepeat", "clickCountdown", "recordRepeat", "recordSpeed"]) {
    const v = settings[key];
    if (typeof v === "number" && Number.isFinite(v) && v >= 0) out[key] = v;
  }
  return out;
}

function presetFor(repeat) {
  const n = boxNumber(repeat);
  return REPEAT_PRESETS.includes(n) ? n : null;
}

// ---- macro files ----
// Cuts to at most `units` UTF-16 units without leaving half of a surrogate pair behind.
function cutUnits(text, units) {
  if (text.length <= units) return text;
  const cut = text.slice(0, units);
  const last = cut.charCodeAt(cut.length - 1);
  return last >= 0xd800 && last <= 0xdbff ? cut.slice(0, -1) : cut;
}

function safeFileName(name) {
  const safe = cutUnits(String(name || UNNAMED)
    .normalize("NFC")
    .replace(/[\\/:*?"<>|\u0000-\u001f\u007f]/g, "_")
    .replace(/[.\s]+$/u, "")
    .trim(), 48);
  return safe || UNNAMED;
}

function localDate(date) {
  const two = (n) => String(n).padStart(2, "0");
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

function exportFileName(name, date) {
  return "Quorvantile_" + safeFileName(name) + "_" + localDate(date) + ".json";
}

function macroFile(name, kind, events, settings) {
  return { version: 3, name: name || UNNAMED, mode: kind === "record" ? "record" : "click", events, settings };
}

const SETTING_RANGES = [
  ["clickRepeat", 1, 10000], ["clickCountdown", 0, 15], ["recordRepeat", 1, 10000], ["recordSpeed", 0.1, 10],
  ["clickContinuous", 0, 1], ["recordContinuous", 0, 1], ["profileMode", 0, 1],
];
const SETTING_ORDER = ["clickRepeat", "clickContinuous", "clickCountdown", "recordRepeat", "recordContinuous", "recordSpeed", "profileMode"];

function importName(content, fileName) {
  let name = typeof content.name === "string" && content.name.trim() !== "" ? content.name : "";
  if (!name) {
    name = String(fileName || "")
      .replace(/\.json$/i, "")
      .replace(/^quorvantile_/i, "")
      .replace(/_\d{4}-\d{2}-\d{2}$/, "") || IMPORTED;
  }
  // Trimmed again after the cut: the agent keeps names trimmed, and a blank left at the cut
  // would make the name differ from the saved one it replaces, so the question would be missed.
  name = cutUnits(name.replace(/[\u0000-\u001f\u007f-\u009f]/g, " ").trim(), 48).trim();
  return name === "" ? IMPORTED : name;
}

// One action of a file, checked and reduced to the members its type uses. A member that is
// missing reads as zero, as the agent writes a zero coordinate by leaving it out.
function importedAction(raw, n, fail) {
  if (!isRecord(raw) || !ACTION_TYPES.includes(raw.type)) fail(TEXT.importUnsupported, n);
  const type = raw.type;
  const zero = (v) => (v === undefined || v === null ? 0 : v);
  const within = (v, min, max) => Number.isInteger(v) && v >= min && v <= max;
  const out = { type };
  const delay = zero(raw.delay_ms);
  if (!within(delay, 0, 600000)) fail(TEXT.importDelay, n);
  if (POINTER_TYPES.includes(type)) {
    const x = zero(raw.x);
    const y = zero(raw.y);
    if (!within(x, -100000, 100000) || !within(y, -100000, 100000)) fail(TEXT.importPoint, n);
    out.x = x;
    out.y = y;
  }
  if (BUTTON_TYPES.includes(type)) {
    const button = raw.button === undefined ? "left" : raw.button;
    if (!["left", "right", "middle"].includes(button)) fail(TEXT.importButton, n);
    out.button = button;
  }
  if (type === "key_down" || type === "key_up") {
    const key = zero(raw.key);
    if (!within(key, 1, 254)) fail(TEXT.importKey, n);
    out.key = key;
  }
  if (type === "scroll") {
    const delta = zero(raw.delta);
    if (!within(delta, -12000, 12000)) fail(TEXT.importDelta, n);
    out.delta = delta;
  }
  out.delay_ms = delay;
  if (type === "wait") {
    const ms = zero(raw.ms);
    if (!within(ms, 0, 600000)) fail(TEXT.importWait, n);
    out.ms = ms;
  }
  if (type === "wait_color") {
    const ms = zero(raw.ms);
    const tolerance = zero(raw.tolerance);
    const until = raw.until === undefined || raw.until === null ? "" : raw.until;
    if (!within(ms, 1, 600000) || typeof raw.color !== "string" || !COLOR_PATTERN.test(raw.color) ||
        !within(tolerance, 0, 255) || !(until === "" || COLOR_UNTIL.includes(until))) {
      fail(TEXT.importColorWait, n);
    }
    out.ms = ms;
    out.color = raw.color;
    if (tolerance !== 0) out.tolerance = tolerance;
    if (until !== "") out.until = until;
  }
  if (type === "text") {
    const text = raw.text;
    const length = typeof text === "string" ? codePoints(text) : 0;
    if (length < 1 || length > 200 || textControlChar(text)) fail(TEXT.importText, n);
    out.text = text;
  }
  if (type === "hotkey") {
    const keys = raw.keys;
    if (!Array.isArray(keys) || keys.length < 1 || keys.length > 4 ||
        !keys.every((k) => within(k, 1, 254)) || new Set(keys).size !== keys.length) {
      fail(TEXT.importKeys, n);
    }
    out.keys = keys.slice();
  }
  return out;
}

// A macro file's content → { name, kind, events, settings }; a refusal throws an Error whose
// message is the refusal's text in the page's language.
function normalizedImport(content, fileName, t) {
  const fail = (key, n) => {
    throw keyedError(t, key, n === undefined ? {} : { v0: n });
  };
  if (!isRecord(content)) fail(TEXT.importNotMacro);
  if (!Array.isArray(content.events)) fail(TEXT.importNoEvents);
  if (content.events.length > MAX_ACTIONS) fail(TEXT.importTooMany);
  const events = content.events.map((raw, i) => importedAction(raw, i + 1, fail));
  const given = isRecord(content.settings) ? content.settings : {};
  const read = {};
  for (const [key, min, max] of SETTING_RANGES) {
    if (!Object.prototype.hasOwnProperty.call(given, key)) continue;
    let v = given[key];
    if (v === true) v = 1;
    if (v === false) v = 0;
    if (typeof v !== "number" || !Number.isFinite(v) || v < min || v > max) {
      throw keyedError(t, TEXT.importSetting, { v0: key });
    }
    read[key] = v;
  }
  const kind = content.mode === "record" || read.profileMode === 1 ? "record" : "click";
  read.profileMode = kind === "record" ? 1 : 0;
  const settings = {};
  for (const key of SETTING_ORDER) if (key in read) settings[key] = read[key];
  return { name: importName(content, fileName), kind, events, settings };
}

// One text per macro that two copies share exactly when they hold the same actions, however
// each was written: the agent leaves zero coordinates out and writes its members in its own order.
function macroKey(events) {
  if (!Array.isArray(events)) return "[]";
  return JSON.stringify(events.map((step) => {
    const kept = {};
    for (const name of Object.keys(step || {}).sort()) {
      const value = step[name];
      if (name !== "type" && (value === 0 || value === "" || value === null || value === undefined || value === false)) continue;
      kept[name] = value;
    }
    return kept;
  }));
}

// ---- the screen a macro was made on --------------------------------------------------------
const SCREEN_TEXT = {
  madeElsewhere: "ui.27aa9e9eb7b0", // 이 작업은 다른 화면(${v0})에서 만들어졌어요. 지금 화면은 ${v1}이라 위치가 어긋날 수 있어요.
  otherMonitors: "ui.23034384e2d5", // 이 작업은 모니터 구성이 다른 화면에서 만들어졌어요. 위치가 어긋날 수 있어요.
  outside: "ui.79e812551c5b", // ${v0}개 동작의 위치가 지금 화면 밖에 있어요.
  stillRuns: "ui.f7135785fc94", // 실행은 그대로 할 수 있어요.
  fit: "ui.b63d569e5901", // 이 화면에 맞추기
  fitted: "ui.16d631d69ec3", // 위치를 이 화면(${v0})에 맞췄어요.
  undoFit: "ui.22a7489d867e", // 맞추기 되돌리기
  fitUndone: "ui.c1be84dfe8fc", // 화면에 맞추기 전으로 되돌렸어요.
  fitFailed: "ui.c377ac00c7d3", // 화면 맞추기 실패: ${v0}
};

// A rectangle {left, top, width, height} of whole pixels and positive size, or null.
function screenRect(value) {
  if (!isRecord(value)) return null;
  const whole = (v) => Number.isInteger(v) && Math.abs(v) <= 400000;
  const rect = { left: value.left ?? 0, top: value.top ?? 0, width: value.width, height: value.height };
  if (!whole(rect.left) || !whole(rect.top) || !whole(rect.width) || !whole(rect.height)) return null;
  return rect.width > 0 && rect.height > 0 ? rect : null;
}

// The record {screen, monitors} the agent and the macro file carry, checked; null when it is
// missing or not one (a file from elsewhere is only a hint, never a reason to refuse it).
function madeOnRecord(value) {
  if (!isRecord(value)) return null;
  const screen = screenRect(value.screen);
  if (!screen) return null;
  const listed = Array.isArray(value.monitors) ? value.monitors : [];
  if (listed.length > 16) return null;
  const monitors = listed.map(screenRect);
  if (monitors.includes(null)) return null;
  return { screen, monitors };
}

const sameRect = (a, b) => a.left === b.left && a.top === b.top && a.width === b.width && a.height === b.height;
const rectText = (r) => `${r.width}×${r.height}`;

// How the macro's screen compares with the current one: whether the virtual screen or the
// monitors differ, and how many positions lie outside the current virtual screen.
function screenMismatch(madeOn, current, events) {
  const result = { screenDiffers: false, monitorsDiffer: false, outside: 0 };
  const now = current && screenRect(current.screen);
  if (!now) return result;
  if (madeOn) {
    result.screenDiffers = !sameRect(madeOn.screen, now);
    const mine = madeOn.monitors || [];
    const theirs = (current.monitors || []).map(screenRect).filter(Boolean);
    result.monitorsDiffer = mine.length !== theirs.length || mine.some((m, i) => !sameRect(m, theirs[i]));
  }
  for (const step of Array.isArray(events) ? events : []) {
    if (!step || !POINTER_TYPES.includes(step.type)) continue;
    const x = Number(step.x) || 0;
    const y = Number(step.y) || 0;
    if (x < now.left || y < now.top || x >= now.left + now.width || y >= now.top + now.height) result.outside++;
  }
  return result;
}

// The positions of `events` scaled from the screen `from` to the screen `to` (a new list; the
// other actions and members stay as they are). Without `from` the actions are taken as made
// on the smallest screen that holds both them and `to`.
function fitEvents(events, from, to) {
  const pointers = events.filter((step) => step && POINTER_TYPES.includes(step.type));
  let source = from;
  if (!source) {
    let left = to.left;
    let top = to.top;
    let right = to.left + to.width;
    let bottom = to.top + to.height;
    for (const step of pointers) {
      const x = Number(step.x) || 0;
      const y = Number(step.y) || 0;
      left = Math.min(left, x);
      top = Math.min(top, y);
      right = Math.max(right, x + 1);
      bottom = Math.max(bottom, y + 1);
    }
    source = { left, top, width: right - left, height: bottom - top };
  }
  const scale = (v, a, b) => {
    const scaled = b.start + Math.round(((v - a.start) * b.size) / a.size);
    return Math.min(b.start + b.size - 1, Math.max(b.start, scaled));
  };
  return events.map((step) => {
    if (!step || !POINTER_TYPES.includes(step.type)) return step;
    return {
      ...step,
      x: scale(Number(step.x) || 0, { start: source.left, size: source.width }, { start: to.left, size: to.width }),
      y: scale(Number(step.y) || 0, { start: source.top, size: source.height }, { start: to.top, size: to.height }),
    };
  });
}

const rules = {
  LANGUAGES, ROUTES, TEXT, SHORTCUT_OPTIONS, UNNAMED, IMPORTED, acceptedLanguage, validToken, helpBuildLine,
  startRoute, previewFlag, shouldAskAgentLanguage, makeTabSessionId, num, readPreviewRecord, previewEntry,
  errorOnce, agentErrorKey, keyedError, textControlChar, shortcutLabel, displayName, stepLabel, typedTextProblem, centreClick,
  centreColorWait, pixelQuery, colorValue,
  fieldValue, positionValue, waitMs, waitSecondsText, dropPlace, dropTarget, moveItem, clickSummary,
  actionCountText, recordedText, recordCountMarkup, recordWarningLines, shortcutPayload, playSettings, pacingPayload, runOptions, stopNoticeKey, profileSettings, savedProfileMode, appliedControls, presetFor, safeFileName, exportFileName, macroFile,
  normalizedImport, macroKey, MAX_IMPORT_BYTES,
};
Object.assign(rules, { SCREEN_TEXT, screenRect, madeOnRecord, screenMismatch, fitEvents, rectText });
if (typeof module === "object" && module && module.exports) {
  module.exports = rules;
  return;
}
