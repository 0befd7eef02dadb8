"use strict";
// The editing screens' and saved macros' rules, with the served catalog's texts.
const test = require("node:test");
const assert = require("node:assert/strict");
const page = require("./load.js").loadPageRules();
const { readWeb, loadCatalog, plain } = require("./load.js");

const catalogSource = readWeb("i18n.v17_6.js");
const ko = loadCatalog(catalogSource).i18n;
const en = loadCatalog(catalogSource, { search: "?lang=en" }).i18n;
const t = (key, vars) => ko.t(key, vars);
const tEn = (key, vars) => en.t(key, vars);

// The Korean refusal of an import, as the user reads it.
function refusal(content, fileName = "macro.json") {
  try {
    page.normalizedImport(content, fileName, t);
  } catch (error) {
    return error.message;
  }
  return null;
}

test("step labels: clicks, texts cut at 18 units, shortcuts by their label, waits, other kinds by name", () => {
  const cases = [
    [{ type: "click", x: 5, y: -7, button: "left" }, "클릭 (5, -7)"],
    [{ type: "click" }, "클릭 (0, 0)"],
    [{ type: "text", text: "가".repeat(18) }, "글자 입력: " + "가".repeat(18)],
    [{ type: "text", text: "abcdefghijklmnopqrs" }, "글자 입력: abcdefghijklmnopqr…"],
    [{ type: "hotkey", keys: [17, 65] }, "단축키: Ctrl + A"],
    [{ type: "hotkey", keys: [13] }, "단축키: Enter"],
    [{ type: "hotkey", keys: [65, 17] }, "단축키: 65 + 17"],
    [{ type: "hotkey", keys: [17, 16, 65] }, "단축키: 17 + 16 + 65"],
    [{ type: "wait", ms: 1500 }, "대기 1500ms"],
    [{ type: "move", x: 1, y: 2 }, "마우스 이동"],
    [{ type: "scroll" }, "스크롤"],
    [{ type: "mouse_down" }, "마우스 누름"],
    [{ type: "mouse_up" }, "마우스 놓음"],
    [{ type: "key_down", key: 13 }, "키 누름"],
    [{ type: "key_up", key: 13 }, "키 놓음"],
    [{ type: "wait_color", x: 3, y: -4, color: "#ff0000" }, "색 기다리기 #ff0000 (3, -4)"],
    [{ type: "teleport" }, "teleport"],
  ];
  for (const [step, want] of cases) assert.equal(page.stepLabel(step, t), want, JSON.stringify(step));
  assert.equal(page.stepLabel({ type: "click", x: 5, y: 7 }, tEn), "Click (5, 7)");
  assert.equal(page.displayName("text", tEn), "Type text");
});

test("a shortcut's label is its option's when the key list is equal, else the codes joined", () => {
  const labels = page.SHORTCUT_OPTIONS.map((o) => [o.keys, o.label]);
  assert.deepEqual(labels.map(([, label]) => label),
    ["Enter", "Tab", "Esc", "Backspace", "Delete", "Ctrl + A", "Ctrl + C", "Ctrl + V", "Ctrl + S", "↑", "↓", "←", "→"]);
  assert.deepEqual(labels.map(([keys]) => keys.join(",")),
    ["13", "9", "27", "8", "46", "17,65", "17,67", "17,86", "17,83", "38", "40", "37", "39"]);
  for (const [keys, label] of labels) assert.equal(page.shortcutLabel(keys), label);
  const others = [[[17, 66], "17 + 66"], [[86, 17], "86 + 17"], [[], ""], [undefined, ""], [[13, 13], "13 + 13"]];
  for (const [keys, want] of others) assert.equal(page.shortcutLabel(keys), want, String(keys));
});

test("a typed text is refused when blank or longer than 200 code points", () => {
  const cases = [
    ["", "먼저 입력할 글자를 적어 주세요."],
    ["   \t ", "먼저 입력할 글자를 적어 주세요."],
    ["a".repeat(200), null],
    ["a".repeat(201), "200자 이하로 입력해 주세요."],
    ["😀".repeat(200), null], // 400 UTF-16 units, 200 characters
    ["😀".repeat(201), "200자 이하로 입력해 주세요."],
  ];
  for (const [text, want] of cases) {
    const key = page.typedTextProblem(text);
    assert.equal(key === null ? null : t(key), want, JSON.stringify(text.slice(0, 8)));
  }
});

test("a new click lands on the centre of the virtual screen, rounded", () => {
  const cases = [
    [{ left: 0, top: 0, width: 1920, height: 1080 }, [960, 540]],
    [{ left: -1920, top: 0, width: 3840, height: 1080 }, [0, 540]],
    [{ left: 0, top: -200, width: 1365, height: 767 }, [683, 184]],
  ];
  for (const [screen, [x, y]] of cases) {
    assert.deepEqual(page.centreClick(screen), { type: "click", x, y, button: "left", delay_ms: 0 });
  }
});

test("numbers typed into boxes: fields keep the old value, positions store 0, waits clamp to 0.1-600 s", () => {
  const fields = [["12.6", 13], ["-5", 0], ["700000", 600000], ["", 42], ["abc", 42], [" ", 42], ["1e3", 1000]];
  for (const [value, want] of fields) assert.equal(page.fieldValue(value, 0, 600000, 42), want, value);
  const positions = [["150.4", 150], ["-200000", -100000], ["", 0], ["x", 0]];
  for (const [value, want] of positions) assert.equal(page.positionValue(value), want, value);
  const waits = [["0.04", 100], ["700", 600000], ["1.25", 1250], ["0.1", 100], ["600", 600000], ["", 3000], ["-", 3000], ["0", 100]];
  for (const [value, want] of waits) assert.equal(page.waitMs(value, 3000), want, value);
  assert.equal(page.waitSecondsText(1000), "1.0");
  assert.equal(page.waitSecondsText(600000), "600.0");
  assert.equal(page.waitSecondsText(undefined), "0.0");
});

test("reordering: the drop place is the first row whose middle is below the pointer; later places count one less", () => {
  const middles = [20, 60, 100, 140, 180];
  const places = [[0, 0], [30, 1], [100, 3], [179, 4], [500, 5]];
  for (const [y, want] of places) assert.equal(page.dropPlace(middles, y), want, String(y));
  // The third row dragged below the fifth lands at index 4, after the fifth row.
  assert.equal(page.dropTarget(2, 5), 4);
  assert.deepEqual(page.moveItem(["a", "b", "c", "d", "e"], 2, page.dropTarget(2, 5)), ["a", "b", "d", "e", "c"]);
  assert.equal(page.dropTarget(2, 2), 2);
  assert.equal(page.dropTarget(2, 3), 2, "just below itself is its own place");
  assert.equal(page.dropTarget(4, 0), 0);
  const list = ["a", "b"];
  assert.deepEqual(page.moveItem(list, 1, 0), ["b", "a"]);
  assert.deepEqual(list, ["a", "b"], "the list itself is left alone");
});

test("the click summary counts actions and repeats, or says what to do; English counts one in the singular", () => {
  const cases = [
    [0, "10", false, "클릭 또는 키보드 동작을 추가하세요", "Add a click or keyboard step"],
    [3, "25", false, "3개 동작을 25번 반복해요", "Runs 3 steps 25 times"],
    [3, "", false, "3개 동작을 10번 반복해요", "Runs 3 steps 10 times"],
    [3, "25", true, "3개 동작을 중지할 때까지 계속 반복해요", "Repeats 3 steps until you stop them"],
    [1, "25", false, "1개 동작을 25번 반복해요", "Runs 1 step 25 times"],
    [3, "1", false, "3개 동작을 1번 반복해요", "Runs 3 steps once"],
    [1, " 1 ", false, "1개 동작을 1번 반복해요", "Runs 1 step once"],
    [1, "1", true, "1개 동작을 중지할 때까지 계속 반복해요", "Repeats 1 step until you stop it"],
    [11, "21", false, "11개 동작을 21번 반복해요", "Runs 11 steps 21 times"],
  ];
  for (const [count, repeat, forever, ko, english] of cases) {
    assert.equal(page.clickSummary(count, repeat, forever, t), ko, `${count} ${repeat} ${forever}`);
    assert.equal(page.clickSummary(count, repeat, forever, tEn), english, `${count} ${repeat} ${forever}`);
  }
});

test("action counts and the recorded line: one in the singular in English, the same Korean", () => {
  const cases = [
    [1, "1개", "1 step", "1개의 동작이 기록되어 있어요.", "1 step is recorded."],
    [2, "2개", "2 steps", "2개의 동작이 기록되어 있어요.", "2 steps are recorded."],
    [0, "0개", "0 steps", "0개의 동작이 기록되어 있어요.", "0 steps are recorded."],
  ];
  for (const [count, ko, english, koRecorded, enRecorded] of cases) {
    assert.deepEqual([page.actionCountText(count, t), page.actionCountText(count, tEn)], [ko, english]);
    assert.deepEqual([page.recordedText(count, t), page.recordedText(count, tEn)], [koRecorded, enRecorded]);
  }
  const number = (n) => `<span id='recordCount' class='record-count__number'>${n}</span>`;
  const markup = [[1, "개의 동작", "step"], [6, "개의 동작", "steps"], [0, "개의 동작", "steps"]];
  for (const [count, ko, english] of markup) {
    assert.equal(page.recordCountMarkup(count, t), `${number(count)} ${ko}`);
    assert.equal(page.recordCountMarkup(count, tEn), `${number(count)} ${english}`);
  }
});

test("a text step may hold tab and line feed but no other control character, C1 included", () => {
  const cases = [
    ["plain 한글 😀", false], ["tab\there", false], ["line\nfeed", false], ["\u00a0nbsp", false], ["\u00a1", false],
    ["cr\r", true], ["\u0000", true], ["\u001f", true], ["\u007f", true], ["\u0080", true], ["\u0085", true], ["\u009f", true],
  ];
  for (const [text, refused] of cases) assert.equal(page.textControlChar(text), refused, JSON.stringify(text));
});

test("a run's settings come from its editor's controls", () => {
  const cases = [
    ["click", { clickRepeat: "50", clickCountdown: "0", recordSpeed: "2" }, { repeat: 50, speed: 1, countdown: 0, continuous: false }],
    ["click", { clickRepeat: "", clickContinuous: true }, { repeat: 10, speed: 1, countdown: 3, continuous: true }],
    ["record", { recordRepeat: "3.5", recordSpeed: "0.5", clickCountdown: "10" }, { repeat: 4, speed: 0.5, countdown: 3, continuous: false }],
    ["record", { recordRepeat: "0", recordSpeed: "30" }, { repeat: 1, speed: 10, countdown: 3, continuous: false }],
  ];
  for (const [editor, controls, want] of cases) assert.deepEqual(page.playSettings(editor, controls), want, JSON.stringify(controls));
});

test("a run's options: the failsafe unless turned off, and pacing in its ranges from its editor", () => {
  const cases = [
    ["click", {}, { stop_on_input: true, jitter_ms: 0, jitter_px: 0 }],
    ["click", { stopOnInput: false, clickJitterMs: "6", clickJitterPx: "4", recordJitterMs: "9" }, { stop_on_input: false, jitter_ms: 6, jitter_px: 4 }],
    ["record", { recordJitterMs: "2000", recordJitterPx: "-3", clickJitterPx: "7" }, { stop_on_input: true, jitter_ms: 1000, jitter_px: 0 }],
    ["record", { recordJitterMs: "2.6", recordJitterPx: "abc" }, { stop_on_input: true, jitter_ms: 3, jitter_px: 0 }],
  ];
  for (const [editor, controls, want] of cases) assert.deepEqual(page.runOptions(editor, controls), want, JSON.stringify(controls));
  assert.deepEqual(page.pacingPayload("click", { clickJitterMs: "6", clickJitterPx: "4" }), { jitter_ms: 6, jitter_px: 4 });
});

test("only the ends a person did not ask for have a notice, and each has one in every language", () => {
  const cases = [
    ["personInput", true], ["desktopLocked", true], ["lastTabClosed", true], ["error", true],
    ["end", false], ["api", false], ["stopHotkey", false], ["toString", false], [undefined, false],
  ];
  for (const [reason, noticed] of cases) {
    const key = page.stopNoticeKey(reason === undefined ? null : { reason, at: 1 });
    assert.equal(key !== null, noticed, String(reason));
    if (!noticed) continue;
    const texts = page.LANGUAGES.map((lang) => loadCatalog(catalogSource, { search: `?lang=${lang}` }).i18n.t(key));
    for (const text of texts) assert.ok(text && text !== key, `${reason}: ${texts}`);
    assert.equal(new Set(texts).size, texts.length, `${reason}: ${texts}`);
  }
});

test("the settings stored with a macro are numbers in their ranges, with the kind as profileMode", () => {
  const defaults = { clickRepeat: 10, clickContinuous: 0, clickCountdown: 3, recordRepeat: 1, recordContinuous: 0, recordSpeed: 1 };
  const cases = [
    ["click", {}, { ...defaults, profileMode: 0 }],
    ["record", {}, { ...defaults, profileMode: 1 }],
    ["click", { clickRepeat: "99.5", clickContinuous: true, clickCountdown: "20", recordRepeat: "-3", recordContinuous: true, recordSpeed: "1.5" },
      { clickRepeat: 100, clickContinuous: 1, clickCountdown: 15, recordRepeat: 1, recordContinuous: 1, recordSpeed: 1.5, profileMode: 0 }],
    ["record", { clickRepeat: "abc", clickCountdown: "", recordSpeed: "0.01" }, { ...defaults, recordSpeed: 0.1, profileMode: 1 }],
  ];
  for (const [kind, controls, want] of cases) {
    const got = page.profileSettings(kind, controls);
    assert.deepEqual(got, want, JSON.stringify(controls));
    assert.deepEqual(Object.keys(got), Object.keys(want));
  }
});

test("a saved macro is a recording only when profileMode is exactly 1", () => {
  const cases = [[{ profileMode: 1 }, "record"], [{ profileMode: 0 }, "click"], [{ profileMode: "1" }, "click"],
    [{ profileMode: true }, "click"], [{ profileMode: 0.5 }, "click"], [{}, "click"], [null, "click"], [undefined, "click"]];
  for (const [settings, want] of cases) assert.equal(page.savedProfileMode(settings), want, JSON.stringify(settings));
});

test("applying settings takes finite values of 0 or more and continuous flags that are true or 1", () => {
  const cases = [
    [null, {}],
    [{ clickRepeat: 25, recordSpeed: 1.5, clickCountdown: 0, recordRepeat: 2 }, { clickRepeat: 25, recordSpeed: 1.5, clickCountdown: 0, recordRepeat: 2 }],
    [{ clickRepeat: -1, recordSpeed: "2", clickCountdown: NaN, recordRepeat: Infinity }, {}],
    [{ clickContinuous: 1, recordContinuous: true }, { clickContinuous: true, recordContinuous: true }],
    [{ clickContinuous: "1", recordContinuous: 0 }, { clickContinuous: false, recordContinuous: false }],
    [{ profileMode: 1, clickInterval: 3 }, {}],
  ];
  for (const [settings, want] of cases) assert.deepEqual(page.appliedControls(settings), want, JSON.stringify(settings));
  assert.equal(page.presetFor("50"), 50);
  assert.equal(page.presetFor("55"), null);
  assert.equal(page.presetFor(""), null);
});

test("safe file names: NFC, forbidden and control characters replaced, trailing dots and blanks gone, 48 units", () => {
  const cases = [
    ["a/b:c?", "a_b_c_"],
    ['x\\y*z"<>|', "x_y_z____"],
    ["tab\there\u007f", "tab_here_"],
    ["..  . ", "이름없는작업"],
    ["", "이름없는작업"],
    [undefined, "이름없는작업"],
    ["report... ", "report"],
    ["  spaced  ", "spaced"],
    ["\u1112\u1161\u11ab", "한"], // decomposed jamo become one syllable
    ["가".repeat(60), "가".repeat(48)],
    ["a".repeat(47) + "😀", "a".repeat(47)], // the pair would be cut in half
  ];
  for (const [name, want] of cases) assert.equal(page.safeFileName(name), want, JSON.stringify(name));
  const day = new Date(2025, 2, 7, 23, 59);
  assert.equal(page.exportFileName("a/b:c?", day), "Quorvantile_a_b_c__2025-03-07.json");
  assert.equal(page.exportFileName("..  .", day), "Quorvantile_이름없는작업_2025-03-07.json");
  assert.equal(page.exportFileName("Morning run", new Date(2024, 10, 2)), "Quorvantile_Morning run_2024-11-02.json");
});

test("a macro file holds version, name, mode, events and settings in that order", () => {
  const file = page.macroFile("", "record", [{ type: "wait", ms: 5, delay_ms: 0 }], {});
  assert.deepEqual(Object.keys(file), ["version", "name", "mode", "events", "settings"]);
  assert.deepEqual(file, { version: 3, name: "이름없는작업", mode: "record", events: [{ type: "wait", ms: 5, delay_ms: 0 }], settings: {} });
  assert.equal(page.macroFile("x", "click", [], {}).mode, "click");
});

test("an imported file is refused with the text of the first failing check", () => {
  const one = (action) => ({ events: [{ type: "wait", ms: 1, delay_ms: 0 }, action] });
  const cases = [
    [[], "매크로 JSON 파일이 아니에요."],
    ["text", "매크로 JSON 파일이 아니에요."],
    [null, "매크로 JSON 파일이 아니에요."],
    [{}, "매크로 동작 목록이 없어요."],
    [{ events: {} }, "매크로 동작 목록이 없어요."],
    [{ events: new Array(20001).fill({ type: "wait", ms: 0, delay_ms: 0 }) }, "동작은 최대 20,000개까지 가능해요."],
    [one({ type: "Click", x: 1, y: 1 }), "2번째 동작이 지원되지 않아요."],
    [one("click"), "2번째 동작이 지원되지 않아요."],
    [one({ type: "wait", ms: 1, delay_ms: 600001 }), "2번째 동작의 대기 시간이 잘못됐어요."],
    [one({ type: "wait", ms: 1, delay_ms: 1.5 }), "2번째 동작의 대기 시간이 잘못됐어요."],
    [one({ type: "wait", ms: 1, delay_ms: "5" }), "2번째 동작의 대기 시간이 잘못됐어요."],
    [one({ type: "click", x: 100001, y: 0, delay_ms: 0 }), "2번째 동작의 좌표가 잘못됐어요."],
    [one({ type: "move", x: 0, y: -100001, delay_ms: 0 }), "2번째 동작의 좌표가 잘못됐어요."],
    [one({ type: "scroll", x: 0.5, y: 0, delta: 1, delay_ms: 0 }), "2번째 동작의 좌표가 잘못됐어요."],
    [one({ type: "mouse_down", x: 0, y: 0, button: "Left", delay_ms: 0 }), "2번째 마우스 버튼이 잘못됐어요."],
    [one({ type: "scroll", x: 0, y: 0, delta: 12001, delay_ms: 0 }), "2번째 스크롤 값이 잘못됐어요."],
    [one({ type: "wait", ms: 600001, delay_ms: 0 }), "2번째 대기 시간이 잘못됐어요."],
    [one({ type: "key_down", key: 255, delay_ms: 0 }), "2번째 키 입력이 잘못됐어요."],
    [one({ type: "key_up", delay_ms: 0 }), "2번째 키 입력이 잘못됐어요."],
    [one({ type: "text", text: "", delay_ms: 0 }), "2번째 글자 입력이 잘못됐어요."],
    [one({ type: "text", text: "a".repeat(201), delay_ms: 0 }), "2번째 글자 입력이 잘못됐어요."],
    [one({ type: "text", text: "bell\u0007", delay_ms: 0 }), "2번째 글자 입력이 잘못됐어요."],
    [one({ type: "text", text: "cr\r", delay_ms: 0 }), "2번째 글자 입력이 잘못됐어요."],
    // C1 controls, which the agent refuses in a text step as well.
    [one({ type: "text", text: "nel\u0085", delay_ms: 0 }), "2번째 글자 입력이 잘못됐어요."],
    [one({ type: "text", text: "\u0080start", delay_ms: 0 }), "2번째 글자 입력이 잘못됐어요."],
    [one({ type: "text", text: "end\u009f", delay_ms: 0 }), "2번째 글자 입력이 잘못됐어요."],
    [one({ type: "text", text: 5, delay_ms: 0 }), "2번째 글자 입력이 잘못됐어요."],
    [one({ type: "hotkey", keys: [17, 17], delay_ms: 0 }), "2번째 단축키가 잘못됐어요."],
    [one({ type: "hotkey", keys: [17, 65, 16, 18, 9], delay_ms: 0 }), "2번째 단축키가 잘못됐어요."],
    [one({ type: "hotkey", keys: [], delay_ms: 0 }), "2번째 단축키가 잘못됐어요."],
    [one({ type: "hotkey", keys: [0], delay_ms: 0 }), "2번째 단축키가 잘못됐어요."],
    [{ events: [], settings: { recordSpeed: 11 } }, "파일의 recordSpeed 설정이 올바르지 않아요."],
    [{ events: [], settings: { clickRepeat: 0 } }, "파일의 clickRepeat 설정이 올바르지 않아요."],
    [{ events: [], settings: { clickCountdown: 16 } }, "파일의 clickCountdown 설정이 올바르지 않아요."],
    [{ events: [], settings: { recordRepeat: "3" } }, "파일의 recordRepeat 설정이 올바르지 않아요."],
    [{ events: [], settings: { clickContinuous: 2 } }, "파일의 clickContinuous 설정이 올바르지 않아요."],
    [{ events: [], settings: { profileMode: null } }, "파일의 profileMode 설정이 올바르지 않아요."],
  ];
  for (const [content, want] of cases) {
    assert.equal(refusal(content), want, JSON.stringify(content).slice(0, 80));
  }
  // The refusal speaks the page's language.
  assert.throws(() => page.normalizedImport({}, "x.json", tEn), { message: "The file has no list of macro steps." });
});

test("an imported file keeps the members each action uses and reads missing numbers as zero", () => {
  const content = {
    name: "Keep",
    events: [
      { type: "click", x: 0, y: 5, delay_ms: 200, text: "dropped", keys: [1] },
      { type: "click", y: 7, button: "right", delay_ms: 0 },
      { type: "move", x: -100000, y: 100000, button: "left", delay_ms: 0 },
      { type: "scroll", x: 1, y: 2, delta: -120, delay_ms: 100, ms: 9 },
      { type: "wait", ms: 0, delay_ms: 0, delta: 99999 },
      { type: "key_down", key: 254, delay_ms: 0, x: 999999 },
      { type: "text", text: "tab\there\nline", delay_ms: 200 },
      { type: "hotkey", keys: [17, 65, 16, 18], delay_ms: 100 },
      { type: "mouse_up", x: 3, y: 4 },
    ],
  };
  const got = page.normalizedImport(content, "whatever.json", t);
  assert.deepEqual(got.events, [
    { type: "click", x: 0, y: 5, button: "left", delay_ms: 200 },
    { type: "click", x: 0, y: 7, button: "right", delay_ms: 0 },
    { type: "move", x: -100000, y: 100000, delay_ms: 0 },
    { type: "scroll", x: 1, y: 2, delta: -120, delay_ms: 100 },
    { type: "wait", delay_ms: 0, ms: 0 },
    { type: "key_down", key: 254, delay_ms: 0 },
    { type: "text", delay_ms: 200, text: "tab\there\nline" },
    { type: "hotkey", delay_ms: 100, keys: [17, 65, 16, 18] },
    { type: "mouse_up", x: 3, y: 4, button: "left", delay_ms: 0 },
  ]);
  assert.equal(got.name, "Keep");
  assert.equal(got.kind, "click");
  assert.deepEqual(got.settings, { profileMode: 0 });
  // 20,000 actions are the most a file may hold.
  assert.equal(page.normalizedImport({ events: new Array(20000).fill({ type: "wait", ms: 1, delay_ms: 0 }) }, "", t).events.length, 20000);
});

test("an imported colour wait keeps its colour keys, leaves out the defaults, and refuses bad ones", () => {
  const got = page.normalizedImport({
    events: [
      { type: "wait_color", x: 10, y: 20, delay_ms: 5, ms: 1, color: "#A0b0C0", tolerance: 0, until: "shown", keys: [1] },
      { type: "wait_color", ms: 600000, color: "#000000", tolerance: 255, until: "gone" },
    ],
  }, "c.json", t);
  assert.deepEqual(got.events, [
    { type: "wait_color", x: 10, y: 20, delay_ms: 5, ms: 1, color: "#A0b0C0", until: "shown" },
    { type: "wait_color", x: 0, y: 0, delay_ms: 0, ms: 600000, color: "#000000", tolerance: 255, until: "gone" },
  ]);
  const good = { type: "wait_color", x: 1, y: 1, ms: 1000, color: "#112233" };
  const bad = [
    { ms: 0 }, { ms: 600001 }, { color: "#12345" }, { color: "112233" }, { color: "#gg0000" }, { color: 5 },
    { color: undefined }, { tolerance: 256 }, { tolerance: -1 }, { tolerance: 1.5 }, { until: "Gone" }, { until: 1 },
  ];
  for (const change of bad) {
    assert.equal(refusal({ events: [{ type: "wait", ms: 1 }, { ...good, ...change }] }), "2번째 색 기다리기 설정이 잘못됐어요.", JSON.stringify(change));
  }
  assert.equal(refusal({ events: [{ ...good, x: 100001 }] }), "1번째 동작의 좌표가 잘못됐어요.");
});

test("a new colour wait sits mid-screen; its point is the pixel query; colour boxes hold #rrggbb", () => {
  assert.deepEqual(page.centreColorWait({ left: -1920, top: 0, width: 3840, height: 1080 }),
    { type: "wait_color", x: 0, y: 540, delay_ms: 0, ms: 10000, color: "#000000", tolerance: 16 });
  assert.equal(page.pixelQuery({ x: -5, y: 7.9 }), "x=-5&y=7");
  assert.equal(page.pixelQuery({}), "x=0&y=0");
  const colors = [["#AbCdEf", "#abcdef"], [" #000000 ", "#000000"], ["#abc", null], ["red", null], [undefined, null]];
  for (const [text, want] of colors) assert.equal(page.colorValue(text), want, String(text));
});

test("an imported file's settings: booleans become 1 and 0, unknown keys go, the kind sets profileMode", () => {
  const cases = [
    [{ settings: { clickContinuous: true, recordContinuous: false, clickInterval: 5, other: "x" } }, "click",
      { clickContinuous: 1, recordContinuous: 0, profileMode: 0 }],
    [{ mode: "record", settings: { recordSpeed: 0.1, recordRepeat: 10000 } }, "record", { recordRepeat: 10000, recordSpeed: 0.1, profileMode: 1 }],
    [{ mode: "click", settings: { profileMode: 1 } }, "record", { profileMode: 1 }],
    [{ mode: "record", settings: { profileMode: 0 } }, "record", { profileMode: 1 }],
    [{ settings: [1, 2] }, "click", { profileMode: 0 }],
    [{ mode: "RECORD" }, "click", { profileMode: 0 }],
  ];
  for (const [content, kind, settings] of cases) {
    const got = page.normalizedImport({ events: [], ...content }, "f.json", t);
    assert.equal(got.kind, kind, JSON.stringify(content));
    assert.deepEqual(got.settings, settings, JSON.stringify(content));
  }
});

test("an imported file's name: its member, else the file name without the export's decoration", () => {
  const cases = [
    [{}, "Quorvantile_Morning run_2024-11-02.json", "Morning run"],
    [{}, "quorvantile_Evening.JSON", "Evening"],
    [{}, "Notes_2024-1-02.json", "Notes_2024-1-02"],
    [{}, "Quorvantile__2024-11-02.json", "불러온 작업"],
    [{}, "", "불러온 작업"],
    [{ name: "  Named  " }, "Quorvantile_Other_2024-11-02.json", "Named"],
    [{ name: "   " }, "Quorvantile_Fallback_2024-11-02.json", "Fallback"],
    [{ name: 42 }, "plain.json", "plain"],
    [{ name: "a\tb\u0085c" }, "x.json", "a b c"],
    [{ name: "가".repeat(50) }, "x.json", "가".repeat(48)],
    [{ name: "\u0001\u0002" }, "x.json", "불러온 작업"],
    // Trimmed after the cut, so that the name is the one the agent keeps and the overwrite
    // question compares equal names.
    [{ name: "A".repeat(47) + " tail" }, "x.json", "A".repeat(47)],
    [{ name: "\u3000" + "가".repeat(46) + "\u00a0\u2003" + "나" }, "x.json", "가".repeat(46)],
    [{ name: "\u0085Lead" }, "x.json", "Lead"],
    [{ name: "😀".repeat(23) + " x" + "y".repeat(10) }, "x.json", "😀".repeat(23) + " x"],
  ];
  for (const [extra, fileName, want] of cases) {
    assert.equal(page.normalizedImport({ events: [], ...extra }, fileName, t).name, want, `${JSON.stringify(extra)} ${fileName}`);
  }
});

test("an exported macro file imports back to the same actions and settings", () => {
  const events = [
    { type: "click", x: 960, y: 540, button: "left", delay_ms: 0 },
    { type: "text", text: "안녕하세요", delay_ms: 200 },
    { type: "hotkey", keys: [17, 83], delay_ms: 200 },
    { type: "wait", ms: 600000, delay_ms: 0 },
  ];
  const settings = page.profileSettings("click", { clickRepeat: "50", clickContinuous: true, clickCountdown: "5" });
  const text = JSON.stringify(page.macroFile("Round trip", "click", events, settings), null, 2);
  const back = page.normalizedImport(JSON.parse(text), page.exportFileName("Round trip", new Date()), t);
  assert.deepEqual(plain(back), { name: "Round trip", kind: "click", events, settings });
});

test("preview entries: a bare list of actions counts as events without settings", () => {
  const cases = [
    [[{ type: "wait", ms: 1, delay_ms: 0 }], { events: [{ type: "wait", ms: 1, delay_ms: 0 }], settings: null }],
    [{ events: [], settings: { profileMode: 1 } }, { events: [], settings: { profileMode: 1 } }],
    [{ events: "x", settings: 5 }, { events: "x", settings: null }],
    [undefined, null],
    ["x", null],
  ];
  for (const [entry, want] of cases) assert.deepEqual(page.previewEntry(entry), want, JSON.stringify(entry));
});

test("recording warnings: one line per known code with a count, in the reply's order", () => {
  const cases = [
    [null, [], []],
    [{ warnings: [] }, [], []],
    [{ warnings: [{ code: "notRecordable", count: 5 }, { code: "elevatedTarget", count: 2 }] },
      ["녹화할 수 없는 입력 5개(옆 버튼, 가로 스크롤, 특수 키)는 빠졌어요",
        "관리자 권한으로 실행 중인 창에서 한 입력은 녹화되지 않아요 (2번)"],
      ["Inputs that can't be recorded (side buttons, sideways scrolling, special keys), left out: 5",
        "Input into windows running as administrator isn't recorded (2×)"]],
    [{ warnings: [{ code: "inputDropped", count: 3 }, { code: "hooksReinstalled", count: 1 }] },
      ["입력이 한꺼번에 몰려 3개를 녹화하지 못했어요",
        "입력 감지를 1번 다시 연결했어요. 그 사이의 입력은 빠졌을 수 있어요"],
      ["Inputs that came in too fast to record: 3",
        "Input capture was reconnected 1×; input in between may be missing"]],
    // A code this page does not know, a count of none, and a broken entry are left out.
    [{ warnings: [{ code: "somethingNew", count: 4 }, { code: "inputDropped", count: 0 }, null,
      { code: "toString", count: 1 }] }, [], []],
  ];
  for (const [recording, korean, english] of cases) {
    assert.deepEqual(page.recordWarningLines(recording, t), korean, JSON.stringify(recording));
    assert.deepEqual(page.recordWarningLines(recording, tEn), english, JSON.stringify(recording));
  }
});
