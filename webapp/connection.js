// The connection to the agent: requests, the tab session, connecting, the status poll and the
// pushes of the working macro and the F7 settings.

// ---- requests ----
// The revision a reply names (the agent's X-Macro-Revision header), or null.
function replyRevision(reply) {
  const text = reply.headers.get("X-Macro-Revision");
  return text !== null && /^[0-9]+$/.test(text) ? Number(text) : null;
}

// A request and its reply's revision. `data` may be the JSON body already written (a push of a
// long macro is written once, not twice). A refusal carries its status, its text and the
// revision the agent is at.
async function apiWithRevision(path, data) {
  if (!state.online) throw fail(TEXT.notConnected);
  const init = data === undefined
    ? { method: "GET", cache: "no-store" }
    : {
      method: "POST",
      cache: "no-store",
      headers: { "Content-Type": "application/json", "X-Macro-Token": state.token },
      body: typeof data === "string" ? data : JSON.stringify(data),
    };
  let reply;
  try {
    reply = await fetch("/api/" + path, init);
  } catch (error) {
    // The browser's own words for a failed request ("Failed to fetch") are in its language,
    // not the page's, and say less than ours: the agent is gone.
    console.warn("Quor Vantile API request failed", path, failureText(error));
    loseAgent();
    throw fail(TEXT.notConnected);
  }
  const revision = replyRevision(reply);
  if (!reply.ok) {
    const body = await reply.text().catch(() => "");
    console.warn("Quor Vantile API response", path, reply.status, body.slice(0, 130));
    // A refused token means the agent was restarted and holds a new one: the page must boot
    // again rather than fail every change from now on.
    if (reply.status === 403 && data !== undefined) loseAgent();
    const error = fail("error.request", { status: reply.status });
    error.status = reply.status;
    error.refusal = body.trim();
    error.revision = revision;
    throw error;
  }
  try {
    return { body: await reply.json(), revision };
  } catch (_) {
    // The parser's message is the browser's English, not ours.
    throw fail(TEXT.badAgentReply);
  }
}

async function api(path, data) {
  return (await apiWithRevision(path, data)).body;
}

// The agent no longer knows this page (it stopped, or restarted with a new token and without
// our tab session): go through the reconnect at once, a fresh boot and tab session.
function loseAgent() {
  if (state.demo || unloading || !state.online || connectBusy) return;
  state.online = false;
  sessionOpen = false;
  stopHeartbeat();
  setBadge("offline", TEXT.offlineRetrying);
  reconnectAgent(false);
}

async function startRun(path, body) {
  startsInFlight++;
  try {
    return await api(path, body);
  } finally {
    startsInFlight--;
  }
}

// ---- the tab session ----
function stopHeartbeat() {
  if (heartbeat !== null) clearInterval(heartbeat);
  heartbeat = null;
}

async function restartTabSession() {
  stopHeartbeat();
  sessionOpen = false;
  await api("session/open", { id: tabSessionId });
  sessionOpen = true;
  heartbeat = setInterval(() => {
    if (unloading || !state.online) return;
    // After an agent restart the session is unknown there: a failed ping opens it again.
    api("session/ping", { id: tabSessionId })
      .catch(() => api("session/open", { id: tabSessionId }))
      .catch(() => loseAgent());
  }, 5000);
}

function closeTabSession() {
  if (!sessionOpen || unloading || !state.online) return;
  unloading = true;
  sessionOpen = false;
  stopHeartbeat();
  fetch("/api/session/close", {
    method: "POST",
    keepalive: true,
    headers: { "Content-Type": "application/json", "X-Macro-Token": state.token },
    body: JSON.stringify({ id: tabSessionId }),
  }).catch(() => {});
}

// ---- connecting ----
async function fetchBoot() {
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(), 3500);
  try {
    const reply = await fetch("/api/boot", { cache: "no-store", signal: controller.signal });
    if (!reply.ok) throw fail(TEXT.localConnectFailed);
    return await reply.json();
  } finally {
    clearTimeout(timer);
  }
}

function storedLanguage() {
  try {
    return global.localStorage.getItem(LANGUAGE_STORAGE_KEY);
  } catch (_) {
    return null;
  }
}

async function sendLanguage() {
  try {
    await api("language", { lang: i18n.language || "ko" });
  } catch (error) {
    console.warn("Native language sync failed", error);
  }
}

async function reconnectAgent(feedback) {
  if (state.demo || state.online || connectBusy || unloading) return;
  connectBusy = true;
  try {
    const boot = await fetchBoot();
    if (!boot || !validToken(boot.token)) throw fail(TEXT.badAgentReply);
    state.token = boot.token;
    const version = typeof boot.version === "string" && boot.version ? boot.version : "unknown";
    state.agentVersion = version;
    state.online = true;
    if (shouldAskAgentLanguage(global.location.search, storedLanguage())) {
      try {
        const reply = await api("language");
        if (reply && acceptedLanguage(reply.lang) && reply.lang !== i18n.language) {
          i18n.setLanguage(reply.lang);
        }
      } catch (_) {
        // The page keeps its own language.
      }
    }
    await sendLanguage();
    await restartTabSession();
    setBadge("online", TEXT.connected, () => ({
      v0: version === "unknown" ? t(TEXT.unknownVersion) : version,
    }));
    // Edits made while the agent was away go to it now, or F7 would play its older copy.
    if (state.dirty) {
      scheduleAutoSave();
    } else {
      const { body, revision } = await apiWithRevision("events");
      const events = body && Array.isArray(body.events) ? body.events : [];
      if (!state.dirty) {
        adoptAgentMacro(events, revision);
        if (!restoreUnsent(events, revision)) renderPage();
      }
    }
    await loadProfiles();
    refreshMadeOn();
    if (feedback) toastKey(TEXT.connectedToast);
    refresh();
  } catch (error) {
    console.warn("Quor Vantile connect failed", failureText(error));
    state.online = false;
    setBadge("offline", TEXT.offlineRetrying);
    if (feedback) toastKey(TEXT.notConnectedToast);
  } finally {
    connectBusy = false;
  }
}

// The agent's working macro becomes the page's. Unless `discard`, a change the page has not
// sent yet (or one made while the reply was on its way) is kept and pushed instead: a run's
// end, a stop or a newer revision never throw away what the user changed meanwhile.
async function loadTimeline(discard = false) {
  const serial = editSerial;
  const { body, revision } = await apiWithRevision("events");
  const events = body && Array.isArray(body.events) ? body.events : [];
  if (!discard && (state.dirty || serial !== editSerial)) {
    // The push says whether the agent's copy moved on meanwhile (a recording, an overlay
    // edit, another tab): then the newer one is shown and this change offered again.
    scheduleAutoSave();
    return false;
  }
  clearTimeout(autoSaveTimer);
  autoSaveTimer = null;
  adoptAgentMacro(events, revision);
  renderPage();
  return true;
}

// The agent's macro at `revision` is what the page shows and edits from now on.
function adoptAgentMacro(events, revision) {
  state.events = events;
  state.revision = revision;
  baseKey = macroKey(events);
  editSerial++;
  sentSerial = editSerial;
  state.dirty = false;
  refreshMadeOn();
}

async function libraryNames() {
  if (state.demo) return Object.keys(state.profileData).sort();
  const reply = await api("profiles");
  return reply && Array.isArray(reply.profiles) ? reply.profiles : [];
}

async function loadProfiles() {
  state.profiles = await libraryNames();
  renderSavedScreen();
}

// ---- status polling ----
async function refresh() {
  if (state.demo || !state.online || state.refreshBusy) return;
  state.refreshBusy = true;
  const epoch = modeEpoch;
  const sessionWhenAsked = sessionOpen;
  try {
    const pushesBefore = pushesDone;
    const { body: status, revision } = await apiWithRevision("status");
    if (sessionWhenAsked && sessionOpen && status && status.openTabs === 0) {
      // An agent restarted between two polls answers them as before, but knows neither our
      // token nor our tab session.
      loseAgent();
      return;
    }
    const screen = status && status.screen;
    if (screen && screen.width > 0 && screen.height > 0 &&
        (screen.left !== state.screen.left || screen.top !== state.screen.top ||
         screen.width !== state.screen.width || screen.height !== state.screen.height)) {
      state.screen = { left: screen.left, top: screen.top, width: screen.width, height: screen.height };
      refreshMadeOn();
    }
    if (status.installPath) $("appInstallPath").textContent = status.installPath;
    if (epoch === modeEpoch) {
      const previous = state.mode;
      applyMode(typeof status.mode === "string" && status.mode ? status.mode : "idle", status.continuous);
      // What the recording could not see, live and once more at its end.
      if (state.mode === "recording" || previous === "recording") await loadRecordWarnings();
      if (previous !== "idle" && state.mode === "idle") {
        noticeStop();
        // A recording, playback or overlay ended at the agent: its timeline is the truth now,
        // unless the page holds a change made meanwhile, which goes to the agent instead.
        await loadTimeline();
        await syncShortcut();
      } else if (state.mode === "idle" && startsInFlight === 0) {
        if (state.dirty) {
          // A change kept through a run, or one the agent refused as busy: it is free now.
          scheduleAutoSave();
        } else if (revision !== null && revision !== state.revision && pushesBefore === pushesDone &&
                   pushInFlight === null) {
          // Another tab, the API or the overlay changed the macro: shown within one poll.
          await loadTimeline();
        }
      }
    }
    renderRunState();
    if (newAgentError(status.error)) {
      console.warn("Quor Vantile agent error", status.error);
      toastKey(agentErrorKey(status.error));
    }
  } catch (error) {
    state.online = false;
    setBadge("offline", TEXT.toolDisconnected);
  } finally {
    state.refreshBusy = false;
  }
}

// ---- pushing the working macro ----
function editorControls() {
  const value = (id, fallback) => ($(id) ? $(id).value : fallback);
  const checked = (id) => Boolean($(id) && $(id).checked);
  return {
    clickRepeat: value("clickRepeat", 10),
    clickContinuous: checked("clickContinuous"),
    clickCountdown: value("clickCountdown", 3),
    recordRepeat: value("recordRepeat", 1),
    recordContinuous: checked("recordContinuous"),
    recordSpeed: value("recordSpeed", 1),
    clickJitterMs: value("clickJitterMs", 0),
    clickJitterPx: value("clickJitterPx", 0),
    recordJitterMs: value("recordJitterMs", 0),
    recordJitterPx: value("recordJitterPx", 0),
    stopOnInput: $("clickStopOnInput") ? checked("clickStopOnInput") : true,
  };
}

// Every change goes to the agent as it is made: at most a task later, one push at a time, the
// newest state of the actions in each. A run, a start in flight or a missing agent keep it
// unsent; the status poll sends it once the agent is free again.
function scheduleAutoSave() {
  if (state.demo || !state.online) return;
  if (autoSaveTimer !== null) return;
  autoSaveTimer = setTimeout(() => {
    autoSaveTimer = null;
    if (state.mode !== "idle" || !state.dirty || startsInFlight > 0 || pushInFlight !== null) return;
    // While the page reconnects (this very failure may have started it) the edits stay
    // unsent and go out after it; no failure to report yet.
    pushNow().catch((error) => {
      if (state.online && !error.stale && error.refusal !== "Busy") toastFailure(TEXT.autoSaveFailed, error);
    });
  }, 0);
}

// Pushes the page's actions, made from the revision it holds. A push from an older revision is
// refused: the agent's newer macro is shown then, and this change is offered again.
async function pushNow(again = true) {
  const serial = editSerial;
  const text = JSON.stringify(state.events);
  const base = state.revision;
  const body = base === null ? `{"events":${text}}` : `{"events":${text},"revision":${base}}`;
  const push = pushQueue.then(() => apiWithRevision("events", body));
  pushQueue = push.catch(() => {});
  pushInFlight = push;
  let reply;
  try {
    reply = await push;
  } catch (error) {
    if (error.status !== 409 || error.refusal !== "Stale") throw error;
  } finally {
    pushInFlight = null;
    pushesDone++;
  }
  if (!reply) {
    if (await takeNewerMacro(text, serial) && again) return pushNow(false);
    throw staleFailure();
  }
  state.revision = reply.revision;
  baseKey = macroKey(JSON.parse(text));
  sentSerial = serial;
  if (editSerial === serial) {
    state.dirty = false;
    forgetUnsent();
  } else {
    scheduleAutoSave();
  }
  scheduleShortcutSync();
}

// Replaces the agent's macro with `events` (an import) from the revision the page shows; the
// revision it is at afterwards. Refused when the macro moved on: the newer one is shown, and
// `events` offered again.
async function pushReplacing(events) {
  const text = JSON.stringify(events);
  const base = state.revision;
  const body = base === null ? `{"events":${text}}` : `{"events":${text},"revision":${base}}`;
  try {
    return (await apiWithRevision("events", body)).revision;
  } catch (error) {
    if (error.status !== 409 || error.refusal !== "Stale") throw error;
  }
  if (await takeNewerMacro(text, editSerial)) return (await apiWithRevision("events", `{"events":${text},"revision":${state.revision}}`)).revision;
  throw staleFailure();
}

function staleFailure() {
  const error = fail(TEXT.staleRefused);
  error.stale = true;
  return error;
}

// The agent refused a push made from an older revision. When its macro is still the one the
// page edited from (an agent restarted, its count started over) the page takes the new
// revision and the next push goes through; otherwise the newer macro is shown and the page's
// own change is offered again.
async function takeNewerMacro(triedText, serial) {
  const { body, revision } = await apiWithRevision("events");
  const events = body && Array.isArray(body.events) ? body.events : [];
  const agentKey = macroKey(events);
  if (agentKey === baseKey) {
    state.revision = revision;
    return true;
  }
  // A change typed while the agent was asked is part of what is offered.
  const mine = serial === editSerial ? triedText : JSON.stringify(state.events);
  const mineKey = macroKey(JSON.parse(mine));
  offerChange(mineKey !== agentKey && mineKey !== baseKey ? mine : null);
  adoptAgentMacro(events, revision);
  renderPage();
  toastKey(TEXT.changedElsewhere);
  return false;
}

// The page's own change, refused because the macro had moved on, kept for "apply again".
function offerChange(text) {
  offered = text;
  $("offerBar").hidden = offered === null;
}

function applyOffered() {
  if (offered === null || !requireIdle()) return;
  state.events = JSON.parse(offered);
  offerChange(null);
  markEdited();
  toastKey(TEXT.offerApplied);
  // The bar and its button are gone: the focus goes to the screen's heading, not the page start.
  const heading = $("view-" + state.route).querySelector("h1");
  heading.tabIndex = -1;
  heading.focus({ preventScroll: true });
}

// Pushes what is unsent and waits for the agent to hold it: before ▶, the overlay, a save.
async function syncEvents() {
  clearTimeout(autoSaveTimer);
  autoSaveTimer = null;
  if (state.demo) {
    writePreviewRecord();
    state.dirty = false;
    return;
  }
  await pushQueue;
  await pushNow();
}

// Before the page's timeline is replaced from elsewhere: nothing of the old one may land after.
async function settlePushes() {
  clearTimeout(autoSaveTimer);
  autoSaveTimer = null;
  await pushQueue;
}

// ---- unsent changes when the page goes ----
// The change count last sent on the way out: beforeunload, pagehide and visibilitychange all
// fire on one close.
let sentAway = -1;
// A change not yet at the agent when the tab is hidden or closed goes out with keepalive, and
// is kept in the browser's storage too: a reload while the agent is away, or a macro too long
// for a keepalive request, brings it back on the next start.
function sendUnsent() {
  if (state.demo || !state.dirty || sentAway === editSerial) return;
  sentAway = editSerial;
  const text = JSON.stringify(state.events);
  try {
    global.localStorage.setItem(UNSENT_STORAGE_KEY, JSON.stringify({ events: JSON.parse(text), revision: state.revision, base: baseKey }));
  } catch (_) {
    // Without storage only the keepalive request below can keep it.
  }
  if (!state.online) return;
  const body = state.revision === null ? `{"events":${text}}` : `{"events":${text},"revision":${state.revision}}`;
  try {
    fetch("/api/events", {
      method: "POST",
      keepalive: true,
      headers: { "Content-Type": "application/json", "X-Macro-Token": state.token },
      body,
    }).then((reply) => {
      // The page lived on (only hidden): the push counts as any other.
      if (reply.ok && !unloading) {
        state.revision = replyRevision(reply);
        baseKey = macroKey(JSON.parse(text));
        if (JSON.stringify(state.events) === text) {
          state.dirty = false;
          sentSerial = editSerial;
          forgetUnsent();
        }
      }
    }).catch(() => {});
  } catch (_) {
    // A body beyond the keepalive limit: the stored copy brings it back.
  }
}

function forgetUnsent() {
  try {
    global.localStorage.removeItem(UNSENT_STORAGE_KEY);
  } catch (_) {
    // Nothing stored.
  }
}

// A change the page had not sent when it went: after connecting, it goes to the agent when the
// agent still holds the macro it was made from, and is offered again otherwise.
function restoreUnsent(agentEvents, agentRevision) {
  let record = null;
  try {
    record = JSON.parse(global.localStorage.getItem(UNSENT_STORAGE_KEY) || "null");
  } catch (_) {
    record = null;
  }
  forgetUnsent();
  if (!record || !Array.isArray(record.events)) return false;
  const key = macroKey(record.events);
  const agentKey = macroKey(agentEvents);
  if (key === agentKey) return false;
  if (record.base === agentKey) {
    state.events = record.events;
    state.revision = agentRevision;
    baseKey = agentKey;
    editSerial++;
    state.dirty = true;
    renderPage();
    scheduleAutoSave();
    return true;
  }
  offerChange(JSON.stringify(record.events));
  return false;
}

// ---- why a run ended ----
// A run that ended without the person asking for it (their own input, the lock, the last tab,
// a failure) says so once; the reason comes from the agent's diagnostics.
async function noticeStop() {
  try {
    const key = stopNoticeKey((await api("diagnostics")).lastStop);
    if (key) toastKey(key);
  } catch (error) {
    console.warn("Quor Vantile diagnostics", failureText(error));
  }
}

// ---- the failsafe choice, remembered by the browser ----
const STOP_ON_INPUT_STORAGE_KEY = "qv.stopOnInput";
function restoreStopOnInput() {
  let stored = null;
  try {
    stored = global.localStorage.getItem(STOP_ON_INPUT_STORAGE_KEY);
  } catch (_) {
    stored = null;
  }
  const on = stored !== "0";
  for (const box of document.querySelectorAll("[data-stop-on-input]")) box.checked = on;
}
function rememberStopOnInput(on) {
  for (const box of document.querySelectorAll("[data-stop-on-input]")) box.checked = on;
  try {
    global.localStorage.setItem(STOP_ON_INPUT_STORAGE_KEY, on ? "1" : "0");
  } catch (_) {
    // A browser that keeps nothing still runs with the choice on the page.
  }
}

// ---- F7 settings ----
async function syncShortcut() {
  if (state.demo) {
    writePreviewRecord();
    return;
  }
  if (!state.online || state.mode !== "idle" || startsInFlight > 0) return;
  try {
    const controls = editorControls();
    await api("hotkeys/config", { ...shortcutPayload(state.activeEditor, controls), ...pacingPayload(state.activeEditor, controls) });
  } catch (error) {
    toastKey(TEXT.shortcutSyncFailed, failureVars(error));
  }
}

function scheduleShortcutSync() {
  if (state.demo) {
    writePreviewRecord();
    return;
  }
  clearTimeout(shortcutTimer);
  shortcutTimer = setTimeout(syncShortcut, 230);
}
