"use strict";
(function (global) {
  // ---- texts ----------------------------------------------------------------------------------
  // Catalog keys of the texts this script shows; the Korean text beside each is its source.
  const TEXT = {
    connecting: "ui.157f006d32cb", // 연결 확인 중
    connected: "ui.dce601dd9098", // Windows 연결됨 · v${v0}
    unknownVersion: "ui.dde574ea7294", // 알 수 없음
    offlineRetrying: "ui.5bcdd3b25d44", // Windows 미연결 · 다시 연결 중
    toolDisconnected: "ui.22e511359c6a", // 실행 도구 미연결
    previewBadge: "ui.2b484e584b30", // 디자인 체험 중
    running: "ui.fd07cb10b31b", // 매크로 실행 중
    recording: "ui.ca7443b5a5a1", // 매크로 녹화 중
    connectedToast: "ui.d41b830dbe67", // Windows 실행 도구에 연결됐어요.
    notConnectedToast: "ui.8b38dad73a24", // 연결되지 않았어요. 실행 도구를 확인해 주세요.
    notConnected: "ui.7412dffb303c", // Windows 실행 도구가 연결되어 있지 않아요
    installFirst: "ui.c7da6d2d89da", // Windows 실행 도구를 먼저 설치하고 실행해주세요.
    localConnectFailed: "ui.dcad9389ebf3", // 로컬 연결 실패
    badAgentReply: "ui.a5a4a0f1e03f", // 잘못된 실행 도구 응답
    pathCopied: "ui.781f36bd12b4", // 설치 경로가 복사됐어요. Win + R로 열 수 있어요.
    cannotCopy: "ui.d852b808bf3d", // 복사할 수 없어요: ${v0}
    shortcutSyncFailed: "ui.9202f112365e", // F7 설정 동기화 실패: ${v0}
  };

  // ---- pure rules (also run by node's test runner) --------------------------------------------
  const LANGUAGES = ["ko", "en", "ja", "zh-CN"];
  const ROUTES = ["home", "click", "record", "saved", "timeline"];
  const START_ROUTES = ["click", "record", "saved"];
  const LANGUAGE_STORAGE_KEY = "quor-vantile-language-v1";
  const PREVIEW_STORAGE_KEY = "quor-vantile-clean-preview-v1";

  function acceptedLanguage(code) {
    return typeof code === "string" && LANGUAGES.includes(code);
  }

  // The agent's token is 64 lower-case hex digits; anything else means another program answered.
  function validToken(token) {
    return typeof token === "string" && /^[0-9a-f]{64}$/.test(token);
  }

  function helpBuildLine(pageBuild, agentVersion, catalogBuild) {
    return "UI " + (pageBuild || "unknown") + " · Windows " + (agentVersion || "unavailable") +
      " · i18n " + (catalogBuild || "unknown");
  }

  function startRoute(search) {
    const wanted = new URLSearchParams(search || "").get("start");
    return START_ROUTES.includes(wanted) ? wanted : "home";
  }

  function previewFlag(globalFlag, protocol, search) {
    return Boolean(globalFlag) || protocol === "file:" || new URLSearchParams(search || "").has("demo");
  }

  // The agent's language is asked for only when the user has not chosen one in this browser.
  function shouldAskAgentLanguage(search, storedLanguage) {
    return !new URLSearchParams(search || "").has("lang") && (storedLanguage === null || storedLanguage === undefined);
  }

  function makeTabSessionId(cryptoObject, nowMs, random) {
    if (cryptoObject && typeof cryptoObject.randomUUID === "function") {
      return "tab-" + cryptoObject.randomUUID();
    }
    return "tab-" + nowMs + "-" + random().toString(36).slice(2, 14);
  }

  function num(value, fallback, min, max) {
    const n = typeof value === "number" ? value : Number(value === "" || value === null ? NaN : value);
    if (!Number.isFinite(n)) return fallback;
    return Math.min(max, Math.max(min, n));
  }

  // The preview keeps everything in one local-storage record; unreadable content starts afresh.
  function readPreviewRecord(text) {
    const empty = { events: [], profiles: {}, settings: {} };
    if (typeof text !== "string" || text === "") return empty;
    let parsed;
    try {
      parsed = JSON.parse(text);
    } catch (_) {
      return empty;
    }
    if (!parsed || typeof parsed !== "object" || Array.isArray(parsed)) return empty;
    const isRecord = (v) => v !== null && typeof v === "object" && !Array.isArray(v);
    return {
      events: Array.isArray(parsed.events) ? parsed.events : [],
      profiles: isRecord(parsed.profiles) ? parsed.profiles : {},
      settings: isRecord(parsed.settings) ? parsed.settings : {},
    };
  }

  // An agent error is shown once per distinct text for the page's life, even when it was cleared
  // in between: the agent keeps reporting its last error until something replaces it.
  function errorOnce() {
    let last = "";
    return (text) => {
      if (!text || text === last) return false;
      last = text;
      return true;
    };
  }

  function shortcutPayload(editor, controls) {
    const c = controls || {};
    if (editor === "record") {
      return {
        mode: "record",
        repeat: Math.round(num(c.recordRepeat, 1, 1, 10000)),
        continuous: Boolean(c.recordContinuous),
        speed: num(c.recordSpeed, 1, 0.1, 10),
        countdown: 3,
      };
    }
    return {
      mode: "click",
      repeat: Math.round(num(c.clickRepeat, 1, 1, 10000)),
      continuous: Boolean(c.clickContinuous),
      speed: 1,
      countdown: Math.round(num(c.clickCountdown, 3, 0, 15)),
    };
  }

  const rules = {
    LANGUAGES, ROUTES, TEXT, acceptedLanguage, validToken, helpBuildLine, startRoute, previewFlag,
    shouldAskAgentLanguage, makeTabSessionId, num, readPreviewRecord, errorOnce, shortcutPayload,
  };
  if (typeof module === "object" && module && module.exports) {
    module.exports = rules;
    return;
  }

  // ---- the page ---------------------------------------------------------------------------------
  const document = global.document;
  const i18n = global.qvI18n;
  const t = (key, vars) => i18n.t(key, vars);
  const $ = (id) => document.getElementById(id);

  const state = {
    demo: previewFlag(global.QUOR_VANTILE_PREVIEW, global.location.protocol, global.location.search),
    online: false,
    token: "",
    mode: "idle",
    events: [],
    dirty: false,
    route: "home",
    continuousRunning: false,
    previousRoute: "home",
    profiles: [],
    profileData: {},
    saveOrigin: "click",
    activeEditor: "click",
    currentProfileName: "",
    currentProfileKind: "",
    agentVersion: "",
    toastTimer: null,
    refreshBusy: false,
    screen: { left: 0, top: 0, width: 1280, height: 720 },
  };

  const tabSessionId = makeTabSessionId(global.crypto, Date.now(), Math.random);
  let sessionOpen = false;
  let heartbeat = null;
  let unloading = false;
  let connectBusy = false;
  let toastKeyState = null;
  let badgeState = { kind: "connecting", key: TEXT.connecting, vars: undefined };
  let shortcutTimer = null;
  const newAgentError = errorOnce();

  // ---- toasts ----
  function toast(message) {
    const el = $("toast");
    toastKeyState = null;
    el.textContent = message;
    el.hidden = false;
    clearTimeout(state.toastTimer);
    state.toastTimer = setTimeout(() => {
      el.hidden = true;
      toastKeyState = null;
    }, 3200);
  }

  function toastKey(key, vars) {
    toast(t(key, vars));
    toastKeyState = { key, vars };
  }

  function failureText(error) {
    return error && error.message ? error.message : String(error);
  }

  // ---- connection badge ----
  function setBadge(kind, key, vars) {
    badgeState = { kind, key, vars };
    const badge = $("connection");
    const label = $("connectionLabel");
    // The label is dynamic from here on; a later catalog pass must not put the first text back.
    label.removeAttribute("data-i18n");
    badge.dataset.state = kind;
    label.textContent = t(key, badgeVars());
    badge.title = label.textContent;
  }

  // vars may be a function, so that a language change re-translates "unknown" too.
  function badgeVars() {
    return typeof badgeState.vars === "function" ? badgeState.vars() : badgeState.vars;
  }

  // ---- requests ----
  async function api(path, data) {
    if (!state.online) throw new Error(t(TEXT.notConnected));
    const init = data === undefined
      ? { method: "GET", cache: "no-store" }
      : {
        method: "POST",
        cache: "no-store",
        headers: { "Content-Type": "application/json", "X-Macro-Token": state.token },
        body: JSON.stringify(data),
      };
    const reply = await fetch("/api/" + path, init);
    if (!reply.ok) {
      const body = await reply.text().catch(() => "");
      console.warn("Quor Vantile API response", path, reply.status, body.slice(0, 130));
      throw new Error(t("error.request", { status: reply.status }));
    }
    return reply.json();
  }

  function liveAllowed() {
    if (state.demo) return true;
    if (!state.online) {
      toastKey(TEXT.installFirst);
      return false;
    }
    return true;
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
        .catch(() => {});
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
      if (!reply.ok) throw new Error(t(TEXT.localConnectFailed));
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
      if (!boot || !validToken(boot.token)) throw new Error(t(TEXT.badAgentReply));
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
      if (!state.dirty) await loadTimeline();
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
    state.events = reply && Array.isArray(reply.events) ? reply.events : [];
    state.dirty = false;
    renderAll();
  }

  async function loadProfiles() {
    const reply = await api("profiles");
    state.profiles = reply && Array.isArray(reply.profiles) ? reply.profiles : [];
    renderAll();
  }

  // ---- status polling ----
  async function refresh() {
    if (state.demo || !state.online || state.refreshBusy) return;
    state.refreshBusy = true;
    try {
      const status = await api("status");
      const screen = status && status.screen;
      if (screen && screen.width > 0 && screen.height > 0 &&
          (screen.left !== state.screen.left || screen.top !== state.screen.top ||
           screen.width !== state.screen.width || screen.height !== state.screen.height)) {
        state.screen = { left: screen.left, top: screen.top, width: screen.width, height: screen.height };
      }
      if (status.installPath) $("appInstallPath").textContent = status.installPath;
      const previous = state.mode;
      state.mode = typeof status.mode === "string" && status.mode ? status.mode : "idle";
      state.continuousRunning = state.mode === "playing" && status.continuous === true;
      if (previous !== "idle" && state.mode === "idle") {
        // A recording, playback or overlay ended at the agent: its timeline is the truth now.
        await loadTimeline();
        await syncShortcut();
      }
      statusUI();
      if (newAgentError(status.error)) {
        console.warn("Quor Vantile agent error", status.error);
        toastKey("error.native");
      }
    } catch (error) {
      state.online = false;
      setBadge("offline", TEXT.toolDisconnected);
    } finally {
      state.refreshBusy = false;
    }
  }

  // ---- F7 settings ----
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

  async function syncShortcut() {
    if (state.demo) {
      writePreviewRecord();
      return;
    }
    if (!state.online || state.mode !== "idle") return;
    try {
      await api("hotkeys/config", shortcutPayload(state.activeEditor, editorControls()));
    } catch (error) {
      toastKey(TEXT.shortcutSyncFailed, { v0: failureText(error) });
    }
  }

  function scheduleShortcutSync() {
    clearTimeout(shortcutTimer);
    shortcutTimer = setTimeout(syncShortcut, 230);
  }

  // ---- preview mode ----
  function restorePreviewRecord() {
    let text = null;
    try {
      text = global.localStorage.getItem(PREVIEW_STORAGE_KEY);
    } catch (_) {
      text = null;
    }
    const record = readPreviewRecord(text);
    state.events = record.events;
    state.profileData = record.profiles;
    state.profiles = Object.keys(record.profiles).sort();
    state.previewSettings = record.settings;
  }

  function writePreviewRecord() {
    if (!state.demo) return;
    const record = {
      events: state.events,
      profiles: state.profileData,
      settings: state.previewSettings || {},
    };
    try {
      global.localStorage.setItem(PREVIEW_STORAGE_KEY, JSON.stringify(record));
    } catch (_) {
      // Without storage the preview still works for this page's life.
    }
  }

  // ---- screens ----
  function renderAll() {
    // The editing screens draw their lists here once they hold any.
  }

  function statusUI() {
    const busy = state.mode === "playing" || state.mode === "recording";
    const banner = $("demoRunIndicator");
    banner.hidden = !(state.demo && busy);
    if (!banner.hidden) {
      const title = $("demoRunTitle");
      title.setAttribute("data-i18n", state.mode === "recording" ? TEXT.recording : TEXT.running);
      i18n.apply(title);
    }
  }

  function navigate(route) {
    if (!ROUTES.includes(route)) return;
    if (route === "timeline" && state.route !== "timeline") state.previousRoute = state.route;
    state.route = route;
    if (route === "click" || route === "record") {
      state.activeEditor = route;
      scheduleShortcutSync();
    }
    for (const name of ROUTES) $("view-" + name).hidden = name !== route;
    for (const item of document.querySelectorAll("[data-nav]")) {
      if (item.dataset.nav === route) item.setAttribute("aria-current", "page");
      else item.removeAttribute("aria-current");
    }
    renderAll();
    global.scrollTo(0, 0);
  }

  // ---- help ----
  function openHelp() {
    i18n.apply();
    $("helpBuildInfo").textContent = helpBuildLine(document.documentElement.getAttribute("data-ui-build"), state.agentVersion, i18n.build);
    $("helpDialog").showModal();
  }

  async function copyInstallPath() {
    const path = $("appInstallPath").textContent;
    try {
      await global.navigator.clipboard.writeText(path);
      toastKey(TEXT.pathCopied);
    } catch (_) {
      toastKey(TEXT.cannotCopy, { v0: path });
    }
  }

  // ---- language ----
  function onLanguageChange() {
    const el = $("toast");
    if (!el.hidden) {
      if (toastKeyState) el.textContent = t(toastKeyState.key, toastKeyState.vars);
      else el.hidden = true;
    }
    setBadge(badgeState.kind, badgeState.key, badgeState.vars);
    statusUI();
    renderAll();
    if (!state.demo && state.online) sendLanguage();
  }

  // ---- wiring and start-up ----
  function wire() {
    for (const button of document.querySelectorAll("[data-route]")) {
      button.addEventListener("click", () => navigate(button.dataset.route));
    }
    $("timelineBack").addEventListener("click", () => navigate(state.previousRoute || "home"));
    $("helpButton").addEventListener("click", openHelp);
    $("copyInstallPath").addEventListener("click", copyInstallPath);
    for (const button of document.querySelectorAll("[data-close-dialog]")) {
      button.addEventListener("click", () => button.closest("dialog").close());
    }
    document.addEventListener("quorvantile:language", onLanguageChange);
    global.addEventListener("pagehide", closeTabSession);
    global.addEventListener("beforeunload", closeTabSession);
    // A page restored from the back-forward cache closed its session on the way out: connect
    // again as a fresh load would.
    global.addEventListener("pageshow", (event) => {
      if (!event.persisted || state.demo) return;
      unloading = false;
      state.online = false;
      reconnectAgent(false);
    });
  }

  function start() {
    wire();
    if (state.demo) {
      restorePreviewRecord();
      $("demoNotice").hidden = false;
      setBadge("demo", TEXT.previewBadge);
    } else {
      reconnectAgent(true);
      setInterval(refresh, 1100);
      setInterval(() => {
        if (!state.online) reconnectAgent(false);
      }, 4500);
    }
    statusUI();
    renderAll();
    navigate(startRoute(global.location.search));
  }

  start();
})(typeof window !== "undefined" ? window : globalThis);
