// The browser build in headless Chromium, as a phone in landscape: one case a run, named on the
// command line (ctest runs each as its own test). Needs build/web (make web).
//
//   level0    a scenario script dropped beside index.html plays level 0 to the win in the page;
//             the cash it earned is still there after a reload; a screenshot of the win
//   touch     real touches walk the mechanic with the joystick and press a task button; upright,
//             the page pauses the game behind its "rotate your phone" cover
//   menu      the main menu with the cross-promotion descriptor and an icon from a local server;
//             a screenshot of it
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
      await page.reload();
      await page.until("Module.torvaneReady", 60000, "the first frame after the reload");
      const kept = await page.probe("store CurrentMoney");
      assert(kept.int === won.int, `cash after the reload is ${kept.int}, was ${won.int} before it`);
      console.log(`level0: won in the page; ${won.int} cash kept across the reload`);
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
      const stick = (await page.probe("Canvas/PlayScreen/Joystick")).rect;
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
      "/menu.txt": "load Splash\nframes 2\nload Main Menu\nframes 2\n" };
    Object.assign(server.files, extra);
    try {
      const page = await openPhone(browser);
      await page.goto(pageUrl(server, "--fresh --config promo.json --script menu.txt"));
      await page.untilConsole(/torvane: script passed/, 60000, FAILED);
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
  console.error(`${process.argv[2]}: FAILED: ${e.message}`);
  process.exit(1);
});
