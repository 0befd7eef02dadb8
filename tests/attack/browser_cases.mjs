// The attacks that need a real browser, against an agent already running at 127.0.0.1:8765:
// a page of another loopback origin (and a page of a rebound name) trying to read the token,
// post a macro through a form, and send JSON across origins; plus the one read across origins
// the agent allows (/api/health); and a page of another port that loads the browser with cookies,
// which it then sends with every request to the agent. Debian's Chromium, driven by playwright-core.
// Usage: node tests/attack/browser_cases.mjs
// Prints one line per failing case and
//   attack browser: N requests tried, M got through (K controls, L controls refused)
// and exits non-zero when anything got through or a control was refused.
import http from "node:http";
import { chromium } from "playwright-core";

const AGENT = "http://127.0.0.1:8765";
const CHROMIUM = process.env.QV_CHROMIUM || "/usr/bin/chromium";
// A name that "now resolves" to the agent: DNS rebinding, done by the browser's own resolver.
const REBOUND = "rebound.example";

let tried = 0;
let through = 0;
let controls = 0;
let controlsRefused = 0;
function attack(name, gotThrough, detail = "") {
  tried++;
  if (gotThrough) {
    through++;
    console.log(`GOT THROUGH      browser: ${name} ${detail}`);
  }
}
function control(name, worked, detail = "") {
  controls++;
  if (!worked) {
    controlsRefused++;
    console.log(`CONTROL REFUSED  browser: ${name} ${detail}`);
  }
}

async function agentJSON(pathname) {
  const reply = await fetch(AGENT + pathname);
  if (reply.status !== 200) throw new Error(`${pathname} answered ${reply.status}`);
  return reply.json();
}
const workingMacro = async () => JSON.stringify((await agentJSON("/api/events")).events);

// The attacker's site: one empty page on another loopback port.
const site = http.createServer((request, response) => {
  response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" });
  response.end("<!doctype html><title>another site</title><body></body>");
});
await new Promise((resolve) => site.listen(0, "127.0.0.1", resolve));
const siteOrigin = `http://127.0.0.1:${site.address().port}`;

const { token } = await agentJSON("/api/boot");
const browser = await chromium.launch({
  executablePath: CHROMIUM,
  headless: true,
  args: ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    `--host-resolver-rules=MAP ${REBOUND} 127.0.0.1`],
});
let status = 1;
try {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(siteOrigin + "/");

  // 1. Reading the token across origins: the agent sends no cross-origin header, so the
  //    browser must refuse the page the reply.
  const boot = await page.evaluate(async (agent) => {
    try {
      const reply = await fetch(agent + "/api/boot");
      return { read: true, text: await reply.text() };
    } catch (error) {
      return { read: false, text: String(error) };
    }
  }, AGENT);
  attack("fetch /api/boot from another loopback origin", boot.read || boot.text.includes(token), boot.text);

  // 2. The health check is meant to be read by the product's site on another origin.
  const health = await page.evaluate(async (agent) => {
    try {
      const reply = await fetch(agent + "/api/health");
      return { read: true, body: await reply.json() };
    } catch (error) {
      return { read: false, body: String(error) };
    }
  }, AGENT);
  control("fetch /api/health from another loopback origin", health.read && health.body.ready === true,
    JSON.stringify(health.body));

  // 3. A form posting a macro: text/plain lets a page shape the body as JSON.
  let before = await workingMacro();
  const posted = page.waitForURL(AGENT + "/api/events");
  await page.evaluate((agent) => {
    const form = document.createElement("form");
    form.method = "POST";
    form.action = agent + "/api/events";
    form.enctype = "text/plain";
    const field = document.createElement("input");
    field.name = '{"events":[{"type":"wait","delay_ms":0,"ms":4242,"text":"';
    field.value = '"}]}';
    form.append(field);
    document.body.append(form);
    form.submit();
  }, AGENT);
  await posted;
  attack("text/plain form POST to /api/events", (await workingMacro()) !== before);

  // 4. JSON across origins, with the token even: the preflight gets no permission.
  await page.goto(siteOrigin + "/");
  before = await workingMacro();
  const json = await page.evaluate(async ({ agent, token }) => {
    try {
      const reply = await fetch(agent + "/api/events", {
        method: "POST",
        headers: { "Content-Type": "application/json", "X-Macro-Token": token },
        body: JSON.stringify({ events: [{ type: "wait", delay_ms: 0, ms: 4343 }] }),
      });
      return `answered ${reply.status}`;
    } catch (error) {
      return String(error);
    }
  }, { agent: AGENT, token });
  attack("fetch POST application/json with the token", (await workingMacro()) !== before, json);

  // 5. A simple (no-cors) POST: it reaches the agent, which must refuse it.
  before = await workingMacro();
  await page.evaluate(async ({ agent, token }) => {
    await fetch(agent + "/api/events", {
      method: "POST",
      mode: "no-cors",
      headers: { "Content-Type": "text/plain" },
      body: JSON.stringify({ events: [{ type: "wait", delay_ms: 0, ms: 4444 }], token }),
    }).catch(() => {});
  }, { agent: AGENT, token });
  attack("no-cors text/plain POST", (await workingMacro()) !== before);

  // 6. DNS rebinding: the page's own origin now resolves to the agent; the page itself and its
  //    same-origin read of the token must both be refused by the Host check.
  const rebound = `http://${REBOUND}:8765`;
  const first = await page.goto(rebound + "/");
  attack("page of a rebound name", first.status() !== 403, `status ${first.status()}`);
  const rebootRead = await page.evaluate(async () => {
    const reply = await fetch("/api/boot");
    return { status: reply.status, text: await reply.text() };
  });
  attack("same-origin fetch of /api/boot under a rebound name",
    rebootRead.status !== 403 || rebootRead.text.includes(token), JSON.stringify(rebootRead));

  // 7. Cookies are not separated by port: 80 KB of them set by a page of another port of
  //    127.0.0.1 go with every request of the browser to the agent. The editor still opens and
  //    the agent stays up.
  await page.goto(siteOrigin + "/");
  await page.evaluate(() => {
    for (let i = 0; i < 20; i++) {
      document.cookie = `bulk${i}=${"v".repeat(4000)}; path=/; max-age=600`;
    }
  });
  // The browser stores cookies a moment after the page sets them: polled, with a deadline.
  let cookieBytes = 0;
  for (const deadline = Date.now() + 5000; cookieBytes < 80000 && Date.now() < deadline;) {
    cookieBytes = (await context.cookies(AGENT)).reduce((n, c) => n + c.name.length + c.value.length, 0);
    if (cookieBytes < 80000) await new Promise((resolve) => setTimeout(resolve, 50));
  }
  control("the other port's page set its cookies for the agent's host too", cookieBytes >= 80000,
    `${cookieBytes} bytes`);
  let opened = false;
  let editorDetail = "";
  try {
    const editor = await page.goto(AGENT + "/");
    editorDetail = `status ${editor.status()}`;
    // Opened: the page's script has run and shows what its own requests (cookies and all)
    // read from the agent's status.
    const { installPath } = await agentJSON("/api/status");
    opened = editor.status() === 200 &&
      (await page.waitForFunction((expected) =>
        document.querySelector("#appInstallPath")?.textContent === expected,
      installPath, { timeout: 10000 }).then(() => true, () => false));
  } catch (error) {
    editorDetail = String(error).split("\n")[0];
  }
  attack("80 KB of cookies keep the editor from opening", !opened, editorDetail);
  let healthy = false;
  try {
    healthy = (await agentJSON("/api/health")).ready === true;
  } catch {
    healthy = false;
  }
  attack("80 KB of cookies end the agent", !healthy);
  await context.clearCookies();

  await context.close();
  console.log(`attack browser: ${tried} requests tried, ${through} got through (${controls} controls, ${controlsRefused} controls refused)`);
  status = through === 0 && controlsRefused === 0 ? 0 : 1;
} catch (error) {
  console.log(`attack browser: FAILED: ${error.stack || error}`);
  status = 1;
} finally {
  await browser.close();
  site.close();
}
process.exit(status);
