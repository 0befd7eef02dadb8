"use strict";
(function () {
  const TEXT = {
    badQuery: "ui.55f51310fa8d",
    notResponding: "ui.99f2acf7ff65",
    notConfirmed: "ui.a44379eb42c1",
    success: "ui.76a550de6aa2",
    failed: "ui.cccfc8c6f5d5",
  };
  const LANGUAGES = ["ko", "en", "ja", "zh-CN"];
  const i18n = window.qvI18n;
  const message = document.getElementById("message");
  const params = new URLSearchParams(location.search);

  // A stop carries either a catalog key (translated when shown) or a text of its own.
  class Stop extends Error {
    constructor(key) {
      super(key);
      this.key = key;
    }
  }

  function show(key) {
    // Keep the marker in step, so a later re-translation shows this text and not the first one.
    message.setAttribute("data-i18n", key);
    message.textContent = i18n.t(key);
  }

  function showText(text) {
    message.removeAttribute("data-i18n");
    message.textContent = text;
  }

  const lang = params.get("lang");
  if (LANGUAGES.includes(lang)) i18n.setLanguage(lang);
  document.getElementById("close").addEventListener("click", () => window.close());

  async function check() {
    const origin = params.get("origin") || "";
    const nonce = params.get("nonce") || "";
    let target;
    try {
      target = new URL(origin);
    } catch (_) {
      throw new Stop(TEXT.badQuery);
    }
    if ((target.protocol !== "http:" && target.protocol !== "https:") ||
        !/^[0-9a-f]{32}$/.test(nonce) || !window.opener) {
      throw new Stop(TEXT.badQuery);
    }
    const reply = await fetch("/api/health", { cache: "no-store" });
    if (!reply.ok) throw new Stop(TEXT.notResponding);
    const health = await reply.json();
    if (!health || health.service !== "quorvantile-windows-agent" || health.ready !== true) {
      throw new Stop(TEXT.notConfirmed);
    }
    // Addressed to the opener's origin alone: a page of any other origin receives nothing.
    window.opener.postMessage({
      type: "quorvantile-health",
      nonce,
      service: health.service,
      ready: true,
      version: health.version,
    }, target.origin);
    show(TEXT.success);
    setTimeout(() => window.close(), 650);
  }

  check().catch((error) => {
    if (error instanceof Stop) show(error.key);
    else if (error && error.message) showText(error.message);
    else show(TEXT.failed);
  });
})();
