// The browser build in headless Chromium, as a phone in landscape: one case a run, named on the
// command line (ctest runs each as its own test). Needs build/web (make web).
//
//   play      by touch alone from the splash through the menus into level 0, to the client and the
//             first task; opened again, the page finds what the game stored
//   road      the autoplay plays every level in the page; the last level is then opened from the
//             level list and walked in by touch
//   level0    a scenario script dropped beside index.html plays level 0 to the win in the page;
//             the cash it earned is there when the page is opened again; a screenshot of the win
//   touch     real touches walk the mechanic with the joystick and press a task button; upright,
//             the page holds the game (game time, countdown) behind its "rotate your phone" cover
//   menu      the main menu with the cross-promotion descriptor and an icon from a local server,
//             the descriptor arriving while a script step waits; a screenshot of it
"use strict";
const fs = require("fs");
const path = require("path");
const { Browser, sleep } = require("./cdp.js");
const { serve } = require("./server.js");

const ROOT = path.resolve(__dirname, "..", "..");
const WEB = process.env.TORVANE_WEB_DIR || path.join(ROOT, "build", "web");
const OUT = path.join(ROOT, "build", "web-test");
// Every line the game starts with "torvane: " but its pass line is a failure.
const FAILED = /^torvane: (?!script passed)|^exception:/;
const PHONE = { width: 915, height: 412, dpr: 2.625 };

function assert(cond, message) {
  if (!cond) throw new Error(message);
}

function pageUrl(server, args) {
  return `${server.url}/index.html?args=${encodeURIComponent(args)}`;
}

// The page's screenshot, checked in the page itself: the size of the whole phone screen, and
// something drawn (many colours, light and dark) in each quarter of it, so neither a blank
// canvas nor a game drawn into a corner passes.
async function checkedScreenshot(page, name) {
  const file = await page.screenshot(path.join(OUT, name));
  const b64 = fs.readFileSync(file).toString("base64");
  const stats = await page.evaluate(`(async () => {
    const img = new Image();
    img.src = "data:image/png;base64,${b64}";
    await img.decode();
    const c = new OffscreenCanvas(img.width, img.height);
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    const quarters = [];
    for (const [qx, qy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
      const w = img.width >> 1, h = img.height >> 1;
      const d = g.getImageData(qx * w, qy * h, w, h).data;
      const colours = new Set();
      let lo = 255, hi = 0;
      for (let i = 0; i < d.length; i += 4 * 7) {
        colours.add((d[i] >> 3) << 10 | (d[i + 1] >> 3) << 5 | (d[i + 2] >> 3));
        const l = (d[i] + d[i + 1] + d[i + 2]) / 3;
        lo = Math.min(lo, l); hi = Math.max(hi, l);
      }
      quarters.push({ colours: colours.size, range: hi - lo });
    }
    return { width: img.width, height: img.height, quarters };
  })()`);
  assert(stats.width === Math.round(PHONE.width * PHONE.dpr) && stats.height === Math.round(PHONE.height * PHONE.dpr),
    `${name}: ${stats.width}x${stats.height}, not the phone's whole screen`);
  stats.quarters.forEach((q, i) => assert(q.colours >= 8 && q.range >= 24,
    `${name}: quarter ${i} looks blank (${q.colours} colours, lightness range ${q.range})`));
  // The canvas is the whole viewport: nothing of the game lies outside what the phone shows.
  const box = await page.evaluate(`(() => { const r = Module.canvas.getBoundingClientRect();
    return [r.left, r.top, r.right, r.bottom, innerWidth, innerHeight, Module.canvas.width, Module.canvas.height]; })()`);
  assert(box[0] >= 0 && box[1] >= 0 && box[2] <= box[4] && box[3] <= box[5] && box[2] - box[0] >= box[4] - 1,
    `${name}: canvas ${box.slice(0, 4)} does not fit the ${box[4]}x${box[5]} viewport`);
  console.log(`${name}: ${stats.width}x${stats.height}, canvas ${box[6]}x${box[7]} device pixels`);
}

// Every named control lies wholly on the screen.
async function checkOnScreen(page, targets) {
  for (const t of targets) {
    const p = await page.probe(t);
    assert(p.found && p.rect, `${t}: not on screen (${JSON.stringify(p)})`);
    const [x, y, w, h] = p.rect;
    assert(x >= 0 && y >= 0 && x + w <= PHONE.width + 0.5 && y + h <= PHONE.height + 0.5, `${t}: cut off at ${p.rect}`);
  }
}

async function openPhone(browser) {
  const page = await browser.newPage();
  await page.emulatePhone(PHONE);
  return page;
}

// Polls the game's probe until `test` holds; fails with the last answer.
async function untilProbe(page, query, test, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const p = await page.probe(query);
    if (test(p)) return p;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(p)}`);
    await sleep(100);
  }
}

// A finger tap on the middle of a control, once it is active and on screen.
async function tapControl(page, target, timeoutMs = 30000) {
  const p = await untilProbe(page, target, (q) => q.found && q.active && q.rect && q.rect[2] > 0, timeoutMs,
    `${target} to show`);
  const [x, y, w, h] = p.rect;
  await page.tap(x + w / 2, y + h / 2);
}

// Closes what the stand-ins put over the game as a player would: the ad view by its close
// control (top right), a popup by the phone's back gesture. False when nothing was up.
async function dismissOverlay(page) {
  const modal = (await page.probe("state")).modal;
  if (modal === "ad") await page.tap((await page.evaluate("innerWidth")) - 75, 42);
  else if (modal === "popup") await page.evaluate("history.back()");
  else return false;
  await untilProbe(page, "state", (s) => s.modal !== modal, 10000, `the ${modal} to close`);
  return true;
}

// Waits for a scene, closing any ad or popup that comes up on the way there.
async function untilScene(page, scene, timeoutMs) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const s = await page.probe("state");
    if (s.scene === scene) return;
    if (s.modal) await dismissOverlay(page);
    if (Date.now() > end) throw new Error(`timed out waiting for the scene "${scene}": ${JSON.stringify(s)}`);
    await sleep(100);
  }
}

// An ad or popup that comes up within `waitMs` is closed.
async function closeAdIfShown(page, waitMs = 2000) {
  const end = Date.now() + waitMs;
  while (Date.now() < end) {
    if (await dismissOverlay(page)) return true;
    await sleep(100);
  }
  return false;
}

// Walks the mechanic with a finger on the joystick towards `goal` (a target's position), as a
// player steers by the view: each moment the stick points where the goal lies from where the
// view looks. Done once `arrived` holds; fails when he stops getting closer.
async function walkTo(page, goal, arrived, what) {
  const stick = (await untilProbe(page, "Canvas/PlayScreen/Joystick", (p) => p.active && p.rect, 30000, "the joystick")).rect;
  const [cx, cy, reach] = [stick[0] + stick[2] / 2, stick[1] + stick[3] / 2, stick[3] * 0.45];
  await untilProbe(page, "state", (s) => s.player, 30000, "the mechanic to show");
  const to = (await page.probe(goal)).position;
  assert(to, `${goal} has no position`);
  let best = Infinity, since = Date.now();
  await page.fingerDown(cx, cy);
  try {
    for (;;) {
      if (await arrived()) return;
      const s = await page.probe("state");
      const [dx, dz] = [to[0] - s.player[0], to[2] - s.player[2]];
      const d = Math.hypot(dx, dz), yaw = (s.view_yaw * Math.PI) / 180;
      if (d < best - 0.25) [best, since] = [d, Date.now()];
      assert(Date.now() - since < 15000, `${what}: stuck ${d.toFixed(2)} m from ${goal} at ${s.player.map((v) => v.toFixed(2))}`);
      // The stick's right and up, turned into the ground by the view's yaw, inverted.
      const ix = (dx * Math.cos(yaw) - dz * Math.sin(yaw)) / Math.max(d, 1e-3);
      const iy = (dx * Math.sin(yaw) + dz * Math.cos(yaw)) / Math.max(d, 1e-3);
      await page.fingerMove(cx + ix * reach, cy - iy * reach);
      await sleep(80);
    }
  } finally {
    await page.fingerUp();
  }
}

// The first task of most levels by touch: walk to the tools table, open it, take the wrench.
async function takeWrench(page, nextObjective) {
  const tools = "Canvas/PlayScreen/ToolsButton";
  await walkTo(page, "Workshop/ToolsCube", async () => (await page.probe(tools)).active, "to the tools table");
  await tapControl(page, tools);
  await tapControl(page, "Canvas/PlayScreen/ToolsPanel/Wrench");
  await untilProbe(page, "GameManager.ObjectiveText", (p) => p.text === nextObjective, 30000, `"${nextObjective}"`);
}

// Every store write the game acknowledged has reached the browser's storage.
async function untilStored(page) {
  await page.until("Module.torvaneSyncs > 0 && !Module.torvaneSyncing()", 15000, "the store written to the browser's storage");
  await untilProbe(page, "state", (s) => !s.unsynced, 15000, "no store write left to sync");
  await page.until("!Module.torvaneSyncing()", 15000, "the last sync");
}

const CASES = {
  async level0(browser) {
    // The walkthrough as the desktop's tests run it, then the win's advert closed for the picture.
    const script = fs.readFileSync(path.join(ROOT, "tests", "scenarios", "walkthrough_level0.txt"), "utf8") +
      "\nads close\nframes 2\n";
    const server = await serve(WEB, { "/walkthrough_level0.txt": script });
    try {
      const page = await openPhone(browser);
      await page.goto(pageUrl(server, "--fresh --script walkthrough_level0.txt"));
      await page.untilConsole(/torvane: script passed/, 120000, FAILED);
      await page.until("Module.torvaneReady", 30000, "the first frame after the script");
      const won = await page.probe("store CurrentMoney");
      assert(won.has && won.int > 0, `no cash stored after the win: ${JSON.stringify(won)}`);
      await page.until("Module.torvaneSyncs > 0", 10000, "the store written to the browser's storage");
      await checkedScreenshot(page, "level0-won.png");
      // Opened again as a player would: without --fresh or the script, so only the store can
      // bring the cash back.
      await page.goto(`${server.url}/index.html`);
      await page.until("Module.torvaneReady", 60000, "the first frame after opening the page again");
      const kept = await page.probe("store CurrentMoney");
      assert(kept.int === won.int, `cash after the reload is ${kept.int}, was ${won.int} before it`);
      console.log(`level0: won in the page; ${won.int} cash kept across the reload`);
    } finally {
      server.close();
    }
  },

  async play(browser) {
    // A player's first visit, by touch alone: the splash, the menus, level 0's client and its first
    // task; then the page is opened again and finds what the game stored.
    const server = await serve(WEB, {});
    try {
      const page = await openPhone(browser);
      await page.goto(pageUrl(server, "--fresh"));
      await page.until("Module.torvaneReady", 60000, "the first frame");
      await untilScene(page, "Main Menu", 120000);
      const cash = await page.probe("store CurrentMoney");
      await tapControl(page, "PlayButton");
      await closeAdIfShown(page);
      await untilScene(page, "LevelSelection", 30000);
      const inHouse = "Big(Clone)/BigCanvas/BigAd/Panel/CloseAd";
      await untilProbe(page, inHouse, (p) => p.found && p.active, 5000, "the in-house ad").then(
        () => tapControl(page, inHouse), () => {});
      await tapControl(page, "Canvas/Levels/Content/Level0");
      await tapControl(page, "SelectButton");
      await untilScene(page, "CharacterSelection", 30000);
      await tapControl(page, "SelectButton");
      await closeAdIfShown(page);
      await untilScene(page, "MainGamePlay", 60000);
      console.log("play: splash to level 0 by touch");

      await tapControl(page, "Canvas/CutsceneBars/SkipButton");
      await untilProbe(page, "GameManager.ObjectiveText", (p) => p.text === "Go talk to your client", 30000, "the first objective");
      const talk = "Canvas/PlayScreen/ClientButton";
      await walkTo(page, "AfterSceneObjects/AfterScene_Level1/ClientCube",
        async () => (await page.probe(talk)).active, "to the client");
      await tapControl(page, talk);
      await tapControl(page, "Canvas/CutsceneBars/SkipButton");
      await untilProbe(page, "GameManager.ObjectiveText", (p) => p.text === "Pick the wrench from the tools table",
        30000, "the tools objective");
      await untilProbe(page, "Canvas/BlackScreen", (p) => !p.active, 30000, "the black screen to go");
      await takeWrench(page, "Lift the Car Up");
      console.log("play: talked to the client and took the wrench by touch");

      const stored = {};
      for (const key of ["SelectedLevel", "CurrentCharacter", "CurrentMoney"]) stored[key] = await page.probe(`store ${key}`);
      assert(stored.SelectedLevel.has && stored.SelectedLevel.int === 0 && stored.CurrentCharacter.has,
        `the choices made by touch were not stored: ${JSON.stringify(stored)}`);
      await untilStored(page);
      // The page opened again as a player would, without --fresh.
      await page.goto(`${server.url}/index.html`);
      await page.until("Module.torvaneReady", 60000, "the first frame after opening the page again");
      for (const [key, was] of Object.entries(stored)) {
        const now = await page.probe(`store ${key}`);
        assert(now.has === was.has && now.int === was.int, `${key} was ${JSON.stringify(was)}, after opening again ${JSON.stringify(now)}`);
      }
      assert(cash.has, `no cash stored at the first main menu: ${JSON.stringify(cash)}`);
      console.log(`play: the level and mechanic picked by touch and ${stored.CurrentMoney.int} cash kept across a reload`);
    } finally {
      server.close();
    }
  },

  async road(browser) {
    // The whole game as its autoplay plays it, from the splash through the last level, in the page;
    // then the last level is opened again from the level list and walked in by touch.
    const server = await serve(WEB, {});
    try {
      const page = await openPhone(browser);
      await page.goto(pageUrl(server, "--autoplay"));
      await page.untilConsole(/^autoplay: the whole road worked/, 240000, FAILED);
      assert(page.console.some((t) => /^level 9 won in/.test(t)), "the autoplay printed no win of level 9");
      await page.until("Module.torvaneReady", 30000, "the first frame after the autoplay");
      await untilScene(page, "Main Menu", 30000);
      await tapControl(page, "PlayButton");
      await closeAdIfShown(page);
      await untilScene(page, "LevelSelection", 30000);
      const inHouse = "Big(Clone)/BigCanvas/BigAd/Panel/CloseAd";
      await untilProbe(page, inHouse, (p) => p.found && p.active, 15000, "the in-house ad").then(
        () => tapControl(page, inHouse), () => {});
      // The list scrolls: a finger drags it until the last level lies wholly on the screen.
      const last = "Canvas/Levels/Content/Level9";
      const onScreen = (r) => r && r[0] >= 0 && r[1] >= 0 && r[0] + r[2] <= PHONE.width && r[1] + r[3] <= PHONE.height;
      for (let i = 0; i < 10 && !onScreen((await page.probe(last)).rect); ++i) {
        const r = (await page.probe(last)).rect;
        const down = r && r[1] + r[3] > PHONE.height;
        const [x0, y0] = [PHONE.width * 0.6, PHONE.height * 0.6];
        const [x1, y1] = down ? [x0, y0 - PHONE.height * 0.3] : [x0 - PHONE.width * 0.35, y0];
        const steps = [...Array(9).keys()].map((k) => [x0 + ((x1 - x0) * k) / 8, y0 + ((y1 - y0) * k) / 8]);
        const lift = await page.touchPath(steps, 30);
        await sleep(100);
        await lift();
        await sleep(500);
      }
      assert(onScreen((await page.probe(last)).rect), `level 9 never came on screen: ${JSON.stringify(await page.probe(last))}`);
      // The in-house ad may come up late on a loaded machine and take the taps meant for the list:
      // close it, as a player would, then pick the level and press Select again.
      // Closes what covers the list: an ad or popup on top first, then the in-house ad, waiting
      // until it has gone. True when anything was closed.
      const closeInHouse = async (waitMs) => {
        const overlay = await dismissOverlay(page);
        const up = await untilProbe(page, inHouse, (p) => p.found && p.active, waitMs, "the in-house ad").then(
          () => true, () => false);
        if (!up) return overlay;
        await tapControl(page, inHouse);
        await untilProbe(page, inHouse, (p) => !(p.found && p.active), 3000, "the in-house ad to close").catch(() => {});
        return true;
      };
      for (let i = 0; ; ++i) {
        if (i >= 8) throw new Error(`the level list never opened the character selection: ${JSON.stringify(await page.probe("state"))}`);
        await closeInHouse(500);
        await tapControl(page, last);
        if (await closeInHouse(300)) continue;  // it may have taken the tap on the level
        await tapControl(page, "SelectButton");
        try {
          await untilScene(page, "CharacterSelection", 10000);
          break;
        } catch (e) {
          if (i >= 3) throw e;
          await closeAdIfShown(page);
        }
      }
      await tapControl(page, "SelectButton");
      await closeAdIfShown(page);
      await untilScene(page, "MainGamePlay", 60000);
      const level = (await page.probe("field GameManager.CurrentLevel")).value;
      assert(level === 9, `the level list opened level ${level}, not the last one`);
      await untilProbe(page, "GameManager.ObjectiveText", (p) => p.text === "Pick the wrench from the tools table",
        30000, "level 9's first objective");
      await takeWrench(page, "Lift Car Up");
      console.log("road: the autoplay won every level in the page; level 9 opened from the level list and its first task done by touch");
    } finally {
      server.close();
    }
  },

  async touch(browser) {
    // The level as its walkthrough opens it, to the point where the mechanic walks on his own.
    const walk = fs.readFileSync(path.join(ROOT, "assets", "walkthroughs", "level0.txt"), "utf8");
    const opening = walk.slice(0, walk.indexOf("enter-first ClientCube"));
    const setup = ["set-int SelectedLevel 0", "set-int CurrentCharacter 0", "load MainGamePlay", "frames 2", opening].join("\n");
    const server = await serve(WEB, { "/setup.txt": setup });
    try {
      const page = await openPhone(browser);
      await page.goto(pageUrl(server, "--fresh --script setup.txt"));
      await page.untilConsole(/torvane: script passed/, 60000, FAILED);
      await page.until("Module.torvaneReady", 30000, "the first frame");
      await checkOnScreen(page, ["Canvas/PlayScreen/Joystick", "Canvas/PlayScreen/RunButton"]);
      await checkedScreenshot(page, "level0.png");
      const stick = (await untilProbe(page, "Canvas/PlayScreen/Joystick", (p) => p.active && p.rect, 30000, "the joystick")).rect;
      const [cx, cy] = [stick[0] + stick[2] / 2, stick[1] + stick[3] / 2];
      const before = (await page.probe("state")).player;
      // Push the stick up (forward) and hold it for a second and a half.
      const lift = await page.touchPath([[cx, cy], [cx, cy - stick[3] * 0.2], [cx, cy - stick[3] * 0.45]]);
      await sleep(1500);
      await lift();
      await sleep(200);
      const after = (await page.probe("state")).player;
      const moved = Math.hypot(after[0] - before[0], after[2] - before[2]);
      assert(moved > 0.5, `the joystick moved the mechanic ${moved.toFixed(2)} m`);
      console.log(`touch: the joystick walked the mechanic ${moved.toFixed(2)} m`);

      // In the client's zone its button shows; a tap on it starts the talk.
      server.files["/zone.txt"] = setup + "\nenter-first ClientCube under AfterSceneObjects/AfterScene_Level1\nframes 2\n";
      await page.goto(pageUrl(server, "--fresh --script zone.txt"));
      await page.untilConsole(/torvane: script passed/, 60000, FAILED);
      await page.until("Module.torvaneReady", 30000, "the first frame");
      const talk = "Canvas/PlayScreen/ClientButton";
      await checkOnScreen(page, [talk]);
      const b = (await page.probe(talk)).rect;
      await page.tap(b[0] + b[2] / 2, b[1] + b[3] / 2);
      let talking = false;
      for (let i = 0; i < 30 && !talking; ++i) {
        await sleep(100);
        talking = !(await page.probe(talk)).active;
      }
      assert(talking, "a tap on the client's button did not start the talk");
      console.log("touch: a tap on the task button started the talk");

      // Upright: the cover shows and the game is held as under a full-screen view: game time and
      // the countdown stand still while the page goes on drawing frames; turned back, both go on.
      // The countdown runs from the end of the talk's black screen.
      const talked = walk.slice(0, walk.indexOf("# Tools table"));
      server.files["/counting.txt"] = [setup.replace(opening, ""), talked].join("\n");
      await page.goto(pageUrl(server, "--fresh --script counting.txt"));
      await page.untilConsole(/torvane: script passed/, 60000, FAILED);
      await page.until("Module.torvaneReady", 30000, "the first frame");
      await page.emulatePhone({ width: PHONE.height, height: PHONE.width, dpr: PHONE.dpr });
      await sleep(300);
      const s0 = await page.probe("state");
      const left0 = (await page.probe("field GameManager.TotalTime")).value;
      await sleep(1500);
      const upright = await page.probe("state");
      const left1 = (await page.probe("field GameManager.TotalTime")).value;
      const cover = await page.evaluate(`getComputedStyle(document.getElementById("rotate")).display`);
      assert(upright.paused && upright.held && cover !== "none", `upright: paused ${upright.paused}, held ${upright.held}, cover ${cover}`);
      assert(upright.game_time === s0.game_time && left1 === left0,
        `upright: game time ${s0.game_time} -> ${upright.game_time}, countdown ${left0} -> ${left1}`);
      assert(upright.frame > s0.frame, `upright: the page stopped drawing (frame ${s0.frame} -> ${upright.frame})`);
      await page.emulatePhone(PHONE);
      let back, left2;
      for (let i = 0; i < 100 && !(left2 < left0); ++i) {
        await sleep(100);
        back = await page.probe("state");
        left2 = (await page.probe("field GameManager.TotalTime")).value;
      }
      assert(!back.held && back.game_time > s0.game_time && left2 < left0,
        `turned back: held ${back.held}, game time ${s0.game_time} -> ${back.game_time}, countdown ${left0} -> ${left2}`);
      console.log("touch: upright, the game waited behind the rotate cover");
    } finally {
      server.close();
    }
  },

  async menu(browser) {
    const icon = fs.readFileSync(path.join(ROOT, "assets", "promo", "icons", "tyre-town.png"));
    const server = await serve(WEB, { "/promo/icons/tyre-town.png": icon });
    const descriptor = { Version: 1, "AppsList-Android": [
      { AppTitle: "Tyre Town", IconUrl: `${server.url}/promo/icons/tyre-town.png`, Id: "com.pelmora.tyretown" }],
      "AppsList-iOS": [] };
    const config = { crosspromo: { descriptor_url: `${server.url}/promo/moreapps.json`, installed_packages: [] } };
    const extra = { "/promo/moreapps.json": JSON.stringify(descriptor), "/promo.json": JSON.stringify(config),
      "/menu.txt": "load Splash\nframes 2\nload Main Menu\nwait 3\n" };
    Object.assign(server.files, extra);
    try {
      const page = await openPhone(browser);
      await page.goto(pageUrl(server, "--fresh --config promo.json --events console --script menu.txt"));
      await page.untilConsole(/torvane: script passed/, 60000, FAILED);
      // The script's wait saw the descriptor arrive: the page cannot return to the browser while a
      // script plays, yet the request finished between two of the script's frames.
      const passed = page.console.findIndex((t) => /torvane: script passed/.test(t));
      const fetched = page.console.findIndex((t) => /^event .*"kind":"web request finished"/.test(t) &&
        t.includes("/promo/moreapps.json") && t.includes('"status":200'));
      assert(fetched >= 0 && fetched < passed, `the descriptor did not arrive during the script's wait (${fetched}, ${passed})`);
      await page.until("Module.torvaneReady", 30000, "the first frame");
      const end = Date.now() + 20000;
      while (!server.requests.includes("/promo/icons/tyre-town.png") && Date.now() < end) await sleep(100);
      assert(server.requests.includes("/promo/moreapps.json"), `the descriptor was never asked for: ${server.requests}`);
      assert(server.requests.includes("/promo/icons/tyre-town.png"), `the icon was never asked for: ${server.requests}`);
      await sleep(1000);
      await checkedScreenshot(page, "main-menu.png");
      console.log("menu: the descriptor and its icon came from the local server");
    } finally {
      server.close();
    }
  },
};

(async () => {
  const name = process.argv[2];
  if (!CASES[name]) {
    console.error(`usage: browser_test.js ${Object.keys(CASES).join("|")}`);
    process.exit(2);
  }
  assert(fs.existsSync(path.join(WEB, "index.html")), `${WEB} has no index.html: run make web`);
  const browser = await Browser.launch();
  try {
    await CASES[name](browser);
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(`${process.argv[2]}: FAILED: ${process.env.TORVANE_WEB_VERBOSE ? e.stack : e.message}`);
  process.exit(1);
});
