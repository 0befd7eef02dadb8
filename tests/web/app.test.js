"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const page = require("./load.js").loadPageRules();
const { readWeb, loadCatalog } = require("./load.js");

test("only a token of 64 lower-case hex digits is taken", () => {
  const cases = [
    ["a".repeat(64), true],
    ["0123456789abcdef".repeat(4), true],
    ["0123456789ABCDEF".repeat(4), false],
    ["a".repeat(63), false],
    ["a".repeat(65), false],
    ["g".repeat(64), false],
    [" " + "a".repeat(63), false],
    [undefined, false],
    [123, false],
  ];
  for (const [token, want] of cases) assert.equal(page.validToken(token), want, String(token));
});

test("the help build line names each build, with the product's words for missing ones", () => {
  const cases = [
    [["17.6.0-rc6", "17.6.0-rc6", "17.6.0-rc6"], "UI 17.6.0-rc6 · Windows 17.6.0-rc6 · i18n 17.6.0-rc6"],
    [["17.6.0-rc6", "", undefined], "UI 17.6.0-rc6 · Windows unavailable · i18n unknown"],
    [[null, "unknown", "17.5"], "UI unknown · Windows unknown · i18n 17.5"],
  ];
  for (const [args, want] of cases) assert.equal(page.helpBuildLine(...args), want);
});

test("?start= opens click, record or saved; anything else opens home", () => {
  const cases = [["?start=click", "click"], ["?start=record", "record"], ["?start=saved", "saved"],
    ["?start=timeline", "home"], ["?start=home", "home"], ["?start=Record", "home"], ["", "home"], ["?lang=en&start=saved", "saved"]];
  for (const [search, want] of cases) assert.equal(page.startRoute(search), want, search);
});

test("preview mode comes from the global flag, a file: page or ?demo", () => {
  const cases = [
    [undefined, "http:", "", false],
    [true, "http:", "", true],
    [0, "http:", "", false],
    [undefined, "file:", "", true],
    [undefined, "http:", "?demo", true],
    [undefined, "http:", "?demo=0", true],
    [undefined, "http:", "?demonstration=1", false],
  ];
  for (const [flag, protocol, search, want] of cases) {
    assert.equal(page.previewFlag(flag, protocol, search), want, `${flag} ${protocol} ${search}`);
  }
});

test("the agent's language is asked for only without ?lang and without a stored choice", () => {
  const cases = [["", null, true], ["?lang=en", null, false], ["", "ja", false], ["?lang=fr", null, false], ["?start=click", undefined, true]];
  for (const [search, stored, want] of cases) assert.equal(page.shouldAskAgentLanguage(search, stored), want, `${search} ${stored}`);
});

test("tab session ids satisfy the agent's session id rule with and without randomUUID", () => {
  const rule = (id) => /^[A-Za-z0-9_-]{12,100}$/.test(id) && !/^-+$/.test(id);
  const withUUID = page.makeTabSessionId({ randomUUID: () => "0f8fad5b-d9cb-469f-a165-70867728950e" }, 0, Math.random);
  assert.equal(withUUID, "tab-0f8fad5b-d9cb-469f-a165-70867728950e");
  const fallback = page.makeTabSessionId(undefined, 1700000000000, () => 0.123456789);
  assert.match(fallback, /^tab-1700000000000-[0-9a-z]{1,12}$/);
  for (const id of [withUUID, fallback]) assert.ok(rule(id), id);
});

test("num clamps finite numbers and gives the default for anything else", () => {
  const cases = [[5, 5], ["7", 7], [0, 1], [20000, 10000], ["", 10], [null, 10], [undefined, 10], ["abc", 10], [NaN, 10], [Infinity, 10], [2.5, 2.5]];
  for (const [value, want] of cases) assert.equal(page.num(value, 10, 1, 10000), want, String(value));
});

test("the preview record keeps readable parts and drops the rest", () => {
  const empty = { events: [], profiles: {}, settings: {} };
  const cases = [
    [null, empty],
    ["", empty],
    ["{not json", empty],
    ["[1,2]", empty],
    ['{"events":[{"type":"wait","ms":5}],"profiles":{"a":[]},"settings":{"clickRepeat":3}}',
      { events: [{ type: "wait", ms: 5 }], profiles: { a: [] }, settings: { clickRepeat: 3 } }],
    ['{"events":"x","profiles":[],"settings":null}', empty],
  ];
  for (const [text, want] of cases) assert.deepEqual(page.readPreviewRecord(text), want, String(text));
});

test("an agent error is shown once per distinct text, even after it was cleared", () => {
  const seen = page.errorOnce();
  const steps = [["a", true], ["a", false], ["", false], ["a", false], ["b", true], ["a", true], [undefined, false]];
  for (const [text, want] of steps) assert.equal(seen(text), want, String(text));
});

test("agent errors the user can act on get their own translated notice", () => {
  const cases = [
    ["대상 창이 관리자 권한으로 실행 중이라 클릭과 키 입력이 차단됩니다", "error.elevatedTarget"],
    ["화면이 잠겨 재생을 중지했습니다", "error.desktopLocked"],
    ["Windows 입력 녹화 후크 설치 실패: mouse=x keyboard=y", "error.native"],
    ["매크로 자동 저장 실패: 1: 스크롤 값 오류", "error.native"],
    ["오류: 대상 창이 관리자 권한으로 실행 중이라", "error.native"],
    ["", "error.native"],
    [undefined, "error.native"],
  ];
  for (const [text, want] of cases) assert.equal(page.agentErrorKey(text), want, String(text));
  const { catalog } = loadCatalog(readWeb("i18n.v17_6.js")).i18n;
  for (const lang of ["ko", "en", "ja", "zh-CN"]) {
    assert.ok(catalog["error.elevatedTarget"][lang].length > 0, lang);
    assert.ok(catalog["error.desktopLocked"][lang].length > 0, lang);
  }
});

test("the F7 settings follow the active editor's controls", () => {
  const cases = [
    ["click", {}, { mode: "click", repeat: 1, continuous: false, speed: 1, countdown: 3 }],
    ["click", { clickRepeat: "10", clickContinuous: true, clickCountdown: "5" }, { mode: "click", repeat: 10, continuous: true, speed: 1, countdown: 5 }],
    ["click", { clickRepeat: "99999.6", clickCountdown: "40" }, { mode: "click", repeat: 10000, continuous: false, speed: 1, countdown: 15 }],
    ["record", { recordRepeat: "2.4", recordSpeed: "1.5", recordContinuous: true, clickCountdown: 0 }, { mode: "record", repeat: 2, continuous: true, speed: 1.5, countdown: 3 }],
    ["record", { recordSpeed: "fast" }, { mode: "record", repeat: 1, continuous: false, speed: 1, countdown: 3 }],
  ];
  for (const [editor, controls, want] of cases) assert.deepEqual(page.shortcutPayload(editor, controls), want, JSON.stringify(controls));
});
