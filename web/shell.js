// The page's side of the game: starts the module with the page's options, keeps the saved
// state in IndexedDB, starts audio on the first touch, and tells a test driver what happened.
//
// Page options (the address's query):
//   script=NAME   fetch NAME (same origin, a relative file name) and play it as the run's
//                 script (docs/SCRIPTING.md's format)
//   seed=N        seed the game's random generator
//   adsFill=F     the sandbox ad networks' fill rate, 0 to 1 (ZAVTIK_ADS_FILL)
//   frames=N      stop after N frames and write the last one to /last-frame.png in the
//                 page's file system (what --screenshot does on the desktop)
// Everything the game prints is kept in window.zvLines, and the time the first frame was
// shown (ms since navigation) in window.zvFirstFrameMs.
"use strict";
(function () {
  const params = new URLSearchParams(location.search);
  const status = document.getElementById("status");
  const lines = (window.zvLines = []);
  window.zvFirstFrameMs = null;
  window.zvPersisted = 0;  // finished copies of the saved state to IndexedDB
  const DATA_DIR = "/persist";

  function print(text) {
    lines.push(text);
    if (window.zvFirstFrameMs === null && text.indexOf("First frame shown") >= 0) {
      window.zvFirstFrameMs = performance.now();
      if (status) status.remove();
    }
    console.log(text);
  }

  // After every write of the store: copy the data dir to IndexedDB. One copy at a time; a
  // write during a copy asks for one more after it.
  let syncing = false, again = false;
  window.zvSyncing = function () { return syncing || again; };
  function persist() {
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.error("Saving to IndexedDB failed: " + err);
      else window.zvPersisted++;
      if (again) { again = false; persist(); }
    });
  }

  // Browsers keep audio suspended until the player touches the page.
  function resumeAudio() {
    const sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state === "suspended") sdl.audioContext.resume();
  }
  for (const ev of ["pointerdown", "touchend", "keydown"])
    window.addEventListener(ev, resumeAudio, { capture: true });

  const args = ["--data-dir", DATA_DIR];
  if (/^[0-9]+$/.test(params.get("seed") || "")) args.push("--seed", params.get("seed"));
  if (/^[1-9][0-9]{0,6}$/.test(params.get("frames") || ""))
    args.push("--frames", params.get("frames"), "--screenshot", "/last-frame.png");
  const scriptName = params.get("script");

  window.Module = {
    canvas: document.getElementById("canvas"),
    arguments: args,
    print: print,
    printErr: print,
    zvPersist: persist,
    preRun: [function () {
      ENV.ZAVTIK_DATA = "/data";
      ENV.SDL_VIDEODRIVER = "emscripten";  // the page is the display (main checks for one)
      ENV.ZAVTIK_CONFIG_URL = location.origin + "/config";
      if (/^(0|1)(\.[0-9]+)?$/.test(params.get("adsFill") || "")) ENV.ZAVTIK_ADS_FILL = params.get("adsFill");
      FS.mkdir(DATA_DIR);
      FS.mount(IDBFS, {}, DATA_DIR);
      addRunDependency("zv-saved-state");
      FS.syncfs(true, function (err) {
        if (err) console.error("Reading the saved state from IndexedDB failed: " + err);
        removeRunDependency("zv-saved-state");
      });
      // Only a plain file name next to the page: the query can't point the game elsewhere.
      if (scriptName && /^[A-Za-z0-9_.-]+$/.test(scriptName) && scriptName[0] !== ".") {
        addRunDependency("zv-script");
        fetch(scriptName).then(function (r) {
          if (!r.ok) throw new Error("status " + r.status);
          return r.text();
        }).then(function (text) {
          FS.writeFile("/session.txt", text);
          Module.arguments.push("--script", "/session.txt");
        }).catch(function (e) {
          print("ERROR script " + scriptName + ": " + e);
        }).finally(function () { removeRunDependency("zv-script"); });
      } else if (scriptName) {
        print("ERROR script: refused name " + scriptName);
      }
    }],
  };
})();
