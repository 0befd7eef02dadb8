// Wiring the page's controls to their handlers, then the start.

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
  // click editor
  $("addText").addEventListener("click", addText);
  $("textInput").addEventListener("keydown", (event) => {
    if (event.key === "Enter" && !event.isComposing) {
      event.preventDefault();
      addText();
    }
  });
  $("addShortcut").addEventListener("click", addShortcut);
  $("addWait").addEventListener("click", addWait);
  $("addWaitColor").addEventListener("click", addColorWait);
  $("addPosition").addEventListener("click", addPosition);
  $("openOverlay").addEventListener("click", openOverlay);
  $("positionList").addEventListener("scroll", onPositionsScroll, { passive: true });
  for (const skip of document.querySelectorAll("[data-skip]")) {
    skip.addEventListener("click", () => $(skip.dataset.skip).focus());
  }
  // A focused control scrolls clear of the sticky top bar, however tall zoom or a language
  // makes it.
  const topbar = document.querySelector(".topbar");
  // A control focused inside a list box that scrolls by itself is "in view" to the browser even
  // under the bar: the page moves it clear.
  document.addEventListener("focusin", (event) => {
    if (!topbar || !(event.target instanceof global.Element)) return;
    const bar = topbar.getBoundingClientRect().bottom;
    const box = event.target.getBoundingClientRect();
    if (box.top < bar && box.bottom > 0) global.scrollBy(0, box.top - bar - 12);
  });
  if (topbar && global.ResizeObserver) {
    new global.ResizeObserver(() => {
      document.documentElement.style.scrollPaddingTop = `${topbar.offsetHeight + 12}px`;
    }).observe(topbar);
  }
  for (const button of document.querySelectorAll("[data-preset]")) {
    button.addEventListener("click", () => {
      $("clickRepeat").value = button.dataset.preset;
      onSettingsChanged();
    });
  }
  for (const id of ["clickRepeat", "recordRepeat"]) $(id).addEventListener("input", onSettingsChanged);
  for (const id of ["clickContinuous", "recordContinuous", "clickCountdown", "recordSpeed"]) {
    $(id).addEventListener("change", onSettingsChanged);
  }
  for (const id of ["clickJitterMs", "clickJitterPx", "recordJitterMs", "recordJitterPx"]) {
    $(id).addEventListener("change", scheduleShortcutSync);
  }
  restoreStopOnInput();
  for (const box of document.querySelectorAll("[data-stop-on-input]")) {
    box.addEventListener("change", () => rememberStopOnInput(box.checked));
  }
  $("clickPlay").addEventListener("click", () => play("click"));
  $("recordPlay").addEventListener("click", () => play("record"));
  for (const button of document.querySelectorAll("[data-stop]")) button.addEventListener("click", stopRun);
  $("recordButton").addEventListener("click", () => (state.mode === "recording" ? stopRun() : startRecording()));
  // detailed editor: a step added is shown and focused, however long the list
  const addInTimeline = (step) => {
    append(step);
    const last = state.events.length - 1;
    revealStep("timeline", last, `timeline-${last}-delay_ms`);
  };
  $("tlAddClick").addEventListener("click", () => addInTimeline(centreClick(state.screen)));
  $("tlAddWait").addEventListener("click", () => addInTimeline({ type: "wait", ms: 500, delay_ms: 0 }));
  $("tlAddEnter").addEventListener("click", () => addInTimeline({ type: "hotkey", keys: [13], delay_ms: 100 }));
  $("tlAddText").addEventListener("click", addTypedInTimeline);
  $("tlAddScroll").addEventListener("click", () => addInTimeline({ type: "scroll", x: 500, y: 350, delta: 120, delay_ms: 100 }));
  $("tlAddWaitColor").addEventListener("click", () => {
    addInTimeline(centreColorWait(state.screen));
    toastKey(TEXT.waitColorAdded);
  });
  for (const name of ["sequence", "timeline"]) {
    $(name + "Prev").addEventListener("click", () => pageList(name, -1));
    $(name + "Next").addEventListener("click", () => pageList(name, 1));
    $(name + "Go").addEventListener("click", () => goToStep(name));
    $(name + "GoTo").addEventListener("keydown", (event) => {
      if (event.key === "Enter" && !event.isComposing) {
        event.preventDefault();
        goToStep(name);
      }
    });
  }
  $("applyEdits").addEventListener("click", applyEdits);
  $("clearAll").addEventListener("click", clearAll);
  // saved macros
  for (const button of document.querySelectorAll("[data-save]")) {
    button.addEventListener("click", () => openSaveDialog(button.dataset.save));
  }
  $("quickSaveForm").addEventListener("submit", (event) => {
    event.preventDefault();
    submitSaveDialog();
  });
  $("saveCurrent").addEventListener("click", saveCurrent);
  $("saveName").addEventListener("keydown", (event) => {
    if (event.key === "Enter" && !event.isComposing) saveCurrent();
  });
  $("exportCurrent").addEventListener("click", exportCurrent);
  $("importButton").addEventListener("click", () => $("importFile").click());
  $("undoReplace").addEventListener("click", undoReplace);
  $("offerApply").addEventListener("click", applyOffered);
  wireScreenFit();
  $("importFile").addEventListener("change", () => {
    const chooser = $("importFile");
    const file = chooser.files && chooser.files[0];
    // Reset at once, so that choosing the same file again is a change too.
    chooser.value = "";
    importFile(file);
  });
  // The preview answers F7 and F8 itself; the installed agent owns them system-wide.
  document.addEventListener("keydown", (event) => {
    if (!state.demo || event.repeat) return;
    if (event.key === "F7") {
      event.preventDefault();
      if (state.mode === "idle") play(state.activeEditor);
    } else if (event.key === "F8") {
      event.preventDefault();
      stopRun();
    }
  });
  document.addEventListener("quorvantile:language", onLanguageChange);
  // What is unsent goes before the tab session closes: the close ends the page's requests.
  global.addEventListener("pagehide", sendUnsent);
  document.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") sendUnsent();
  });
  global.addEventListener("pagehide", closeTabSession);
  global.addEventListener("beforeunload", sendUnsent);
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
  renderShortcutChooser();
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
  highlightPreset();
  updateRepeatVisibility();
  renderPage();
  navigate(startRoute(global.location.search), false);
}

start();
