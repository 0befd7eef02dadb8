// The page's shell: its state, toasts, the connection badge, the mode, the run settings, the
// drawing helpers the screens share, the render paths, navigation, runs, help and language.

// ---- the page ---------------------------------------------------------------------------------
const document = global.document;
const i18n = global.qvI18n;
const t = (key, vars) => i18n.t(key, vars);
const fail = (key, vars) => keyedError(t, key, vars);
const $ = (id) => document.getElementById(id);

const state = {
  demo: previewFlag(global.QUOR_VANTILE_PREVIEW, global.location.protocol, global.location.search),
  online: false,
  token: "",
  mode: "idle",
  events: [],
  // The agent's revision of the working macro that `events` was edited from; null before the
  // page has read it (or against an agent that names none).
  revision: null,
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
let autoSaveTimer = null;
let previewRunTimer = null;
// Pushes of the timeline run one after another; a failed one does not stop the next.
let pushQueue = Promise.resolve();
// The push on its way, or null; and how many have ended, so that a status reply asked for
// before one ended is not taken for news of another tab.
let pushInFlight = null;
let pushesDone = 0;
// Every change of the actions counts one; sentSerial is the count the agent holds.
let editSerial = 0;
let sentSerial = 0;
// macroKey of the actions at state.revision, the macro the page edits from.
let baseKey = macroKey([]);
// The page's own change that a newer macro at the agent displaced, as JSON; null when none.
let offered = null;
// Bumped by every local change of mode, so that a status reply asked for before the change
// cannot put the old mode back.
let modeEpoch = 0;
// Starts of a recording, playback or overlay still waiting for the agent's answer: the agent
// may be busy already, and refuses timeline pushes and F7 settings until the run ends.
let startsInFlight = 0;
let drag = null;
const newAgentError = errorOnce();
// The actions as last saved under a name or loaded, as JSON; null before either happened.
// The automatic push keeps the agent's copy current, so "dirty" says nothing about whether
// work would be lost: this does.
let keptEvents = null;
// The working macro that the last load or import replaced, for one step of undo.
let replaced = null;

// ---- toasts ----
function toast(message) {
  const el = $("toast");
  toastKeyState = null;
  el.textContent = message;
  el.hidden = false;
  clearTimeout(state.toastTimer);
  state.toastTimer = setTimeout(() => {
    el.textContent = "";
    toastKeyState = null;
  }, 3200);
}

// vars may be a function, called at each translation, so that text built into the message
// (a failure's own words) follows a language change too.
const varsNow = (vars) => (typeof vars === "function" ? vars() : vars);

function toastKey(key, vars) {
  toast(t(key, varsNow(vars)));
  toastKeyState = { key, vars };
}

// A failure in the page's current language: a catalog text when it has one, else its message.
function failureText(error) {
  if (error && error.key) return t(error.key, error.vars);
  return error && error.message ? error.message : String(error);
}

const failureVars = (error) => () => ({ v0: failureText(error) });

// A failed action: its prefix text with the failure in the page's language.
function toastFailure(key, error) {
  toastKey(key, failureVars(error));
}

// An element whose text follows a catalog key that changes with the state: the key is kept
// on the element, so a language change translates it again.
function setKeyed(el, key, vars) {
  if (vars === undefined) {
    el.setAttribute("data-i18n", key);
  } else {
    el.removeAttribute("data-i18n");
  }
  el.textContent = t(key, vars);
}

function setKeyedLabel(el, key) {
  el.setAttribute("data-i18n-aria-label", key);
  el.setAttribute("aria-label", t(key));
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

function liveAllowed() {
  if (state.demo) return true;
  if (!state.online) {
    toastKey(TEXT.installFirst);
    return false;
  }
  return true;
}

function requireIdle() {
  if (state.mode !== "idle") {
    toastKey(TEXT.stopFirst);
    return false;
  }
  return true;
}

// ---- the mode ----
// The mode and whether its run repeats without end change together, only here.
function applyMode(mode, continuous) {
  state.mode = mode;
  state.continuousRunning = mode === "playing" && continuous === true;
}

// A start or stop this page made: the epoch moves on, so that a status reply asked for before
// the change cannot put the old mode back. The agent's own word goes through applyMode alone.
// Alone, for callers that draw the page right after (or, after a stop, once the timeline is in).
function setMode(mode, continuous = false) {
  modeEpoch++;
  applyMode(mode, continuous);
}

// The usual way: the mode changes and every screen's run controls show it at once.
function showMode(mode, continuous = false) {
  setMode(mode, continuous);
  renderRunState();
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
  if (Object.keys(record.settings).length) {
    state.activeEditor = savedProfileMode(record.settings);
    applySettings(record.settings);
  }
}

function writePreviewRecord() {
  if (!state.demo) return;
  const record = {
    events: state.events,
    profiles: state.profileData,
    settings: profileSettings(state.activeEditor, editorControls()),
  };
  try {
    global.localStorage.setItem(PREVIEW_STORAGE_KEY, JSON.stringify(record));
  } catch (_) {
    // Without storage the preview still works for this page's life.
  }
}

// ---- run settings controls ----
function highlightPreset() {
  const preset = presetFor($("clickRepeat").value);
  for (const button of document.querySelectorAll("[data-preset]")) {
    button.setAttribute("aria-pressed", String(Number(button.dataset.preset) === preset));
  }
}

// A chooser shows a value it has no choice for (a file may carry any valid one) as an extra
// choice, rather than falling back to nothing.
function chooseValue(select, value, unitKey) {
  const wanted = String(value);
  // Only the value shown now keeps an extra choice; earlier ones would pile up.
  for (const old of select.querySelectorAll("option[data-extra]")) old.remove();
  const option = [...select.options].find((o) => Number(o.value) === Number(value));
  if (option) {
    select.value = option.value;
    return;
  }
  const extra = document.createElement("option");
  extra.value = wanted;
  extra.textContent = unitKey ? wanted + " " + t(unitKey) : wanted + "×";
  extra.dataset.extra = "";
  select.append(extra);
  select.value = wanted;
}

function updateRepeatVisibility() {
  const busy = state.mode !== "idle";
  const clickLocked = busy || $("clickContinuous").checked;
  $("clickRepeat").disabled = clickLocked;
  for (const button of document.querySelectorAll("[data-preset]")) button.disabled = clickLocked;
  $("recordRepeat").disabled = busy || $("recordContinuous").checked;
}

function applySettings(settings) {
  const changes = appliedControls(settings);
  if ("clickContinuous" in changes) $("clickContinuous").checked = changes.clickContinuous;
  if ("recordContinuous" in changes) $("recordContinuous").checked = changes.recordContinuous;
  if ("clickRepeat" in changes) $("clickRepeat").value = String(changes.clickRepeat);
  if ("recordRepeat" in changes) $("recordRepeat").value = String(changes.recordRepeat);
  if ("clickCountdown" in changes) chooseValue($("clickCountdown"), changes.clickCountdown, TEXT.seconds);
  if ("recordSpeed" in changes) chooseValue($("recordSpeed"), changes.recordSpeed, null);
  onSettingsChanged();
}

// After a run setting changed, by the user or by a loaded macro.
function onSettingsChanged() {
  highlightPreset();
  updateRepeatVisibility();
  renderClickSummary();
  scheduleShortcutSync();
}

// ---- rendering ----
// Re-rendering a list replaces its rows; the focused control gets its focus back in the new row.
function keepingFocus(container, render) {
  const active = document.activeElement;
  const key = active && container.contains(active) ? active.dataset.focus : undefined;
  render();
  if (key) {
    const again = container.querySelector(`[data-focus="${key}"]`);
    if (again) again.focus();
  }
}

// A box of a step: each keystroke goes into the action (`take` stores what the box says, false
// when it refuses it) and so to the agent at once, F7 playing what the page shows; leaving the
// box (`settle`) writes the stored value back in its own form.
function liveBox(box, list, take, settle) {
  let taken = false;
  box.addEventListener("input", () => {
    if (take(box.value, false) === false) return;
    taken = true;
    markEdited(list);
  });
  box.addEventListener("change", () => {
    const kept = take(box.value, true);
    if (kept !== false) {
      // The last keystroke has been taken already; the change then only tidies the box.
      if (!taken) markEdited(list);
      taken = false;
      settle();
      return;
    }
    taken = false;
  });
}

function element(tag, className, text) {
  const el = document.createElement(tag);
  if (className) el.className = className;
  if (text !== undefined) el.textContent = text;
  return el;
}

function iconOf(type) {
  if (type === "click") return "↖";
  if (type === "text" || type === "hotkey") return "⌨";
  if (type === "wait") return "◷";
  if (type === "wait_color") return "◉";
  return "•";
}

// After a row's removal its button is gone: the focus moves to the remove button now in its
// place (or the last one), else to `fallback`, instead of falling back to the page's start.
function refocusAfterRemoval(list, ordinal, fallback) {
  const active = document.activeElement;
  if (active && active !== document.body && document.contains(active)) return;
  const buttons = list.querySelectorAll(".remove-button");
  const next = buttons[Math.min(ordinal, buttons.length - 1)];
  (next || fallback).focus();
}

function removeButton(titleKey, labelText, focusKey, onRemove) {
  const button = element("button", "remove-button", "×");
  button.type = "button";
  button.title = t(titleKey);
  button.setAttribute("aria-label", labelText);
  button.dataset.focus = focusKey;
  button.addEventListener("click", onRemove);
  return button;
}

// ---- long lists: a window of LIST_LIMIT steps each ----
// Where each list's window starts; the first view starts at the first step.
const listWindow = { sequence: 0, timeline: 0 };

// The window's start, kept inside the list as it shrinks.
function windowStart(name) {
  const count = state.events.length;
  if (listWindow[name] >= count) listWindow[name] = Math.max(0, Math.floor((count - 1) / LIST_LIMIT) * LIST_LIMIT);
  return listWindow[name];
}

function moveWindowTo(name, index) {
  listWindow[name] = Math.max(0, Math.floor(index / LIST_LIMIT) * LIST_LIMIT);
}

// The pager under a list: the range shown, the previous and next windows, and "go to step".
function renderPager(name) {
  const count = state.events.length;
  const start = windowStart(name);
  $(name + "Pager").hidden = count <= LIST_LIMIT;
  if (count <= LIST_LIMIT) return;
  $(name + "Prev").disabled = start === 0;
  $(name + "Next").disabled = start + LIST_LIMIT >= count;
  $(name + "Shown").textContent = t(TEXT.pageShown, { v0: start + 1, v1: Math.min(count, start + LIST_LIMIT), v2: count });
  $(name + "GoTo").max = String(count);
}

function drawList(name) {
  if (name === "sequence") renderSequence();
  else renderTimelineScreen();
}

// Shows step `index` of list `name`, moving the window when it lies outside, and puts the
// focus on its control `focusKey`. `listScrolls`: only the list box scrolls (the click
// editor's list), the window stays where the user is.
function revealStep(name, index, focusKey, listScrolls = false) {
  const start = windowStart(name);
  if (index < start || index >= start + LIST_LIMIT) {
    moveWindowTo(name, index);
    drawList(name);
  }
  const list = $(name + "List");
  const target = list.querySelector(`[data-focus="${focusKey}"]`);
  if (!target) return;
  target.focus({ preventScroll: listScrolls });
  const row = target.closest("li");
  if (listScrolls) list.scrollTop = row.offsetTop - list.offsetTop - (list.clientHeight - row.offsetHeight) / 2;
  else row.scrollIntoView({ block: "nearest" });
}

function pageList(name, step) {
  const start = windowStart(name) + step * LIST_LIMIT;
  if (start < 0 || start >= state.events.length) return;
  const pressed = document.activeElement;
  listWindow[name] = start;
  drawList(name);
  $(name + "List").scrollTop = 0;
  // At either end its button turns off: the focus goes to the other one, not the page start.
  if (pressed && pressed.disabled) $(name + (step > 0 ? "Prev" : "Next")).focus();
}

function goToStep(name) {
  const box = $(name + "GoTo");
  const count = state.events.length;
  const n = Number(box.value);
  if (!Number.isInteger(n) || n < 1 || n > count) {
    toastKey(TEXT.goToRange, { v0: count });
    box.focus();
    return;
  }
  revealStep(name, n - 1, `${name}-handle-${n - 1}`, name === "sequence");
}

// ---- reordering (both lists) ----
function listRows(list) {
  return [...list.children].filter((row) => row.dataset.index !== undefined);
}

function clearDragMarks(list) {
  list.classList.remove("is-drop-end");
  for (const row of listRows(list)) row.classList.remove("is-dragging", "is-drop-before");
}

function moveAction(from, to) {
  state.events = moveItem(state.events, from, to);
  markEdited();
}

function dragHandle(list, index, listName) {
  const handle = element("button", "handle", "⠿");
  handle.type = "button";
  handle.setAttribute("aria-label", t(TEXT.handleLabel));
  handle.title = t(TEXT.handleTip);
  handle.dataset.focus = `${listName}-handle-${index}`;
  handle.addEventListener("pointerdown", (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    if (!requireIdle()) return;
    handle.setPointerCapture(event.pointerId);
    drag = { list, from: index, place: index, pointerId: event.pointerId };
    handle.closest("li").classList.add("is-dragging");
  });
  handle.addEventListener("pointermove", (event) => {
    if (!drag || drag.pointerId !== event.pointerId) return;
    const rows = listRows(list);
    // The rows are a window of the list: places count from its first step.
    const first = Number(rows[0].dataset.index);
    const middles = rows.map((row) => {
      const box = row.getBoundingClientRect();
      return box.top + box.height / 2;
    });
    const place = dropPlace(middles, event.clientY);
    drag.place = first + place;
    clearDragMarks(list);
    rows[drag.from - first].classList.add("is-dragging");
    if (place < rows.length) rows[place].classList.add("is-drop-before");
    else list.classList.add("is-drop-end");
  });
  const finish = (commit) => (event) => {
    if (!drag || drag.pointerId !== event.pointerId) return;
    const { from, place } = drag;
    drag = null;
    clearDragMarks(list);
    if (!commit) return;
    const target = dropTarget(from, place);
    if (target === from) return;
    if (!requireIdle()) return;
    moveAction(from, target);
    toastKey(TEXT.orderChanged);
  };
  handle.addEventListener("pointerup", finish(true));
  handle.addEventListener("pointercancel", finish(false));
  // The keyboard's way to reorder: ArrowUp/ArrowDown on a handle, plain or with Alt.
  handle.addEventListener("keydown", (event) => {
    if (event.ctrlKey || event.metaKey || event.shiftKey) return;
    if (event.key !== "ArrowUp" && event.key !== "ArrowDown") return;
    event.preventDefault();
    if (!requireIdle()) return;
    const to = index + (event.key === "ArrowUp" ? -1 : 1);
    if (to < 0 || to >= state.events.length) return;
    moveAction(index, to);
    // Across the window's edge the window follows the step.
    revealStep(listName, to, `${listName}-handle-${to}`, listName === "sequence");
    // Said aloud by screen readers, which see nothing move.
    toastKey(TEXT.orderChanged);
  });
  return handle;
}

// ---- the render paths ----
// Each screen has one function that draws its content from the state (renderClickScreen,
// renderRecordScreen, renderTimelineScreen, renderSavedScreen, in their parts) and the editors
// one that draws their run controls from the mode. Callers change the state and call one of
// these, never a list's own drawing.

// The run controls of every screen, from the mode. They are apart from the screens' content: the
// status poll draws them every second, and redrawing a list then would take the box being typed
// in away from under the user.
// ▶ and ■ take turns being usable: the one just pressed hands the focus to the other, which
// is usable now, instead of letting it fall to the page's start.
const RUN_PARTNERS = { clickPlay: "clickStop", clickStop: "clickPlay", recordPlay: "recordPlayStop",
  recordPlayStop: "recordPlay", recordStop: "recordButton" };

function renderRunState() {
  const active = document.activeElement;
  renderClickControls();
  renderRecordControls();
  updateRepeatVisibility();
  if (active && active.disabled && RUN_PARTNERS[active.id]) {
    const partner = $(RUN_PARTNERS[active.id]);
    if (partner && !partner.disabled) partner.focus();
  }
  const recording = state.mode === "recording";
  const banner = $("demoRunIndicator");
  banner.hidden = !(state.demo && (state.mode === "playing" || recording));
  if (!banner.hidden) setKeyed($("demoRunTitle"), recording ? TEXT.recording : TEXT.running);
  renderScreenNotice();
}

// Every screen that shows the working macro's actions, and the run controls (▶ of the recorded
// one needs an action). `editing` names the list whose own box made the change ("positions",
// "sequence", "timeline"): that list already shows the new value, and redrawing it under the
// user's Tab would lose the focus on its way.
function renderMacroScreens(editing) {
  renderClickScreen(editing);
  renderRecordScreen();
  renderTimelineScreen(editing);
  renderRunState();
}

// The whole page from the state: after the macro was replaced, the agent was reached or the
// language changed.
function renderPage() {
  renderMacroScreens();
  renderSavedScreen();
}

const SCREEN_RENDERERS = {
  home: () => {},
  click: () => renderClickScreen(),
  record: () => renderRecordScreen(),
  timeline: () => renderTimelineScreen(),
  saved: () => renderSavedScreen(),
};

// Every change of the working macro's actions ends here: the preview keeps it, every screen
// shows it, and it goes to the agent after a pause.
function markEdited(editing) {
  state.dirty = true;
  editSerial++;
  writePreviewRecord();
  renderMacroScreens(editing);
  scheduleAutoSave();
}

// ---- navigation ----
// `focus`: the user moved here, so the focus goes to the new screen's heading, which screen
// readers then read out; left where it was, it would fall back to the page's start unheard.
function navigate(route, focus = true) {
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
  SCREEN_RENDERERS[route]();
  renderScreenNotice();
  global.scrollTo(0, 0);
  if (focus) {
    const heading = $("view-" + route).querySelector("h1");
    heading.tabIndex = -1;
    heading.focus({ preventScroll: true });
  }
}

// Adding by hand, from the click editor or the detailed one.
function append(step) {
  state.events.push(step);
  // The list on screen moves on to show it; the other keeps its view.
  if (state.route === "click" || state.route === "timeline") {
    moveWindowTo(state.route === "click" ? "sequence" : "timeline", state.events.length - 1);
  }
  markEdited();
}

// ---- runs ----
async function play(editor) {
  if (!requireIdle() || !liveAllowed()) return;
  if (state.events.length === 0) {
    toastKey(editor === "record" ? TEXT.playEmptyRecord : TEXT.playEmptyClick);
    return;
  }
  const controls = editorControls();
  const body = { ...playSettings(editor, controls), ...runOptions(editor, controls) };
  if (state.demo) {
    showMode("playing", body.continuous);
    toastKey(TEXT.previewPlaying, { v0: t(body.continuous ? TEXT.previewForever : TEXT.previewOnce) });
    clearTimeout(previewRunTimer);
    if (!body.continuous) {
      previewRunTimer = setTimeout(() => {
        if (state.mode !== "playing") return;
        showMode("idle");
        toastKey(TEXT.previewFinished);
      }, 2000);
    }
    return;
  }
  try {
    await syncEvents();
    await startRun("play", body);
    showMode("playing", body.continuous);
    toastKey(body.continuous ? TEXT.playingForever : TEXT.playingOnce);
  } catch (error) {
    toastFailure(TEXT.playFailed, error);
  }
}

const PREVIEW_SAMPLES = [
  { type: "move", x: 300, y: 240, delay_ms: 0 },
  { type: "click", x: 300, y: 240, button: "left", delay_ms: 450 },
  { type: "key_down", key: 13, delay_ms: 300 },
  { type: "key_up", key: 13, delay_ms: 80 },
];

async function stopRun() {
  if (state.mode === "idle") return;
  if (state.demo) {
    const was = state.mode;
    clearTimeout(previewRunTimer);
    showMode("idle");
    if (was === "recording") {
      state.events = PREVIEW_SAMPLES.map((step) => ({ ...step }));
      markEdited();
      toastKey(TEXT.previewSamples);
    } else {
      toastKey(TEXT.previewStopped);
    }
    return;
  }
  try {
    await api("stop", {});
    // The controls free up only with the agent's timeline in place (loadTimeline draws the
    // page): a ▶ before that would push the old actions over what the run or overlay made.
    setMode("idle");
    await loadTimeline();
    scheduleShortcutSync();
    toastKey(TEXT.stopped);
  } catch (error) {
    toastFailure(TEXT.stopFailed, error);
  }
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
  if (el.textContent !== "") {
    if (toastKeyState) el.textContent = t(toastKeyState.key, varsNow(toastKeyState.vars));
    else el.textContent = "";
  }
  setBadge(badgeState.kind, badgeState.key, badgeState.vars);
  renderShortcutChooser();
  for (const extra of document.querySelectorAll("#clickCountdown option[data-extra]")) {
    extra.textContent = extra.value + " " + t(TEXT.seconds);
  }
  renderPage();
  if (!state.demo && state.online) sendLanguage();
}
