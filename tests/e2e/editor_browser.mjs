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
import { createRequire } from "node:module";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..", "..");
const require = createRequire(import.meta.url);
// The served catalog, as the node tests load it, for texts that must follow the page's language.
const { loadCatalog, readWeb } = require("../web/load.js");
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
const physicalInput = path.join(work, "physical-input.txt");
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

// `desk`: the simulated desktop's monitors (QV_SIM_MONITORS), else its one 1920×1080 screen.
async function startAgent(desk = null) {
  agentRuns++;
  const log = fs.openSync(path.join(work, `agent-${agentRuns}.log`), "w");
  const env = { ...process.env, LOCALAPPDATA: path.join(work, "local"), XDG_CONFIG_HOME: path.join(work, "config"),
    QV_SIM_PHYSICAL_INPUT: physicalInput };
  if (desk) env.QV_SIM_MONITORS = desk;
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
  // Earlier tabs close their sessions with a keepalive request that a closing browser context
  // may drop; those expire at the agent in their own time, so count from here.
  const tabsBefore = await openTabs();
  const { context, page, record } = await openPage(BASE + "/", {
    beforeLoad: (p) => p.route("**/api/boot", (route) => route.fulfill({
      status: 200, contentType: "application/json", body: JSON.stringify({ token: "A".repeat(64), version: VERSION }),
    })),
  });
  await waitLabel(page, TEXT.offlineRetrying);
  assert.equal(await page.getAttribute("#connection", "data-state"), "offline");
  assert.equal(await page.textContent("#toast"), TEXT.notConnectedToast);
  assert.equal(record.api.some((r) => r.path !== "/api/boot"), false, "no request beyond /api/boot");
  assert.ok((await openTabs()) <= tabsBefore, "no session opened");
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
  const tabsBefore = await openTabs();
  const { context, page, record } = await openPage(BASE + "/");
  await waitLabel(page, TEXT.connected);
  await until("the page's session", async () => (await openTabs()) > tabsBefore);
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

// ---- the editing screens, against the agent ----------------------------------------------------
const SCREENS = ["home", "click", "record", "saved", "timeline"];
const NBSP = "\u00a0";
const dataFolder = () => path.join(work, "local", "Quorvantile");
const readJSONFile = (file) => JSON.parse(fs.readFileSync(file, "utf8"));
const workspaceEvents = () => readJSONFile(path.join(dataFolder(), "workspace.json")).events;
const agentEvents = async () => (await getJSON("/api/events")).events;
// The working macro's revision as the agent names it on its status reply.
async function agentRevision() {
  const reply = await fetch(BASE + "/api/status", { cache: "no-store" });
  assert.equal(reply.status, 200);
  const text = reply.headers.get("x-macro-revision");
  assert.match(String(text), /^[1-9][0-9]*$/);
  return Number(text);
}
const agentMode = async () => (await getJSON("/api/status")).mode;

// A change sent as a script would: the token guard passes requests without Origin or
// Sec-Fetch-Site, which only browsers add.
async function agentPost(pathname, body) {
  const { token } = await getJSON("/api/boot");
  const reply = await fetch(BASE + pathname, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Macro-Token": token },
    body: JSON.stringify(body),
  });
  const text = await reply.text();
  assert.equal(reply.status, 200, `${pathname}: ${text}`);
  return JSON.parse(text);
}

// Starts every journey from an idle agent with an empty working macro and no saved macros.
async function resetAgent() {
  await agentPost("/api/stop", {});
  await until("the agent to be idle", async () => (await agentMode()) === "idle");
  await agentPost("/api/events", { events: [] });
  for (const name of (await getJSON("/api/profiles")).profiles) await agentPost("/api/profiles/delete", { name });
}

// Actions compare by their members, whatever order they were written in.
const canonical = (events) => JSON.stringify(events.map((e) => Object.fromEntries(Object.entries(e).sort(([a], [b]) => (a < b ? -1 : 1)))));
const sameEvents = (a, b) => canonical(a) === canonical(b);
// The agent writes a zero coordinate by leaving it out; compare actions as it reads them.
function asAgentHolds(events) {
  return events.map((e) => Object.fromEntries(Object.entries(e).filter(([k, v]) => k === "type" || k === "delay_ms" ||
    !(v === 0 || v === "" || (Array.isArray(v) && v.length === 0)))));
}
async function untilAgentHolds(events, what) {
  const want = asAgentHolds(events);
  const holds = (got) => {
    if (!sameEvents(got, want)) throw new Error(`holds ${JSON.stringify(got)}`);
    return true;
  };
  await until(`${what}: the agent's timeline`, async () => holds(await agentEvents()));
  await until(`${what}: workspace.json`, async () => holds(workspaceEvents()));
}

// The page's timeline as the sequence rows show it.
const pageEvents = (page) => page.$$eval("#sequenceList .seq-row__label", (els) => els.map((el) => el.textContent));
const toastText = (page) => page.textContent("#toast");
async function waitToast(page, text) {
  return until(`the toast "${text}"`, async () => (await page.isVisible("#toast")) && (await toastText(page)) === text);
}

async function connectedPage(url, options) {
  const opened = await openPage(url, options);
  await until("the online badge", async () => (await opened.page.getAttribute("#connection", "data-state")) === "online");
  return opened;
}

async function dragRow(page, list, from, toBelowRow) {
  const handle = page.locator(`#${list} > li:nth-child(${from + 1}) .handle`);
  const box = await handle.boundingBox();
  const target = await page.locator(`#${list} > li:nth-child(${toBelowRow + 1})`).boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2, target.y + target.height * 0.75, { steps: 6 });
  await page.mouse.move(box.x + box.width / 2, target.y + target.height + 2, { steps: 2 });
  await page.mouse.up();
}

test("a click macro built by hand reaches the agent and workspace.json; drag, Alt+Arrow and wait edits follow", async () => {
  await resetAgent();
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
  // A position through the detailed editor, moved by typing its coordinates.
  await page.click('#view-click [data-route="timeline"] >> nth=0');
  await page.click("#tlAddClick");
  await page.click("#timelineBack");
  assert.ok(await page.isVisible("#view-click"));
  await page.fill('#positionList input[data-field="x"]', "100");
  await page.fill('#positionList input[data-field="y"]', "-250.6");
  await page.press('#positionList input[data-field="y"]', "Tab");
  await page.fill("#textInput", "안녕하세요");
  await page.press("#textInput", "Enter");
  await waitToast(page, "글자 입력 동작을 추가했어요.");
  await page.selectOption("#shortcutSelect", "ctrl+a");
  await page.click("#addShortcut");
  await waitToast(page, "Ctrl + A 키 동작을 추가했어요.");
  await page.click("#addWait");
  const built = [
    { type: "click", x: 100, y: -251, button: "left", delay_ms: 0 },
    { type: "text", text: "안녕하세요", delay_ms: 200 },
    { type: "hotkey", keys: [17, 65], delay_ms: 200 },
    { type: "wait", ms: 1000, delay_ms: 0 },
  ];
  await untilAgentHolds(built, "built by hand");
  assert.deepEqual(await pageEvents(page), ["클릭 (100, -251)", "글자 입력: 안녕하세요", "단축키: Ctrl + A", "대기"]);
  assert.equal(await page.textContent("#sequenceCount"), "4개");
  assert.equal(await page.textContent("#clickSummary"), "4개 동작을 10번 반복해요");

  // The click, dragged below the last row, goes to the end.
  await dragRow(page, "sequenceList", 0, 3);
  await waitToast(page, "실행 순서를 변경했어요.");
  const dragged = [built[1], built[2], built[3], built[0]];
  await untilAgentHolds(dragged, "after the drag");
  // Alt+ArrowUp on the last handle moves the click up one place and keeps the focus on it.
  await page.focus('#sequenceList > li:nth-child(4) .handle');
  await page.keyboard.press("Alt+ArrowUp");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.focus), "sequence-handle-2");
  const keyed = [built[1], built[2], built[0], built[3]];
  await untilAgentHolds(keyed, "after Alt+ArrowUp");
  // On the first handle it does nothing.
  await page.focus("#sequenceList > li:nth-child(1) .handle");
  await page.keyboard.press("Alt+ArrowUp");
  assert.deepEqual(await pageEvents(page), ["글자 입력: 안녕하세요", "단축키: Ctrl + A", "클릭 (100, -251)", "대기"]);

  // Waits: 0.04 s is stored as the 0.1 s minimum, 700 s as the 600 s maximum.
  const cases = [["0.04", 100, "0.1"], ["700", 600000, "600.0"], ["0.3", 300, "0.3"]];
  for (const [typed, ms, shown] of cases) {
    await page.fill(".input--wait", typed);
    await page.press(".input--wait", "Tab");
    await waitToast(page, `대기 시간을 ${ms / 1000}초로 변경했어요.`);
    assert.equal(await page.inputValue(".input--wait"), shown);
    await untilAgentHolds([built[1], built[2], built[0], { ...built[3], ms }], `a wait of ${typed} s`);
  }
  // The position moved onto the screen: this macro is the one the Windows scenario plays on the
  // real executable (page-made-macro.json), where the cursor must land on (100, 300).
  await page.fill('#positionList input[data-field="y"]', "300.4");
  await page.press('#positionList input[data-field="y"]', "Tab");
  const final = [built[1], built[2], { ...built[0], y: 300 }, { ...built[3], ms: 300 }];
  await untilAgentHolds(final, "the position moved to (100, 300)");
  fs.writeFileSync(path.join(artifacts, "page-made-macro.json"), JSON.stringify({ events: await agentEvents() }));
  // Every push also sent the click editor's F7 settings.
  const config = record.api.filter((r) => r.path === "/api/hotkeys/config").map((r) => JSON.parse(r.body));
  assert.ok(config.length > 0);
  assert.deepEqual(config.at(-1), { mode: "click", repeat: 10, continuous: false, speed: 1, countdown: 3, jitter_ms: 0, jitter_px: 0 });
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("a colour wait on the detailed editor: added mid-screen, pick reads the screen into the swatch, its fields reach the agent, export and import keep it", async () => {
  await resetAgent();
  const { screen } = await getJSON("/api/status");
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
  // From the click editor: the step is added and shown in the detailed editor, its colour box
  // focused.
  await page.click("#addWaitColor");
  await waitToast(page, "색 기다리기를 추가했어요. 위치와 색을 정하세요.");
  assert.ok(await page.isVisible("#view-timeline"));
  assert.equal(await page.evaluate(() => document.activeElement.dataset.focus), "timeline-0-color");
  const added = { type: "wait_color", x: screen.left + Math.round(screen.width / 2), y: screen.top + Math.round(screen.height / 2),
    delay_ms: 0, ms: 10000, color: "#000000", tolerance: 16 };
  await untilAgentHolds([added], "the colour wait added");
  // The detailed editor's own button adds the same step.
  await page.click("#tlAddWaitColor");
  await untilAgentHolds([added, added], "a second one from the detailed editor");
  await page.click('[data-focus="timeline-remove-1"]');
  await untilAgentHolds([added], "the second one removed");
  // The point typed, a colour chosen in the swatch, the other fields set.
  await page.fill('[data-focus="timeline-0-x"]', "12");
  await page.fill('[data-focus="timeline-0-y"]', "34");
  await page.locator('[data-focus="timeline-0-color"]').evaluate((box) => {
    box.value = "#12ab34";
    box.dispatchEvent(new Event("input", { bubbles: true }));
    box.dispatchEvent(new Event("change", { bubbles: true }));
  });
  await page.fill('[data-focus="timeline-0-tolerance"]', "300");
  await page.press('[data-focus="timeline-0-tolerance"]', "Tab");
  await page.selectOption('[data-focus="timeline-0-until"]', "gone");
  await page.fill('[data-focus="timeline-0-ms"]', "0");
  await page.press('[data-focus="timeline-0-ms"]', "Tab");
  const edited = { ...added, x: 12, y: 34, color: "#12ab34", tolerance: 255, until: "gone", ms: 1 };
  await untilAgentHolds([edited], "the fields edited (tolerance and time-out kept in range)");
  // "Pick" reads what the screen shows at the point now; the simulated screen is black.
  const { token } = await getJSON("/api/boot");
  const shown = await (await fetch(`${BASE}/api/pixel?x=12&y=34`, { headers: { "X-Macro-Token": token } })).json();
  await page.click('[data-focus="timeline-0-pick"]');
  await waitToast(page, `지금 화면의 색 ${shown.color}을 가져왔어요.`);
  assert.equal(await page.inputValue('[data-focus="timeline-0-color"]'), shown.color);
  const picked = { ...edited, color: shown.color };
  await untilAgentHolds([picked], "the colour picked");
  const pixelRead = record.api.find((r) => r.path === "/api/pixel");
  assert.equal(pixelRead.method, "GET");
  assert.equal(pixelRead.headers["x-macro-token"], token);
  // Until "shown" is the default, left out of the step as the agent writes it.
  await page.selectOption('[data-focus="timeline-0-until"]', "shown");
  const { until: _gone, ...shownWait } = picked;
  await untilAgentHolds([shownWait], "until shown");
  await page.selectOption('[data-focus="timeline-0-until"]', "gone");
  await untilAgentHolds([picked], "until gone again");
  // Its point is placed on the overlay, which opens without adding a click of its own.
  await page.click('[data-focus="timeline-0-place"]');
  await until("the overlay", async () => (await agentMode()) === "overlay");
  await agentPost("/api/stop", {});
  await until("the agent idle", async () => (await agentMode()) === "idle");
  await until("the page back to idle", async () => (await page.textContent("#clickReady")) === "실행 준비");
  assert.deepEqual(await agentEvents(), asAgentHolds([picked]));
  // The click screen's list names it with its colour and point.
  await page.click("#timelineBack");
  assert.deepEqual(await pageEvents(page), [`색 기다리기 ${shown.color} (12, 34)`]);
  // Export and import carry every key of it.
  await page.click('[data-route="saved"] >> nth=0');
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#exportCurrent")]);
  const file = await download.path();
  assert.deepEqual(JSON.parse(fs.readFileSync(file, "utf8")).events, asAgentHolds([picked]));
  answering(page);
  await page.setInputFiles("#importFile", file);
  await until("the import saved", async () => (await getJSON("/api/profiles")).profiles.length === 1);
  const [savedName] = (await getJSON("/api/profiles")).profiles;
  assert.ok(sameEvents((await agentPost("/api/profiles/read", { name: savedName })).events, asAgentHolds([picked])));
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("▶ plays the page's macro: the page turns to running and back to idle with the agent", async () => {
  await resetAgent();
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
  await page.click("#addShortcut");
  await page.fill("#clickRepeat", "2");
  await page.click("#view-click .more__summary");
  await page.selectOption("#clickCountdown", "0");
  // Buttons that begin with a symbol: a space, a no-break space and a space before the words.
  const symbols = await page.$$eval("#clickSaveTop, #openOverlay, #clickPlay", (els) => els.map((el) => el.textContent));
  assert.deepEqual(symbols, [`▣ ${NBSP} 작업 저장`, `✥ ${NBSP} 전체 화면에서 위치 정하기`, `▶ ${NBSP} 매크로 실행`]);
  await page.click("#clickPlay");
  await waitToast(page, "실행 중이에요. F8을 누르면 멈출 수 있어요.");
  const play = record.api.find((r) => r.path === "/api/play");
  assert.deepEqual(JSON.parse(play.body), { repeat: 2, speed: 1, countdown: 0, continuous: false, stop_on_input: true, jitter_ms: 0, jitter_px: 0 });
  // The push went before the play request.
  const order = record.api.map((r) => r.path);
  assert.ok(order.lastIndexOf("/api/events") < order.indexOf("/api/play"));
  assert.equal(await page.textContent("#clickReady"), "동작 중");
  assert.equal(await page.isDisabled("#clickPlay"), true);
  assert.equal(await page.isDisabled("#clickStop"), false);
  await until("the page back to idle", async () => (await page.textContent("#clickReady")) === "실행 준비", 20000);
  assert.equal(await page.isDisabled("#clickPlay"), false);
  assert.equal(await page.isDisabled("#clickStop"), true);
  // A continuous run ends with ■.
  await page.check("#clickContinuous");
  assert.equal(await page.isDisabled("#clickRepeat"), true);
  assert.equal(await page.textContent("#clickSummary"), "1개 동작을 중지할 때까지 계속 반복해요");
  await page.click("#clickPlay");
  await waitToast(page, "연속 반복 중이에요. ■ 또는 F8로 중지하세요.");
  await until("the agent playing", async () => (await agentMode()) === "playing");
  assert.equal(await page.textContent("#clickReady"), "계속 반복 중");
  await page.click("#clickStop");
  await waitToast(page, "중지했어요.");
  await until("the agent idle", async () => (await agentMode()) === "idle");
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("＋ 위치 추가 adds a centre click and opens the overlay; busy refuses the other adds; /api/stop closes it", async () => {
  await resetAgent();
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
  // The page learns the agent's screen from its status polls; until the first reply it knows
  // only a default one. Once a second reply arrives, the first has been taken in.
  const isStatus = (r) => new URL(r.url()).pathname === "/api/status";
  await page.waitForResponse(isStatus);
  await page.waitForResponse(isStatus);
  const status = await getJSON("/api/status");
  const centre = { type: "click", x: status.screen.left + status.screen.width / 2, y: status.screen.top + status.screen.height / 2, button: "left", delay_ms: 0 };
  await page.click("#addPosition");
  await waitToast(page, "Windows 화면 전체에서 번호를 드래그하세요. Enter로 배치 완료.");
  await until("the overlay", async () => (await agentMode()) === "overlay");
  assert.equal(await page.textContent("#clickReady"), "동작 중");
  for (const id of ["#openOverlay", "#clickPlay", "#addWait"]) assert.equal(await page.isDisabled(id), true, id);
  await page.fill("#textInput", "x");
  await page.click("#addText");
  await waitToast(page, "현재 작업을 먼저 중지해 주세요.");
  await page.click("#addShortcut");
  assert.equal(await toastText(page), "현재 작업을 먼저 중지해 주세요.");
  const before = record.api.length;
  await agentPost("/api/stop", {});
  await until("the page back to idle", async () => (await page.textContent("#clickReady")) === "실행 준비");
  // The page reloaded the timeline the overlay left.
  await until("the reload", () => record.api.slice(before).some((r) => r.path === "/api/events" && r.method === "GET"));
  assert.deepEqual(await agentEvents(), [centre]);
  assert.deepEqual(await pageEvents(page), [`클릭 (${centre.x}, ${centre.y})`]);
  assert.equal(await page.$$eval("#positionList .position__num", (els) => els.length), 1);
  await context.close();
  assert.deepEqual(record.problems, []);
});

// The Linux agent's simulated desktop is fed "physical" input from a file named by
// QV_SIM_PHYSICAL_INPUT (set when the agent starts); no HTTP route can pose as the user.
const physical = (lines) => fs.appendFileSync(physicalInput, lines.map((l) => l + "\n").join(""));

test("recording from the page records the simulated desktop's input, never our own", async () => {
  await resetAgent();
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=record");
  await page.click("#recordButton");
  await until("the page recording", async () => (await page.textContent("#recordStatus")) === "● 녹화 중");
  await until("the agent recording", async () => (await agentMode()) === "recording");
  physical(["mouse move 120 80", "mouse leftdown 200 150", "mouse leftup 200 150",
    "key down 65", "key up 65", "mouse wheel 200 150 -120"]);
  const want = [
    { type: "move", x: 120, y: 80 },
    { type: "mouse_down", x: 200, y: 150, button: "left" },
    { type: "mouse_up", x: 200, y: 150, button: "left" },
    { type: "key_down", key: 65 },
    { type: "key_up", key: 65 },
    { type: "scroll", x: 200, y: 150, delta: -120 },
  ];
  const shape = (events) => events.map(({ delay_ms, ...rest }) => rest);
  await until("the six inputs recorded", async () => (await agentEvents()).length === want.length);
  await page.click("#recordStop");
  await until("the agent idle", async () => (await agentMode()) === "idle");
  await until("the summary", async () => (await page.textContent("#recordSummaryLine")) === "6개의 동작이 기록되어 있어요.");
  const events = await agentEvents();
  assert.deepEqual(shape(events), want);
  assert.ok(events.every((e) => Number.isInteger(e.delay_ms) && e.delay_ms >= 0), JSON.stringify(events));
  assert.equal(await page.textContent("#recordCount"), "6");
  assert.deepEqual(await page.$$eval("#recordPreview li", (els) => els.map((el) => el.textContent)),
    ["1. 마우스 이동", "2. 마우스 누름", "3. 마우스 놓음", "4. 키 누름"]);
  assert.ok(await page.isVisible("#recordMore"));
  // What was recorded is what was saved.
  await until("workspace.json", () => sameEvents(workspaceEvents(), events));
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("the run controls: the failsafe on by default and remembered, pacing sent with ▶ and to F7", async () => {
  await resetAgent();
  const { context, page, record } = await connectedPage(BASE + "/?lang=en&start=click");
  assert.equal(await page.isChecked("#clickStopOnInput"), true);
  assert.equal(await page.textContent("label:has(#clickStopOnInput) .check__title"), "Stop when I move the mouse or press a key");
  // Off in one editor is off in both, and stays off after a reload.
  await page.uncheck("#clickStopOnInput");
  assert.equal(await page.isChecked("#recordStopOnInput"), false);
  await page.reload();
  await until("the online badge", async () => (await page.getAttribute("#connection", "data-state")) === "online");
  assert.equal(await page.isChecked("#clickStopOnInput"), false);
  assert.equal(await page.evaluate(() => localStorage.getItem("qv.stopOnInput")), "0");
  await page.check("#clickStopOnInput");
  await page.click("#addShortcut");
  await page.click("#view-click .more__summary");
  await page.selectOption("#clickCountdown", "0");
  await page.fill("#clickJitterMs", "6");
  await page.fill("#clickJitterPx", "99");
  await page.press("#clickJitterPx", "Tab");
  await until("F7's pacing", () => record.api.some((r) => r.path === "/api/hotkeys/config" &&
    JSON.parse(r.body).jitter_ms === 6 && JSON.parse(r.body).jitter_px === 50));
  await page.click("#clickPlay");
  await until("the play request", () => record.api.some((r) => r.path === "/api/play"));
  const play = JSON.parse(record.api.find((r) => r.path === "/api/play").body);
  assert.deepEqual(play, { repeat: 10, speed: 1, countdown: 0, continuous: false, stop_on_input: true, jitter_ms: 6, jitter_px: 50 });
  await until("the agent idle", async () => (await agentMode()) === "idle", 20000);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("a run the person's own input stopped says so, in the page's language; an end the person chose says nothing of it", async () => {
  const notices = {
    ko: "마우스나 키보드 입력이 감지되어 실행을 멈췄어요.",
    en: "Stopped: you moved the mouse or pressed a key.",
    ja: "マウスやキーボードの操作を検知したため、実行を停止しました。",
    "zh-CN": "检测到鼠标或键盘操作，已停止运行。",
  };
  for (const [lang, notice] of Object.entries(notices)) {
    await resetAgent();
    await agentPost("/api/events", { events: [{ type: "move", x: 300, y: 300, delay_ms: 0 }, { type: "wait", ms: 600000, delay_ms: 0 }] });
    const { context, page, record } = await connectedPage(BASE + `/?lang=${lang}&start=click`);
    await page.click("#view-click .more__summary");
    await page.selectOption("#clickCountdown", "0");
    await page.click("#clickPlay");
    await until("the agent playing", async () => (await agentMode()) === "playing");
    await until("the hooks in", async () => (await getJSON("/api/diagnostics")).held.hooks === true);
    physical(["mouse move 700 500"]);
    await waitToast(page, notice);
    const stop = (await getJSON("/api/diagnostics")).lastStop;
    assert.equal(stop.reason, "personInput");
    // A run stopped with ■ ends without that notice.
    await until("the page idle", async () => (await page.isDisabled("#clickPlay")) === false);
    await page.click("#clickPlay");
    await until("the agent playing again", async () => (await agentMode()) === "playing");
    await page.click("#clickStop");
    await until("the agent idle", async () => (await agentMode()) === "idle");
    await until("the diagnostics' reason", async () => (await getJSON("/api/diagnostics")).lastStop.reason === "api");
    await until("the page idle", async () => (await page.isDisabled("#clickPlay")) === false);
    assert.notEqual(await toastText(page), notice);
    await context.close();
    assert.deepEqual(record.problems, []);
  }
});

test("a macro recorded at 1920×1080 and loaded on a 2560×1440 screen is flagged, fitted to it, and the fit undone", async () => {
  await resetAgent();
  const screenFile = path.join(dataFolder(), "workspace.screen.json");
  const fullHd = { screen: { left: 0, top: 0, width: 1920, height: 1080 }, monitors: [{ left: 0, top: 0, width: 1920, height: 1080 }] };
  const qhd = { screen: { left: 0, top: 0, width: 2560, height: 1440 }, monitors: [{ left: 0, top: 0, width: 2560, height: 1440 }] };
  const clicks = (x, y) => [{ type: "mouse_down", x, y, button: "left" }, { type: "mouse_up", x, y, button: "left" }];
  const shape = (events) => events.map(({ delay_ms, ...rest }) => rest);
  {
    const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=record");
    await page.click("#recordButton");
    await until("the agent recording", async () => (await agentMode()) === "recording");
    physical(["mouse leftdown 1800 1000", "mouse leftup 1800 1000"]);
    await until("the two inputs recorded", async () => (await agentEvents()).length === 2);
    await page.click("#recordStop");
    await until("the agent idle", async () => (await agentMode()) === "idle");
    // The recording keeps the screen it was made on beside the workspace, whose bytes are the
    // workspace's own.
    await until("the side file", () => fs.existsSync(screenFile));
    assert.deepEqual(readJSONFile(screenFile), { version: 1, ...fullHd });
    assert.deepEqual(Object.keys(readJSONFile(path.join(dataFolder(), "workspace.json"))), ["version", "events"]);
    assert.deepEqual((await getJSON("/api/screen")).made_on, fullHd);
    // Made on this very screen: nothing to say.
    await until("the summary", async () => (await page.textContent("#recordSummaryLine")) === "2개의 동작이 기록되어 있어요.");
    assert.equal(await page.isVisible("#screenBar"), false);
    await page.click('[data-nav="saved"]');
    await page.fill("#saveName", "큰 화면");
    await page.click("#saveCurrent");
    await waitToast(page, "✓ “큰 화면” 저장 완료 · 내 작업에서 다시 열 수 있어요.");
    await context.close();
    assert.deepEqual(record.problems, []);
  }
  await agentPost("/api/events", { events: [] });
  await until("the emptied macro without a screen", () => !fs.existsSync(screenFile));
  await stopAgent();
  // The same agent on a desk with a 2560×1440 screen.
  await startAgent("0,0,2560,1440");
  try {
    const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=saved");
    page.on("dialog", (d) => d.accept());
    await until("the saved macro listed", async () => (await page.$$eval("#libraryList > li", (els) => els.length)) === 1);
    await page.click('#libraryList [data-action="load"]');
    await until("the record screen", () => page.isVisible("#view-record"));
    await until("the notice", () => page.isVisible("#screenBar"));
    assert.equal(await page.textContent("#screenNotice"),
      "이 작업은 다른 화면(1920×1080)에서 만들어졌어요. 지금 화면은 2560×1440이라 위치가 어긋날 수 있어요. 실행은 그대로 할 수 있어요.");
    assert.equal(await page.getAttribute("#screenBar", "data-state"), "flagged");
    assert.ok(await page.isVisible("#screenFit"));
    await page.screenshot({ path: path.join(artifacts, "screen-notice-ko.png") });
    // In every language, and whole at 420 px wide.
    const { SCREEN_TEXT } = require("../web/load.js").loadPageRules();
    for (const lang of ["en", "ja", "zh-CN", "ko"]) {
      const { i18n } = loadCatalog(readWeb("i18n.v17_6.js"), { search: "?lang=" + lang });
      await page.selectOption("[data-language-selector]", lang);
      const want = `${i18n.t(SCREEN_TEXT.madeElsewhere, { v0: "1920×1080", v1: "2560×1440" })} ${i18n.t(SCREEN_TEXT.stillRuns)}`;
      await until(`the notice in ${lang}`, async () => (await page.textContent("#screenNotice")) === want);
      assert.equal((await page.textContent("#screenFit")).trim(), i18n.t(SCREEN_TEXT.fit), lang);
      await page.setViewportSize({ width: 420, height: 900 });
      assert.ok(await page.$eval("#screenBar", (bar) => bar.scrollWidth <= bar.clientWidth &&
        [...bar.querySelectorAll("button")].every((b) => b.scrollWidth <= b.clientWidth)), `${lang} at 420 px`);
      await page.screenshot({ path: path.join(artifacts, `screen-notice-${lang}-420.png`) });
      await page.setViewportSize({ width: 1280, height: 900 });
    }

    // Fit: one edit, at the agent and in its files, and the macro is made on this screen now.
    await page.click("#screenFit");
    await until("the fitted positions", async () => canonical(shape(await agentEvents())) === canonical(clicks(2400, 1333)));
    await until("the fitted screen", async () => JSON.stringify((await getJSON("/api/screen")).made_on) === JSON.stringify(qhd));
    assert.deepEqual(readJSONFile(screenFile), { version: 1, ...qhd });
    await until("the fitted notice", async () => (await page.getAttribute("#screenBar", "data-state")) === "fitted");
    assert.equal(await page.textContent("#screenNotice"), "위치를 이 화면(2560×1440)에 맞췄어요.");
    assert.equal(await page.isVisible("#screenFit"), false);
    assert.equal(await page.evaluate(() => document.activeElement.id), "screenUndoFit");

    // Its undo puts the positions and the screen back, and the notice says so again.
    await page.click("#screenUndoFit");
    await waitToast(page, "화면에 맞추기 전으로 되돌렸어요.");
    assert.deepEqual(shape(await agentEvents()), clicks(1800, 1000));
    assert.deepEqual((await getJSON("/api/screen")).made_on, fullHd);
    assert.equal(await page.getAttribute("#screenBar", "data-state"), "flagged");

    // The run is not refused on the other screen.
    const [played] = await Promise.all([page.waitForResponse((r) => new URL(r.url()).pathname === "/api/play"),
      page.click("#recordPlay")]);
    assert.equal(played.status(), 200);
    await until("the run to end", async () => (await agentMode()) === "idle" && (await getJSON("/api/diagnostics")).lastStop?.reason === "end");
    await until("the page idle again", async () => !(await page.isDisabled("#recordPlay")));

    // Exported, the macro names the screen it was made on as a last member of its own.
    await page.click('[data-nav="saved"]');
    const [download] = await Promise.all([page.waitForEvent("download"), page.click('#libraryList [data-action="export"]')]);
    const exported = JSON.parse(fs.readFileSync(await download.path(), "utf8"));
    assert.deepEqual(Object.keys(exported), ["version", "name", "mode", "events", "settings", "made_on"]);
    assert.deepEqual(exported.made_on, fullHd);
    // Imported, it brings that screen along: flagged again on this one.
    await agentPost("/api/screen", { made_on: null });
    await page.setInputFiles("#importFile", { name: "m.json", mimeType: "application/json", buffer: Buffer.from(JSON.stringify({ ...exported, name: "가져온 화면" })) });
    await until("the import", async () => (await page.textContent("#libraryFeedback")) === "✓ “가져온 화면” 파일을 불러와 저장했어요.");
    assert.deepEqual((await getJSON("/api/screen")).made_on, fullHd);
    await until("the notice after the import", () => page.isVisible("#screenBar"));
    // A position off this screen is flagged too, whatever the screen it was made on; the fit
    // brings it inside.
    await agentPost("/api/screen", { made_on: null });
    await agentPost("/api/events", { events: [{ type: "click", x: 3000, y: 100, button: "left" }] });
    await page.click('[data-nav="home"]');
    await page.click('[data-route="click"]');
    await until("the notice of the position outside", async () => (await page.textContent("#screenNotice")) ===
      "1개 동작의 위치가 지금 화면 밖에 있어요. 실행은 그대로 할 수 있어요.");
    await page.click("#screenFit");
    await until("the position inside", async () => canonical(await agentEvents()) === canonical([{ type: "click", x: 2559, y: 100, button: "left", delay_ms: 0 }]));
    await context.close();
    assert.deepEqual(record.problems, []);
  } finally {
    await stopAgent();
    await startAgent();
  }
});

test("the record screen says what the recording could not see, live and after the stop, in four languages", async () => {
  await resetAgent();
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=record");
  assert.equal(await page.isVisible("#recordWarnings"), false);
  await page.click("#recordButton");
  await until("the agent recording", async () => (await agentMode()) === "recording");
  // A side button, an administrator's window in front and back, and an ordinary key.
  physical(["mouse x1down 10 10", "mouse x1up 10 10", "foreground elevated", "key down 66", "key up 66"]);
  const warned = async (code) => ((await getJSON("/api/diagnostics")).recording.warnings || []).some((w) => w.code === code);
  await until("the agent to see the window in front", () => warned("elevatedTarget"));
  physical(["foreground normal", "key down 65", "key up 65"]);
  const lines = () => page.$$eval("#recordWarningList li", (els) => els.map((el) => el.textContent));
  const korean = ["관리자 권한으로 실행 중인 창에서 한 입력은 녹화되지 않아요 (1번)",
    "녹화할 수 없는 입력 1개(옆 버튼, 가로 스크롤, 특수 키)는 빠졌어요"];
  await until("the live warnings", async () => JSON.stringify(await lines()) === JSON.stringify(korean));
  assert.equal(await page.textContent("#recordWarnings .stage__warnings-title"), "⚠ 녹화에서 빠진 부분이 있어요");
  assert.ok(await page.isVisible("#recordWarnings"));
  assert.equal(await agentMode(), "recording");
  await page.click("#recordStop");
  await until("the agent idle", async () => (await agentMode()) === "idle");
  await until("the summary", async () => (await page.textContent("#recordSummaryLine")) === "2개의 동작이 기록되어 있어요.");
  // Only the key the hooks could see was recorded; the warnings stay after the stop.
  assert.deepEqual((await agentEvents()).map((e) => [e.type, e.key]), [["key_down", 65], ["key_up", 65]]);
  assert.deepEqual(await lines(), korean);
  const translated = {
    en: ["Input into windows running as administrator isn't recorded (1×)",
      "Inputs that can't be recorded (side buttons, sideways scrolling, special keys), left out: 1"],
    ja: ["管理者として実行中のウィンドウへの入力は記録されません（1 回）",
      "記録できない入力 1 件（サイドボタン、横スクロール、特殊キー）は含まれていません"],
    "zh-CN": ["在以管理员身份运行的窗口中的输入不会被录制（1 次）",
      "有 1 个无法录制的输入（侧键、横向滚动、特殊按键）未包含在内"],
  };
  for (const [lang, want] of Object.entries(translated)) {
    await page.selectOption("[data-language-selector]", lang);
    await until(`the warnings in ${lang}`, async () => JSON.stringify(await lines()) === JSON.stringify(want));
  }
  await page.selectOption("[data-language-selector]", "ko");
  await until("the agent to take ko", async () => (await getJSON("/api/language")).lang === "ko");
  await page.screenshot({ path: path.join(artifacts, "record-warnings-ko.png") });
  // The next recording starts without them.
  page.on("dialog", (d) => d.accept());
  await page.click("#recordButton");
  await until("the agent recording again", async () => (await agentMode()) === "recording");
  await until("the warnings gone", async () => !(await page.isVisible("#recordWarnings")));
  await page.click("#recordStop");
  await until("the agent idle again", async () => (await agentMode()) === "idle");
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("saved macros: save, overwrite after asking, load, export, import, delete", async () => {
  await resetAgent();
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
  const dialogs = [];
  let answer = true;
  page.on("dialog", (d) => {
    dialogs.push(d.message());
    answer ? d.accept() : d.dismiss();
  });
  await page.click("#addShortcut");
  await page.click("#addWait");
  // The save dialog: modal, name box focused, Escape closes it.
  await page.click("#clickSaveTop");
  assert.ok(await page.isVisible("#quickSaveDialog"));
  assert.equal(await page.textContent("#quickSaveTitle"), "자동 클릭·키보드 작업 저장");
  assert.equal(await page.evaluate(() => document.activeElement.id), "quickSaveName");
  await page.keyboard.press("Escape");
  assert.equal(await page.isVisible("#quickSaveDialog"), false);
  await page.click("#clickSaveTop");
  await page.fill("#quickSaveName", "  아침 작업  ");
  await page.press("#quickSaveName", "Enter");
  await waitToast(page, "✓ “아침 작업” 저장 완료 · 내 작업에서 다시 열 수 있어요.");
  assert.equal(await page.isVisible("#quickSaveDialog"), false);
  assert.deepEqual((await getJSON("/api/profiles")).profiles, ["아침 작업"]);
  const save = record.api.filter((r) => r.path === "/api/profiles/save").map((r) => JSON.parse(r.body));
  assert.deepEqual(save.map(({ revision, ...rest }) => rest), [{ name: "아침 작업", settings: { clickRepeat: 10, clickContinuous: 0, clickCountdown: 3, recordRepeat: 1, recordContinuous: 0, recordSpeed: 1, profileMode: 0 } }]);
  // Saved from the revision the page showed, the agent's own.
  assert.deepEqual(save.map((r) => r.revision), [await agentRevision()]);

  // The same name again asks first; no sends nothing, yes overwrites.
  await page.click("#clickSaveTop");
  assert.equal(await page.inputValue("#quickSaveName"), "아침 작업");
  answer = false;
  await page.click("#quickSaveSubmit");
  await until("the question", () => dialogs.length === 1);
  assert.equal(dialogs[0], "“아침 작업” 작업이 이미 있어요. 덮어쓸까요?");
  assert.equal(record.api.filter((r) => r.path === "/api/profiles/save").length, 1);
  assert.ok(await page.isVisible("#quickSaveDialog"), "a declined save leaves the dialog open");
  answer = true;
  await page.click("#quickSaveSubmit");
  await until("the second save", () => record.api.filter((r) => r.path === "/api/profiles/save").length === 2);
  await until("the dialog to close", async () => !(await page.isVisible("#quickSaveDialog")));
  assert.equal(dialogs.length, 2);

  // Loading over unsaved edits asks, then brings the saved actions back. The page's clock stands
  // still from here, so the automatic push cannot clear the unsaved state first.
  await page.clock.install();
  await page.click("#addWait");
  await page.click('[data-nav="saved"]');
  await page.click('#libraryList [data-action="load"]');
  await until("the load", async () => (await page.textContent("#libraryFeedback")) === "✓ “아침 작업” 작업을 불러왔어요.");
  assert.equal(dialogs.at(-1), "현재 화면에서 저장하지 않은 내용이 바뀝니다. 저장된 작업을 불러올까요?");
  assert.ok(await page.isVisible("#view-click"));
  assert.deepEqual(await pageEvents(page), ["단축키: Enter", "대기"]);

  // Exporting a saved macro downloads its file.
  await page.click('[data-nav="saved"]');
  const [download] = await Promise.all([page.waitForEvent("download"), page.click('#libraryList [data-action="export"]')]);
  const today = await page.evaluate(() => { const d = new Date(); return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, "0")}-${String(d.getDate()).padStart(2, "0")}`; });
  const fileName = `Quorvantile_아침 작업_${today}.json`;
  assert.equal(download.suggestedFilename(), fileName);
  const exported = JSON.parse(fs.readFileSync(await download.path(), "utf8"));
  assert.deepEqual(Object.keys(exported), ["version", "name", "mode", "events", "settings"]);
  assert.equal(exported.name, "아침 작업");
  assert.equal(exported.mode, "click");
  assert.deepEqual(exported.events, await agentEvents());
  assert.equal(await page.textContent("#libraryFeedback"), `✓ ${fileName} 파일로 내보냈어요.`);

  // Importing it under another name saves it, and makes it the working macro.
  const renamed = { ...exported, name: "가져온 작업" };
  await page.setInputFiles("#importFile", { name: fileName, mimeType: "application/json", buffer: Buffer.from(JSON.stringify(renamed)) });
  await until("the import", async () => (await page.textContent("#libraryFeedback")) === "✓ “가져온 작업” 파일을 불러와 저장했어요.");
  assert.deepEqual((await getJSON("/api/profiles")).profiles, ["가져온 작업", "아침 작업"].sort());
  assert.equal(await page.inputValue("#saveName"), "가져온 작업");
  // The imported macro's run settings go to F7 a moment after the import (the screen it opens
  // on sends them last, after the save): counted before the refused file below, that push would
  // land among its requests.
  await until("the imported settings sent to F7", () => {
    const saved = record.api.map((r) => r.path).lastIndexOf("/api/profiles/save");
    return record.api.slice(saved + 1).some((r) => r.path === "/api/hotkeys/config");
  });
  // Importing the same file again asks about the taken name.
  await page.click('[data-nav="saved"]');
  const asked = dialogs.length;
  answer = false;
  await page.setInputFiles("#importFile", { name: fileName, mimeType: "application/json", buffer: Buffer.from(JSON.stringify(renamed)) });
  await until("the overwrite question", () => dialogs.length === asked + 1);
  assert.equal(dialogs.at(-1), "“가져온 작업” 작업이 이미 있어요. 덮어쓸까요?");
  answer = true;

  // A file over the limit (2 MiB and 1 KiB for the file's members) is refused before any request.
  await page.click('[data-nav="saved"]');
  const changes = () => record.api.filter((r) => r.method === "POST" && !r.path.startsWith("/api/session")).length;
  const sent = changes();
  await page.setInputFiles("#importFile", { name: "big.json", mimeType: "application/json", buffer: Buffer.alloc(2097152 + 1024 + 1, 32) });
  await until("the refusal", async () => (await page.textContent("#libraryFeedback")) === "파일 불러오기 실패: 파일은 2MB 이하여야 해요.");
  assert.equal(changes(), sent);

  // Deleting asks, then removes the macro from the agent's list.
  await page.click('#libraryList li:has-text("가져온 작업") [data-action="delete"]');
  await waitToast(page, "저장된 작업을 삭제했어요.");
  assert.equal(dialogs.at(-1), "“가져온 작업” 작업을 삭제할까요?");
  assert.deepEqual((await getJSON("/api/profiles")).profiles, ["아침 작업"]);
  assert.equal(await page.$$eval("#libraryList > li", (els) => els.length), 1);
  await context.close();
  assert.deepEqual(record.problems, []);
});

// Answers every question with the next of `answers` (true = yes) and keeps what was asked.
function answering(page, answers = []) {
  const asked = [];
  page.on("dialog", (d) => {
    asked.push(d.message());
    (answers.length ? answers.shift() : true) ? d.accept() : d.dismiss();
  });
  return asked;
}

const macroFileBuffer = (content) => Buffer.from(JSON.stringify({ version: 3, mode: "click", settings: { profileMode: 0 }, ...content }));

test("an imported name cut at 48 units is trimmed, so overwriting a saved macro asks first", async () => {
  await resetAgent();
  const name = "A".repeat(47);
  const saved = [{ type: "wait", ms: 1234, delay_ms: 0 }];
  await agentPost("/api/events", { events: saved });
  await agentPost("/api/profiles/save", { name, settings: { profileMode: 0 } });
  // An empty working macro: the only question left to ask is the overwrite.
  await agentPost("/api/events", { events: [] });
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=saved");
  const asked = answering(page, [false]);
  const imported = [{ type: "hotkey", keys: [13], delay_ms: 0 }];
  await page.setInputFiles("#importFile", { name: "x.json", mimeType: "application/json",
    buffer: macroFileBuffer({ name: name + " tail", events: imported }) });
  await until("the overwrite question", () => asked.length === 1);
  assert.equal(asked[0], `“${name}” 작업이 이미 있어요. 덮어쓸까요?`);
  // Declined: the saved macro keeps its actions, and nothing was saved.
  assert.deepEqual((await agentPost("/api/profiles/read", { name })).events, saved);
  assert.equal(record.api.some((r) => r.path === "/api/profiles/save"), false);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("load and import ask before replacing hand-built work that was pushed but never saved; undo brings it back", async () => {
  await resetAgent();
  const savedMacro = [{ type: "wait", ms: 4321, delay_ms: 0 }];
  await agentPost("/api/events", { events: savedMacro });
  await agentPost("/api/profiles/save", { name: "저장된 작업", settings: { profileMode: 0 } });
  await agentPost("/api/events", { events: [] });
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
  await until("the empty timeline", async () => (await pageEvents(page)).length === 0);
  const answers = [];
  const asked = answering(page, answers);
  for (const key of ["enter", "tab", "esc"]) {
    await page.selectOption("#shortcutSelect", key);
    await page.click("#addShortcut");
  }
  const built = [13, 9, 27].map((key) => ({ type: "hotkey", keys: [key], delay_ms: 200 }));
  // The automatic push has taken the steps: the page holds nothing unsent any more.
  await untilAgentHolds(built, "built by hand");
  const builtLabels = await pageEvents(page);
  const loadQuestion = "현재 화면에서 저장하지 않은 내용이 바뀝니다. 저장된 작업을 불러올까요?";
  const importQuestion = "저장하지 않은 현재 작업이 바뀝니다. 파일을 불러올까요?";

  // "No" keeps everything as it was.
  await showScreen(page, "saved");
  answers.push(false);
  await page.click('#libraryList [data-action="load"]');
  await until("the load question", () => asked.length === 1);
  assert.equal(asked[0], loadQuestion);
  assert.equal(record.api.some((r) => r.path === "/api/profiles/load"), false);
  assert.ok(await page.isVisible("#view-saved"));
  assert.ok(await page.isHidden("#undoBar"));

  // "Yes" loads, and the undo offer brings the hand-built steps back, at the agent too.
  answers.push(true);
  await page.click('#libraryList [data-action="load"]');
  await until("the load", async () => (await page.textContent("#libraryFeedback")) === "✓ “저장된 작업” 작업을 불러왔어요.");
  assert.equal(asked[1], loadQuestion);
  assert.deepEqual(await pageEvents(page), ["대기"]);
  await page.waitForSelector("#undoBar:not([hidden])", { timeout: 5000 });
  await page.click("#undoReplace");
  await waitToast(page, "불러오기 전의 작업으로 되돌렸어요.");
  assert.deepEqual(await pageEvents(page), builtLabels);
  await untilAgentHolds(built, "after the undo");
  assert.ok(await page.isHidden("#undoBar"));
  assert.equal(asked.length, 2, "the undo over an unchanged loaded macro asks nothing");

  // An import over the same steps asks too; a loaded macro that is still as loaded does not.
  await showScreen(page, "saved");
  answers.push(true);
  const file = { name: "x.json", mimeType: "application/json", buffer: macroFileBuffer({ name: "가져온 작업", events: savedMacro }) };
  await page.setInputFiles("#importFile", file);
  await until("the import", async () => (await page.textContent("#libraryFeedback")) === "✓ “가져온 작업” 파일을 불러와 저장했어요.");
  assert.equal(asked[2], importQuestion);
  await showScreen(page, "saved");
  await page.click('#libraryList li:has-text("저장된 작업") [data-action="load"]');
  await until("the second load", async () => (await page.textContent("#libraryFeedback")) === "✓ “저장된 작업” 작업을 불러왔어요.");
  assert.equal(asked.length, 3);
  await context.close();
  assert.deepEqual(record.problems, []);
});

// A route that holds its requests until released; held requests then go on to the agent.
async function holdRequests(page, pattern) {
  let release;
  const released = new Promise((resolve) => { release = resolve; });
  const handler = async (route) => {
    await released;
    await route.continue().catch(() => {});
  };
  await page.route(pattern, handler);
  return async () => {
    release();
    await page.unroute(pattern, handler);
  };
}

test("an agent restarted between two polls: the page boots again with a fresh tab session within 5 s and pushes its edits", async () => {
  const cases = [
    // The next status poll finds no tab session of ours at the agent.
    { name: "status poll", held: ["**/api/status"], editAfter: false },
    // Polls and heartbeats are held for good: only the refused token of an edit's push tells.
    { name: "refused token", held: ["**/api/status", "**/api/session/ping"], editAfter: true },
  ];
  for (const c of cases) {
    await resetAgent();
    const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
    const releases = [];
    for (const pattern of c.held) releases.push(await holdRequests(page, pattern));
    const sent = record.api.length;
    await stopAgent();
    await startAgent();
    const { token } = await getJSON("/api/boot");
    if (!c.editAfter) for (const release of releases.splice(0)) await release();
    if (c.editAfter) await page.click("#addShortcut");
    const fresh = () => record.api.slice(sent);
    // Within 5 s of the restart.
    await until(`${c.name}: a fresh boot and tab session`, () =>
      fresh().some((r) => r.path === "/api/boot") &&
      fresh().some((r) => r.path === "/api/session/open" && r.headers["x-macro-token"] === token), 5000);
    await until(`${c.name}: our tab session at the agent`, async () => (await openTabs()) === 1, 5000);
    await waitLabel(page, TEXT.connected, 5000);
    if (!c.editAfter) await page.click("#addShortcut");
    // The edit reaches the restarted agent with the new token.
    await untilAgentHolds([{ type: "hotkey", keys: [13], delay_ms: 200 }], `${c.name}: the edit`);
    for (const release of releases) await release();
    await context.close();
  }
});

test("an edit reaches the agent as it is typed, and a change made during a run survives the run's end", async () => {
  await resetAgent();
  await agentPost("/api/events", { events: [{ type: "wait", ms: 100, delay_ms: 0 }] });
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
  await until("the wait row", async () => (await page.inputValue(".input--wait")) === "0.1");
  // Typed, the box still focused: F7 (a run the agent starts by itself) must play 1.5 s.
  await page.fill(".input--wait", "1.5");
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains("input--wait")), true);
  await until("the typed wait at the agent", async () => (await agentEvents())[0].ms === 1500, 3000);
  assert.equal(await page.evaluate(() => document.activeElement.classList.contains("input--wait")), true, "still in the box");
  await agentPost("/api/play", { repeat: 1, speed: 1, countdown: 0, continuous: false });
  await until("the page to see the run", async () => !(await page.isDisabled("#clickStop")), 5000);
  // A change during the run: the detailed editor's pause of the step.
  await page.click('#view-click [data-route="timeline"] >> nth=0');
  await page.fill('#timelineList [data-focus="timeline-0-delay_ms"]', "250");
  await page.press('#timelineList [data-focus="timeline-0-delay_ms"]', "Tab");
  await until("the run's end", async () => (await agentMode()) === "idle", 10000);
  // After the run the page keeps the change and hands it to the agent; nothing goes back.
  await untilAgentHolds([{ type: "wait", ms: 1500, delay_ms: 250 }], "the change made during the run");
  await until("the page after the run", async () => (await page.textContent("#clickReady")) === "실행 준비", 5000);
  // Two polls later the page still shows its change.
  const polls = record.api.filter((r) => r.path === "/api/status").length;
  await until("two more polls", () => record.api.filter((r) => r.path === "/api/status").length >= polls + 2, 5000);
  assert.equal(await page.inputValue('#timelineList [data-focus="timeline-0-delay_ms"]'), "250");
  assert.deepEqual(asAgentHolds(await agentEvents()), asAgentHolds([{ type: "wait", ms: 1500, delay_ms: 250 }]));
  // ▶ right after typing plays what the box says: the push goes first.
  await page.click("#timelineBack");
  await page.fill(".input--wait", "0.2");
  const plays = record.api.filter((r) => r.path === "/api/play").length;
  await page.click("#clickPlay");
  await until("▶'s play request", () => record.api.filter((r) => r.path === "/api/play").length > plays);
  const play = record.api.map((r) => `${r.method} ${r.path}`).lastIndexOf("POST /api/play");
  const pushes = record.api.slice(0, play).filter((r) => r.method === "POST" && r.path === "/api/events");
  assert.equal(JSON.parse(pushes.at(-1).body).events[0].ms, 200);
  await until("the agent idle again", async () => (await agentMode()) === "idle", 10000);
  await context.close();
  // The run began at the agent, not through the page: requests sent before the page's poll saw
  // it were refused as busy, and said so in the console.
  assert.deepEqual(record.problems.filter((p) => !p.includes("status of 409 (Conflict)")), []);
});

test("two tabs: the other tab's edit shows within a poll, and an edit from an older macro is refused and offered again", async () => {
  await resetAgent();
  await agentPost("/api/events", { events: [{ type: "hotkey", keys: [13], delay_ms: 0 }] });
  const a = await connectedPage(BASE + "/?lang=ko&start=click");
  const b = await connectedPage(BASE + "/?lang=ko&start=click");
  for (const tab of [a, b]) await until("one row", async () => (await pageEvents(tab.page)).length === 1);
  // A adds a wait; B, idle with nothing unsent, shows it within one poll and a little.
  await a.page.click("#addWait");
  await until("B shows A's wait", async () => (await pageEvents(b.page)).length === 2, 5000);
  assert.deepEqual(await pageEvents(b.page), ["단축키: Enter", "대기"]);

  // B stops hearing of changes (its polls held), A adds a shortcut, B removes a row.
  const release = await holdRequests(b.page, "**/api/status");
  await a.page.click("#addShortcut");
  const withA = [{ type: "hotkey", keys: [13], delay_ms: 0 }, { type: "wait", ms: 1000, delay_ms: 0 }, { type: "hotkey", keys: [13], delay_ms: 200 }];
  await untilAgentHolds(withA, "A's shortcut");
  await b.page.click('#sequenceList > li:nth-child(1) .remove-button');
  // B's push came from the older macro: refused, A's stays, B shows it and offers its own.
  await until("B's push refused", () => b.record.api.some((r) => r.method === "GET" && r.path === "/api/events" &&
    b.record.api.indexOf(r) > b.record.api.findLastIndex((x) => x.method === "POST" && x.path === "/api/events")));
  await until("B shows A's macro", async () => (await pageEvents(b.page)).length === 3);
  assert.ok(await b.page.isVisible("#offerBar"));
  assert.equal(await b.page.textContent("#offerBar span"), "이 작업이 다른 곳에서 바뀌어 최신 내용을 보여 드려요. 이 탭에서 고친 내용은 다시 적용할 수 있어요.");
  assert.deepEqual(asAgentHolds(await agentEvents()), asAgentHolds(withA));
  // Applied again, B's change is made from the newer macro.
  await b.page.click("#offerApply");
  await waitToast(b.page, "이 탭에서 고친 내용을 다시 적용했어요.");
  assert.equal(await b.page.isVisible("#offerBar"), false);
  const withB = [withA[1]];
  await untilAgentHolds(withB, "B's change applied again");
  await release();

  // A, its polls held now, saves what it shows: refused, nothing stored, A shows B's macro.
  const releaseA = await holdRequests(a.page, "**/api/status");
  await a.page.click("#clickSaveTop");
  await a.page.fill("#quickSaveName", "A의 작업");
  await a.page.press("#quickSaveName", "Enter");
  await waitToast(a.page, "저장 실패: 다른 곳에서 작업이 바뀌었어요. 최신 내용을 확인해 주세요.");
  assert.deepEqual((await getJSON("/api/profiles")).profiles, []);
  await until("A shows B's macro", async () => (await pageEvents(a.page)).length === 1);
  assert.deepEqual(asAgentHolds(await agentEvents()), asAgentHolds(withB));
  await releaseA();
  for (const tab of [a, b]) {
    await tab.context.close();
    // The refusals are the browser's console lines for the 409s; nothing else.
    assert.deepEqual(tab.record.problems.filter((p) => !p.includes("status of 409 (Conflict)")), []);
  }
});

test("an edit not yet sent survives the tab closing at once, and a reload while the agent is away", async () => {
  await resetAgent();
  // Closed right after the edit.
  {
    const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
    await page.click("#addWait");
    await page.close({ runBeforeUnload: true });
    await untilAgentHolds([{ type: "wait", ms: 1000, delay_ms: 0 }], "the edit of a closed tab");
    await context.close();
    assert.deepEqual(record.problems.filter((p) => !p.includes("Failed to fetch")), []);
  }
  // Edited while the agent is away, then reloaded before it is back.
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
  await until("the wait row", async () => (await pageEvents(page)).length === 1);
  await stopAgent();
  await waitLabel(page, [TEXT.offlineRetrying, TEXT.pollOffline], 10000);
  await page.click("#addShortcut");
  assert.deepEqual(await pageEvents(page), ["대기", "단축키: Enter"]);
  // The agent serves the page: the reload finds nothing until it is back.
  await assert.rejects(page.reload());
  await startAgent();
  await page.goto(BASE + "/?lang=ko&start=click");
  await waitLabel(page, TEXT.connected, 10000);
  const want = [{ type: "wait", ms: 1000, delay_ms: 0 }, { type: "hotkey", keys: [13], delay_ms: 200 }];
  await untilAgentHolds(want, "the edit kept through the reload");
  assert.deepEqual(await pageEvents(page), ["대기", "단축키: Enter"]);
  await context.close();
  assert.deepEqual(record.problems.filter((p) => !/Failed to fetch|ERR_CONNECTION_REFUSED|status of 403/.test(p)), []);
});

test("every step past the first 300 is reachable: an added one is shown and focused, the pager and go-to move the window", async () => {
  await resetAgent();
  const waits = Array.from({ length: 300 }, (_, i) => ({ type: "wait", ms: 100 + i, delay_ms: 0 }));
  await agentPost("/api/events", { events: waits });
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
  await until("the first view", async () => (await page.$$eval("#sequenceList > li", (els) => els.length)) === 300);
  assert.equal(await page.isVisible("#sequencePager"), false);
  // Step 301: in the list, focused, inside the list's visible box.
  await page.click("#addWait");
  await waitToast(page, "대기 1초를 추가했어요. 목록에서 시간을 바꿀 수 있어요.");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.focus), "sequence-wait-300");
  const box = await page.locator('[data-focus="sequence-wait-300"]').boundingBox();
  const list = await page.locator("#sequenceList").boundingBox();
  assert.ok(box.y >= list.y && box.y + box.height <= list.y + list.height, `the new box ${JSON.stringify(box)} inside ${JSON.stringify(list)}`);
  assert.equal(await page.textContent("#sequenceShown"), "301–301번째 동작 (전체 301개)");
  assert.equal(await page.isVisible("#sequenceMore"), false);
  // It can be changed like any other.
  await page.fill('[data-focus="sequence-wait-300"]', "2");
  await until("step 301 at the agent", async () => (await agentEvents())[300]?.ms === 2000);
  // Back to the first view and its notice.
  await page.click("#sequencePrev");
  assert.equal(await page.textContent("#sequenceList > li:first-child .seq-row__num"), "1");
  assert.equal(await page.textContent("#sequenceMore"), "처음 300개만 표시돼요. 전체 301개 동작");
  assert.equal(await page.evaluate(() => document.activeElement.id), "sequenceNext");
  // The detailed editor: go to step 150, then past the end, then step 301 by the next window.
  await page.click('#view-click [data-route="timeline"] >> nth=0');
  assert.equal(await page.textContent("#timelineMore"), "처음 300개 동작만 표시 중 (전체 301개)");
  await page.fill("#timelineGoTo", "150");
  await page.press("#timelineGoTo", "Enter");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.focus), "timeline-handle-149");
  for (const bad of ["0", "302"]) {
    await page.fill("#timelineGoTo", bad);
    await page.click("#timelineGo");
    await waitToast(page, "1부터 301까지의 번호를 입력해 주세요.");
  }
  await page.click("#timelineNext");
  assert.equal(await page.textContent("#timelineList > li:first-child .step-row__num"), "301");
  assert.equal(await page.inputValue('[data-focus="timeline-300-ms"]'), "2000");
  // A step added here is the 302nd, shown and focused as well.
  await page.click("#tlAddWait");
  assert.equal(await page.evaluate(() => document.activeElement.dataset.focus), "timeline-301-delay_ms");
  await until("302 steps at the agent", async () => (await agentEvents()).length === 302);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("the page's own export of 20,000 actions imports back", async () => {
  await resetAgent();
  // The widest actions there are, 20,000 of them: written with indentation they pass 2 MiB.
  const events = Array.from({ length: 20000 }, () => ({ type: "scroll", x: -100000, y: -100000, delta: -12000, delay_ms: 600000 }));
  await agentPost("/api/events", { events });
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=saved");
  await until("the macro in the page", async () => /^20,?000개$/.test(await page.textContent("#sequenceCount")), 20000);
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#exportCurrent")]);
  const file = await download.path();
  const size = fs.statSync(file).size;
  assert.ok(size > 1500000 && size <= 2097152 + 1024, `the export has ${size} bytes`);
  assert.deepEqual(JSON.parse(fs.readFileSync(file, "utf8")).events, events);
  // Never saved under a name: the import asks before replacing it.
  const asked = answering(page);
  await page.setInputFiles("#importFile", file);
  await until("the import", async () => (await page.textContent("#libraryFeedback")) === "✓ “이름없는작업” 파일을 불러와 저장했어요.", 20000);
  assert.deepEqual(asked, ["저장하지 않은 현재 작업이 바뀝니다. 파일을 불러올까요?"]);
  assert.equal((await agentPost("/api/profiles/read", { name: "이름없는작업" })).events.length, 20000);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("keyboard at the limit: the skip past a long list, ▶ and ■ hand the focus over, the sticky bar hides no focus, the countdown line follows", async () => {
  await resetAgent();
  const clicks = Array.from({ length: 300 }, (_, i) => ({ type: "click", x: i, y: 5, button: "left", delay_ms: 0 }));
  await agentPost("/api/events", { events: clicks });
  // 640 × 450 at 200 % zoom.
  const { context, page, record } = await connectedPage(BASE + "/?lang=en&start=click", { viewport: { width: 320, height: 225 } });
  page.on("dialog", (d) => d.accept());
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.dataset.focus || document.activeElement.className);
  await until("the positions", async () => (await page.$$eval("#positionList .position", (els) => els.length)) > 0);
  // The skip before the 300 positions: one Enter lands on ▶.
  await page.focus('#view-click [data-skip="clickPlay"] >> nth=0');
  assert.equal(await page.textContent('#view-click [data-skip="clickPlay"] >> nth=0'), "Skip the list to the Run button");
  await page.keyboard.press("Enter");
  assert.equal(await focused(), "clickPlay");
  // Tab on through the positions and the step list: each focused control clear of the bar.
  for (const start of ['[data-focus="position-0-x"]', '[data-focus="sequence-handle-0"]']) {
    await page.focus(start);
    for (let i = 0; i < 6; i++) {
      await page.keyboard.press("Tab");
      const [bar, box] = await page.evaluate(() => [document.querySelector(".topbar").getBoundingClientRect().bottom, document.activeElement.getBoundingClientRect().top]);
      assert.ok(box >= bar - 1, `${await focused()} at ${box} under the bar ending at ${bar}`);
    }
  }
  // The countdown line says the chosen countdown.
  await page.click("#view-click .more__summary");
  const lines = [["0", "It starts as soon as you press it."], ["10", "You get 10 seconds to get ready before it starts."], ["3", "You get 3 seconds to get ready before it starts."]];
  for (const [value, text] of lines) {
    await page.selectOption("#clickCountdown", value);
    assert.equal(await page.textContent("#clickCountdownHint"), text);
  }
  await page.selectOption("#clickCountdown", "10");
  // ▶ by keyboard: the focus goes to ■, and back to ▶ after the stop.
  await page.focus("#clickPlay");
  await page.keyboard.press("Enter");
  await until("■ focused", async () => (await focused()) === "clickStop");
  await page.keyboard.press("Enter");
  await until("▶ focused", async () => (await focused()) === "clickPlay", 10000);
  await until("the agent idle", async () => (await agentMode()) === "idle");
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("a failed request or an unreadable reply says the page's own words in the page's language, not the browser's", async () => {
  const refused = (route) => route.abort("connectionrefused");
  const notJSON = (route) => route.fulfill({ status: 200, contentType: "application/json", body: "<html>" });
  const cases = [
    ["ko", refused, "실행 실패: Windows 실행 도구가 연결되어 있지 않아요"],
    ["en", refused, "Couldn't start: The Windows helper isn't connected"],
    ["ja", refused, "実行に失敗しました: Windows 実行ツールが接続されていません"],
    ["ko", notJSON, "실행 실패: 잘못된 실행 도구 응답"],
  ];
  await resetAgent();
  await agentPost("/api/events", { events: [{ type: "hotkey", keys: [13], delay_ms: 0 }] });
  for (const [lang, reply, want] of cases) {
    const { context, page } = await connectedPage(`${BASE}/?lang=${lang}&start=click`);
    await until("the timeline", async () => (await pageEvents(page)).length === 1);
    await page.route("**/api/play", reply);
    await page.click("#clickPlay");
    await waitToast(page, want);
    await context.close();
  }
});

test("the feedback line and a failure toast follow a language change, the failure's own words too", async () => {
  await resetAgent();
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=saved");
  const catalogs = Object.fromEntries(LANGS.map((lang) => [lang, loadCatalog(readWeb("i18n.v17_6.js"), { search: `?lang=${lang}` }).i18n]));
  const failed = (lang) => catalogs[lang].t("ui.a96c8b767bcb", { v0: catalogs[lang].t("ui.68e93dda42a6") }); // 파일 불러오기 실패, 매크로 JSON 파일이 아니에요.
  await page.setInputFiles("#importFile", { name: "x.json", mimeType: "application/json", buffer: Buffer.from("not json") });
  await until("the refusal", async () => (await page.textContent("#libraryFeedback")) === failed("ko"));
  for (const lang of ["en", "ja", "zh-CN"]) {
    await page.selectOption("[data-language-selector]", lang);
    assert.equal(await page.textContent("#libraryFeedback"), failed(lang), lang);
    assert.equal(await toastText(page), failed(lang), lang);
  }
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("a text step with a C1 control character is refused with the step's number, typed or imported", async () => {
  await resetAgent();
  const start = [{ type: "text", text: "안녕", delay_ms: 200 }];
  await agentPost("/api/events", { events: start });
  const { context, page, record } = await connectedPage(BASE + "/?lang=ko&start=click");
  await until("the timeline", async () => (await pageEvents(page)).length === 1);
  const pushes = () => record.api.filter((r) => r.path === "/api/events" && r.method === "POST").length;
  // Typed into the add box: it would be the second step.
  for (const text of ["a\u0085b", "\u0080", "end\u009f"]) {
    await page.fill("#textInput", text);
    await page.press("#textInput", "Enter");
    await waitToast(page, "2번째 글자 입력이 잘못됐어요.");
    assert.equal(await page.inputValue("#textInput"), text, "the box keeps the text to fix");
  }
  // Typed into the detailed editor: the step keeps its old text.
  await page.click('#view-click [data-route="timeline"] >> nth=0');
  await page.fill("#timelineList .field--wide input", "x\u0090y");
  await page.press("#timelineList .field--wide input", "Tab");
  await waitToast(page, "1번째 글자 입력이 잘못됐어요.");
  assert.equal(await page.inputValue("#timelineList .field--wide input"), "안녕");
  // Imported.
  await showScreen(page, "saved");
  await page.setInputFiles("#importFile", { name: "c1.json", mimeType: "application/json",
    buffer: macroFileBuffer({ name: "C1", events: [{ type: "wait", ms: 5, delay_ms: 0 }, { type: "text", text: "\u0085", delay_ms: 0 }] }) });
  await until("the refusal", async () => (await page.textContent("#libraryFeedback")) === "파일 불러오기 실패: 2번째 글자 입력이 잘못됐어요.");
  assert.equal(pushes(), 0, "nothing was pushed");
  assert.deepEqual(await agentEvents(), start);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("loaded countdowns leave one extra choice at most; English counts one step in the singular", async () => {
  await resetAgent();
  await agentPost("/api/events", { events: [{ type: "hotkey", keys: [13], delay_ms: 0 }] });
  for (const [name, countdown] of [["seven", 7], ["eight", 8], ["three", 3]]) {
    await agentPost("/api/profiles/save", { name, settings: { profileMode: 0, clickCountdown: countdown, clickRepeat: 1 } });
  }
  const { context, page, record } = await connectedPage(BASE + "/?lang=en&start=saved");
  answering(page);
  const extras = () => page.$$eval("#clickCountdown option[data-extra]", (els) => els.map((el) => el.value));
  for (const [name, value, extra] of [["seven", "7", ["7"]], ["eight", "8", ["8"]], ["three", "3", []], ["seven", "7", ["7"]]]) {
    await showScreen(page, "saved");
    await page.click(`#libraryList li:has-text("${name}") [data-action="load"]`);
    await until(`${name} loaded`, async () => (await page.inputValue("#clickCountdown")) === value);
    assert.deepEqual(await extras(), extra, name);
  }
  assert.equal(await page.textContent("#sequenceCount"), "1 step");
  assert.equal(await page.textContent("#clickSummary"), "Runs 1 step once");
  await page.fill("#clickRepeat", "3");
  assert.equal(await page.textContent("#clickSummary"), "Runs 1 step 3 times");
  await showScreen(page, "record");
  assert.deepEqual([await page.textContent("#recordCountLine"), await page.textContent("#recordSummaryLine")], ["1 step", "1 step is recorded."]);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("preview mode: the same journeys make no API request and persist in local storage", async () => {
  const { context, page, record } = await openPage(BASE + "/?demo&start=click", {
    beforeLoad: (p) => p.addInitScript(() => {
      window.revoked = [];
      const revoke = URL.revokeObjectURL.bind(URL);
      URL.revokeObjectURL = (url) => { window.revoked.push(url); revoke(url); };
    }),
  });
  const dialogs = [];
  page.on("dialog", (d) => {
    dialogs.push(d.message());
    // "no" to leaving the preview for the installed editor, "yes" to everything else
    d.message().startsWith("지금 열려 있는 화면은") ? d.dismiss() : d.accept();
  });
  await page.evaluate(() => document.getElementById("tlAddClick").click());
  await page.fill("#textInput", "체험");
  await page.click("#addText");
  await page.click("#addWait");
  await dragRow(page, "sequenceList", 0, 2);
  assert.deepEqual(await pageEvents(page), ["글자 입력: 체험", "대기", "클릭 (640, 360)"]);
  // Opening the overlay offers to leave the preview; "no" stays.
  await page.click("#openOverlay");
  await until("the question", () => dialogs.length === 1);
  assert.equal(dialogs[0], "지금 열려 있는 화면은 웹 체험판이에요. 브라우저에서는 Windows 창이 뒤로 보이지 않습니다.\n\n실제 Windows 화면에서 위치를 지정하려면 설치된 Quor Vantile 편집기로 이동해야 해요. 이동할까요?");
  assert.equal(new URL(page.url()).search, "?demo&start=click");
  // Playing is simulated and ends by itself.
  await page.click("#clickPlay");
  await waitToast(page, "체험 모드: PC는 제어하지 않아요. 실행을 미리 보여드려요.");
  assert.ok(await page.isVisible("#demoRunIndicator"));
  await waitToast(page, "체험 실행이 끝났어요.");
  assert.equal(await page.isVisible("#demoRunIndicator"), false);
  // F7 plays the active editor, F8 stops.
  await page.keyboard.press("F7");
  await until("the preview run", async () => (await page.textContent("#clickReady")) === "동작 중");
  await page.keyboard.press("F8");
  await waitToast(page, "체험 실행을 중지했어요.");
  // Save, load, export, import, delete.
  await page.click("#clickSaveTop");
  await page.fill("#quickSaveName", "체험 작업");
  await page.click("#quickSaveSubmit");
  await waitToast(page, "✓ “체험 작업” 저장 완료 · 내 작업에서 다시 열 수 있어요.");
  await page.click('[data-nav="saved"]');
  assert.equal(await page.textContent("#libraryList .library__name"), "체험 작업");
  await page.click('#libraryList [data-action="load"]');
  await until("the load", async () => (await page.textContent("#libraryFeedback")) === "✓ “체험 작업” 작업을 불러왔어요.");
  await page.click('[data-nav="saved"]');
  await page.clock.install();
  const [download] = await Promise.all([page.waitForEvent("download"), page.click("#exportCurrent")]);
  const exported = JSON.parse(fs.readFileSync(await download.path(), "utf8"));
  assert.equal(exported.name, "체험 작업");
  assert.equal(exported.events.length, 3);
  // The download's object URL is released 10 s later, not before.
  await page.clock.runFor(9000);
  assert.deepEqual(await page.evaluate(() => window.revoked), []);
  await page.clock.runFor(1100);
  assert.equal((await page.evaluate(() => window.revoked)).length, 1);
  await page.setInputFiles("#importFile", { name: "Quorvantile_Morning run_2024-11-02.json", mimeType: "application/json",
    buffer: Buffer.from(JSON.stringify({ version: 3, mode: "record", events: exported.events, settings: { recordSpeed: 2, clickContinuous: true } })) });
  await until("the import", async () => (await page.textContent("#libraryFeedback")) === "✓ “Morning run” 파일을 불러와 저장했어요.");
  assert.ok(await page.isVisible("#view-record"), "a recorded macro opens the recorder");
  assert.equal(await page.inputValue("#recordSpeed"), "2");
  await page.click('[data-nav="saved"]');
  await page.click('#libraryList li:has-text("체험 작업") [data-action="delete"]');
  await waitToast(page, "저장된 작업을 삭제했어요.");
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem("quor-vantile-clean-preview-v1")));
  assert.deepEqual(Object.keys(stored.profiles), ["Morning run"]);
  assert.equal(stored.events.length, 3);
  assert.equal(stored.settings.profileMode, 1);
  assert.equal(stored.settings.recordSpeed, 2);
  // A reload restores the preview record.
  await page.reload();
  await page.click('[data-nav="saved"]');
  assert.equal(await page.textContent("#libraryList .library__name"), "Morning run");
  assert.deepEqual(record.api, []);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("preview recording: a stop fills four sample actions; recording over them asks first", async () => {
  const { context, page, record } = await openPage(BASE + "/?demo&start=record");
  const dialogs = [];
  page.on("dialog", (d) => { dialogs.push(d.message()); d.dismiss(); });
  await page.click("#recordButton");
  await waitToast(page, "체험 모드: 실제 PC 입력은 기록되지 않아요.");
  assert.equal(await page.getAttribute("#recordButton", "aria-label"), "녹화 끝내기");
  assert.equal(await page.textContent("#recordStatus"), "● 녹화 중");
  assert.equal(await page.textContent("#recordStop"), `■ ${NBSP} 녹화 끝내기`);
  await page.click("#recordStop");
  await waitToast(page, "예시 동작 4개를 추가했어요 (실제 녹화 아님).");
  assert.equal(await page.textContent("#recordSummaryLine"), "4개의 동작이 기록되어 있어요.");
  assert.deepEqual(await page.$$eval("#recordPreview li", (els) => els.map((el) => el.textContent)),
    ["1. 마우스 이동", "2. 클릭 (300, 240)", "3. 키 누름", "4. 키 놓음"]);
  await page.click("#recordButton");
  assert.deepEqual(dialogs, ["새로 녹화하면 현재 작업 내용이 바뀝니다. 계속할까요?"]);
  assert.equal(await page.textContent("#recordStatus"), "녹화 대기 중");
  assert.deepEqual(record.api, []);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("every control is reached by Tab with a visible focus ring; dialogs close with Escape", async () => {
  const { context, page, record } = await openPage(BASE + "/?demo&start=click");
  await page.evaluate(() => document.getElementById("tlAddClick").click());
  await page.click("#addWait");
  await page.focus("#brandHome");
  const reached = new Set(["brandHome"]);
  while (!reached.has("clickPlay") && reached.size < 60) {
    await page.keyboard.press("Tab");
    const seen = await page.evaluate(() => {
      const el = document.activeElement;
      const style = getComputedStyle(el);
      return { id: el.id || el.dataset.focus || el.dataset.preset || el.textContent.trim().slice(0, 12), ring: style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2 };
    });
    assert.ok(seen.ring, `focus ring on ${seen.id}`);
    reached.add(seen.id);
  }
  for (const id of ["openOverlay", "addPosition", "position-0-x", "position-0-y", "textInput", "addText", "shortcutSelect",
    "addShortcut", "addWait", "sequence-handle-0", "sequence-wait-1", "sequence-remove-1", "50", "clickRepeat", "clickContinuous", "clickPlay"]) {
    assert.ok(reached.has(id), `Tab reaches ${id}`);
  }
  const names = await page.$$eval("#sequenceList .handle, #sequenceList .remove-button", (els) => els.map((el) => el.getAttribute("aria-label")));
  assert.deepEqual(names, ["이 동작을 드래그해 순서 변경 (Alt+방향키 가능)", "1번 동작 삭제", "이 동작을 드래그해 순서 변경 (Alt+방향키 가능)", "2번 동작 삭제"]);
  await page.click("#clickSaveTop");
  assert.ok(await page.isVisible("#quickSaveDialog"));
  await page.keyboard.press("Escape");
  assert.equal(await page.isVisible("#quickSaveDialog"), false);
  await context.close();
  assert.deepEqual(record.problems, []);
});

test("keyboard and screen reader: focus lands on each new screen's heading, removals keep it, reorders work by plain arrows", async () => {
  const { context, page, record } = await openPage(BASE + "/?demo");
  page.on("dialog", (d) => d.accept());
  const focused = () => page.evaluate(() => document.activeElement.id || document.activeElement.dataset.focus || document.activeElement.tagName);
  // The live regions are there, empty, before their first message.
  for (const id of ["toast", "libraryFeedback"]) {
    const region = await page.evaluate((i) => { const el = document.getElementById(i); return { hidden: el.hidden, live: el.getAttribute("aria-live"), text: el.textContent }; }, id);
    assert.deepEqual(region, { hidden: false, live: "polite", text: "" }, id);
  }
  const moves = [
    [".choice--click", "clickTitle"],
    ['#view-click [data-route="timeline"] >> nth=0', "timelineTitle"],
    ["#timelineBack", "clickTitle"],
    ["#view-click .back-link", "homeTitle"],
    [".choice--record", "recordTitle"],
    ['[data-nav="saved"]', "savedTitle"],
    ["#brandHome", "homeTitle"],
  ];
  for (const [button, heading] of moves) {
    await page.click(button);
    assert.equal(await focused(), heading, button);
  }
  // Build three steps, reorder them with the arrow keys alone.
  await page.click(".choice--click");
  await page.evaluate(() => document.getElementById("tlAddClick").click());
  await page.fill("#textInput", "키보드");
  await page.press("#textInput", "Enter");
  await page.click("#addWait");
  assert.deepEqual(await pageEvents(page), ["클릭 (640, 360)", "글자 입력: 키보드", "대기"]);
  await page.focus("#sequenceList > li:nth-child(1) .handle");
  await page.keyboard.press("ArrowDown");
  assert.deepEqual(await pageEvents(page), ["글자 입력: 키보드", "클릭 (640, 360)", "대기"]);
  assert.equal(await focused(), "sequence-handle-1");
  await page.keyboard.press("ArrowDown");
  assert.deepEqual(await pageEvents(page), ["글자 입력: 키보드", "대기", "클릭 (640, 360)"]);
  await page.keyboard.press("ArrowUp");
  assert.deepEqual(await pageEvents(page), ["글자 입력: 키보드", "클릭 (640, 360)", "대기"]);
  // Removing by keyboard: the focus goes to the remove button now in the row's place, and
  // after the last position to the button that adds one.
  await page.focus("#sequenceList > li:nth-child(3) .remove-button");
  await page.keyboard.press("Enter");
  assert.equal(await focused(), "sequence-remove-1");
  await page.focus("#positionList .remove-button");
  await page.keyboard.press("Enter");
  assert.equal(await focused(), "addPosition");
  assert.deepEqual(await pageEvents(page), ["글자 입력: 키보드"]);
  // After applying the detailed editor's edits, and after a load, the heading of the screen
  // the page lands on has the focus.
  await page.click('#view-click [data-route="timeline"] >> nth=0');
  await page.click("#applyEdits");
  assert.equal(await focused(), "clickTitle");
  await page.click("#clickSaveTop");
  await page.fill("#quickSaveName", "키보드 작업");
  await page.click("#quickSaveSubmit");
  await page.click('[data-nav="saved"]');
  await page.click('#libraryList [data-action="load"]');
  await until("the load", async () => (await page.textContent("#libraryFeedback")) === "✓ “키보드 작업” 작업을 불러왔어요.");
  assert.equal(await focused(), "clickTitle");
  assert.deepEqual(record.api, []);
  await context.close();
  assert.deepEqual(record.problems, []);
});

// ---- screenshots of every screen ----------------------------------------------------------------
const LANGS = ["ko", "en", "ja", "zh-CN"];
const SAMPLE_MACRO = [
  { type: "click", x: 320, y: 200, button: "left", delay_ms: 0 },
  { type: "click", x: 960, y: 540, button: "left", delay_ms: 200 },
  { type: "text", text: "안녕하세요, 좋은 아침입니다", delay_ms: 200 },
  { type: "click", x: 1500, y: 900, button: "right", delay_ms: 200 },
  { type: "wait", ms: 1500, delay_ms: 0 },
  { type: "wait_color", x: 960, y: 540, color: "#22a06b", tolerance: 16, until: "gone", ms: 30000, delay_ms: 0 },
];

// A working macro and three saved ones, so that every screen shows lists with content.
async function fillAgent() {
  await resetAgent();
  await agentPost("/api/events", { events: SAMPLE_MACRO });
  for (const name of ["매일 아침 보고서 정리", "Weekly export", "受注データ入力"]) {
    await agentPost("/api/profiles/save", { name, settings: { profileMode: 0 } });
  }
}

test("every screen fits 1280 and 420 pixels in every language (screenshots kept)", async () => {
  await fillAgent();
  const macro = SAMPLE_MACRO;
  for (const lang of LANGS) {
    for (const width of [1280, 420]) {
      const { context, page, record } = await connectedPage(`${BASE}/?lang=${lang}`, { viewport: { width, height: 900 } });
      page.on("dialog", (d) => d.accept());
      await page.waitForFunction(() => document.fonts.status === "loaded");
      const shot = async (name) => {
        await page.evaluate(() => { document.activeElement && document.activeElement.blur(); window.scrollTo(0, 0); });
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
        assert.equal(overflow, 0, `${name} ${lang} ${width}: horizontal overflow`);
        // Every control and heading of the screen lies within its card: one that sticks out is
        // cut off by a scrolling list or runs over the card's edge.
        const outside = await page.evaluate(() => [...document.querySelectorAll(".view:not([hidden]) :is(button, input, select, label, h1, h2)")]
          .filter((el) => {
            const card = el.closest(".card");
            if (!card || el.offsetParent === null) return false;
            const box = el.getBoundingClientRect();
            const frame = card.getBoundingClientRect();
            return box.left < frame.left - 0.5 || box.right > frame.right + 0.5;
          })
          .map((el) => el.id || el.dataset.focus || el.className));
        assert.deepEqual(outside, [], `${name} ${lang} ${width}: outside its card`);
        // The toast sits at the window's foot and would land mid-page in a full-page picture.
        await page.evaluate(() => { document.getElementById("toast").hidden = true; });
        await page.screenshot({ path: path.join(artifacts, `${name}-${lang}-${width}.png`), fullPage: true, animations: "disabled" });
      };
      await until("the timeline", async () => (await page.$$eval("#sequenceList > li", (els) => els.length)) === macro.length);
      await shot("screen-home");
      await page.click(".choice--click");
      await shot("screen-click");
      await page.click("#clickSaveTop");
      await page.screenshot({ path: path.join(artifacts, `screen-save-dialog-${lang}-${width}.png`) });
      await page.keyboard.press("Escape");
      await page.click('#view-click [data-route="timeline"] >> nth=0');
      await shot("screen-timeline");
      await page.click("#timelineBack");
      await page.click('#view-click .back-link');
      await page.click('.home-saved .text-link');
      await until("three saved macros", async () => (await page.$$eval("#libraryList > li", (els) => els.length)) === 3);
      await shot("screen-saved");
      await page.click('#view-saved .back-link');
      await page.click(".choice--record");
      await page.click("#recordButton");
      await until("the recording", async () => (await page.getAttribute("#recordStatus", "data-i18n")) === "ui.bd6018032c38"); // ● 녹화 중
      await until("the agent recording", async () => (await agentMode()) === "recording");
      await shot("screen-record");
      await page.click("#recordStop");
      await until("the agent idle", async () => (await agentMode()) === "idle");
      await agentPost("/api/events", { events: macro });
      await context.close();
      assert.deepEqual(record.problems, [], `${lang} ${width}`);
    }
  }
});

// Shows a screen the way its own buttons do; below 560 px the navigation is hidden, so the
// button is pressed from the script rather than by the mouse.
async function showScreen(page, name) {
  await page.evaluate((route) => {
    const from = route === "timeline" ? '#view-click [data-route="timeline"]' : `[data-route="${route}"]`;
    if (route === "timeline") document.querySelector('[data-route="click"]').click();
    document.querySelector(from).click();
    window.scrollTo(0, 0);
  }, name);
  await page.waitForSelector(`#view-${name}:not([hidden])`, { timeout: 5000 });
}

// What does not fit at the window's current size: the document's horizontal overflow and every
// top-bar control that leaves the window or is covered at its centre.
const fitProblems = (page) => page.evaluate(() => {
  const root = document.documentElement;
  const width = root.clientWidth;
  const height = root.clientHeight;
  const problems = [];
  const overflow = root.scrollWidth - width;
  if (overflow > 0) problems.push(`overflow ${overflow}px`);
  const controls = [...document.querySelectorAll(".topbar :is(button, select, .badge)")]
    .filter((el) => el.getClientRects().length > 0);
  if (controls.length < 4) problems.push(`only ${controls.length} top-bar controls shown`);
  for (const el of controls) {
    const box = el.getBoundingClientRect();
    const name = el.id || el.dataset.nav || el.className;
    if (box.left < 0 || box.top < 0 || box.right > width || box.bottom > height) {
      problems.push(`${name} outside (${Math.round(box.left)}..${Math.round(box.right)} of ${width})`);
      continue;
    }
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    if (!hit || !(hit === el || el.contains(hit))) problems.push(`${name} covered by ${hit ? hit.id || hit.className || hit.tagName : "nothing"}`);
  }
  return problems;
});

test("the top bar and every screen fit from 320 to 1920 pixels in every language (640 px screenshots kept)", async () => {
  await fillAgent();
  const widths = [];
  for (let width = 320; width <= 800; width += 40) widths.push(width);
  widths.push(1024, 1280, 1920);
  for (const lang of LANGS) {
    const { context, page, record } = await connectedPage(`${BASE}/?lang=${lang}`, { viewport: { width: 1280, height: 800 } });
    await page.waitForFunction(() => document.fonts.status === "loaded");
    await until("the timeline", async () => (await page.$$eval("#sequenceList > li", (els) => els.length)) === SAMPLE_MACRO.length);
    await until("the saved macros", async () => (await page.$$eval("#libraryList > li", (els) => els.length)) === 3);
    const failures = [];
    for (const screen of SCREENS) {
      await showScreen(page, screen);
      for (const width of widths) {
        await page.setViewportSize({ width, height: 800 });
        for (const problem of await fitProblems(page)) failures.push(`${screen} ${lang} ${width}: ${problem}`);
        if (width === 640) {
          await page.evaluate(() => { document.getElementById("toast").hidden = true; });
          await page.screenshot({ path: path.join(artifacts, `fit-${screen}-${lang}-640.png`), fullPage: true, animations: "disabled" });
        }
      }
    }
    assert.deepEqual(failures, [], lang);
    await context.close();
    assert.deepEqual(record.problems, [], lang);
  }
});

// axe-core runs inside the page through the browser's debugging channel, which the agent's
// content policy (no inline script) does not govern.
const axeSource = fs.readFileSync(require.resolve("axe-core/axe.min.js"), "utf8");

async function axeViolations(page) {
  await page.evaluate(axeSource);
  return page.evaluate(async () => {
    const result = await window.axe.run(document, { resultTypes: ["violations"] });
    return result.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id} (${v.impact}): ${v.nodes.map((n) => n.target.join(" ")).join(", ")}`);
  });
}

test("axe-core finds no serious or critical violation on any screen or dialog, in any language", async () => {
  await fillAgent();
  for (const lang of LANGS) {
    const { context, page, record } = await connectedPage(`${BASE}/?lang=${lang}`);
    await until("the timeline", async () => (await page.$$eval("#sequenceList > li", (els) => els.length)) === SAMPLE_MACRO.length);
    await until("the saved macros", async () => (await page.$$eval("#libraryList > li", (els) => els.length)) === 3);
    const found = [];
    for (const screen of SCREENS) {
      await showScreen(page, screen);
      for (const v of await axeViolations(page)) found.push(`${screen} ${lang}: ${v}`);
    }
    await showScreen(page, "click");
    await page.click("#clickSaveTop");
    for (const v of await axeViolations(page)) found.push(`save dialog ${lang}: ${v}`);
    await page.keyboard.press("Escape");
    await page.click("#helpButton");
    for (const v of await axeViolations(page)) found.push(`help dialog ${lang}: ${v}`);
    await page.keyboard.press("Escape");
    assert.deepEqual(found, [], lang);
    await context.close();
    assert.deepEqual(record.problems, [], lang);
  }
});
