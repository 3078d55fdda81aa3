// The browser build's budget, measured in headless Chromium on the software GL (a benchmark, run
// by `make bench-web`; never a test): the compressed download, the first frame on localhost and
// where its time went, the game logic per frame, frame rates of level 0 at 915 x 412 CSS pixels at
// two pixel ratios, and at DPR 1 beside the desktop window's, with the heaviest passes named.
"use strict";
const fs = require("fs");
const path = require("path");
const os = require("os");
const { spawnSync } = require("child_process");
const zlib = require("zlib");
const { Browser, sleep } = require("../../tests/web/cdp.js");
const { serve } = require("../../tests/web/server.js");

const ROOT = path.resolve(__dirname, "..", "..");
const WEB = path.join(ROOT, "build", "web");
const BUDGET = { downloadMB: 4, firstFrameMs: 2000, logicMs: 1 };

function gzipped(file) {
  return zlib.gzipSync(fs.readFileSync(path.join(WEB, file)), { level: 9 }).length;
}

async function framesPerSecond(page, seconds) {
  return page.evaluate(`new Promise((done) => {
    let n = 0; const t0 = performance.now();
    const tick = () => { ++n; if (performance.now() - t0 < ${seconds * 1000}) requestAnimationFrame(tick);
      else done(n * 1000 / (performance.now() - t0)); };
    requestAnimationFrame(tick);
  })`);
}

// The passes that can be switched off, by their settings.
const PASSES = [
  ["every pass on", {}],
  ["without shadows", { shadows: false }],
  ["without the mini-map", { minimap: { show: false } }],
  ["without multisampling", { msaa: 0 }],
  ["without soft particles", { soft_particles: false }],
];

async function browserFps(page, server, dpr, shell) {
  server.files["/fixed.json"] = JSON.stringify({ web: { render_scale: 1 }, shell });
  await page.emulatePhone({ width: 915, height: 412, dpr });
  await page.goto(`${server.url}/index.html?args=${encodeURIComponent("--fresh --config fixed.json --script open.txt")}`);
  await page.untilConsole(/torvane: script passed/, 60000, /torvane: script failed/);
  await page.until("Module.torvaneReady", 30000, "the first frame");
  await sleep(1000);
  return framesPerSecond(page, 5);
}

// The desktop game as built by `make build`: its window's frames are those of the whole run less
// the script's, which a headless run of the same script counts.
const DESKTOP = path.join(ROOT, "build", "torvane");
const SECONDS = 5;

// Frames the desktop game had drawn when it ended (the frame of its last event): in a window for
// SECONDS of real time after the script, or headless for the script alone. Null when it failed.
function desktopFrames(windowed, script, shell) {
  if (!fs.existsSync(DESKTOP)) return null;
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "torvane-bench-web-"));
  try {
    const [scriptFile, config, events] = ["open.txt", "config.json", "events.jsonl"].map((f) => path.join(dir, f));
    fs.writeFileSync(scriptFile, script);
    fs.writeFileSync(config, JSON.stringify({ shell: { vsync: false, max_fps: 0, ...shell } }));
    const game = [DESKTOP, "--data-dir", path.join(dir, "data"), "--fresh", "--config", config, "--script", scriptFile,
      "--events", events, ...(windowed ? ["--window", "915x412", "--seconds", String(SECONDS)] : ["--headless"])];
    const cmd = windowed ? ["xvfb-run", "-a", "-s", "-screen 0 1280x720x24", ...game] : game;
    const r = spawnSync(cmd[0], cmd.slice(1), { env: { ...process.env, SDL_AUDIODRIVER: "dummy" }, timeout: 120000 });
    if (r.status !== 0) return null;
    const lines = fs.readFileSync(events, "utf8").trim().split("\n");
    return JSON.parse(lines[lines.length - 1]).frame;
  } catch (e) {
    return null;
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function desktopFps(script, scriptFrames, shell) {
  const total = scriptFrames === null ? null : desktopFrames(true, script, shell);
  return total === null ? null : (total - scriptFrames) / SECONDS;
}

(async () => {
  const files = ["index.wasm", "index.data", "index.js", "index.html"];
  const sizes = Object.fromEntries(files.map((f) => [f, [fs.statSync(path.join(WEB, f)).size, gzipped(f)]]));
  const total = files.reduce((s, f) => s + sizes[f][1], 0) / (1 << 20);
  for (const f of files) console.log(`download ${f}: ${(sizes[f][0] / 1024).toFixed(0)} KiB, gzip ${(sizes[f][1] / 1024).toFixed(0)} KiB`);
  console.log(`download total gzip: ${total.toFixed(2)} MiB (budget ${BUDGET.downloadMB} MB)`);

  const walk = fs.readFileSync(path.join(ROOT, "assets", "walkthroughs", "level0.txt"), "utf8");
  const opening = walk.slice(0, walk.indexOf("enter-first ClientCube"));
  const level0 = fs.readFileSync(path.join(ROOT, "tests", "scenarios", "walkthrough_level0.txt"), "utf8");
  const server = await serve(WEB, {
    "/win.txt": level0,
    "/open.txt": ["set-int SelectedLevel 0", "set-int CurrentCharacter 0", "load MainGamePlay", "frames 2", opening].join("\n"),
    "/fixed.json": JSON.stringify({ web: { render_scale: 1 } }),
  });
  const browser = await Browser.launch();
  try {
    const page = await browser.newPage();
    await page.emulatePhone({ width: 915, height: 412, dpr: 1 });
    // First frame of a plain start (splash), cold profile.
    await page.goto(`${server.url}/index.html?args=${encodeURIComponent("--fresh")}`);
    await page.until("Module.torvaneReady", 60000, "the first frame");
    const ready = await page.evaluate("Module.torvaneReady");
    console.log(`first frame: ${ready.pageMs.toFixed(0)} ms after navigation (${ready.firstFrameMs.toFixed(0)} ms of it in main; budget ${BUDGET.firstFrameMs} ms)`);
    // Where it went: the loader's start, code, data and stored data in (main begins), then main's steps.
    const steps = Object.entries(ready.phases || {}).sort((a, b) => a[1] - b[1])
      .map(([k, v]) => `${k} +${v.toFixed(0)}`).join(", ");
    console.log(`first frame steps: loader ran at ${ready.loaderMs.toFixed(0)} ms, main began at ${ready.mainMs.toFixed(0)} ms; in main: ${steps} ms`);

    await page.goto(`${server.url}/index.html?args=${encodeURIComponent("--fresh --script win.txt")}`);
    const line = await page.untilConsole(/torvane: script passed/, 180000, /torvane: script failed/);
    const logic = Number(/([\d.]+) ms of game logic/.exec(line)[1]);
    console.log(`game logic: ${logic.toFixed(3)} ms a frame over level 0's walkthrough (budget ${BUDGET.logicMs} ms)`);

    for (const dpr of [1, 2.625]) {
      const fps = await browserFps(page, server, dpr, {});
      const work = (await page.probe("state")).frame_ms;
      console.log(`level 0 at 915x412 DPR ${dpr}: ${fps.toFixed(1)} fps on the software GL` +
        (work !== undefined ? `, ${work.toFixed(1)} ms of work in the last frame` : ""));
    }

    // The same view in the desktop window (Mesa's llvmpipe under Xvfb, vsync off, uncapped) beside
    // the page's (SwiftShader, paced by the animation frame, so at most 60), each with every pass
    // on and with one pass off at a time: a pass costs what switching it off saves.
    const scriptFrames = desktopFrames(false, server.files["/open.txt"], {});
    const rows = [];
    for (const [name, shell] of PASSES) {
      const web = await browserFps(page, server, 1, shell);
      const desk = desktopFps(server.files["/open.txt"], scriptFrames, shell);
      rows.push({ name, web, desk });
      console.log(`  ${name.padEnd(22)} browser ${web.toFixed(1).padStart(5)} fps (${(1000 / web).toFixed(1)} ms)   ` +
        `desktop ${desk ? `${desk.toFixed(1).padStart(5)} fps (${(1000 / desk).toFixed(1)} ms)` : "n/a"}`);
    }
    const heaviest = (key) => rows.slice(1).filter((r) => r[key] > 0 && rows[0][key] > 0)
      .map((r) => [r.name.replace(/^without /, ""), 1000 / rows[0][key] - 1000 / r[key]])
      .sort((a, b) => b[1] - a[1]).map(([n, ms]) => `${n} ${ms.toFixed(1)} ms`).join(", ");
    console.log(`heaviest passes at 915x412 DPR 1 (frame time saved when off): browser: ${heaviest("web")}; desktop: ${heaviest("desk")}`);
  } finally {
    await browser.close();
    server.close();
  }
})().catch((e) => {
  console.error("bench-web: " + e.message);
  process.exit(1);
});
