"use strict";
// The screen a macro was made on: the comparison that flags a macro before a run, the fit of
// its positions to this screen, and the exported file's extra member.
const test = require("node:test");
const assert = require("node:assert/strict");
const page = require("./load.js").loadPageRules();
const { readWeb, loadCatalog } = require("./load.js");

const catalogSource = readWeb("i18n.v17_6.js");
const ko = loadCatalog(catalogSource).i18n;

const FULL_HD = { screen: { left: 0, top: 0, width: 1920, height: 1080 }, monitors: [{ left: 0, top: 0, width: 1920, height: 1080 }] };
const QHD = { screen: { left: 0, top: 0, width: 2560, height: 1440 }, monitors: [{ left: 0, top: 0, width: 2560, height: 1440 }] };

test("the made-on record is taken only when it is one: a file from elsewhere is never refused for it", () => {
  const cases = [
    [FULL_HD, FULL_HD],
    [{ screen: { width: 800, height: 600 } }, { screen: { left: 0, top: 0, width: 800, height: 600 }, monitors: [] }],
    [null, null],
    [[], null],
    [{ monitors: [] }, null],
    [{ screen: { left: 0, top: 0, width: 0, height: 5 } }, null],
    [{ screen: { left: 0, top: 0, width: 1.5, height: 5 } }, null],
    [{ screen: FULL_HD.screen, monitors: [{ width: "1" }] }, null],
    [{ screen: FULL_HD.screen, monitors: new Array(17).fill(FULL_HD.screen) }, null],
  ];
  for (const [value, wanted] of cases) assert.deepEqual(page.madeOnRecord(value), wanted, JSON.stringify(value));
});

test("a macro made on another screen, on other monitors or with positions off this screen is flagged", () => {
  const inside = [{ type: "click", x: 1800, y: 1000, button: "left" }, { type: "key_down", key: 65 }];
  const outside = [{ type: "move", x: 2600, y: 10 }, { type: "scroll", x: -1, y: 5, delta: 120 }, { type: "wait", ms: 5 }];
  const twoMonitors = { screen: QHD.screen, monitors: [{ left: 0, top: 0, width: 1280, height: 1440 }, { left: 1280, top: 0, width: 1280, height: 1440 }] };
  const cases = [
    ["same screen", FULL_HD, FULL_HD, inside, { screenDiffers: false, monitorsDiffer: false, outside: 0 }],
    ["unknown screen, inside", null, FULL_HD, inside, { screenDiffers: false, monitorsDiffer: false, outside: 0 }],
    ["made at 1920×1080, here 2560×1440", FULL_HD, QHD, inside, { screenDiffers: true, monitorsDiffer: true, outside: 0 }],
    ["same size, other monitors", twoMonitors, QHD, inside, { screenDiffers: false, monitorsDiffer: true, outside: 0 }],
    ["positions off the screen", null, FULL_HD, outside, { screenDiffers: false, monitorsDiffer: false, outside: 2 }],
    ["no current screen", FULL_HD, null, outside, { screenDiffers: false, monitorsDiffer: false, outside: 0 }],
  ];
  for (const [name, madeOn, current, events, wanted] of cases) {
    assert.deepEqual(page.screenMismatch(madeOn, current, events), wanted, name);
  }
});

test("fitting scales every position from the screen it was made on to this one and leaves the rest", () => {
  const events = [
    { type: "click", x: 1800, y: 1000, button: "left", delay_ms: 10 },
    { type: "move", x: 0, y: 0 },
    { type: "key_down", key: 65, delay_ms: 5 },
    { type: "scroll", x: 1919, y: 1079, delta: -120 },
  ];
  const fitted = page.fitEvents(events, FULL_HD.screen, QHD.screen);
  assert.deepEqual(fitted, [
    { type: "click", x: 2400, y: 1333, button: "left", delay_ms: 10 },
    { type: "move", x: 0, y: 0 },
    { type: "key_down", key: 65, delay_ms: 5 },
    { type: "scroll", x: 2559, y: 1439, delta: -120 },
  ]);
  assert.equal(events[0].x, 1800, "the list it was given stays as it was");
  // Back down, and onto a screen that starts left of the primary monitor.
  assert.deepEqual(page.fitEvents([{ type: "click", x: 2400, y: 1333 }], QHD.screen, FULL_HD.screen),
    [{ type: "click", x: 1800, y: 1000 }]);
  assert.deepEqual(page.fitEvents([{ type: "move", x: 960, y: 540 }], FULL_HD.screen, { left: -1280, top: 0, width: 1280, height: 1024 }),
    [{ type: "move", x: -640, y: 512 }]);
  // Not knowing the screen: the positions are taken as made on one that holds them all.
  assert.deepEqual(page.fitEvents([{ type: "move", x: 3839, y: 0 }, { type: "move", x: 1920, y: 1079 }], null, FULL_HD.screen),
    [{ type: "move", x: 1919, y: 0 }, { type: "move", x: 960, y: 1079 }]);
});

test("the notice's texts exist in every language and name both screens", () => {
  for (const lang of ["ko", "en", "ja", "zh-CN"]) {
    const i18n = loadCatalog(catalogSource, { search: "?lang=" + lang }).i18n;
    for (const [name, key] of Object.entries(page.SCREEN_TEXT)) {
      const text = i18n.t(key, { v0: "1920×1080", v1: "2560×1440" });
      assert.ok(text && !text.startsWith("ui."), `${lang} ${name}`);
      assert.doesNotMatch(text, /\$\{/, `${lang} ${name}`);
    }
  }
  assert.equal(ko.t(page.SCREEN_TEXT.madeElsewhere, { v0: page.rectText(FULL_HD.screen), v1: page.rectText(QHD.screen) }),
    "이 작업은 다른 화면(1920×1080)에서 만들어졌어요. 지금 화면은 2560×1440이라 위치가 어긋날 수 있어요.");
});

test("an import passes over the made_on member: the macro it gives is the same with and without it", () => {
  const content = { version: 3, name: "a", mode: "record", events: [{ type: "click", x: 1, y: 2, button: "left", delay_ms: 0 }], settings: { profileMode: 1 } };
  const t = (key, vars) => ko.t(key, vars);
  assert.deepEqual(page.normalizedImport({ ...content, made_on: FULL_HD }, "a.json", t), page.normalizedImport(content, "a.json", t));
  assert.deepEqual(page.normalizedImport({ ...content, made_on: "garbage" }, "a.json", t), page.normalizedImport(content, "a.json", t));
  // The export without a known screen is the file it always was.
  assert.deepEqual(Object.keys(page.macroFile("a", "record", [], {})), ["version", "name", "mode", "events", "settings"]);
});
