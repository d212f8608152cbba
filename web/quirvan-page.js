// The page around the viewer: starts it on an issue (the one beside the page,
// ?file= on the same site, or one dropped or picked), gives it the canvas,
// the keys, the touch row, the sound and the synthesizer, and offers full
// screen, scaling, mute, reduced flashing and the list of keys. index.html
// and embed.html (the page in an archive's own page) both run it.
"use strict";

(function () {
  const kWidth = 640;
  const kHeight = 480;
  const kIssueName = "QUIRVAN1.DAT";
  const { texts } = QuirvanTexts;
  const embedded = document.body.dataset.page === "embed";
  const $ = (id) => document.getElementById(id);

  const canvas = $("canvas");
  const context = canvas.getContext("2d", { alpha: false });
  const screen = $("screen");
  const drop = $("drop");
  QuirvanTexts.apply(document);

  // What the tests and the curious can read: when the first frame was drawn,
  // how the last run ended, the running instance, the sound and the music.
  // ownIssue: "opened" or "left" once the page's own issue (or ?file=) is in.
  const metrics = { firstFrameMs: null, exitStatus: null, runs: 0, ownIssue: null, screen: null };
  window.quirvan = { metrics, instance: null, audio: QuirvanAudio.state, synth: null };

  function say(text) {
    $("status").textContent = text;
    $("status").title = text;
  }

  // --- Port: the options the page takes, each with the values it takes; any
  // other is refused, so that a mistyped link says so instead of doing something else.
  const kOptions = {
    file: /^[^\0]+$/,
    "bios-ticks": /^[0-9]{1,10}$/,
    switches: /^[dmbDMB]{0,3}$/,
  };
  function readQuery() {
    const query = new URLSearchParams(location.search);
    for (const [name, value] of query) {
      if (!Object.hasOwn(kOptions, name)) throw new Error(texts.refused(name, Object.keys(kOptions).join(", ")));
      if (!kOptions[name].test(value)) throw new Error(texts.badValue(name, value));
    }
    return query;
  }

  // First of all, what the first frame waits for: the page's own issue (or
  // ?file=) and the viewer's module, both started by index.html's head.
  const ownIssue = (async () => {
    const query = readQuery();
    const { url, name } = issueUrl(query);
    const bytes = fetchIssue(url, query.has("file") ? "?file=" + query.get("file") : url);
    bytes.catch(() => {});
    return { query, name, bytes };
  })();
  ownIssue.catch(() => {});
  const compiled = QuirvanWasm.compile("quirvan.wasm");
  compiled.catch(() => {});

  // --- Scaling: whole numbers of the screen's own pixels that fit, sharp, like
  // the window; or fit the space. By default it fits where whole numbers
  // would leave the picture under 640 CSS pixels (a phone); the embedded page
  // always fits its frame. A reader's choice is remembered.
  function scalingChoice() {
    const stored = localStorage.getItem("quirvan.scaling");
    if (stored === "fit" || stored === "whole") return stored;
    const old = localStorage.getItem("quirvan.fit");  // how earlier versions kept it
    return old === "1" ? "fit" : old === "0" ? "whole" : null;
  }
  let fitting = false;
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const w = screen.clientWidth * ratio;
    const h = screen.clientHeight * ratio;
    const room = Math.min(w / kWidth, h / kHeight);
    const whole = Math.max(1, Math.floor(room));
    const choice = embedded ? "fit" : scalingChoice();
    fitting = choice === "fit" || room < 1 || (choice === null && (kWidth * whole) / ratio < kWidth);
    const scale = fitting ? room : whole;
    canvas.style.width = (kWidth * scale) / ratio + "px";
    canvas.style.height = (kHeight * scale) / ratio + "px";
    // Shrunk, the pixels are averaged: dropping rows would drop the text's.
    canvas.classList.toggle("smooth", scale < 1);
    const button = $("scale");
    if (button) button.textContent = fitting ? texts.fit : texts.whole;
  }
  new ResizeObserver(layout).observe(screen);
  $("scale")?.addEventListener("click", () => {
    localStorage.setItem("quirvan.scaling", fitting ? "whole" : "fit");
    layout();
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      screen.requestFullscreen?.().catch(() => {});
    }
  }
  $("fullscreen").addEventListener("click", toggleFullscreen);

  // --- Sound.
  let muted = localStorage.getItem("quirvan.muted") === "1";
  const muteButton = $("mute");
  function showMute() {
    muteButton.setAttribute("aria-pressed", muted ? "true" : "false");
    muteButton.textContent = muted ? texts.unmute : texts.mute;
    QuirvanAudio.setMuted(muted);
  }
  muteButton.addEventListener("click", () => {
    muted = !muted;
    localStorage.setItem("quirvan.muted", muted ? "1" : "0");
    showMute();
  });
  showMute();

  // --- Reduced flashing: the flash's strobe shown as a gentle change, as the
  // window's --reduced-flashing; remembered, and changed at once in a run.
  const reduced = $("reduced");
  reduced.checked = localStorage.getItem("quirvan.reducedFlashing") === "1";
  reduced.addEventListener("change", () => {
    localStorage.setItem("quirvan.reducedFlashing", reduced.checked ? "1" : "0");
    current?.module._quirvan_web_set_reduced_flashing(reduced.checked ? 1 : 0);
    canvas.focus();
  });

  // --- The list of keys: the "?" button or the ? key; Esc or ? closes it.
  // In the embedded page it also says what the page is.
  const kKeyList = [
    ["keysQuestion", [[["S"], "keyS"], [["N"], "keyN"], [[], "keyAny"]]],
    ["keysMenu", [[["↑", "↓"], "keyUpDownMenu"], [["Enter"], "keyEnter"], [["F"], "keyF"],
                  [["P"], "keyP"], [["F10"], "keyF10"]]],
    ["keysArticle", [[["↑", "↓"], "keyUpDownArticle"], [["PgUp", "PgDn"], "keyPages"],
                     [["Esc"], "keyEsc"], [["P"], "keyP"], [["F10"], "keyF10"]]],
    ["keysPage", [[["Alt+Enter"], "keyFullscreen"], [["?"], "keyHelp"], [[], "keySwipe"]]],
  ];
  const keysPanel = $("keys");
  (function buildKeys() {
    const add = (parent, tag, text) => {
      const e = document.createElement(tag);
      if (text !== undefined) e.textContent = text;
      parent.append(e);
      return e;
    };
    add(keysPanel, "h2", texts.keysHeading).id = "keys-heading";
    if (embedded) add(keysPanel, "p", texts.intro);
    const list = add(keysPanel, "dl");
    for (const [heading, rows] of kKeyList) {
      add(list, "dt", texts[heading]);
      for (const [keys, what] of rows) {
        const row = add(list, "dd");
        for (const key of keys) {
          add(row, "kbd", key);
          row.append(" ");
        }
        row.append(texts[what]);
      }
    }
    add(keysPanel, "button", texts.close).id = "keys-close";
  })();
  function toggleKeys() {
    if (keysPanel.open) {
      keysPanel.close();
    } else {
      keysPanel.showModal();
    }
  }
  $("help").addEventListener("click", toggleKeys);
  keysPanel.addEventListener("close", () => canvas.focus());
  $("keys-close").addEventListener("click", () => keysPanel.close());

  // --- Keys go to the running viewer; the browser keeps the ones the viewer
  // does not take.
  let current = null;  // the running viewer: { module, page, exited }
  function giveKey(key, modifiers) {
    if (!current?.module) return 0;
    const m = current.module;
    m.stringToUTF8(key, m._quirvan_web_key_text(), 64);
    const taken = m._quirvan_web_key(modifiers);
    if (taken === 1 && current.page.wake) current.page.wake();
    return taken;
  }
  // What lets a page sound: a key, a mouse press, or the end of a touch.
  for (const gesture of ["pointerdown", "pointerup", "touchend"]) {
    document.addEventListener(gesture, () => QuirvanAudio.resume(), { capture: true });
  }
  document.addEventListener("keydown", (event) => {
    QuirvanAudio.resume();
    if (event.isComposing) return;
    if (keysPanel.open) {
      if (event.key === "?") {
        event.preventDefault();
        keysPanel.close();
      }
      return;
    }
    // A control that has the focus keeps the keys that press it or move on.
    const focus = event.target;
    const control = focus !== canvas && focus !== document.body && focus !== document.documentElement;
    if (control && ["Tab", "Enter", " "].includes(event.key) && !event.altKey) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
                      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
    const taken = giveKey(event.key, modifiers);
    if (taken === 0) return;
    event.preventDefault();
    if (taken === 2) toggleFullscreen();
    if (taken === 3) toggleKeys();
  });

  const touch = QuirvanTouch.attach({
    row: $("touch-keys"), canvas, labels: texts.labels,
    send: (key) => { QuirvanAudio.resume(); giveKey(key, 0); },
  });

  // --- Running the viewer on an issue's bytes.
  function viewerArguments(query) {
    const args = [];
    if (query.has("bios-ticks")) args.push("--bios-ticks=" + query.get("bios-ticks"));
    if (reduced.checked) args.push("--reduced-flashing");
    // The viewer's own switches: D no digital sound, M no music, B 16 colours.
    args.push(...(query.get("switches") || ""));
    return args;
  }
  const switchedOff = (query, letter) => (query.get("switches") || "").toLowerCase().includes(letter);

  function makePage(synth, music, sound) {
    const page = {
      wake: null,
      stopRequested: false,
      synth,
      draw(rgba) {
        // The viewer's own memory as the picture: nothing copied on the way.
        const pixels = new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
        context.putImageData(new ImageData(pixels, kWidth, kHeight), 0, 0);
        if (metrics.firstFrameMs === null) {
          metrics.firstFrameMs = performance.now();
          setTimeout(registerServiceWorker, 0);
          // The disclaimer gives the synthesizer time to come.
          if (music) setTimeout(() => synth.preload(), 0);
        }
      },
      setScreen(graphics) {
        metrics.screen = graphics ? "graphics" : "text";
        touch.setScreen(metrics.screen);
      },
      // The viewer sleeps until `ms` have passed or a key wakes it.
      sleep(ms, wakeUp) {
        let done = false;
        const finish = () => {
          if (done) return;
          done = true;
          clearTimeout(timer);
          page.wake = null;
          resume(wakeUp);
        };
        // A sleep of nothing only lets the page run: a message comes sooner
        // than a timer, which browsers hold back when they follow each other.
        const timer = ms > 0 ? setTimeout(finish, ms) : (postMessageSoon(finish), 0);
        page.wake = finish;
      },
      // The viewer sleeps until the browser has shown a frame (the canvas as
      // it is): a frame's callback, then a message after its painting.
      // Hidden, nothing is shown; a frame comes at the latest after kFrameWaitMs.
      showFrame(wakeUp) {
        let done = false;
        const finish = () => {
          if (done) return;
          done = true;
          clearTimeout(timer);
          resume(wakeUp);
        };
        const timer = setTimeout(finish, document.hidden ? 0 : kFrameWaitMs);
        if (!document.hidden) requestAnimationFrame(() => postMessageSoon(finish));
      },
      // With D and M the viewer plays nothing: no sound output is opened, and
      // no mix, with no music whose clock it would be, is made.
      sound: {
        start: () => (sound ? QuirvanAudio.start() : true),
        stop: () => QuirvanAudio.stop(),
        send: (call, bytes, value) => QuirvanAudio.send(call, bytes, value),
        status: () => QuirvanAudio.status(),
      },
    };
    return page;
  }
  const kFrameWaitMs = 50;

  // The viewer may end in what runs when it wakes; its exit is no error of the page's.
  function resume(wakeUp) {
    try {
      wakeUp();
    } catch (e) {
      if (e?.name !== "ExitStatus" && e !== "unwind") throw e;
    }
  }
  const soon = new MessageChannel();
  const waiting = [];
  soon.port1.onmessage = () => waiting.shift()?.();
  function postMessageSoon(f) {
    waiting.push(f);
    soon.port2.postMessage(0);
  }

  // One start at a time; one that fails says why and leaves the next free to try.
  let starting = Promise.resolve();
  function run(bytes, name, query) {
    starting = starting.then(() => startViewer(bytes, name, query)).catch((e) => {
      console.error(e);
      say(texts.cannotStart(name, e.message || e));
    });
    return starting;
  }

  async function stopViewer() {
    if (!current) return;
    const old = current;
    current = null;
    await new Promise((resolve) => {
      old.exited = resolve;
      old.page.stopRequested = true;
      if (old.page.wake) old.page.wake();
    });
  }

  async function startViewer(bytes, name, query) {
    await stopViewer();
    window.quirvan.instance = null;
    metrics.exitStatus = null;
    metrics.runs += 1;
    say(name);
    if (typeof createQuirvan !== "function" || typeof WebAssembly !== "object") throw new Error(texts.noWasm);
    const music = !switchedOff(query, "m");
    const sound = !switchedOff(query, "d") || music;
    const synth = QuirvanAudio.newRun();
    window.quirvan.synth = synth;
    const page = makePage(synth, music, sound);
    page.setScreen(false);  // a run starts on the text screen, with the question
    const run = { module: null, page, exited: null };
    current = run;
    // The module's script starts while the module may still be compiling; a
    // module that cannot be had is said.
    const started = createQuirvan({
      quirvanPage: page,
      arguments: viewerArguments(query),
      instantiateWasm: QuirvanWasm.instantiator(compiled),
      // Keys may come with the first frame, before the module's promise settles.
      preRun: [(m) => {
        run.module = m;
        window.quirvan.instance = m;
        m.FS.writeFile("/" + kIssueName, bytes);
      }],
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onExit: (code) => {
        metrics.exitStatus = code;
        if (run.exited) run.exited();
        if (current !== run) return;
        // An ended viewer takes no more keys; the browser has them back.
        current = null;
        touch.setScreen(null);
        say(texts.ended(name, code));
      },
    });
    await Promise.all([compiled, started]);
    canvas.focus();
  }

  async function fetchIssue(url, shown) {
    const early = url === kIssueName && window.quirvanOwnIssue;
    const { response, bytes } = early ? await early : { response: await fetch(url), bytes: null };
    // Port: a redirect may lead off the site; what arrives must be this site's too.
    if (new URL(response.url).origin !== location.origin) throw new Error(texts.onlyThisSite(shown));
    if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
    return new Uint8Array(await (bytes || response.arrayBuffer()));
  }

  // Port: ?file= opens an issue of this same site only. An archive puts the
  // page beside its issues, and whoever writes a link chooses ?file=: were
  // other sites' files taken, any page could have the archive's page show, as
  // the archive's, an issue the archive does not hold.
  function issueUrl(query) {
    const asked = query.get("file");
    if (asked === null) return { url: kIssueName, name: kIssueName };
    let url;
    try {
      url = new URL(asked, location.href);
    } catch (e) {
      throw new Error(texts.notAUrl("?file=" + asked));
    }
    if (url.origin !== location.origin) throw new Error(texts.onlyThisSite("?file=" + asked));
    return { url: url.href, name: decodeURIComponent(url.pathname.split("/").pop() || kIssueName) };
  }

  // Set once the reader opens an issue: the page's own, still on its way, then stays out.
  let readerChose = false;
  async function openFile(file) {
    if (!file) return;
    readerChose = true;
    run(new Uint8Array(await file.arrayBuffer()), file.name, safeQuery());
  }
  const safeQuery = () => {
    try {
      return readQuery();
    } catch (e) {
      return new URLSearchParams();
    }
  };
  $("open")?.addEventListener("click", () => $("picker").click());
  $("picker")?.addEventListener("change", (event) => {
    openFile(event.target.files[0]);
    event.target.value = "";
  });
  screen.addEventListener("dragover", (event) => {
    event.preventDefault();
    drop.hidden = false;
  });
  screen.addEventListener("dragleave", (event) => {
    if (!screen.contains(event.relatedTarget)) drop.hidden = true;
  });
  screen.addEventListener("drop", (event) => {
    event.preventDefault();
    drop.hidden = true;
    openFile(event.dataTransfer.files[0]);
  });

  // Offline once loaded: the service worker keeps a copy of every file. It
  // comes after the first frame, which it would only delay.
  function registerServiceWorker() {
    if ("serviceWorker" in navigator && location.protocol !== "file:") {
      navigator.serviceWorker.register("service-worker.js").catch(() => {});
    }
  }

  // A control used with the mouse gives the keys back to the viewer, so that a
  // Space or an Enter meant for it does not press the control again.
  for (const control of document.querySelectorAll("#bar button")) {
    control.addEventListener("click", () => { if (!keysPanel.open) canvas.focus(); });
  }

  layout();
  (async () => {
    try {
      const { query, name, bytes } = await ownIssue;
      const issue = await bytes;
      metrics.ownIssue = readerChose ? "left" : "opened";
      if (!readerChose) run(issue, name, query);
    } catch (e) {
      if (!readerChose) say(e.message);
    }
  })();
})();
