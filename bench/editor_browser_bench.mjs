// The browser editor at 500, 2,000 and 20,000 clicks, in Debian's Chromium against the Linux
// agent: how long the click screen takes to open, an edit, a reorder, a delete and an add to be
// painted, how smoothly the position list scrolls, how long a save takes, and the tab's memory.
// Figures are printed, never asserted.
// Usage (inside a private network namespace, as the browser tests):
//   node bench/editor_browser_bench.mjs path/to/QuorvantileAgent [counts, default 500,2000,20000]
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { chromium } from "playwright-core";

const BASE = "http://127.0.0.1:8765";
const agentBin = process.argv[2];
if (!agentBin) {
  console.error("usage: node bench/editor_browser_bench.mjs path/to/QuorvantileAgent [500,2000,20000]");
  process.exit(2);
}
const counts = (process.argv[3] || "500,2000,20000").split(",").map(Number);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "qv-editor-bench-"));

async function until(what, probe, timeoutMs = 60000) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    try {
      if (await probe()) return;
    } catch (_) {
      // not yet
    }
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function post(pathname, body) {
  const { token } = await (await fetch(BASE + "/api/boot")).json();
  const reply = await fetch(BASE + pathname, {
    method: "POST",
    headers: { "Content-Type": "application/json", "X-Macro-Token": token },
    body: JSON.stringify(body),
  });
  if (!reply.ok) throw new Error(`${pathname}: ${reply.status} ${await reply.text()}`);
}

// Time from a change in the page to the frame that shows it: the handler, style, layout and
// the paint of the next frame.
const painted = (page, act) => page.evaluate(async (source) => {
  const t0 = performance.now();
  // eslint-disable-next-line no-new-func
  new Function(source)();
  await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
  return performance.now() - t0;
}, act);

const env = { ...process.env, QV_DESKTOP: "sim", LOCALAPPDATA: path.join(work, "local"), XDG_CONFIG_HOME: path.join(work, "config") };
fs.mkdirSync(env.LOCALAPPDATA, { recursive: true });
fs.mkdirSync(env.XDG_CONFIG_HOME, { recursive: true });
const log = fs.openSync(path.join(work, "agent.log"), "w");
const agent = spawn(agentBin, ["--agent"], { env, stdio: ["ignore", log, log] });
const exited = new Promise((resolve) => agent.once("exit", (code, signal) => resolve({ code, signal })));
let status = 0;
const browser = await chromium.launch({ executablePath: process.env.QV_CHROMIUM || "/usr/bin/chromium",
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--enable-precise-memory-info"] });
try {
  await until("the agent", async () => (await fetch(BASE + "/api/health")).ok, 10000);
  console.log("clicks | open ms | edit ms | reorder ms | delete ms | add ms | scroll fps | save ms | JS heap MB | DOM nodes");
  for (const n of counts) {
    const events = Array.from({ length: n }, (_, i) => ({ type: "click", x: 10 + (i % 1000), y: 20 + (i % 700), button: "left", delay_ms: 10 }));
    await post("/api/events", { events });
    const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    const page = await context.newPage();
    page.on("dialog", (dialog) => dialog.accept());
    const opened = Date.now();
    await page.goto(BASE + "/?lang=ko&start=click");
    await until("the click screen", async () => (await page.$$eval("#sequenceList > li", (els) => els.length)) === Math.min(n, 300) &&
      (await page.$$eval("#positionList input", (els) => els.length)) > 0);
    const open = Date.now() - opened;
    const edit = await painted(page, `const box = document.querySelector('#positionList input[data-field="x"]');
      box.value = "123"; box.dispatchEvent(new Event("input", { bubbles: true }));
      box.dispatchEvent(new Event("change", { bubbles: true }));`);
    const reorder = await painted(page, `const handle = document.querySelector("#sequenceList > li .handle");
      handle.dispatchEvent(new KeyboardEvent("keydown", { key: "ArrowDown", altKey: true, bubbles: true }));`);
    const remove = await painted(page, `document.querySelector("#positionList .remove-button").click();`);
    const add = await painted(page, `document.getElementById("addWait").click();`);
    // Scrolling the position list a step each frame for one second.
    const fps = await page.evaluate(async () => {
      const list = document.getElementById("positionList");
      const scroller = list.scrollHeight > list.clientHeight ? list : document.scrollingElement;
      let frames = 0;
      const start = performance.now();
      await new Promise((resolve) => {
        const step = () => {
          frames++;
          scroller.scrollTop += 40;
          if (performance.now() - start < 1000) requestAnimationFrame(step);
          else resolve();
        };
        requestAnimationFrame(step);
      });
      return frames / ((performance.now() - start) / 1000);
    });
    const saveStart = Date.now();
    await page.click("#clickSaveTop");
    await page.fill("#quickSaveName", `bench ${n}`);
    await page.press("#quickSaveName", "Enter");
    await until("the save", async () => !(await page.isVisible("#quickSaveDialog")));
    const save = Date.now() - saveStart;
    const heap = await page.evaluate(() => (performance.memory ? performance.memory.usedJSHeapSize / 1048576 : NaN));
    const nodes = await page.evaluate(() => document.getElementsByTagName("*").length);
    console.log([n, open, edit.toFixed(0), reorder.toFixed(0), remove.toFixed(0), add.toFixed(0), fps.toFixed(0), save, heap.toFixed(0), nodes].join(" | "));
    await context.close();
    await post("/api/profiles/delete", { name: `bench ${n}` });
  }
} catch (error) {
  console.error(error);
  status = 1;
} finally {
  await browser.close();
  agent.kill("SIGTERM");
  const result = await exited;
  if (result.code !== 0) {
    console.error(`agent exit ${JSON.stringify(result)}`);
    status = 1;
  }
}
process.exit(status);
