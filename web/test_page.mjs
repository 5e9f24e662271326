// The browser build's end-to-end test: serves build-web on 127.0.0.1, starts Debian's headless
// chromium (driven over its DevTools protocol through a pipe, no package needed), and
//   1. loads the page with session_home.txt, waits for the first frame and the script's dump,
//      screenshots the home screen (build-web/test/home.png) and reads the saved coins/level;
//   2. loads session_play.txt: a rewarded video in the shop pays coins, level 1 starts and the
//      runner is swiped; the frame times of the run are measured; waits for the saved state to
//      reach IndexedDB;
//   1b. draws frame 120 of the home screen in the page and, when the desktop binary is there
//      (build/zavtik, or --desktop PATH), the same frame on the desktop, and compares the two
//      region by region. Both with a fixed frame time (session_frame.txt), so every frame is
//      at the same game time, and without ad fill: which network's banner shows first depends on
//      whether the remote settings arrive before the first banner request, on either build;
//   3. closes that tab, opens a new one with session_home.txt and checks that the coin total
//      and the level the game saved are the ones shown;
//   4. in that tab, the browser's own touch, mouse and key events start a run and steer it;
//   5. a damaged settings store in IndexedDB is moved aside and the game starts from defaults.
// Exit code 0 when every check holds. Figures go to build-web/test/figures.json.
//   node web/test_page.mjs [--root build-web] [--keep]
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { startServer } from "./serve.mjs";

const arg = (name, fallback) => { const i = process.argv.indexOf(name); return i > 0 ? process.argv[i + 1] : fallback; };
const root = arg("--root", "build-web");
const outDir = path.join(root, "test");
fs.mkdirSync(outDir, { recursive: true });
const failures = [];
const check = (ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${what}`); if (!ok) failures.push(what); };

// ---- DevTools protocol over --remote-debugging-pipe (fd 3: to the browser, fd 4: from it;
// messages end with a NUL byte).
class Browser {
  constructor(profile) {
    this.proc = spawn("chromium", [
      "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
      "--window-size=540,960", "--remote-debugging-pipe", `--user-data-dir=${profile}`,
      "--no-first-run", "--no-default-browser-check", "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding", "about:blank"],
      { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    this.proc.stderr.on("data", () => {});  // dbus noise
    this.next = 1;
    this.waiting = new Map();
    this.listeners = [];
    let buffer = Buffer.alloc(0);
    this.proc.stdio[4].on("data", (chunk) => {
      buffer = Buffer.concat([buffer, chunk]);
      for (let end; (end = buffer.indexOf(0)) >= 0; buffer = buffer.subarray(end + 1)) {
        const msg = JSON.parse(buffer.subarray(0, end).toString("utf8"));
        if (msg.id && this.waiting.has(msg.id)) {
          const { resolve, reject } = this.waiting.get(msg.id);
          this.waiting.delete(msg.id);
          msg.error ? reject(new Error(JSON.stringify(msg.error))) : resolve(msg.result);
        } else if (msg.method) {
          for (const l of this.listeners) l(msg);
        }
      }
    });
  }
  send(method, params = {}, sessionId) {
    const id = this.next++;
    const msg = { id, method, params };
    if (sessionId) msg.sessionId = sessionId;
    this.proc.stdio[3].write(JSON.stringify(msg) + "\0");
    return new Promise((resolve, reject) => this.waiting.set(id, { resolve, reject }));
  }
  // The page in a 540 x 960 portrait viewport, or 270 x 480 CSS pixels at 2 device pixels each.
  async open(url, scale = 1) {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const tab = new Tab(this, targetId, sessionId);
    await tab.send("Page.enable");
    await tab.send("Runtime.enable");
    // How long each animation-frame callback runs (the game's frame, on the page's thread).
    await tab.send("Page.addScriptToEvaluateOnNewDocument", { source: `(() => {
      const raf = window.requestAnimationFrame.bind(window); window.zvCallbackMs = []; window.zvRaf = raf;
      window.requestAnimationFrame = (cb) => raf((t) => { const s = performance.now(); try { cb(t); }
        finally { window.zvCallbackMs.push(performance.now() - s); if (window.zvCallbackMs.length > 4000) window.zvCallbackMs.shift(); } });
      // Addresses the game opens are recorded instead of opening tabs the test can't see.
      window.zvOpened = []; window.open = (url, target, features) => { window.zvOpened.push([url, target, features]); return null; };
    })()` });
    await tab.send("Emulation.setDeviceMetricsOverride", { width: 540 / scale, height: 960 / scale, deviceScaleFactor: scale, mobile: false });
    const start = Date.now();
    await tab.send("Page.navigate", { url });
    tab.navigated = start;
    currentTab = tab;
    return tab;
  }
  close() { try { this.proc.kill("SIGTERM"); } catch {} }
}

class Tab {
  constructor(browser, targetId, sessionId) { Object.assign(this, { browser, targetId, sessionId }); }
  send(method, params) { return this.browser.send(method, params, this.sessionId); }
  async eval(expression) {
    const r = await this.send("Runtime.evaluate", { expression, returnByValue: true, awaitPromise: true });
    if (r.exceptionDetails) throw new Error(r.exceptionDetails.text + " in " + expression);
    return r.result.value;
  }
  // Polls until fn's expression gives a truthy value; a generous bound so a slow machine
  // only waits longer, and a page that never gets there fails instead of hanging.
  async until(expression, what, seconds = 120) {
    const end = Date.now() + seconds * 1000;
    for (;;) {
      const v = await this.eval(`(() => { try { return ${expression}; } catch (e) { return false; } })()`);
      if (v) return v;
      if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  lines() { return this.eval("window.zvLines"); }
  async dumps() {
    return (await this.lines()).filter((l) => l.startsWith("DUMP ")).map((l) => JSON.parse(l.slice(5)));
  }
  async close() { await this.browser.send("Target.closeTarget", { targetId: this.targetId }); }
}

let currentTab = null;

// The whole browser's proportional set size (its processes share pages), in MB; Linux only.
function browserPssMB(rootPid) {
  const children = new Map();
  for (const d of fs.readdirSync("/proc").filter((n) => /^[0-9]+$/.test(n))) {
    try {
      const ppid = Number(fs.readFileSync(`/proc/${d}/stat`, "utf8").split(") ")[1].split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(d));
    } catch {}
  }
  let kb = 0;
  for (const todo = [rootPid]; todo.length;) {
    const pid = todo.pop();
    try { kb += Number(/Pss:\s+(\d+)/.exec(fs.readFileSync(`/proc/${pid}/smaps_rollup`, "utf8"))[1]); } catch {}
    todo.push(...(children.get(pid) || []));
  }
  return +(kb / 1024).toFixed(0);
}

// In-page: decodes two PNGs and compares their 12 x 20 regions' mean colours.
function compareScript(a, b) {
  return `(async () => {
    const load = async (b64) => { const img = new Image(); img.src = "data:image/png;base64," + b64; await img.decode();
      const c = document.createElement("canvas"); c.width = img.width; c.height = img.height;
      const g = c.getContext("2d"); g.drawImage(img, 0, 0); return g.getImageData(0, 0, c.width, c.height); };
    const [x, y] = [await load("${a}"), await load("${b}")];
    const out = { width: x.width, height: x.height, regions: 240, tolerance: 6, regionsOff: 0, worst: 0, off: [] };
    if (x.width !== y.width || x.height !== y.height) { out.regionsOff = 240; return out; }
    const rw = Math.floor(x.width / 12), rh = Math.floor(x.height / 20);
    for (let ry = 0; ry < 20; ++ry) for (let rx = 0; rx < 12; ++rx) {
      const s = [0, 0, 0, 0, 0, 0];
      for (let py = ry * rh; py < ry * rh + rh; ++py) for (let px = rx * rw; px < rx * rw + rw; ++px) {
        const i = (py * x.width + px) * 4;
        for (let c = 0; c < 3; ++c) { s[c] += x.data[i + c]; s[3 + c] += y.data[i + c]; }
      }
      let d = 0;
      for (let c = 0; c < 3; ++c) d = Math.max(d, Math.abs(s[c] - s[3 + c]) / (rw * rh));
      out.worst = Math.max(out.worst, +d.toFixed(1));
      if (d > out.tolerance) { out.regionsOff++; out.off.push([rx, ry, +d.toFixed(1)]); }
    }
    return out; })()`;
}
const textOf = (dump, name) => (dump.objects.find((o) => o.name === name) || {}).text;

const server = await startServer({ root });
const base = `http://127.0.0.1:${server.address().port}/index.html`;
// A real host serves the files compressed ahead of time: let the server pack them once first,
// so the first frame below doesn't include the compression.
for (const f of ["index.html", "shell.js", "game.js", "game.wasm", "game.data"])
  await (await fetch(`http://127.0.0.1:${server.address().port}/${f}`, { headers: { "accept-encoding": "gzip" } })).arrayBuffer();
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "zavtik-web-profile-"));
const browser = new Browser(profile);
const figures = { machine: `${os.cpus().length} cores, ${os.cpus()[0].model}`, chromium: "headless, SwiftShader" };
try {
  // 1. The home screen of a fresh profile.
  let tab = await browser.open(`${base}?script=session_home.txt&adsFill=0`);
  await tab.until("typeof window.zvFirstFrameMs === 'number'", "the first frame");
  figures.firstFrameMs = Math.round(await tab.eval("window.zvFirstFrameMs"));
  figures.gameFirstFrameLine = (await tab.lines()).find((l) => l.includes("First frame shown"));
  await tab.until("window.zvLines.some(l => l.startsWith('DUMP '))", "the home screen's dump");
  const shot = await tab.send("Page.captureScreenshot", { format: "png" });
  fs.writeFileSync(path.join(outDir, "home.png"), Buffer.from(shot.data, "base64"));
  let home = (await tab.dumps())[0];
  check(textOf(home, "coinText") === "0" && textOf(home, "homeLevelText") === "Level 1",
        `a fresh profile starts at 0 coins, Level 1 (got ${textOf(home, "coinText")}, ${textOf(home, "homeLevelText")})`);
  const errors = (await tab.lines()).filter((l) => l.startsWith("ERROR"));
  check(errors.length === 0, `no error lines on the home screen ${errors.length ? JSON.stringify(errors) : ""}`);
  await tab.close();

  // 1b. The same home-screen frame in the browser and on the desktop.
  // (At 2 device pixels per CSS pixel: the game must draw in device pixels, 540 x 960.)
  tab = await browser.open(`${base}?frames=121&seed=1&adsFill=0&script=session_frame.txt`, 2);
  await tab.until("typeof FS !== 'undefined' && FS.analyzePath('/last-frame.png').exists", "the page's frame 120");
  const browserPng = await tab.eval(`(() => { const b = FS.readFile('/last-frame.png'); let s = '';
    for (let i = 0; i < b.length; i += 8192) s += String.fromCharCode.apply(null, b.subarray(i, i + 8192));
    return btoa(s); })()`);
  fs.writeFileSync(path.join(outDir, "home-frame-browser.png"), Buffer.from(browserPng, "base64"));
  await tab.close();
  const desktop = arg("--desktop", "build/zavtik");
  if (fs.existsSync(desktop)) {
    const deskPng = path.join(outDir, "home-frame-desktop.png");
    const env = { ...process.env, SDL_VIDEODRIVER: "offscreen", SDL_AUDIODRIVER: "dummy",
                  ZAVTIK_CONFIG_URL: `http://127.0.0.1:${server.address().port}/config`, ZAVTIK_ADS_FILL: "0" };
    const { spawnSync } = await import("node:child_process");
    // Real time, like the page (not --headless): the remote settings and the ads then answer at
    // the same point of the frame count on both. A fresh data dir, like the page's fresh profile.
    const deskData = fs.mkdtempSync(path.join(os.tmpdir(), "zavtik-web-desktop-"));
    const r = spawnSync(desktop, ["--frames", "121", "--seed", "1", "--data-dir", deskData, "--screenshot", deskPng,
                                   "--script", path.join(path.dirname(new URL(import.meta.url).pathname), "session_frame.txt")], { env });
    fs.rmSync(deskData, { recursive: true, force: true });
    check(r.status === 0 && fs.existsSync(deskPng), `the desktop drew the same frame (${desktop})`);
    tab = await browser.open("about:blank");
    const cmp = await tab.eval(compareScript(browserPng, fs.readFileSync(deskPng).toString("base64")));
    figures.homeVsDesktop = cmp;
    // The page's own screenshot of the home screen (some frame after 30).
    figures.pageScreenshotVsDesktop = await tab.eval(compareScript(
      fs.readFileSync(path.join(outDir, "home.png")).toString("base64"), fs.readFileSync(deskPng).toString("base64")));
    const shotCmp = figures.pageScreenshotVsDesktop;
    check(shotCmp.regionsOff === 0, `the page's screenshot matches the desktop's frame region by region ` +
          `(${shotCmp.regionsOff} of ${shotCmp.regions} off by more than ${shotCmp.tolerance}; worst ${shotCmp.worst})`);
    check(cmp.width === 540 && cmp.height === 960, `the browser drew 540x960 device pixels on a 270x480 page at 2x (${cmp.width}x${cmp.height})`);
    check(cmp.regionsOff === 0, `browser and desktop home screens match region by region ` +
          `(${cmp.regionsOff} of ${cmp.regions} regions off by more than ${cmp.tolerance}; worst ${cmp.worst})`);
    await tab.close();
  } else {
    console.log(`skip the desktop comparison: no ${desktop}`);
  }

  // 1c. C++ exceptions work in the page: a bad script line is thrown as an error, caught, and
  // reported the way the desktop reports it.
  tab = await browser.open(`${base}?script=session_bad.txt`);
  await tab.until("window.zvLines.some(l => l.includes('session.txt:2'))", "the bad script's report", 60);
  check((await tab.lines()).some((l) => /^zavtik: script \/session\.txt:2: /.test(l)),
        "a bad script line is thrown, caught and reported in the page (wasm exceptions)");
  await tab.close();

  // 1d. A sister game's card opens its store page in a new tab, after the scheme check.
  tab = await browser.open(`${base}?script=session_links.txt`);
  await tab.until("window.zvLines.some(l => l.startsWith('DUMP '))", "the cross-promotion panel's dump", 60);
  const opened = await tab.eval("window.zvOpened");
  check(opened.length === 1 && /^(https?|market):/i.test(opened[0][0]) && opened[0][1] === "_blank" && /noopener/.test(opened[0][2]),
        `a sister game's store page opens in a new tab (${JSON.stringify(opened)})`);
  await tab.close();

  // 2. A played session: coins from a rewarded video, level 1 started and swiped.
  tab = await browser.open(`${base}?script=session_play.txt&seed=7`);
  await tab.until("typeof window.zvFirstFrameMs === 'number'", "the first frame");
  await tab.until("window.zvLines.filter(l => l.startsWith('DUMP ')).length >= 1", "the shop's dump");
  // Frame times while the run plays: the page's animation frames, as the player sees them.
  const frames = await tab.eval(`new Promise((resolve) => {
    const t = []; let last = performance.now();
    const raf = window.zvRaf || requestAnimationFrame;  // not counted in zvCallbackMs
    function f(now) { t.push(now - last); last = now; if (t.length < 300) raf(f); else resolve(t); }
    raf(f); })`);
  await tab.until("window.zvLines.filter(l => l.startsWith('DUMP ')).length >= 2", "the run's dump");
  const [afterShop, inRun] = await tab.dumps();
  const saved = textOf(afterShop, "coinText");
  check(Number(saved) >= 500, `the rewarded video paid coins (coin total ${saved})`);
  check(textOf(inRun, "gamePlayLevelText") !== undefined, `level 1 is running (${textOf(inRun, "gamePlayLevelText")})`);
  const swipes = (await tab.lines()).filter((l) => /^INFO Swipe /.test(l)).length;
  check(swipes >= 3, `the runner saw the swipes (${swipes})`);
  const sorted = frames.slice(10).sort((a, b) => a - b);
  figures.frameMs = { median: +sorted[Math.floor(sorted.length / 2)].toFixed(2),
                      p95: +sorted[Math.floor(sorted.length * 0.95)].toFixed(2), max: +sorted.at(-1).toFixed(2) };
  const work = (await tab.eval("window.zvCallbackMs.slice(-300)")).sort((a, b) => a - b);
  figures.frameWorkMs = { median: +work[Math.floor(work.length / 2)].toFixed(2),
                          p95: +work[Math.floor(work.length * 0.95)].toFixed(2), max: +work.at(-1).toFixed(2) };
  figures.memory = await tab.eval(`({ wasmHeapMB: +(HEAP8.length / 1048576).toFixed(1),
                                      jsHeapMB: performance.memory ? +(performance.memory.usedJSHeapSize / 1048576).toFixed(1) : null })`);
  figures.memory.browserPssMB = browserPssMB(browser.proc.pid);
  await tab.until("window.zvPersisted > 0 && !window.zvSyncing()", "the saved state to reach IndexedDB");
  await tab.close();

  // 3. A new tab: the saved state came back from IndexedDB.
  tab = await browser.open(`${base}?script=session_home.txt`);
  await tab.until("window.zvLines.some(l => l.startsWith('DUMP '))", "the home screen's dump after the reload");
  home = (await tab.dumps())[0];
  check(textOf(home, "coinText") === saved, `the coin total survived the closed tab (${textOf(home, "coinText")} = ${saved})`);
  check(textOf(home, "homeLevelText") === textOf(afterShop, "homeLevelText"),
        `the level survived (${textOf(home, "homeLevelText")})`);

  // 4. The browser's own input events: a tap on PLAY (touch), then a touch swipe, a mouse
  // drag and an arrow key reach the runner as on the desktop. Each gesture is tried again
  // until its line shows (the run takes a moment to accept steering).
  await tab.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 1 });
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  const touch = async (points) => {
    await tab.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [points[0]] });
    for (const p of points.slice(1)) { await pause(40); await tab.send("Input.dispatchTouchEvent", { type: "touchMove", touchPoints: [p] }); }
    await pause(40);
    await tab.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  };
  const mouse = async (points) => {
    await tab.send("Input.dispatchMouseEvent", { type: "mousePressed", x: points[0].x, y: points[0].y, button: "left", buttons: 1, clickCount: 1 });
    for (const p of points.slice(1)) { await pause(40); await tab.send("Input.dispatchMouseEvent", { type: "mouseMoved", x: p.x, y: p.y, button: "left", buttons: 1 }); }
    await pause(40);
    const last = points.at(-1);
    await tab.send("Input.dispatchMouseEvent", { type: "mouseReleased", x: last.x, y: last.y, button: "left", buttons: 0, clickCount: 1 });
  };
  const key = async (k, code, vk) => {
    await tab.send("Input.dispatchKeyEvent", { type: "keyDown", key: k, code, windowsVirtualKeyCode: vk });
    await pause(60);
    await tab.send("Input.dispatchKeyEvent", { type: "keyUp", key: k, code, windowsVirtualKeyCode: vk });
  };
  await touch([{ x: 270, y: 495 }]);  // PLAY
  const seen = async (line, gesture) => {
    for (let i = 0; i < 40; ++i) {
      if ((await tab.lines()).includes(line)) return true;
      await gesture();
      await pause(250);
    }
    return (await tab.lines()).includes(line);
  };
  check(await seen("INFO Swipe RIGHT", () => touch([{ x: 200, y: 700 }, { x: 260, y: 700 }, { x: 330, y: 700 }])),
        "a touch swipe in the page steers the runner (Swipe RIGHT)");
  check(await seen("INFO Swipe LEFT", () => mouse([{ x: 330, y: 700 }, { x: 270, y: 700 }, { x: 200, y: 700 }])),
        "a mouse drag in the page steers the runner (Swipe LEFT)");
  check(await seen("INFO Key UP", () => key("ArrowUp", "ArrowUp", 38)), "an arrow key steers the runner (Key UP)");
  await tab.close();

  // 5. A damaged store in IndexedDB: moved aside, defaults, as on the desktop. (The game in the
  // first tab stops after one frame, so nothing writes the file while it is damaged.)
  tab = await browser.open(`${base}?frames=1`);
  await tab.until("FS.analyzePath('/last-frame.png').exists", "the one-frame run's end");
  await tab.eval(`new Promise((done) => { FS.writeFile("/persist/settings.db", "not a database ".repeat(300));
                                          FS.syncfs(false, done); })`);
  await tab.close();
  tab = await browser.open(`${base}?script=session_home.txt`);
  await tab.until("window.zvLines.some(l => l.startsWith('DUMP '))", "the home screen after the damage");
  const damaged = (await tab.lines()).find((l) => /^ERROR Settings store .*settings\.db was unreadable .*moved aside/.test(l));
  check(damaged !== undefined, `a damaged store is moved aside (${damaged || "no such line"})`);
  home = (await tab.dumps())[0];
  check(textOf(home, "coinText") === "0" && textOf(home, "homeLevelText") === "Level 1",
        `and the game starts from the defaults (${textOf(home, "coinText")}, ${textOf(home, "homeLevelText")})`);
  await tab.close();
} catch (e) {
  check(false, String(e.stack || e));
  if (currentTab) {
    try { console.log("The page's last lines:\n  " + (await currentTab.lines()).slice(-25).join("\n  ")); } catch {}
  }
} finally {
  await new Promise((done) => { browser.proc.once("exit", done); browser.close(); setTimeout(done, 10000); });
  server.close();
  try { fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 }); } catch {}
}

let compressed = 0;
for (const f of ["index.html", "shell.js", "game.js", "game.wasm", "game.data"])
  compressed += zlib.gzipSync(fs.readFileSync(path.join(root, f)), { level: 9 }).length;
figures.downloadGzipMB = +(compressed / 1048576).toFixed(2);
fs.writeFileSync(path.join(outDir, "figures.json"), JSON.stringify(figures, null, 2) + "\n");
console.log(JSON.stringify(figures));
if (failures.length) { console.log(`${failures.length} check(s) failed`); process.exit(1); }
console.log("web-test: all checks passed");
process.exit(0);
