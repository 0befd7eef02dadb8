// ---- the detailed editor: every action with all its fields ----
function numberField(step, index, field, labelKey, min, max) {
  const label = element("label", "field");
  const caption = element("span", "field__label", labelKey.startsWith("ui.") ? t(labelKey) : labelKey);
  const box = element("input", "input input--field");
  box.type = "number";
  box.min = String(min);
  box.max = String(max);
  box.step = "1";
  box.value = String(Number(step[field]) || 0);
  box.dataset.focus = `timeline-${index}-${field}`;
  liveBox(box, "timeline", (text) => {
    step[field] = fieldValue(text, min, max, Number(step[field]) || 0);
  }, () => {
    box.value = String(step[field]);
  });
  label.append(caption, box);
  return label;
}

function textField(step, index) {
  const label = element("label", "field field--wide");
  const box = element("input", "input input--field");
  box.type = "text";
  box.maxLength = 200;
  box.value = String(step.text ?? "");
  box.dataset.focus = `timeline-${index}-text`;
  // A text that cannot be stored is kept out of the action as it is typed, and refused aloud
  // (the box showing the stored text again) once the box is left.
  liveBox(box, "timeline", (text, leaving) => {
    const problem = text === "" ? TEXT.emptyTextRefused : codePoints(text) > 200 ? TEXT.textTooLong
      : textControlChar(text) ? TEXT.textControl : null;
    if (problem) {
      if (leaving) {
        toastKey(problem, problem === TEXT.textControl ? { v0: index + 1 } : undefined);
        box.value = String(step.text ?? "");
      }
      return false;
    }
    step.text = text;
    return true;
  }, () => {});
  label.append(element("span", "field__label", t(TEXT.fieldText)), box);
  return label;
}

function keysField(step, index) {
  const label = element("label", "field field--wide");
  const select = element("select", "input input--field");
  select.dataset.focus = `timeline-${index}-keys`;
  for (const option of SHORTCUT_OPTIONS) {
    select.append(new Option(option.text ? t(option.text) : option.label, option.value));
  }
  const current = shortcutOption(step.keys);
  if (current) {
    select.value = current.value;
  } else {
    const other = new Option(shortcutLabel(step.keys), "");
    select.prepend(other);
    select.value = "";
  }
  select.addEventListener("change", () => {
    const chosen = SHORTCUT_OPTIONS.find((option) => option.value === select.value);
    if (!chosen) return;
    step.keys = chosen.keys.slice();
    markEdited("timeline");
  });
  label.append(element("span", "field__label", t(TEXT.fieldKeys)), select);
  return label;
}

// The colour under a step's point now, as GET /api/pixel reads it for this tab.
async function screenColorAt(step) {
  if (!state.online) throw fail(TEXT.notConnected);
  let reply;
  try {
    reply = await fetch("/api/pixel?" + pixelQuery(step), { cache: "no-store", headers: { "X-Macro-Token": state.token } });
  } catch (_) {
    throw fail(TEXT.notConnected);
  }
  if (!reply.ok) throw fail(TEXT.pickFailed);
  const color = colorValue((await reply.json().catch(() => ({}))).color);
  if (!color) throw fail(TEXT.badAgentReply);
  return color;
}

// A colour wait's own fields: the colour (its box is the swatch), "pick", the tolerance, until
// shown or gone, the time-out, and the overlay, where its point is placed like a click's.
function colorWaitFields(step, index) {
  const colorLabel = element("label", "field");
  const colorBox = element("input", "input input--color");
  colorBox.type = "color";
  colorBox.value = colorValue(step.color) || "#000000";
  colorBox.dataset.focus = `timeline-${index}-color`;
  liveBox(colorBox, "timeline", (text) => {
    const color = colorValue(text);
    if (!color) return false;
    step.color = color;
    return true;
  }, () => {});
  colorLabel.append(element("span", "field__label", t(TEXT.fieldColor)), colorBox);

  const pick = element("button", "button button--secondary button--small step-row__pick", t(TEXT.pickColor));
  pick.type = "button";
  pick.dataset.focus = `timeline-${index}-pick`;
  pick.addEventListener("click", async () => {
    if (!requireIdle()) return;
    try {
      const color = await screenColorAt(step);
      step.color = color;
      markEdited();
      toastKey(TEXT.colorPicked, { v0: color });
    } catch (error) {
      toastKey(TEXT.pickFailed);
    }
  });

  const untilLabel = element("label", "field");
  const until = element("select", "input input--field input--until");
  until.dataset.focus = `timeline-${index}-until`;
  until.append(new Option(t(TEXT.untilShown), "shown"), new Option(t(TEXT.untilGone), "gone"));
  until.value = step.until === "gone" ? "gone" : "shown";
  until.addEventListener("change", () => {
    // "shown" is the agent's default: the step leaves it out, as the agent writes it.
    if (until.value === "gone") step.until = "gone";
    else delete step.until;
    markEdited("timeline");
  });
  untilLabel.append(element("span", "field__label", t(TEXT.fieldUntil)), until);

  const place = element("button", "button button--secondary button--small step-row__pick", t(TEXT.placeOnScreen));
  place.type = "button";
  place.dataset.focus = `timeline-${index}-place`;
  place.addEventListener("click", () => openOverlay());

  return [colorLabel, pick, numberField(step, index, "tolerance", TEXT.fieldTolerance, 0, 255), untilLabel,
    numberField(step, index, "ms", TEXT.fieldTimeout, 1, 600000), place];
}

function timelineRow(step, index) {
  const list = $("timelineList");
  const s = step || {};
  const row = element("li", "step-row");
  row.dataset.index = String(index);
  row.append(dragHandle(list, index, "timeline"));
  row.append(element("span", "step-row__num", String(index + 1)));
  row.append(element("span", "step-row__name", displayName(s.type, t)));
  const fields = element("div", "step-row__fields");
  fields.append(numberField(s, index, "delay_ms", TEXT.fieldDelay, 0, 600000));
  if (POINTER_TYPES.includes(s.type)) {
    fields.append(numberField(s, index, "x", "X", -100000, 100000), numberField(s, index, "y", "Y", -100000, 100000));
  }
  if (s.type === "wait") fields.append(numberField(s, index, "ms", TEXT.fieldMs, 0, 600000));
  if (s.type === "scroll") fields.append(numberField(s, index, "delta", TEXT.fieldDelta, -12000, 12000));
  if (s.type === "key_down" || s.type === "key_up") fields.append(numberField(s, index, "key", TEXT.fieldKey, 1, 254));
  if (s.type === "text") fields.append(textField(s, index));
  if (s.type === "hotkey") fields.append(keysField(s, index));
  if (s.type === "wait_color") fields.append(...colorWaitFields(s, index));
  row.append(fields);
  row.append(removeButton(TEXT.remove, t("status.actionIndex", { n: index + 1 }), `timeline-remove-${index}`, () => {
    if (!requireIdle()) return;
    state.events.splice(index, 1);
    markEdited();
    refocusAfterRemoval(list, index - windowStart("timeline"), $("tlAddClick"));
  }));
  return row;
}

// The screen's one render path. `editing` is "timeline" when one of its own boxes made the
// change: the rows already show it (see markEdited).
function renderTimelineScreen(editing) {
  // Off screen nothing: navigate draws it when it is shown.
  if (editing === "timeline" || state.route !== "timeline") return;
  const list = $("timelineList");
  const start = windowStart("timeline");
  keepingFocus(list, () => {
    list.textContent = "";
    state.events.slice(start, start + LIST_LIMIT).forEach((step, offset) => list.append(timelineRow(step, start + offset)));
  });
  const count = state.events.length;
  $("timelineEmpty").hidden = count > 0;
  const more = $("timelineMore");
  more.hidden = count <= LIST_LIMIT || start > 0;
  if (!more.hidden) more.textContent = t(TEXT.timelineMore, { v0: count });
  renderPager("timeline");
}

function addTypedInTimeline() {
  const answer = global.prompt(t(TEXT.textPrompt));
  if (answer === null || answer === "") return;
  if (codePoints(answer) > 200) {
    toastKey(TEXT.textTooLong);
    return;
  }
  if (textControlChar(answer)) {
    toastKey(TEXT.textControl, { v0: state.events.length + 1 });
    return;
  }
  append({ type: "text", text: answer, delay_ms: 200 });
  const last = state.events.length - 1;
  revealStep("timeline", last, `timeline-${last}-text`);
}

async function applyEdits() {
  if (!liveAllowed()) return;
  try {
    await syncEvents();
    toastKey(TEXT.editsApplied);
    navigate(state.previousRoute || "home");
  } catch (error) {
    toastFailure(TEXT.applyFailed, error);
  }
}

function clearAll() {
  if (!global.confirm(t(TEXT.clearAllQuestion))) return;
  state.events = [];
  markEdited();
}
