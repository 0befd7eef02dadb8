// ---- the record editor ----
// The screen's one render path: what was recorded.
function renderRecordScreen() {
  renderRecordSummary();
  renderRecordWarnings();
}

// ---- what the recording could not see ----
// The agent counts it while a recording runs and keeps it after the stop, until the next
// recording starts: the diagnostics reply's "recording" member as last read, or null.
let recordWarnings = null;

// Asked by the status poll while a recording runs and once more when it has ended.
async function loadRecordWarnings() {
  let diagnostics;
  try {
    diagnostics = await api("diagnostics");
  } catch (_) {
    return; // the next poll asks again
  }
  recordWarnings = diagnostics && diagnostics.recording ? diagnostics.recording : null;
  renderRecordWarnings();
}

function renderRecordWarnings() {
  const lines = recordWarningLines(recordWarnings, t);
  $("recordWarnings").hidden = lines.length === 0;
  const list = $("recordWarningList");
  list.textContent = "";
  for (const line of lines) list.append(element("li", "stage__warning", line));
}

// The run controls, from the mode: the record button, ▶ and ■, and the stage's words.
function renderRecordControls() {
  const busy = state.mode !== "idle";
  const recording = state.mode === "recording";
  const playing = state.mode === "playing";
  for (const id of ["recordSaveTop", "recordContinuous"]) $(id).disabled = busy;
  const recordButton = $("recordButton");
  recordButton.disabled = busy && !recording;
  recordButton.classList.toggle("is-recording", recording);
  setKeyedLabel(recordButton, recording ? TEXT.stopRecording : TEXT.startRecording);
  for (const id of ["recordStop", "recordPlayStop"]) $(id).disabled = !busy;
  setKeyed($("recordStopLabel"), recording ? TEXT.stopRecording : TEXT.stopRun);
  $("recordPlay").disabled = busy || state.events.length === 0;
  $("recordStage").classList.toggle("is-live", recording);
  setKeyed($("recordStatus"), recording ? TEXT.statusRecording : playing ? TEXT.statusPlaying
    : state.mode === "overlay" ? TEXT.statusOverlay : TEXT.statusIdle);
  setKeyed($("recordHeadline"), recording ? TEXT.headRecording
    : playing ? (state.continuousRunning ? TEXT.headForever : TEXT.headPlaying) : TEXT.headIdle);
  setKeyed($("recordExplain"), recording ? TEXT.explainRecording : playing ? TEXT.explainPlaying : TEXT.explainIdle);
}

function renderRecordSummary() {
  const count = state.events.length;
  $("recordSummaryLine").textContent = count ? recordedText(count, t) : t(TEXT.nothingRecorded);
  $("recordCountLine").innerHTML = recordCountMarkup(count, t);
  const list = $("recordPreview");
  list.textContent = "";
  state.events.slice(0, 4).forEach((step, index) => {
    list.append(element("li", "record-preview__item", `${index + 1}. ${stepLabel(step, t)}`));
  });
  const more = $("recordMore");
  more.hidden = count <= 4;
  if (count > 4) more.textContent = t(TEXT.moreRecorded, { v0: count - 4 });
  $("recordEmpty").hidden = count > 0;
}

async function startRecording() {
  if (!requireIdle() || !liveAllowed()) return;
  if (state.events.length > 0 && !global.confirm(t(TEXT.recordOverQuestion))) return;
  if (state.demo) {
    setMode("recording");
    state.events = [];
    markEdited();
    toastKey(TEXT.previewRecording);
    return;
  }
  try {
    clearTimeout(autoSaveTimer);
    autoSaveTimer = null;
    await startRun("record", {});
    // The recording replaces the macro at the agent; the page reads it back when it ends.
    state.events = [];
    recordWarnings = null;
    editSerial++;
    sentSerial = editSerial;
    state.dirty = false;
    setMode("recording");
    renderPage();
    toastKey(TEXT.recordStarted);
  } catch (error) {
    toastFailure(TEXT.recordFailed, error);
  }
}
