// ---- the saved screen: the library, files, and saving from the editors ----
// The screen's one render path: the library and the feedback line under it.
function renderSavedScreen() {
  renderLibrary();
  renderFeedback();
}

function renderLibrary() {
  const list = $("libraryList");
  keepingFocus(list, () => {
    list.textContent = "";
    state.profiles.forEach((name, index) => {
      const row = element("li", "library__row");
      row.innerHTML = t(TEXT.libraryRow);
      const nameEl = row.querySelector(".library__name");
      nameEl.textContent = name;
      nameEl.id = `library-name-${index}`;
      for (const button of row.querySelectorAll("[data-action]")) {
        button.setAttribute("aria-describedby", nameEl.id);
        button.dataset.focus = `library-${index}-${button.dataset.action}`;
        const action = { load: loadNamed, export: exportSaved, delete: deleteNamed }[button.dataset.action];
        button.addEventListener("click", () => action(name));
      }
      list.append(row);
    });
  });
  $("libraryEmpty").hidden = state.profiles.length > 0;
}

// The saved screen's feedback line keeps its key, so that a language change says it again.
let feedbackState = null;
function showFeedback(key, vars) {
  feedbackState = { key, vars };
  renderFeedback();
}

function renderFeedback() {
  const line = $("libraryFeedback");
  line.textContent = feedbackState ? t(feedbackState.key, varsNow(feedbackState.vars)) : "";
}

function renderDialogTexts() {
  const record = state.saveOrigin === "record";
  setKeyed($("quickSaveTitle"), record ? TEXT.dialogTitleRecord : TEXT.dialogTitleClick);
  setKeyed($("quickSaveDesc"), record ? TEXT.dialogDescRecord : TEXT.dialogDescClick);
}

// ---- saved macros ----
async function storeProfile(rawName, kind) {
  const name = String(rawName ?? "").trim();
  if (!requireIdle() || !liveAllowed()) return false;
  if (name === "") {
    toastKey(TEXT.nameMissing);
    return false;
  }
  if (codePoints(name) > 48) {
    toastKey(TEXT.nameTooLong);
    return false;
  }
  if (state.events.length === 0) {
    toastKey(kind === "record" ? TEXT.saveEmptyRecord : TEXT.saveEmptyClick);
    return false;
  }
  try {
    const names = await libraryNames();
    if (names.includes(name) && !global.confirm(t("notice.overwrite", { name }))) return false;
    const settings = profileSettings(kind, editorControls());
    if (state.demo) {
      state.profileData[name] = { events: JSON.parse(JSON.stringify(state.events)), settings };
      writePreviewRecord();
    } else {
      await syncEvents();
      // Saved only while the agent still holds the macro this page shows.
      const save = state.revision === null ? { name, settings } : { name, settings, revision: state.revision };
      try {
        await api("profiles/save", save);
      } catch (error) {
        if (error.status === 409 && error.refusal === "Stale") {
          await loadTimeline();
          throw staleFailure();
        }
        throw error;
      }
    }
    state.dirty = false;
    keptEvents = JSON.stringify(state.events);
    state.currentProfileName = name;
    state.currentProfileKind = kind;
    await loadProfiles();
    $("saveName").value = name;
    toastKey("notice.saved", { name });
    return true;
  } catch (error) {
    toastFailure(TEXT.saveFailed, error);
    return false;
  }
}

function saveCurrent() {
  const box = $("saveName");
  if (box.value.trim() === "") {
    toastKey(TEXT.nameMissing);
    box.focus();
    return;
  }
  storeProfile(box.value, state.activeEditor);
}

function openSaveDialog(kind) {
  if (!requireIdle() || !liveAllowed()) return;
  if (state.events.length === 0) {
    toastKey(kind === "record" ? TEXT.dialogEmptyRecord : TEXT.dialogEmptyClick);
    return;
  }
  state.saveOrigin = kind;
  renderDialogTexts();
  const box = $("quickSaveName");
  box.value = state.currentProfileKind === kind ? state.currentProfileName : "";
  $("quickSaveDialog").showModal();
  box.focus();
  box.select();
}

async function submitSaveDialog() {
  const button = $("quickSaveSubmit");
  if (button.disabled) return;
  button.disabled = true;
  setKeyed($("quickSaveSubmitLabel"), TEXT.saving);
  try {
    if (await storeProfile($("quickSaveName").value, state.saveOrigin)) $("quickSaveDialog").close();
  } finally {
    button.disabled = false;
    setKeyed($("quickSaveSubmitLabel"), TEXT.saveSubmit);
  }
}

// Whether replacing the working macro would lose work: it has actions that were neither saved
// under a name nor loaded as they are now.
function workAtRisk() {
  return state.events.length > 0 && JSON.stringify(state.events) !== keptEvents;
}

function workingMacro() {
  return {
    events: JSON.parse(JSON.stringify(state.events)),
    settings: profileSettings(state.activeEditor, editorControls()),
    name: state.currentProfileName,
    kind: state.currentProfileKind,
    editor: state.activeEditor,
    kept: keptEvents,
  };
}

function offerUndo(macro) {
  replaced = macro && macro.events.length > 0 ? macro : null;
  $("undoBar").hidden = replaced === null;
}

// Puts back the working macro that the last load or import replaced.
async function undoReplace() {
  if (!replaced || !requireIdle() || !liveAllowed()) return;
  if (workAtRisk() && !global.confirm(t(TEXT.loadOverQuestion))) return;
  const back = replaced;
  try {
    await settlePushes();
    state.events = back.events;
    applySettings(back.settings);
    state.currentProfileName = back.name;
    state.currentProfileKind = back.kind;
    state.activeEditor = back.editor;
    await syncEvents();
    keptEvents = back.kept;
    offerUndo(null);
    renderPage();
    navigate(back.editor);
    toastKey(TEXT.undoDone);
  } catch (error) {
    if (error.stale) {
      toastFailure(TEXT.autoSaveFailed, error);
      return;
    }
    state.dirty = true;
    editSerial++;
    scheduleAutoSave();
    toastFailure(TEXT.autoSaveFailed, error);
  }
}

// Makes a loaded or imported macro the working one in the page.
function takeMacro(events, settings, name, kind) {
  keptEvents = JSON.stringify(events);
  state.events = JSON.parse(keptEvents);
  applySettings(settings);
  state.currentProfileName = name;
  state.currentProfileKind = kind;
  state.activeEditor = kind;
  editSerial++;
  sentSerial = editSerial;
  state.dirty = false;
  writePreviewRecord();
  refreshMadeOn();
}

// A macro the agent now holds at `revision`, as the page shows it.
function heldAt(events, revision) {
  state.revision = revision;
  baseKey = macroKey(events);
}

async function loadNamed(name) {
  if (!requireIdle() || !liveAllowed()) return;
  if (workAtRisk() && !global.confirm(t(TEXT.loadOverQuestion))) return;
  const before = workingMacro();
  try {
    await settlePushes();
    let events;
    let settings = null;
    let revision = null;
    if (state.demo) {
      const entry = previewEntry(state.profileData[name]);
      if (!entry) throw fail(TEXT.previewMissing);
      events = entry.events;
      settings = entry.settings;
    } else {
      const loaded = await apiWithRevision("profiles/load", { name });
      const reply = loaded.body;
      revision = loaded.revision;
      if (reply && Array.isArray(reply.events)) {
        events = reply.events;
      } else {
        const read = await apiWithRevision("events");
        events = read.body.events;
        revision = read.revision;
      }
      settings = reply && isRecord(reply.settings) ? reply.settings : null;
    }
    if (!Array.isArray(events)) throw fail(TEXT.noActionList);
    const kind = savedProfileMode(settings);
    takeMacro(events, settings, name, kind);
    if (!state.demo) heldAt(events, revision);
    offerUndo(before);
    renderPage();
    navigate(kind);
    showFeedback("notice.loaded", { name });
    toastKey("notice.loaded", { name });
    scheduleShortcutSync();
  } catch (error) {
    showFeedback(TEXT.loadFailed, failureVars(error));
    toastFailure(TEXT.loadFailed, error);
  }
}

async function deleteNamed(name) {
  if (!requireIdle()) return;
  if (!global.confirm(t("notice.delete", { name }))) return;
  try {
    if (state.demo) {
      delete state.profileData[name];
      writePreviewRecord();
    } else {
      await api("profiles/delete", { name });
    }
    const place = state.profiles.indexOf(name);
    await loadProfiles();
    // The row and its button are gone: the focus goes to the delete button now in its place
    // (or the last one), else to the import button.
    const buttons = $("libraryList").querySelectorAll('[data-action="delete"]');
    (buttons[Math.min(Math.max(place, 0), buttons.length - 1)] || $("importButton")).focus();
    toastKey(TEXT.deleted);
  } catch (error) {
    toastFailure(TEXT.deleteFailed, error);
  }
}

function downloadMacro(file, fileName) {
  // Compact: the file is no larger than the push that put the actions at the agent, so every
  // export imports back, 20,000 actions included.
  const blob = new Blob([JSON.stringify(file)], { type: "application/json;charset=utf-8" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = fileName;
  link.hidden = true;
  document.body.append(link);
  link.click();
  link.remove();
  // The download has taken its bytes long before; until then the object must stay.
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}

function exportCurrent() {
  const name = state.currentProfileName || $("saveName").value.trim() || UNNAMED;
  const kind = state.currentProfileKind || state.activeEditor;
  const fileName = exportFileName(name, new Date());
  const file = macroFile(name, kind, state.events, profileSettings(kind, editorControls()));
  // The screen it was made on, when known, as a member of its own that an import which does
  // not know it passes over.
  if (!state.demo && screenState.madeOn) file.made_on = screenState.madeOn;
  downloadMacro(file, fileName);
  showFeedback(TEXT.exportedCurrent, { v0: fileName });
  toastKey(TEXT.exportedCurrentToast, { v0: fileName });
}

async function exportSaved(name) {
  try {
    let events;
    let settings;
    let madeOn = null;
    if (state.demo) {
      const entry = previewEntry(state.profileData[name]);
      if (!entry) throw fail(TEXT.exportMissing);
      events = entry.events;
      settings = entry.settings;
    } else {
      const reply = await api("profiles/read", { name });
      events = reply && reply.events;
      settings = reply && isRecord(reply.settings) ? reply.settings : null;
      if (Array.isArray(events)) madeOn = madeOnRecord((await api("screen/profile", { name })).made_on);
    }
    if (!Array.isArray(events)) throw fail(TEXT.exportNoList);
    const fileName = exportFileName(name, new Date());
    const saved = macroFile(name, savedProfileMode(settings), events, settings || {});
    if (madeOn) saved.made_on = madeOn;
    downloadMacro(saved, fileName);
    showFeedback("notice.exported", { filename: fileName });
    toastKey(TEXT.exportedSavedToast, { v0: name });
  } catch (error) {
    showFeedback(TEXT.exportFailed, failureVars(error));
    toastFailure(TEXT.exportFailed, error);
  }
}

async function importFile(file) {
  if (!file || !requireIdle() || !liveAllowed()) return;
  try {
    if (file.size > MAX_IMPORT_BYTES) throw fail(TEXT.fileTooLarge);
    let content;
    try {
      content = JSON.parse(await file.text());
    } catch (_) {
      throw fail(TEXT.importNotMacro);
    }
    const macro = normalizedImport(content, file.name, t);
    if (workAtRisk() && !global.confirm(t(TEXT.importOverQuestion))) return;
    const before = workingMacro();
    const names = await libraryNames();
    if (names.includes(macro.name) && !global.confirm(t("notice.overwrite", { name: macro.name }))) return;
    await settlePushes();
    let revision = null;
    if (!state.demo) {
      revision = await pushReplacing(macro.events);
      // The file's screen (none when it names none) goes with its actions, and so into the
      // saved macro below.
      await sendMadeOn(madeOnRecord(content.made_on));
    }
    takeMacro(macro.events, macro.settings, macro.name, macro.kind);
    if (!state.demo) heldAt(macro.events, revision);
    offerUndo(before);
    if (state.demo) {
      state.profileData[macro.name] = { events: JSON.parse(JSON.stringify(macro.events)), settings: macro.settings };
      writePreviewRecord();
    } else {
      await api("profiles/save", { name: macro.name, settings: profileSettings(macro.kind, editorControls()) });
    }
    await loadProfiles();
    $("saveName").value = macro.name;
    renderPage();
    navigate(macro.kind);
    showFeedback("notice.fileLoaded", { name: macro.name });
    toastKey("notice.fileLoaded", { name: macro.name });
  } catch (error) {
    showFeedback(TEXT.importFailed, failureVars(error));
    toastFailure(TEXT.importFailed, error);
  }
}
