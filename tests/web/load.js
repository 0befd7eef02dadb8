"use strict";
// Loads the served catalog scripts into a sandbox with just the browser surface they use, so
// their rules run under node's test runner without a browser.
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const vm = require("node:vm");
const { execFileSync } = require("node:child_process");

const root = path.resolve(__dirname, "..", "..");
const web = path.join(root, "web");

// The page script is not in web/: the build assembles it from webapp/. The tests assemble it the
// same way, once per test file, so that they load the bytes the agent serves.
const PAGE_SCRIPT = "app.v17_6.js";
let pageScript = null;
function pageScriptPath() {
  if (pageScript === null) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "qv-page-"));
    pageScript = path.join(dir, PAGE_SCRIPT);
    execFileSync("python3", [path.join(root, "webtools", "page_script.py"), path.join(root, "webapp"), pageScript],
      { stdio: "pipe" });
    process.on("exit", () => fs.rmSync(dir, { recursive: true, force: true }));
  }
  return pageScript;
}

// A served file's text; the page script is the assembled one.
function readWeb(name) {
  return fs.readFileSync(name === PAGE_SCRIPT ? pageScriptPath() : path.join(web, name), "utf8");
}

// The page script as node loads it: its pure rules, exported before the page part begins.
function loadPageRules() {
  return require(pageScriptPath());
}

// storage: a Map of stored values, or "blocked" for a browser that throws on every access.
function loadCatalog(source, { search = "", storage = new Map() } = {}) {
  const warnings = [];
  const events = [];
  const blocked = storage === "blocked";
  const localStorage = {
    getItem(key) {
      if (blocked) throw new Error("SecurityError");
      return storage.has(key) ? storage.get(key) : null;
    },
    setItem(key, value) {
      if (blocked) throw new Error("SecurityError");
      storage.set(key, String(value));
    },
  };
  const documentElement = { attributes: {}, setAttribute(k, v) { this.attributes[k] = v; } };
  const document = {
    readyState: "complete",
    documentElement,
    title: "",
    nodeType: 9,
    querySelectorAll: () => [],
    querySelector: () => null,
    dispatchEvent(event) {
      events.push(event);
      return true;
    },
  };
  class CustomEvent {
    constructor(type, init) {
      this.type = type;
      this.detail = init && init.detail;
    }
  }
  const window = {
    localStorage,
    location: { search },
    console: { warn: (...args) => warnings.push(args) },
    document,
    CustomEvent,
    URLSearchParams,
  };
  window.window = window;
  vm.runInNewContext(source, window);
  return { i18n: window.qvI18n, warnings, events, storage, document };
}

// Values made inside the sandbox have its prototypes; compare them as plain data.
function plain(value) {
  return JSON.parse(JSON.stringify(value));
}

module.exports = { root, web, PAGE_SCRIPT, pageScriptPath, readWeb, loadPageRules, loadCatalog, plain };
