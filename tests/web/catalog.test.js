"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const crypto = require("node:crypto");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { execFileSync } = require("node:child_process");
const { root, web, pageScriptPath, readWeb, loadCatalog, plain } = require("./load.js");

const LANGUAGES = ["ko", "en", "ja", "zh-CN"];
const NAMED = [
  "status.actionCount", "step.click", "step.wait", "step.hotkey", "step.text", "summary.forever",
  "summary.times", "notice.waitChange", "notice.shortcutAdded", "notice.saved", "notice.loaded",
  "notice.fileLoaded", "notice.exported", "notice.overwrite", "notice.delete", "notice.error",
  "notice.waitSeconds", "status.actionIndex", "status.positionIndex", "status.positionX",
  "status.positionY", "status.countRecorded", "status.moreCount", "status.loading",
  "status.agentOld", "status.agentReady", "status.agentLegacy", "status.defaultFolder",
  "status.chooseFolder", "error.request", "error.native", "error.elevatedTarget", "error.desktopLocked",
  "status.agentI18nOutdated",
  "status.updateWindowsAgent",
];
const NAMED_PLACEHOLDERS = {
  "status.actionCount": ["count"], "step.click": ["x", "y"], "step.wait": ["ms"],
  "step.hotkey": ["key"], "step.text": ["value"], "summary.forever": ["count"],
  "summary.times": ["count", "repeat"], "notice.waitChange": ["seconds"],
  "notice.shortcutAdded": ["key"], "notice.saved": ["name"], "notice.loaded": ["name"],
  "notice.fileLoaded": ["name"], "notice.exported": ["filename"], "notice.overwrite": ["name"],
  "notice.delete": ["name"], "notice.error": ["action", "error"], "notice.waitSeconds": ["seconds"],
  "status.actionIndex": ["n"], "status.positionIndex": ["n"], "status.positionX": ["n"],
  "status.positionY": ["n"], "status.countRecorded": ["count"], "status.moreCount": ["count"],
  "status.loading": ["attempt", "total"], "status.agentOld": ["version"],
  "status.agentReady": ["version"], "status.agentLegacy": ["version"],
  "status.defaultFolder": ["path"], "status.chooseFolder": ["file"], "error.request": ["status"],
  "error.native": [], "error.elevatedTarget": [], "error.desktopLocked": [],
  "status.agentI18nOutdated": [], "status.updateWindowsAgent": [],
};

const current = readWeb("i18n.v17_6.js");
const placeholders = (text) => [...text.matchAll(/\$\{([A-Za-z0-9_]+)\}/g)].map((m) => m[1]).sort();

test("every ui. key is the first 12 hex digits of the SHA-256 of its Korean text", () => {
  const { catalog } = loadCatalog(current).i18n;
  const uiKeys = Object.keys(catalog).filter((k) => k.startsWith("ui."));
  assert.ok(uiKeys.length > 0);
  for (const key of uiKeys) {
    const digest = crypto.createHash("sha256").update(catalog[key].ko, "utf8").digest("hex");
    assert.equal(key, "ui." + digest.slice(0, 12), `key of ${JSON.stringify(catalog[key].ko)}`);
  }
});

test("every entry has the four languages, each a non-empty text with the same placeholders", () => {
  const { catalog } = loadCatalog(current).i18n;
  for (const [key, entry] of Object.entries(catalog)) {
    assert.deepEqual(plain(Object.keys(entry)), LANGUAGES, key);
    const wanted = placeholders(entry.ko);
    for (const lang of LANGUAGES) {
      assert.equal(typeof entry[lang], "string", `${key} ${lang}`);
      assert.notEqual(entry[lang].trim(), "", `${key} ${lang}`);
      assert.deepEqual(placeholders(entry[lang]), wanted, `${key} ${lang}`);
    }
  }
});

test("the 34 named keys are there with their placeholders, and no other named key", () => {
  const { catalog } = loadCatalog(current).i18n;
  const named = Object.keys(catalog).filter((k) => !k.startsWith("ui."));
  assert.deepEqual([...named].sort(), [...NAMED].sort());
  for (const key of NAMED) {
    assert.deepEqual(placeholders(catalog[key].ko), [...NAMED_PLACEHOLDERS[key]].sort(), key);
  }
});

test("texts fixed by the product are used exactly", () => {
  const { catalog } = loadCatalog(current).i18n;
  assert.deepEqual(plain(catalog["ui.034999faab05"]), { ko: "홈", en: "Home", ja: "ホーム", "zh-CN": "首页" });
  assert.equal(catalog["step.click"].ko, "클릭 (${x}, ${y})");
  assert.equal(catalog["step.click"].en, "Click (${x}, ${y})");
  assert.equal(catalog["status.loading"].ko, "${attempt}/${total}번째 연결 확인 중");
  assert.equal(catalog["error.request"].ko, "연결 요청에 실패했어요 (HTTP ${status}).");
  for (const lang of LANGUAGES) assert.equal(catalog["notice.error"][lang], "${action}: ${error}");
  const check = {
    "ui.e92dc5d09dba": "Windows 실행 도구의 응답을 확인하고 있어요.",
    "ui.f7041ae4118c": "창 닫기",
    "ui.55f51310fa8d": "연결 확인창을 웹사이트에서 다시 열어 주세요.",
    "ui.99f2acf7ff65": "실행 도구가 응답하지 않았어요.",
    "ui.a44379eb42c1": "실행 도구를 확인하지 못했어요.",
    "ui.76a550de6aa2": "연결 확인 완료! 잠시 후 이 창이 닫힙니다.",
    "ui.cccfc8c6f5d5": "연결 확인이 실패했어요.",
  };
  for (const [key, ko] of Object.entries(check)) assert.equal(catalog[key].ko, ko, key);
});

test("t fills only the variables it is given and falls back to Korean", () => {
  const { i18n } = loadCatalog(current, { search: "?lang=en" });
  const cases = [
    ["step.click", { x: 5 }, "Click (5, ${y})"],
    ["step.click", { x: 5, y: 0 }, "Click (5, 0)"],
    ["step.click", undefined, "Click (${x}, ${y})"],
    ["error.request", { status: 409 }, "The request failed (HTTP 409)."],
    ["notice.error", { action: "Play", error: "x ${error}" }, "Play: x ${error}"],
    // Inherited members are not variables.
    ["step.click", Object.create({ x: 1 }), "Click (${x}, ${y})"],
  ];
  for (const [key, vars, want] of cases) assert.equal(i18n.t(key, vars), want, `${key} ${JSON.stringify(vars)}`);
  i18n.catalog["step.click"].en = null;
  assert.equal(i18n.t("step.click", { x: 1, y: 2 }), "클릭 (1, 2)");
});

test("an unknown key gives the key in brackets and one console warning", () => {
  const { i18n, warnings } = loadCatalog(current);
  assert.equal(i18n.t("ui.000000000000"), "[ui.000000000000]");
  assert.deepEqual(warnings, [["[Quorvantile i18n] unknown key", "ui.000000000000"]]);
});

test("tr turns any value into text without translating it", () => {
  const { i18n } = loadCatalog(current);
  const cases = [[null, ""], [undefined, ""], [5, "5"], ["step.click", "step.click"], [0, "0"], [false, "false"]];
  for (const [value, want] of cases) assert.equal(i18n.tr(value), want, String(value));
});

test("the language comes from storage, then ?lang=, and only the four codes count", () => {
  const key = "quor-vantile-language-v1";
  const cases = [
    { search: "", stored: null, want: "ko" },
    { search: "", stored: "en", want: "en" },
    { search: "?lang=ja", stored: "ko", want: "ja" },
    { search: "?lang=zh-CN", stored: null, want: "zh-CN" },
    { search: "?lang=fr", stored: "de", want: "ko" },
    { search: "?lang=EN", stored: "ja", want: "ja" },
    { search: "?lang=en", stored: "blocked", want: "en" },
    { search: "", stored: "blocked", want: "ko" },
  ];
  for (const c of cases) {
    const storage = c.stored === "blocked" ? "blocked" : new Map(c.stored ? [[key, c.stored]] : []);
    const { i18n } = loadCatalog(current, { search: c.search, storage });
    assert.equal(i18n.language, c.want, JSON.stringify(c));
    // The address parameter is never saved.
    if (storage !== "blocked") assert.equal(storage.get(key) ?? null, c.stored, JSON.stringify(c));
  }
});

test("setLanguage switches, stores and announces once; an unknown code does nothing", () => {
  const { i18n, events, storage, document } = loadCatalog(current);
  i18n.setLanguage("xx");
  assert.equal(i18n.language, "ko");
  assert.equal(events.length, 0);
  i18n.setLanguage("zh-CN");
  assert.equal(i18n.language, "zh-CN");
  assert.equal(storage.get("quor-vantile-language-v1"), "zh-CN");
  assert.equal(document.documentElement.attributes.lang, "zh-CN");
  assert.deepEqual(plain(events.map((e) => [e.type, e.detail])), [["quorvantile:language", { language: "zh-CN" }]]);
  assert.throws(() => { i18n.language = "en"; }, TypeError);

  const blocked = loadCatalog(current, { storage: "blocked" });
  blocked.i18n.setLanguage("ja");
  assert.equal(blocked.i18n.language, "ja");
  assert.equal(blocked.events.length, 1);
});

test("the browser global lists its members in order and update is apply", () => {
  const { i18n } = loadCatalog(current);
  assert.deepEqual(Object.keys(i18n), ["build", "language", "t", "tr", "apply", "update", "setLanguage", "catalog"]);
  assert.equal(i18n.build, "17.6.0-rc6");
  assert.equal(i18n.update, i18n.apply);
  assert.match(current.split("\n")[0], /^\/\/ Quor Vantile 17\.6\.0-rc6 keyed localizations, no DOM text matching$/);
});

test("the table in the served catalog is what webtools/catalog.json gives", () => {
  execFileSync("python3", [path.join(root, "webtools", "catalog.py"), "--check"], { stdio: "pipe" });
});

test("the earlier copies differ from the current files exactly where the older version did", () => {
  const out = fs.mkdtempSync(path.join(os.tmpdir(), "qv-earlier-"));
  try {
    execFileSync("python3", [path.join(root, "webtools", "earlier_copies.py"), pageScriptPath(),
      path.join(web, "i18n.v17_6.js"), out], { stdio: "pipe" });
    const earlierSource = fs.readFileSync(path.join(out, "i18n.js"), "utf8");
    assert.match(earlierSource.split("\n")[0], /^\/\/ Quor Vantile 17\.5 keyed localizations, no DOM text matching$/);
    const earlier = loadCatalog(earlierSource).i18n;
    const now = loadCatalog(current).i18n;
    assert.equal("build" in earlier, false);
    assert.deepEqual(Object.keys(earlier), ["language", "t", "tr", "apply", "update", "setLanguage", "catalog"]);
    const expected = { ...now.catalog };
    delete expected["status.agentI18nOutdated"];
    delete expected["status.updateWindowsAgent"];
    assert.deepEqual(plain(earlier.catalog), plain(expected));
    assert.equal(Object.keys(earlier.catalog).length, Object.keys(now.catalog).length - 2);

    const app = readWeb("app.v17_6.js").split("\n");
    const earlierApp = fs.readFileSync(path.join(out, "app.js"), "utf8").split("\n");
    const removed = app.filter((line) => !earlierApp.includes(line));
    assert.equal(earlierApp.length, app.length - 3);
    // In the order of the page's parts, which says nothing about the older version.
    assert.deepEqual(removed.map((l) => l.trim()).sort(), [
      'agentVersion: "",',
      "state.agentVersion = version;",
      '$("helpBuildInfo").textContent = helpBuildLine(document.documentElement.getAttribute("data-ui-build"), state.agentVersion, i18n.build);',
    ].sort());
  } finally {
    fs.rmSync(out, { recursive: true, force: true });
  }
});
