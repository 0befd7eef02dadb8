"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const { web, readWeb, loadCatalog } = require("./load.js");

const catalog = loadCatalog(readWeb("i18n.v17_6.js")).i18n.catalog;
const PAGES = ["index.html", "connection-check.html"];
const SCRIPTS = ["app.v17_6.js", "connection-check.js"];
const unescape = (s) => s.replace(/&lt;/g, "<").replace(/&gt;/g, ">").replace(/&quot;/g, '"').replace(/&amp;/g, "&");

function tags(html) {
  return [...html.matchAll(/<([a-zA-Z0-9]+)((?:\s[^>]*)?)>/g)].map((m) => ({ name: m[1], attrs: m[2], end: m.index + m[0].length }));
}
function attr(tag, name) {
  const m = tag.attrs.match(new RegExp(`\\s${name}(?:="([^"]*)")?(?=[\\s/]|$)`));
  return m ? unescape(m[1] ?? "") : null;
}

test("every keyed element of the served pages starts with its entry's Korean text", () => {
  let checked = 0;
  for (const page of PAGES) {
    const html = readWeb(page);
    for (const tag of tags(html)) {
      const key = attr(tag, "data-i18n");
      if (key !== null) {
        assert.ok(catalog[key], `${page}: ${key} is not in the catalog`);
        const text = unescape(html.slice(tag.end, html.indexOf("<", tag.end)));
        assert.equal(text, catalog[key].ko, `${page}: text of ${key}`);
        checked++;
      }
      for (const name of ["title", "aria-label", "placeholder", "alt"]) {
        const attrKey = attr(tag, `data-i18n-${name}`);
        if (attrKey === null) continue;
        assert.ok(catalog[attrKey], `${page}: ${attrKey} is not in the catalog`);
        assert.equal(attr(tag, name), catalog[attrKey].ko, `${page}: ${name} of ${attrKey}`);
        checked++;
      }
    }
  }
  assert.ok(checked > 0);
});

test("every key the scripts name is in the catalog, beside its Korean text", () => {
  for (const script of SCRIPTS) {
    const source = readWeb(script);
    for (const m of source.matchAll(/"(ui\.[0-9a-f]{12})"(?:, \/\/ (.*))?/g)) {
      assert.ok(catalog[m[1]], `${script}: ${m[1]}`);
      if (m[2] !== undefined) assert.equal(m[2], catalog[m[1]].ko, `${script}: comment of ${m[1]}`);
    }
    for (const m of source.matchAll(/t\("((?:step|summary|notice|status|error)\.[A-Za-z]+)"/g)) {
      assert.ok(catalog[m[1]], `${script}: ${m[1]}`);
    }
  }
});

test("every ui. entry is shown by a served page or script", () => {
  const served = [...PAGES, ...SCRIPTS].map(readWeb).join("\n");
  const unused = Object.keys(catalog).filter((k) => k.startsWith("ui.") && !served.includes(`"${k}"`));
  assert.deepEqual(unused, []);
});

test("index.html carries the build, the language and its files in their order", () => {
  const html = readWeb("index.html");
  const root = tags(html).find((t) => t.name === "html");
  assert.equal(attr(root, "data-ui-build"), "17.6.0-rc6");
  assert.equal(attr(root, "lang"), "ko");
  const files = tags(html)
    .filter((t) => (t.name === "link" && attr(t, "rel") === "stylesheet") || t.name === "script")
    .map((t) => (t.name === "script" ? `script${attr(t, "defer") !== null ? " defer" : ""} ${attr(t, "src")}` : `style ${attr(t, "href")}`));
  assert.deepEqual(files, [
    "style /style.css",
    "style /ui-v16.css?v=17.0-rc1",
    "style /ui_locale.css?v=17.6",
    "script defer /i18n.v17_6.js",
    "script defer /app.v17_6.js",
  ]);
  const ids = new Set(tags(html).map((t) => attr(t, "id")).filter(Boolean));
  for (const id of ["demoRunIndicator", "brandHome", "connection", "connectionLabel", "helpButton", "demoNotice",
    "view-home", "view-click", "view-record", "view-saved", "view-timeline", "toast", "helpDialog",
    "helpBuildInfo", "appInstallPath"]) {
    assert.ok(ids.has(id), id);
  }
  const build = html.match(/id="helpBuildInfo"[^>]*>([^<]*)</)[1];
  assert.equal(build, "UI 17.6.0-rc6 · Windows 17.6.0-rc6");
  assert.match(html, /id="appInstallPath">%LOCALAPPDATA%\\Quorvantile</);
  assert.match(html, /href="\/QuorvantileRemove\.exe" download/);
});

test("the connection-check page loads the earlier catalog, then its script, then its style", () => {
  const html = readWeb("connection-check.html");
  const list = tags(html).filter((t) => t.name === "script" || (t.name === "link" && attr(t, "rel") === "stylesheet"))
    .map((t) => `${t.name}${attr(t, "defer") !== null ? " defer" : ""} ${attr(t, "src") ?? attr(t, "href")}`);
  assert.deepEqual(list, ["link /connection-check.css", "script defer /i18n.js?v=17.5", "script defer /connection-check.js"]);
});

test("no served page holds inline script or style, which the agent's policy blocks", () => {
  for (const name of fs.readdirSync(web).filter((f) => f.endsWith(".html"))) {
    const html = readWeb(name);
    for (const tag of tags(html)) {
      assert.ok(!(tag.name === "script" && attr(tag, "src") === null), `${name}: inline script`);
      assert.notEqual(tag.name, "style", `${name}: style element`);
      assert.equal(attr(tag, "style"), null, `${name}: style attribute on <${tag.name}>`);
      assert.ok(!/\son[a-z]+=/.test(tag.attrs), `${name}: event handler attribute on <${tag.name}>`);
    }
  }
});

test("the served tree keeps every version marker", () => {
  const names = fs.readdirSync(web);
  const markers = ["13", "13_2", "13_3", "14", "14_1", "14_2", "14_3", "14_4", "14_5", "14_6", "14_7", "14_8",
    "14_9", "15_0", "15_1", "16", "16_6", "16_7", "17", "17_2", "17_3", "17_4", "17_6"].map((v) => `agent-v${v}.svg`);
  for (const marker of [...markers, "installed.svg"]) assert.ok(names.includes(marker), marker);
  assert.deepEqual(names.filter((n) => n.endsWith(".svg")).sort(), [...markers, "installed.svg"].sort());
  for (const file of ["index.html", "app.v17_6.js", "i18n.v17_6.js", "style.css", "ui-v16.css", "ui_locale.css",
    "connection-check.html", "connection-check.js", "connection-check.css"]) {
    assert.ok(readWeb(file).length > 0, file);
  }
});
