// The connection to the agent: requests, the tab session, connecting, the status poll and the
// pushes of the working macro and the F7 settings.

// ---- requests ----
async function api(path, data) {
  if (!state.online) throw fail(TEXT.notConnected);
  const init = data === undefined
    ? { method: "GET", cache: "no-store" }
    : {
      method: "POST",
      cache: "no-store",
      headers: { "Content-Type": "application/json", "X-Macro-Token": state.token },
      body: JSON.stringify(data),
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
  if (!reply.ok) {
    const body = await reply.text().catch(() => "");
    console.warn("Quor Vantile API response", path, reply.status, body.slice(0, 130));
    // A refused token means the agent was restarted and holds a new one: the page must boot
    // again rather than fail every change from now on.
    if (reply.status === 403 && data !== undefined) loseAgent();
    throw fail("error.request", { status: reply.status });
  }
  try {
    return await reply.json();
  } catch (_) {
    // The parser's message is the browser's English, not ours.
    throw fail(TEXT.badAgentReply);
  }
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
    if (state.dirty) scheduleAutoSave();
    else await loadTimeline();
    await loadProfiles();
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

async function loadTimeline() {
  const reply = await api("events");
  clearTimeout(autoSaveTimer);
  state.events = reply && Array.isArray(reply.events) ? reply.events : [];
  state.dirty = false;
  renderPage();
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
    const status = await api("status");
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
    }
    if (status.installPath) $("appInstallPath").textContent = status.installPath;
    if (epoch === modeEpoch) {
      const previous = state.mode;
      applyMode(typeof status.mode === "string" && status.mode ? status.mode : "idle", status.continuous);
      if (previous !== "idle" && state.mode === "idle") {
        // A recording, playback or overlay ended at the agent: its timeline is the truth now.
        await loadTimeline();
        await syncShortcut();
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
  };
}

function scheduleAutoSave() {
  if (state.demo || !state.online) return;
  clearTimeout(autoSaveTimer);
  autoSaveTimer = setTimeout(() => {
    if (state.mode !== "idle" || !state.dirty || startsInFlight > 0) return;
    // While the page reconnects (this very failure may have started it) the edits stay
    // unsent and go out after it; no failure to report yet.
    syncEvents().catch((error) => {
      if (state.online) toastFailure(TEXT.autoSaveFailed, error);
    });
  }, 650);
}

async function syncEvents() {
  clearTimeout(autoSaveTimer);
  if (state.demo) {
    writePreviewRecord();
    state.dirty = false;
    return;
  }
  const sent = JSON.stringify(state.events);
  const copy = JSON.parse(sent);
  const push = pushQueue.then(() => api("events", { events: copy }));
  pushQueue = push.catch(() => {});
  await push;
  scheduleShortcutSync();
  if (JSON.stringify(state.events) === sent) state.dirty = false;
  else scheduleAutoSave();
}

// Before the page's timeline is replaced from elsewhere: nothing of the old one may land after.
async function settlePushes() {
  clearTimeout(autoSaveTimer);
  await pushQueue;
}

// ---- F7 settings ----
async function syncShortcut() {
  if (state.demo) {
    writePreviewRecord();
    return;
  }
  if (!state.online || state.mode !== "idle" || startsInFlight > 0) return;
  try {
    await api("hotkeys/config", shortcutPayload(state.activeEditor, editorControls()));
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
