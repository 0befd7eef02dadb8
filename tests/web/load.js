"use strict";
// Loads the served catalog scripts into a sandbox with just the browser surface they use, so
// their rules run under node's test runner without a browser.
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const root = path.resolve(__dirname, "..", "..");
const web = path.join(root, "web");

function readWeb(name) {
  return fs.readFileSync(path.join(web, name), "utf8");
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

module.exports = { root, web, readWeb, loadCatalog, plain };
