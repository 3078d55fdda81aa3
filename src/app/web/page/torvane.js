// The page's half of the browser host (emitted in front of the generated loader): options from
// `?args=`, the data folder in IndexedDB and its syncs, the first tap (audio, full screen), the
// upright-phone pause, the back gesture, the render scale and the loading cover.
(function () {
  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const rotate = document.getElementById("rotate");
  const params = new URLSearchParams(location.search);
  // The page's data folder is always the browser's storage (mounted below), so --fresh is allowed.
  Module.arguments = ["--data-dir", "/data/torvane", ...(params.get("args") || "").split(/\s+/).filter(Boolean)];
  Module.canvas = canvas;
  Module.print = (t) => console.log(t);
  Module.printErr = (t) => console.error(t);
  Module.setStatus = (t) => {
    const el = document.getElementById("loading-text");
    if (el && t) el.textContent = t.replace(/\(.*\)/, "").trim() || "Loading\u2026";
  };
  const touchScreen = navigator.maxTouchPoints > 0 || matchMedia("(pointer: coarse)").matches;

  // [SECTION] Drawing context: the browser takes a good part of a second to bring up WebGL, so it
  // is asked for now, while the code and data are still downloading, with the attributes the game
  // asks for later (depth, no alpha, stencil or multisampling): the game then gets this one.
  try {
    canvas.getContext("webgl2", { alpha: false, depth: true, stencil: false, antialias: false,
      premultipliedAlpha: true, preserveDrawingBuffer: false });
  } catch (e) { /* no WebGL 2: the game says so when it starts */ }

  // [SECTION] Data folder: IndexedDB under /data, read before the game starts, written on request.
  // When the loader ran and when everything it waits for (code, data, stored data) was in.
  let loaderStarted = 0, mainStarted = 0;
  Module.onRuntimeInitialized = () => { mainStarted = performance.now(); };
  Module.preRun = Module.preRun || [];
  Module.preRun.push(() => {
    loaderStarted = performance.now();
    FS.mkdir("/data");
    FS.mount(IDBFS, {}, "/data");
    addRunDependency("torvane-data");
    FS.syncfs(true, (err) => {
      if (err) console.error("web: the stored data could not be read: " + err);
      removeRunDependency("torvane-data");
    });
  });
  let syncing = false, again = false;
  Module.torvaneSyncs = 0;
  Module.torvaneSyncing = () => syncing || again;
  Module.torvaneSync = () => {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.error("web: the data folder could not be stored: " + err);
      else Module.torvaneSyncs++;
      if (again) { again = false; Module.torvaneSync(); }
    });
  };
  const hidden = () => { if (Module._torvane_page_hidden) Module._torvane_page_hidden(); };
  document.addEventListener("visibilitychange", () => { if (document.visibilityState === "hidden") hidden(); });
  addEventListener("pagehide", hidden);

  // [SECTION] The first touch: browsers start sound and full screen only from a user gesture.
  let askedFullscreen = false;
  const gesture = () => {
    const audio = Module.SDL2 && Module.SDL2.audioContext;
    if (audio && audio.state === "suspended") audio.resume();
    if (touchScreen && !askedFullscreen && document.fullscreenEnabled && !document.fullscreenElement) {
      askedFullscreen = true;
      document.documentElement.requestFullscreen({ navigationUI: "hide" })
        .then(() => screen.orientation && screen.orientation.lock ? screen.orientation.lock("landscape") : null)
        .catch(() => {});  // refused (an embedded frame, a desktop browser): the game plays on as it is
    }
  };
  for (const kind of ["pointerdown", "touchend", "keydown"]) addEventListener(kind, gesture, { capture: true });

  // [SECTION] Upright phone: the game stands still behind a "rotate your phone" screen.
  const orientation = () => {
    const upright = touchScreen && innerHeight > innerWidth;
    Module.torvanePaused = upright;
    rotate.style.display = upright ? "flex" : "none";
  };
  addEventListener("resize", orientation);
  if (screen.orientation) screen.orientation.addEventListener("change", orientation);
  orientation();

  // [SECTION] Back gesture: one history entry of our own, pushed again after each back.
  Module.torvaneBackPresses = 0;
  history.pushState({ torvane: true }, "");
  addEventListener("popstate", () => {
    Module.torvaneBackPresses++;
    history.pushState({ torvane: true }, "");
  });

  // [SECTION] Render scale: the game sees fewer device pixels per CSS pixel than the screen has.
  const dprOf = Object.getOwnPropertyDescriptor(Window.prototype, "devicePixelRatio") ||
    Object.getOwnPropertyDescriptor(window, "devicePixelRatio");
  let renderScale = 1;
  if (dprOf && dprOf.get) {
    Object.defineProperty(window, "devicePixelRatio", {
      configurable: true, get: () => dprOf.get.call(window) * renderScale });
    Module.torvaneSetRenderScale = (s) => { renderScale = s; dispatchEvent(new Event("resize")); };
  }

  // [SECTION] First frame: the cover goes, and the page notes when (the budget check reads it).
  Module.torvaneFirstFrame = (ms, phases) => {
    loading.remove();
    Module.torvaneReady = { firstFrameMs: ms, pageMs: performance.now(), phases, loaderMs: loaderStarted, mainMs: mainStarted };
    console.log("web: first frame " + Math.round(performance.now()) + " ms after the page opened");
  };
})();
