// The editor page and the connection-check page in Debian's Chromium against the real Linux agent.
// Usage: node tests/e2e/editor_browser.mjs path/to/QuorvantileAgent [artifact folder]
// The agent runs on its fixed port 127.0.0.1:8765 with data folders of its own; every run of it
// must end with exit code 0 after SIGTERM. Screenshots of the home screen land in the artifact
// folder (default build/web-artifacts).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const agentBin = process.argv[2];
const artifacts = path.resolve(process.argv[3] || path.join(root, "build", "web-artifacts"));
if (!agentBin) {
  console.error("usage: node tests/e2e/editor_browser.mjs path/to/QuorvantileAgent [artifact folder]");
  process.exit(2);
}
const BASE = "http://127.0.0.1:8765";
const VERSION = "17.6.0-rc6";
const CHROMIUM = process.env.QV_CHROMIUM || "/usr/bin/chromium";
const CHROMIUM_FLAGS = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
  "--disable-background-networking", "--disable-component-update", "--disable-sync"];
const TEXT = {
  connecting: "연결 확인 중",
  connected: `Windows 연결됨 · v${VERSION}`,
  offlineRetrying: "Windows 미연결 · 다시 연결 중",
  pollOffline: "실행 도구 미연결",
  notConnectedToast: "연결되지 않았어요. 실행 도구를 확인해 주세요.",
  badQuery: "연결 확인창을 웹사이트에서 다시 열어 주세요.",
  success: "연결 확인 완료! 잠시 후 이 창이 닫힙니다.",
};

const work = fs.mkdtempSync(path.join(os.tmpdir(), "qv-web-e2e-"));
let agent = null;
let agentRuns = 0;
let browser = null;
let opener = null;
let openerPort = null;

// ---- helpers ------------------------------------------------------------------------------------
async function until(what, probe, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await probe();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${what} (last: ${last instanceof Error ? last.message : JSON.stringify(last)})`);
}

function portTaken(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: "127.0.0.1", port });
    socket.once("connect", () => { socket.destroy(); resolve(true); });
    socket.once("error", () => resolve(false));
  });
}

async function getJSON(pathname) {
  const reply = await fetch(BASE + pathname, { cache: "no-store" });
  assert.equal(reply.status, 200, `${pathname} status`);
  return reply.json();
}

async function startAgent() {
  agentRuns++;
  const log = fs.openSync(path.join(work, `agent-${agentRuns}.log`), "w");
  const env = { ...process.env, LOCALAPPDATA: path.join(work, "local"), XDG_CONFIG_HOME: path.join(work, "config") };
  fs.mkdirSync(env.LOCALAPPDATA, { recursive: true });
  fs.mkdirSync(env.XDG_CONFIG_HOME, { recursive: true });
  const child = spawn(agentBin, ["--agent"], { env, stdio: ["ignore", log, log] });
  fs.closeSync(log);
  const exited = new Promise((resolve) => child.once("exit", (code, signal) => resolve({ code, signal })));
  agent = { child, exited, run: agentRuns };
  await until("the agent to answer /api/health", async () => {
    if (child.exitCode !== null) throw new Error(`agent exited with ${child.exitCode}`);
    return (await fetch(BASE + "/api/health")).ok;
  });
}

// Ends the agent with SIGTERM and requires it to exit by itself with code 0.
async function stopAgent() {
  const { child, exited, run } = agent;
  agent = null;
  child.kill("SIGTERM");
  const timeout = new Promise((resolve) => setTimeout(() => resolve(null), 10000));
  const result = await Promise.race([exited, timeout]);
  if (result === null) {
    child.kill("SIGKILL");
    await exited;
    assert.fail(`agent run ${run} still running 10 s after SIGTERM`);
  }
  assert.deepEqual(result, { code: 0, signal: null }, `exit of agent run ${run}`);
  const log = fs.readFileSync(path.join(work, `agent-${run}.log`), "utf8");
  assert.doesNotMatch(log, /ERROR: AddressSanitizer|runtime error:|ERROR: LeakSanitizer/, `agent run ${run} log`);
}

// A fresh browser context (own storage) with a page that records its API traffic and problems.
async function openPage(url, { viewport = { width: 1280, height: 900 }, beforeLoad } = {}) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  const record = { api: [], problems: [] };
  page.on("request", (request) => {
    const u = new URL(request.url());
    if (u.pathname.startsWith("/api/")) {
      record.api.push({ method: request.method(), path: u.pathname, headers: request.headers(), body: request.postData() });
    }
  });
  page.on("pageerror", (error) => record.problems.push(`page error: ${error.message}`));
  page.on("console", (message) => {
    // A refused script or style under the agent's policy shows up here.
    if (message.type() === "error") record.problems.push(`console error: ${message.text()} (${message.location().url})`);
  });
  if (beforeLoad) await beforeLoad(page, context);
  await page.goto(url);
  return { context, page, record };
}

const label = (page) => page.locator("#connectionLabel").textContent();
async function waitLabel(page, wanted, timeoutMs = 10000) {
  const list = Array.isArray(wanted) ? wanted : [wanted];
  return until(`the badge to read ${list.join(" or ")}`, async () => {
    const text = await label(page);
    return list.includes(text) ? text : false;
  }, timeoutMs);
}
const openTabs = async () => (await getJSON("/api/status")).openTabs;

// ---- set-up -------------------------------------------------------------------------------------
before(async () => {
  if (await portTaken(8765)) throw new Error("port 8765 is already taken; stop the other agent first");
  fs.mkdirSync(artifacts, { recursive: true });
  browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: CHROMIUM_FLAGS });
  await startAgent();
});

after(async () => {
  if (browser) await browser.close();
  if (opener) {
    // The site server runs until this SIGTERM; any other end means it failed on its own.
    const ended = opener.exitCode !== null || opener.signalCode !== null
      ? Promise.resolve()
      : new Promise((resolve) => opener.once("exit", resolve));
    const early = opener.exitCode;
    opener.kill("SIGTERM");
    await ended;
    assert.equal(early, null, "the opener site's server ended early");
    assert.ok(opener.signalCode === "SIGTERM" || opener.exitCode === 0, `opener site exit ${opener.exitCode} ${opener.signalCode}`);
  }
  if (agent) await stopAgent();
  fs.rmSync(work, { recursive: true, force: true });
});

// ---- the editor page ----------------------------------------------------------------------------
test("the page connects, opens its tab session and shows the agent's version", async () => {
  const { context, page, record } = await openPage(BASE + "/");
  await waitLabel(page, TEXT.connected);
  assert.equal(await page.getAttribute("#connection", "data-state"), "online");
  await until("openTabs 1", async () => (await openTabs()) === 1);
  const boot = await getJSON("/api/boot");
  const open = record.api.find((r) => r.path === "/api/session/open");
  assert.ok(open, "session/open sent");
  assert.equal(open.headers["x-macro-token"], boot.token);
  assert.match(JSON.parse(open.body).id, /^tab-[0-9a-f-]{36}$/);
  // Home is shown, the other views are hidden.
  for (const view of ["home", "click", "record", "saved", "timeline"]) {
    assert.equal(await page.isVisible(`#view-${view}`), view === "home", view);
  }
  await context.close();
  await until("openTabs 0 after the tab closed", async () => (await openTabs()) === 0);
  assert.deepEqual(record.problems, []);
});

test("?lang=en shows English, never asks the agent's language and hands 'en' to the agent", async () => {
  const { context, page, record } = await openPage(BASE + "/?lang=en");
  await waitLabel(page, `Windows connected · v${VERSION}`);
  assert.equal(await page.textContent('[data-nav="home"]'), "Home");
  assert.equal(await page.getAttribute("html", "lang"), "en");
  assert.equal(await page.title(), "Quor Vantile · Auto clicker & macro recorder");
  await until("POST /api/language en", () => record.api.some((r) => r.path === "/api/language" && r.method === "POST" && JSON.parse(r.body).lang === "en"));
  assert.equal(record.api.some((r) => r.path === "/api/language" && r.method === "GET"), false);
  assert.equal((await getJSON("/api/language")).lang, "en");
  // ?lang is not remembered by the browser.
  assert.equal(await page.evaluate(() => localStorage.getItem("quor-vantile-language-v1")), null);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("without ?lang or a stored choice the page takes the agent's language; the selector hands a new one back", async () => {
  // The previous test left the agent on "en".
  const { context, page, record } = await openPage(BASE + "/");
  await waitLabel(page, `Windows connected · v${VERSION}`);
  assert.ok(record.api.some((r) => r.path === "/api/language" && r.method === "GET"));
  await page.selectOption("[data-language-selector]", "ja");
  await waitLabel(page, `Windows 接続済み · v${VERSION}`);
  assert.equal(await page.textContent('[data-nav="saved"]'), "マイマクロ");
  await until("the agent to take ja", async () => (await getJSON("/api/language")).lang === "ja");
  assert.equal(await page.evaluate(() => localStorage.getItem("quor-vantile-language-v1")), "ja");
  await context.close();
  // Leave the agent in Korean for the tests that read Korean texts.
  const ko = await openPage(BASE + "/?lang=ko");
  await until("the agent to take ko", async () => (await getJSON("/api/language")).lang === "ko");
  await ko.context.close();
  assert.deepEqual(record.problems, []);
});

test("?start= opens the named screen, and navigation reaches every view", async () => {
  const cases = [["?start=record", "record"], ["?start=saved", "saved"], ["?start=click", "click"], ["?start=timeline", "home"]];
  for (const [search, view] of cases) {
    const { context, page } = await openPage(BASE + "/" + search);
    await page.waitForSelector(`#view-${view}:not([hidden])`, { timeout: 5000 });
    await context.close();
  }
  const { context, page, record } = await openPage(BASE + "/");
  await page.click(".choice--click");
  assert.ok(await page.isVisible("#view-click"));
  await page.click("#view-click .back-link");
  await page.click('[data-nav="saved"]');
  assert.ok(await page.isVisible("#view-saved"));
  assert.equal(await page.getAttribute('[data-nav="saved"]', "aria-current"), "page");
  await page.click("#brandHome");
  assert.ok(await page.isVisible("#view-home"));
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("the help dialog shows the build line and the agent's install path", async () => {
  const { context, page, record } = await openPage(BASE + "/");
  await waitLabel(page, TEXT.connected);
  const status = await getJSON("/api/status");
  await until("the install path", async () => (await page.textContent("#appInstallPath")) === status.installPath);
  await page.click("#helpButton");
  assert.ok(await page.isVisible("#helpDialog"));
  assert.equal(await page.textContent("#helpBuildInfo"), `UI ${VERSION} · Windows ${VERSION} · i18n ${VERSION}`);
  assert.equal(await page.getAttribute("#removerLink", "href"), "/QuorvantileRemove.exe");
  await page.screenshot({ path: path.join(artifacts, "help-ko-1280.png") });
  await page.click("#helpDialog .button--primary");
  assert.equal(await page.isVisible("#helpDialog"), false);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("a token of 64 upper-case hex digits is refused and the page stays offline", async () => {
  const { context, page, record } = await openPage(BASE + "/", {
    beforeLoad: (p) => p.route("**/api/boot", (route) => route.fulfill({
      status: 200, contentType: "application/json", body: JSON.stringify({ token: "A".repeat(64), version: VERSION }),
    })),
  });
  await waitLabel(page, TEXT.offlineRetrying);
  assert.equal(await page.getAttribute("#connection", "data-state"), "offline");
  assert.equal(await page.textContent("#toast"), TEXT.notConnectedToast);
  assert.equal(record.api.some((r) => r.path !== "/api/boot"), false, "no request beyond /api/boot");
  assert.equal(await openTabs(), 0);
  await context.close();
});

test("preview mode (?demo) makes no API request at all", async () => {
  const { context, page, record } = await openPage(BASE + "/?demo", {
    beforeLoad: (_, ctx) => ctx.clock.install(),
  });
  await waitLabel(page, "디자인 체험 중");
  assert.ok(await page.isVisible("#demoNotice"));
  // Ten seconds of page time: every poll and reconnect timer would have fired several times.
  await page.clock.runFor(10000);
  assert.deepEqual(record.api, []);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("a stopped agent turns the badge offline; its restart reconnects with the new token and the same tab session", async () => {
  const { context, page, record } = await openPage(BASE + "/");
  await waitLabel(page, TEXT.connected);
  await until("openTabs 1", async () => (await openTabs()) === 1);
  const firstOpen = record.api.find((r) => r.path === "/api/session/open");
  const tabId = JSON.parse(firstOpen.body).id;
  await stopAgent();
  await waitLabel(page, [TEXT.pollOffline, TEXT.offlineRetrying]);
  assert.equal(await page.getAttribute("#connection", "data-state"), "offline");
  const sent = record.api.length;
  await startAgent();
  const { token } = await getJSON("/api/boot");
  await waitLabel(page, TEXT.connected, 15000);
  const reopen = record.api.slice(sent).find((r) => r.path === "/api/session/open");
  assert.ok(reopen, "session reopened");
  assert.equal(reopen.headers["x-macro-token"], token);
  assert.equal(JSON.parse(reopen.body).id, tabId);
  await until("openTabs 1 at the new agent", async () => (await openTabs()) === 1);
  await context.close();
  await until("openTabs 0", async () => (await openTabs()) === 0);
});

// ---- the connection-check page ------------------------------------------------------------------
async function startOpener() {
  if (openerPort) return openerPort;
  const folder = path.join(work, "site");
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, "index.html"),
    '<!doctype html><meta charset="utf-8"><title>site</title><button id="open">open</button><script src="opener.js"></script>');
  fs.writeFileSync(path.join(folder, "opener.js"), `
    window.received = [];
    window.addEventListener("message", (e) => window.received.push({ origin: e.origin, data: e.data }));
    document.getElementById("open").addEventListener("click", () => {
      window.checkWindow = window.open(document.body.dataset.url, "check", "width=420,height=300");
    });`);
  const port = await new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, "127.0.0.1", () => { const p = server.address().port; server.close(() => resolve(p)); });
  });
  opener = spawn("python3", ["-m", "http.server", String(port), "--bind", "127.0.0.1", "--directory", folder], { stdio: "ignore" });
  await until("the opener site", async () => (await fetch(`http://127.0.0.1:${port}/index.html`)).ok);
  openerPort = port;
  return port;
}

async function runCheck(sitePort, query) {
  const { context, page } = await openPage(`http://127.0.0.1:${sitePort}/index.html`);
  const url = `${BASE}/connection-check.html?${new URLSearchParams(query)}`;
  await page.evaluate((u) => { document.body.dataset.url = u; }, url);
  const [popup] = await Promise.all([context.waitForEvent("page"), page.click("#open")]);
  await popup.waitForLoadState("domcontentloaded");
  return { context, page, popup };
}

test("the connection check posts one health message to the opener's origin and closes", async () => {
  const port = await startOpener();
  const nonce = "0123456789abcdef0123456789abcdef";
  const cases = [
    { origin: `http://127.0.0.1:${port}`, received: 1 },
    // A path in the parameter is dropped: the message goes to scheme, host and port.
    { origin: `http://127.0.0.1:${port}/deep/page.html?x=1`, received: 1 },
    // Another origin is named: the opener's page must receive nothing.
    { origin: `http://localhost:${port}`, received: 0 },
  ];
  for (const c of cases) {
    const { context, page, popup } = await runCheck(port, { origin: c.origin, nonce, lang: "ko" });
    await until("the success text", async () => (await popup.textContent("#message")) === TEXT.success);
    await until("the pop-up to close", () => popup.isClosed(), 5000);
    const received = await page.evaluate(() => window.received);
    assert.equal(received.length, c.received, c.origin);
    if (c.received) {
      assert.deepEqual(received[0], {
        origin: BASE,
        data: { type: "quorvantile-health", nonce, service: "quorvantile-windows-agent", ready: true, version: VERSION },
      });
    }
    await context.close();
  }
});

test("the connection check refuses a bad query and stays open", async () => {
  const port = await startOpener();
  const good = "0123456789abcdef0123456789abcdef";
  const cases = [
    { origin: `http://127.0.0.1:${port}`, nonce: good.slice(1) },
    { origin: `http://127.0.0.1:${port}`, nonce: good + "0" },
    { origin: `http://127.0.0.1:${port}`, nonce: good.toUpperCase() },
    { origin: "file:///tmp/page.html", nonce: good },
    { origin: "data:text/html,x", nonce: good },
    { origin: "", nonce: good },
  ];
  for (const c of cases) {
    const { context, page, popup } = await runCheck(port, c);
    await until("the bad-query text", async () => (await popup.textContent("#message")) === TEXT.badQuery);
    assert.equal(popup.isClosed(), false);
    assert.deepEqual(await page.evaluate(() => window.received), [], JSON.stringify(c));
    await context.close();
  }
});

test("the connection check opened without an opener shows the bad-query text; lang=en is English and stored", async () => {
  const query = new URLSearchParams({ origin: "http://127.0.0.1:9", nonce: "0123456789abcdef0123456789abcdef", lang: "en" });
  const { context, page, record } = await openPage(`${BASE}/connection-check.html?${query}`);
  await until("the English bad-query text", async () => (await page.textContent("#message")) === "Please reopen this check from the website.");
  assert.equal(await page.textContent("h1"), "Quor Vantile connection check");
  assert.equal(await page.textContent("#close"), "Close window");
  assert.equal(await page.title(), "Quor Vantile local connection check");
  assert.equal(await page.evaluate(() => localStorage.getItem("quor-vantile-language-v1")), "en");
  assert.deepEqual(record.api, []);
  await context.close();
  assert.deepEqual(record.problems, []);
});

// ---- screenshots --------------------------------------------------------------------------------
test("the home screen fits 1280 and 420 pixels in every language (screenshots kept)", async () => {
  for (const lang of ["ko", "en", "ja", "zh-CN"]) {
    for (const width of [1280, 420]) {
      const { context, page, record } = await openPage(`${BASE}/?lang=${lang}`, { viewport: { width, height: 900 } });
      await until("the online badge", async () => (await page.getAttribute("#connection", "data-state")) === "online");
      await page.waitForFunction(() => document.fonts.status === "loaded");
      const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
      assert.equal(overflow, 0, `${lang} ${width}: horizontal overflow`);
      assert.equal(await page.isVisible(".nav"), width >= 560, `${lang} ${width}: navigation`);
      await page.screenshot({ path: path.join(artifacts, `home-${lang}-${width}.png`), fullPage: true });
      await context.close();
      assert.deepEqual(record.problems, [], `${lang} ${width}`);
    }
  }
});
