// A small DevTools-protocol client for the browser tests: starts the system Chromium headless on
// the software GL, opens pages with phone emulation, and sends touches, evaluations and
// screenshots. Uses Debian's node-ws (NODE_PATH=/usr/share/nodejs).
"use strict";
const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const WebSocket = require("ws");

const CHROMIUM = process.env.TORVANE_CHROMIUM || "/usr/bin/chromium";

class Browser {
  static async launch() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "torvane-chromium-"));
    const args = ["--headless=new", "--use-gl=angle", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
      "--remote-debugging-port=0", `--user-data-dir=${profile}`, "--no-first-run", "--no-default-browser-check",
      "--disable-background-timer-throttling", "--disable-renderer-backgrounding", "--mute-audio",
      "--autoplay-policy=no-user-gesture-required", "about:blank"];
    // Chromium's sandbox refuses to start as root; anyone else keeps it.
    if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
    const proc = spawn(CHROMIUM, args, { stdio: ["ignore", "ignore", "pipe"] });
    const url = await new Promise((resolve, reject) => {
      let text = "";
      const timer = setTimeout(() => reject(new Error("chromium did not start:\n" + text)), 30000);
      proc.stderr.on("data", (d) => {
        text += d;
        const m = /DevTools listening on (ws:\/\/\S+)/.exec(text);
        if (m) { clearTimeout(timer); resolve(m[1]); }
      });
      proc.on("exit", (code) => reject(new Error(`chromium exited (${code}):\n${text}`)));
    });
    const b = new Browser(proc, profile);
    await b.connect(url);
    return b;
  }

  constructor(proc, profile) {
    this.proc = proc;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
  }

  connect(url) {
    this.ws = new WebSocket(url, { perMessageDeflate: false, maxPayload: 256 << 20 });
    this.ws.on("message", (data) => {
      const msg = JSON.parse(data);
      if (msg.id && this.pending.has(msg.id)) {
        const { resolve, reject, method } = this.pending.get(msg.id);
        this.pending.delete(msg.id);
        if (msg.error) reject(new Error(`${method}: ${msg.error.message}`));
        else resolve(msg.result);
      } else if (msg.method) {
        for (const l of this.listeners) l(msg);
      }
    });
    return new Promise((resolve, reject) => { this.ws.once("open", resolve); this.ws.once("error", reject); });
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    this.ws.send(JSON.stringify({ id, method, params, sessionId }));
    return new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method }));
  }

  async newPage() {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, sessionId);
    await page.init();
    return page;
  }

  async close() {
    try { await this.send("Browser.close"); } catch (e) { /* already gone */ }
    await new Promise((r) => { if (this.proc.exitCode !== null) r(); else { this.proc.once("exit", r); setTimeout(r, 3000); } });
    if (this.proc.exitCode === null) this.proc.kill("SIGKILL");
    fs.rmSync(this.profile, { recursive: true, force: true });
  }
}

class Page {
  constructor(browser, sessionId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.console = [];
    this.waiters = [];
    browser.listeners.push((msg) => {
      if (msg.sessionId !== sessionId) return;
      if (msg.method === "Runtime.consoleAPICalled") {
        const text = msg.params.args.map((a) => (a.value !== undefined ? String(a.value) : a.description || "")).join(" ");
        this.console.push(text);
        if (process.env.TORVANE_WEB_VERBOSE) console.log("  page: " + text);
      } else if (msg.method === "Runtime.exceptionThrown") {
        const d = msg.params.exceptionDetails;
        this.console.push("exception: " + (d.exception ? d.exception.description : d.text));
      }
      for (const w of [...this.waiters]) w(msg);
    });
  }

  send(method, params = {}) { return this.browser.send(method, params, this.sessionId); }

  async init() {
    await this.send("Runtime.enable");
    await this.send("Page.enable");
  }

  // A phone held in landscape: 915 x 412 CSS pixels at 2.625 device pixels each, touch only.
  async emulatePhone({ width = 915, height = 412, dpr = 2.625 } = {}) {
    await this.send("Emulation.setDeviceMetricsOverride", { width, height, deviceScaleFactor: dpr, mobile: true,
      screenOrientation: width > height ? { type: "landscapePrimary", angle: 90 } : { type: "portraitPrimary", angle: 0 } });
    await this.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
  }

  waitFor(method, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => { this.waiters.splice(this.waiters.indexOf(w), 1); reject(new Error("no " + method)); }, timeoutMs);
      const w = (msg) => {
        if (msg.method !== method) return;
        clearTimeout(timer);
        this.waiters.splice(this.waiters.indexOf(w), 1);
        resolve(msg.params);
      };
      this.waiters.push(w);
    });
  }

  async goto(url) {
    this.console = [];
    const loaded = this.waitFor("Page.loadEventFired", 60000);
    await this.send("Page.navigate", { url });
    await loaded;
  }

  async reload() {
    this.console = [];
    const loaded = this.waitFor("Page.loadEventFired", 60000);
    await this.send("Page.reload", { ignoreCache: false });
    await loaded;
  }

  async evaluate(expression) {
    const r = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error("page: " + (r.exceptionDetails.exception ? r.exceptionDetails.exception.description : r.exceptionDetails.text));
    return r.result.value;
  }

  // The game's own view of itself (see torvane_probe in the web host).
  async probe(query) {
    const text = await this.evaluate(`Module._torvane_probe ? UTF8ToString(Module.ccall("torvane_probe", "number", ["string"], [${JSON.stringify(query)}])) : "{}"`);
    return JSON.parse(text);
  }

  // Resolves once `predicate()` (page JavaScript) is true; fails with what the console said.
  async until(predicate, timeoutMs, what) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      if (await this.evaluate(`!!(${predicate})`)) return;
      if (Date.now() > end) throw new Error(`timed out waiting for ${what}; console:\n  ${this.console.slice(-20).join("\n  ")}`);
      await sleep(100);
    }
  }

  async untilConsole(re, timeoutMs, failRe) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const hit = this.console.find((t) => re.test(t));
      if (hit) return hit;
      const bad = failRe && this.console.find((t) => failRe.test(t));
      if (bad) throw new Error("page: " + bad);
      if (Date.now() > end) throw new Error(`timed out waiting for ${re}; console:\n  ${this.console.slice(-20).join("\n  ")}`);
      await sleep(100);
    }
  }

  // One finger: a list of [x, y] CSS points from touch start to touch end, `stepMs` apart.
  async touchPath(points, stepMs = 16, id = 1) {
    const tp = ([x, y]) => [{ x, y, id, radiusX: 4, radiusY: 4, force: 1 }];
    await this.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: tp(points[0]) });
    for (const p of points.slice(1)) {
      await sleep(stepMs);
      await this.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: tp(p) });
    }
    return async () => this.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  }

  // One finger held down and moved by hand: start it, then move it, then lift it.
  async fingerDown(x, y, id = 1) {
    await this.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id, radiusX: 4, radiusY: 4, force: 1 }] });
  }
  async fingerMove(x, y, id = 1) {
    await this.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [{ x, y, id, radiusX: 4, radiusY: 4, force: 1 }] });
  }
  async fingerUp() {
    await this.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  }

  async tap(x, y) {
    const end = await this.touchPath([[x, y]]);
    await sleep(60);
    await end();
  }

  async screenshot(file) {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, Buffer.from(data, "base64"));
    return file;
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

module.exports = { Browser, Page, sleep };
