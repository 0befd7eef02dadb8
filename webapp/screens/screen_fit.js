// ---- the screen a macro was made on: the notice before a run and "fit to this screen" ----
// What the agent said last: the screen the working macro was made on and the current one.
// `fit` is the one step "undo fit" takes back: the actions and the screen from before the fit,
// for as long as the actions are still the fitted ones.
const screenState = { madeOn: null, current: null, asked: 0, fit: null };
const SCREEN_ROUTES = ["click", "record", "timeline"];

async function refreshMadeOn() {
  if (state.demo || !state.online) return;
  const asked = ++screenState.asked;
  let reply;
  try {
    reply = await api("screen");
  } catch (_) {
    // The notice keeps what it knew; the next load or poll asks again.
    return;
  }
  if (asked !== screenState.asked) return;
  screenState.madeOn = madeOnRecord(reply && reply.made_on);
  screenState.current = madeOnRecord(reply && reply.current);
  renderScreenNotice();
}

// The screen the working macro was made on goes to the agent, which keeps it beside the macro.
async function sendMadeOn(madeOn) {
  const reply = await api("screen", { made_on: madeOn });
  screenState.asked++;
  screenState.madeOn = madeOnRecord(reply && reply.made_on);
  screenState.current = madeOnRecord(reply && reply.current);
}

function renderScreenNotice() {
  const bar = $("screenBar");
  if (screenState.fit && macroKey(state.events) !== screenState.fit.key) {
    // Edited since the fit: undoing it now would throw those edits away.
    screenState.fit = null;
  }
  const fit = screenState.fit;
  const current = screenState.current;
  const found = screenMismatch(screenState.madeOn, current, state.events);
  const flagged = found.screenDiffers || found.monitorsDiffer || found.outside > 0;
  bar.hidden = state.demo || !SCREEN_ROUTES.includes(state.route) || !current || (!flagged && !fit);
  if (bar.hidden) return;
  const lines = [];
  if (fit) {
    lines.push(t(SCREEN_TEXT.fitted, { v0: rectText(fit.to) }));
  } else {
    if (found.screenDiffers) {
      lines.push(t(SCREEN_TEXT.madeElsewhere, { v0: rectText(screenState.madeOn.screen), v1: rectText(current.screen) }));
    } else if (found.monitorsDiffer) {
      lines.push(t(SCREEN_TEXT.otherMonitors));
    }
    if (found.outside > 0) lines.push(t(SCREEN_TEXT.outside, { v0: found.outside }));
    lines.push(t(SCREEN_TEXT.stillRuns));
  }
  $("screenNotice").textContent = lines.join(" ");
  bar.dataset.state = fit ? "fitted" : "flagged";
  $("screenFit").hidden = fit !== null || !(found.screenDiffers || found.outside > 0);
  $("screenUndoFit").hidden = fit === null;
  $("screenFit").disabled = state.mode !== "idle";
  $("screenUndoFit").disabled = state.mode !== "idle";
}

// One edit the person sees: every position scaled from the screen the macro was made on (or,
// not knowing it, from one that holds all of them) to this one; the macro is made on this
// screen from now on. Its undo puts both back.
async function fitToScreen() {
  const current = screenState.current;
  if (!current || !requireIdle() || !liveAllowed()) return;
  const before = { events: JSON.stringify(state.events), madeOn: screenState.madeOn };
  state.events = fitEvents(state.events, before.madeOn ? before.madeOn.screen : null, current.screen);
  screenState.fit = { before, key: macroKey(state.events), to: current.screen };
  markEdited();
  $("screenUndoFit").focus();
  try {
    await syncEvents();
    await sendMadeOn(current);
  } catch (error) {
    toastFailure(SCREEN_TEXT.fitFailed, error);
  }
  renderScreenNotice();
}

async function undoFit() {
  const fit = screenState.fit;
  if (!fit || !requireIdle() || !liveAllowed()) return;
  screenState.fit = null;
  state.events = JSON.parse(fit.before.events);
  markEdited();
  try {
    await syncEvents();
    await sendMadeOn(fit.before.madeOn);
    toastKey(SCREEN_TEXT.fitUndone);
  } catch (error) {
    toastFailure(SCREEN_TEXT.fitFailed, error);
  }
  renderScreenNotice();
  if (!$("screenFit").hidden) $("screenFit").focus();
}

function wireScreenFit() {
  $("screenFit").addEventListener("click", fitToScreen);
  $("screenUndoFit").addEventListener("click", undoFit);
}
