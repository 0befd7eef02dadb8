// The editor page in Chromium on the same X display as the agent: the page starts a recording,
// xdotool types "ab" as the person would, the page stops it, and its play button types the
// recording into an X client (x11_probe). Ends with 0 when all of that happened; any failure
// throws and ends it with 1.
// Usage: node tests/x11/editor_x11.mjs path/to/x11_probe SCRATCH-FOLDER
// The agent runs on DISPLAY and answers on 127.0.0.1:8765 already.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

const [probe, scratch] = process.argv.slice(2);
const BASE = "http://127.0.0.1:8765";
const typed = path.join(scratch, "editor-typed.txt");

async function until(what, check, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    try {
      last = await check();
      if (last) return last;
    } catch (error) {
      last = error;
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${what} (last: ${last instanceof Error ? last.message : JSON.stringify(last)})`);
}
const status = async () => (await fetch(BASE + "/api/status")).json();
const events = async () => (await (await fetch(BASE + "/api/events")).json()).events;
const keys = (list) => list.filter((e) => e.type === "key_down" || e.type === "key_up").map((e) => `${e.type} ${e.key}`);

const browser = await chromium.launch({
  executablePath: process.env.QV_CHROMIUM || "/usr/bin/chromium",
  headless: false,
  args: ["--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--window-position=0,0", "--window-size=1000,700"],
});
let probeChild = null;
try {
  const page = await (await browser.newContext()).newPage();
  const problems = [];
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  // A new recording replaces the one the agent holds: the page asks first, and the person agrees.
  page.on("dialog", (dialog) => dialog.accept());
  await page.goto(BASE + "/?lang=ko&start=record");
  await until("the page online", async () => (await page.getAttribute("#connection", "data-state")) === "online");

  // The window that takes the keyboard: what xdotool types lands there, and so does the playback.
  fs.writeFileSync(typed, "");
  probeChild = spawn(probe, ["type", typed, 1050, 100], { stdio: ["ignore", "pipe", "inherit"] });
  let said = "";
  probeChild.stdout.on("data", (chunk) => { said += chunk; });
  const probeWindow = (await until("the probe window", () => said.match(/^window (\d+)$/m)))[1];

  await page.click("#recordButton");
  await until("the agent recording", async () => (await status()).mode === "recording",
    10000).catch(async (error) => {
    throw new Error(`${error.message}; page says [${await page.textContent("#recordStatus")}], agent ${JSON.stringify(await status())}, ${problems.join("; ")}`);
  });
  // A second before the first key: the replay's first pause, in which the probe takes the
  // keyboard back from Chromium.
  await new Promise((resolve) => setTimeout(resolve, 1000));
  execFileSync("xdotool", ["type", "--delay", "40", "ab"]);
  const want = ["key_down 65", "key_up 65", "key_down 66", "key_up 66"];
  await until("a and b recorded", async () => keys(await events()).length === want.length);
  await page.click("#recordStop");
  await until("the agent idle", async () => (await status()).mode === "idle");
  const recorded = await events();
  // The page's own clicks reach Chromium through its debugging protocol, not through X: only
  // the person's keys are in the recording.
  assert.deepEqual(recorded.map((e) => `${e.type} ${e.key}`), want);
  await until("the page's summary", async () => (await page.textContent("#recordCount")) === "4");

  fs.writeFileSync(typed, "");
  await page.click("#recordPlay");
  // Chromium takes the X keyboard focus when its page is clicked; the person would click the
  // window to type into next.
  execFileSync("xdotool", ["windowfocus", "--sync", probeWindow]);
  await until("the probe typed into by the playback", () => fs.readFileSync(typed, "utf8") === "ab", 15000).catch(async (error) => {
    throw new Error(`${error.message}; probe has [${fs.readFileSync(typed, "utf8")}], agent ${JSON.stringify(await status())}, focus ${execFileSync("xdotool", ["getwindowfocus", "getwindowname"]).toString().trim()}`);
  });
  await until("the run's end", async () => (await status()).mode === "idle", 15000);
  assert.deepEqual(problems, []);
  console.log("editor on X11: recorded and played a b");
} finally {
  await browser.close();
  if (probeChild) {
    const ended = new Promise((resolve) => probeChild.once("exit", (code) => resolve(code)));
    probeChild.kill("SIGTERM");
    assert.equal(await ended, 0, "probe exit code");
  }
}
