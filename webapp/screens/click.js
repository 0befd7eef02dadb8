// ---- the click editor: positions, the action list and adding by hand ----
// The screen's one render path: the positions, the action list and the summary beside ▶.
// `editing` is the list whose own box made the change, which keeps its rows (see markEdited).
// Off screen the positions wait until the screen is shown (navigate draws it); the action
// list, at most 300 rows, follows at once.
function renderClickScreen(editing) {
  if (editing !== "positions" && state.route === "click") renderPositions();
  if (editing !== "sequence") renderSequence();
  else renderClickSummary();
}

// The run controls, from the mode.
function renderClickControls() {
  const busy = state.mode !== "idle";
  for (const id of ["clickSaveTop", "clickPlay", "openOverlay", "addWait", "addWaitColor", "clickContinuous"]) $(id).disabled = busy;
  $("clickStop").disabled = !busy;
  const ready = $("clickReady");
  setKeyed(ready, busy ? (state.continuousRunning ? TEXT.readyForever : TEXT.readyBusy) : TEXT.readyIdle);
  ready.classList.toggle("is-busy", busy);
}

// The summary follows the run settings too, which change without an edit of the actions.
function renderClickSummary() {
  $("clickSummary").textContent = clickSummary(state.events.length, $("clickRepeat").value, $("clickContinuous").checked, t);
  // The countdown line says the countdown chosen, not always three seconds.
  const seconds = Number($("clickCountdown").value);
  const hint = $("clickCountdownHint");
  if (seconds === 3) setKeyed(hint, TEXT.countdownThree);
  else if (seconds === 0) setKeyed(hint, TEXT.countdownNone);
  else if (seconds === 1) setKeyed(hint, TEXT.countdownReadyOne);
  else setKeyed(hint, TEXT.countdownReady, { v0: seconds });
}

// A long list of positions is drawn through a window of the rows in view (and a few beyond,
// so that Tab always finds the next one), inside a box of its own that scrolls: 20,000 clicks
// keep a few dozen rows in the page.
const POSITIONS_WINDOWED_FROM = 60;
const POSITION_OVERSCAN = 8;
let positionRowHeight = 0;
let positionScrollFrame = 0;

function positionRow(list, index, number) {
  const step = state.events[index];
  const row = element("li", "position");
  const x = Math.trunc(Number(step.x)) || 0;
  const y = Math.trunc(Number(step.y)) || 0;
  row.innerHTML = t(TEXT.positionRow, { v0: number, v1: x, v2: y });
  for (const input of row.querySelectorAll("input[data-field]")) {
    const field = input.dataset.field;
    input.setAttribute("aria-label", t(field === "x" ? "status.positionX" : "status.positionY", { n: number }));
    input.dataset.focus = `position-${index}-${field}`;
    liveBox(input, "positions", (text) => {
      state.events[index][field] = positionValue(text);
    }, () => {
      input.value = String(state.events[index][field]);
    });
  }
  row.append(removeButton(TEXT.removePosition, t("status.positionIndex", { n: number }), `position-${index}-remove`, () => {
    state.events.splice(index, 1);
    markEdited();
    refocusAfterRemoval(list, Math.max(0, number - 1 - positionWindowFirst(list)), $("addPosition"));
  }));
  return row;
}

function positionWindowFirst(list) {
  const first = list.querySelector(".position[data-number]");
  return first ? Number(first.dataset.number) - 1 : 0;
}

function renderPositions() {
  const list = $("positionList");
  const clicks = [];
  state.events.forEach((step, index) => {
    if (step && step.type === "click") clicks.push(index);
  });
  const windowed = clicks.length >= POSITIONS_WINDOWED_FROM;
  list.classList.toggle("positions--long", windowed);
  let first = 0;
  let last = clicks.length;
  const rowHeight = positionRowHeight || 58;
  if (windowed) {
    const shown = Math.ceil(Math.min(list.clientHeight || 520, 520) / rowHeight);
    first = Math.max(0, Math.floor(list.scrollTop / rowHeight) - POSITION_OVERSCAN);
    last = Math.min(clicks.length, first + shown + 2 * POSITION_OVERSCAN);
  }
  // Blank rows stand for the rows left out above and below, so the box scrolls its full length.
  const spacer = (rows) => {
    const blank = element("li", "positions__spacer");
    blank.setAttribute("aria-hidden", "true");
    blank.style.height = `${rows * rowHeight}px`;
    return blank;
  };
  keepingFocus(list, () => {
    list.textContent = "";
    if (first > 0) list.append(spacer(first));
    for (let n = first; n < last; n++) {
      const row = positionRow(list, clicks[n], n + 1);
      row.dataset.number = String(n + 1);
      list.append(row);
    }
    if (last < clicks.length) list.append(spacer(clicks.length - last));
    if (clicks.length === 0) list.append(element("li", "position position--empty", t(TEXT.noPositions)));
  });
  const measured = list.querySelector(".position[data-number]");
  if (windowed && !positionRowHeight && measured) {
    // Measured once, gap included, so that the spacers stand for the rows left out.
    positionRowHeight = measured.offsetHeight + 8;
  }
}

// Scrolling the long list draws the rows now in view, once a frame.
function onPositionsScroll() {
  if (positionScrollFrame) return;
  positionScrollFrame = global.requestAnimationFrame(() => {
    positionScrollFrame = 0;
    if ($("positionList").classList.contains("positions--long")) renderPositions();
  });
}

function waitEditor(step, index) {
  const box = element("input", "input input--wait");
  box.type = "number";
  box.min = "0.1";
  box.max = "600";
  box.step = "0.1";
  box.value = waitSecondsText(step.ms);
  box.dataset.focus = `sequence-wait-${index}`;
  liveBox(box, "sequence", (text, leaving) => {
    if (state.mode !== "idle") {
      // Refused while a run plays, as every change of the order is; said once the box is left.
      if (leaving) {
        requireIdle();
        box.value = waitSecondsText(step.ms);
      }
      return false;
    }
    step.ms = waitMs(text, Number(step.ms) || 0);
    return true;
  }, () => {
    box.value = waitSecondsText(step.ms);
    toastKey("notice.waitChange", { seconds: step.ms / 1000 });
  });
  return box;
}

function sequenceRow(step, index) {
  const list = $("sequenceList");
  const row = element("li", "seq-row");
  row.dataset.index = String(index);
  const s = step || {};
  row.append(dragHandle(list, index, "sequence"));
  row.append(element("span", "seq-row__num", String(index + 1)));
  const icon = element("span", "seq-row__icon seq-row__icon--" + (s.type === "wait" ? "wait" : s.type === "click" ? "click" : "key"), iconOf(s.type));
  icon.setAttribute("aria-hidden", "true");
  row.append(icon);
  if (s.type === "wait") {
    const label = element("span", "seq-row__label", t(TEXT.typeWait));
    label.id = `sequence-wait-label-${index}`;
    const unit = element("span", "seq-row__unit", t(TEXT.seconds));
    unit.id = `sequence-wait-unit-${index}`;
    const box = waitEditor(s, index);
    box.setAttribute("aria-labelledby", `${label.id} ${unit.id}`);
    const wait = element("span", "seq-row__wait");
    wait.append(box, unit);
    row.append(label, wait);
  } else {
    row.append(element("span", "seq-row__label", stepLabel(s, t)));
  }
  row.append(removeButton(TEXT.removeAction, t("status.actionIndex", { n: index + 1 }), `sequence-remove-${index}`, () => {
    if (!requireIdle()) return;
    state.events.splice(index, 1);
    markEdited();
    refocusAfterRemoval(list, index - windowStart("sequence"), $("addWait"));
  }));
  return row;
}

function renderSequence() {
  const list = $("sequenceList");
  const start = windowStart("sequence");
  keepingFocus(list, () => {
    list.textContent = "";
    state.events.slice(start, start + LIST_LIMIT).forEach((step, offset) => list.append(sequenceRow(step, start + offset)));
  });
  const count = state.events.length;
  const empty = $("sequenceEmpty");
  empty.hidden = count > 0;
  if (!count) empty.innerHTML = t(TEXT.emptySequence);
  // The first view says it shows the first 300; a moved window says its range in the pager.
  const more = $("sequenceMore");
  more.hidden = count <= LIST_LIMIT || start > 0;
  if (!more.hidden) more.textContent = t(TEXT.sequenceMore, { v0: count });
  renderPager("sequence");
  $("sequenceCount").textContent = actionCountText(count, t);
  renderClickSummary();
}

// The shortcut chooser's choices carry words, which follow the language.
function renderShortcutChooser() {
  const select = $("shortcutSelect");
  const chosen = select.value || SHORTCUT_OPTIONS[0].value;
  select.textContent = "";
  for (const option of SHORTCUT_OPTIONS) {
    select.append(new Option(option.text ? t(option.text) : option.label, option.value));
  }
  select.value = chosen;
}

function addText() {
  if (!requireIdle()) return;
  const box = $("textInput");
  const problem = typedTextProblem(box.value);
  if (problem) {
    toastKey(problem);
    box.focus();
    return;
  }
  if (textControlChar(box.value)) {
    toastKey(TEXT.textControl, { v0: state.events.length + 1 });
    box.focus();
    return;
  }
  append({ type: "text", text: box.value, delay_ms: 200 });
  box.value = "";
  toastKey(TEXT.textAdded);
}

function addShortcut() {
  if (!requireIdle()) return;
  const option = SHORTCUT_OPTIONS.find((o) => o.value === $("shortcutSelect").value) || SHORTCUT_OPTIONS[0];
  append({ type: "hotkey", keys: option.keys.slice(), delay_ms: 200 });
  toastKey("notice.shortcutAdded", { key: option.label });
}

function addWait() {
  if (!requireIdle()) return;
  append({ type: "wait", ms: 1000, delay_ms: 0 });
  // The new wait's box, where its time is changed, however long the list: only the list
  // scrolls, the window stays where the user is.
  const last = state.events.length - 1;
  revealStep("sequence", last, `sequence-wait-${last}`, true);
  toastKey(TEXT.waitAdded);
}

// A colour wait from the click editor: added at the middle of the screen and shown in the
// detailed editor, where its point, colour and time-out are set.
function addColorWait() {
  if (!requireIdle()) return;
  append(centreColorWait(state.screen));
  navigate("timeline");
  const last = state.events.length - 1;
  revealStep("timeline", last, `timeline-${last}-color`);
  toastKey(TEXT.waitColorAdded);
}

function addPosition() {
  if (!requireIdle() || !liveAllowed()) return;
  append(centreClick(state.screen));
  openOverlay();
}

async function openOverlay() {
  if (!requireIdle() || !liveAllowed()) return;
  if (state.demo) {
    if (global.confirm(t(TEXT.overlayPreviewOne) + "\n\n" + t(TEXT.overlayPreviewTwo))) {
      global.location.href = "http://127.0.0.1:8765/?start=click";
    }
    return;
  }
  // A colour wait's point is placed on the overlay as a click's is: it needs no click of its own.
  if (!state.events.some((step) => step && (step.type === "click" || step.type === "wait_color"))) append(centreClick(state.screen));
  try {
    await syncEvents();
    await startRun("overlay", {});
    showMode("overlay");
    toastKey(TEXT.overlayOpened);
  } catch (error) {
    toastFailure(TEXT.overlayFailed, error);
  }
}
