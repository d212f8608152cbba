// The page around the viewer: starts it on an issue (the one beside the page,
// ?file= on the same site, or one dropped or picked), gives it the canvas, the
// keys, the sound and the synthesizer, and offers full screen, scaling and mute.
"use strict";

(function () {
  const kWidth = 640;
  const kHeight = 480;
  const kSampleRate = 44100;
  const kAudioFrames = 1024;  // ~23 ms a block, as on the desktop
  const kSoundFont = "TimGM6mb.sf2";
  const kIssueName = "QUIRVAN1.DAT";

  const canvas = document.getElementById("canvas");
  const context = canvas.getContext("2d", { alpha: false });
  const image = context.createImageData(kWidth, kHeight);
  const status = document.getElementById("status");
  const screen = document.getElementById("screen");
  const drop = document.getElementById("drop");

  // What the tests and the curious can read: when the first frame was drawn,
  // how the last run ended, the running instance.
  // ownIssue: "opened" or "left" once the page's own issue (or ?file=) is in.
  const metrics = { firstFrameMs: null, exitStatus: null, runs: 0, ownIssue: null };
  window.quirvan = { metrics, instance: null, audio: null };

  function say(text) {
    status.textContent = text;
  }

  // --- Scaling: whole numbers of the screen's own pixels that fit, like the
  // window; or fit the space. Smaller than 640 x 480, it always fits.
  let fit = localStorage.getItem("quirvan.fit") === "1";
  function layout() {
    const ratio = window.devicePixelRatio || 1;
    const w = screen.clientWidth * ratio;
    const h = screen.clientHeight * ratio;
    let scale = Math.min(w / kWidth, h / kHeight);
    if (!fit && scale >= 1) scale = Math.floor(scale);
    canvas.style.width = (kWidth * scale) / ratio + "px";
    canvas.style.height = (kHeight * scale) / ratio + "px";
    document.getElementById("scale").textContent = fit ? "Fit" : "Whole";
  }
  new ResizeObserver(layout).observe(screen);
  document.getElementById("scale").addEventListener("click", () => {
    fit = !fit;
    localStorage.setItem("quirvan.fit", fit ? "1" : "0");
    layout();
  });

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      screen.requestFullscreen?.().catch(() => {});
    }
  }
  document.getElementById("fullscreen").addEventListener("click", toggleFullscreen);

  // --- Sound: one context for the page. Browsers start it only after a key or
  // click; we also wait for the SoundFont so the music's first notes are heard.
  const audio = { context: null, gain: null, node: null, pull: null, timer: 0,
                  synthSettled: false, blocks: 0, peak: 0 };
  window.quirvan.audio = audio;
  let muted = localStorage.getItem("quirvan.muted") === "1";
  const muteButton = document.getElementById("mute");
  function showMute() {
    muteButton.setAttribute("aria-pressed", muted ? "true" : "false");
    muteButton.textContent = muted ? "Unmute" : "Mute";
    if (audio.gain) audio.gain.gain.value = muted ? 0 : 1;
  }
  muteButton.addEventListener("click", () => {
    muted = !muted;
    localStorage.setItem("quirvan.muted", muted ? "1" : "0");
    showMute();
  });
  showMute();

  function openAudioContext() {
    if (audio.context) return true;
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return false;
    try {
      audio.context = new AudioContext({ sampleRate: kSampleRate });
    } catch (e) {
      return false;
    }
    // Port: held until the SoundFont is in, even where the browser would start
    // it at once; the music's clock is the sound, so it waits too.
    if (!audio.synthSettled) audio.context.suspend();
    audio.gain = audio.context.createGain();
    audio.gain.connect(audio.context.destination);
    showMute();
    return true;
  }
  function resumeAudio() {
    // Without a key or click first, most browsers leave it suspended: the next key tries again.
    if (audio.context && audio.synthSettled && audio.context.state !== "running")
      audio.context.resume().catch(() => {});
  }

  // The viewer's mix, `frames` long, into the node's two channels.
  function fill(left, right) {
    const frames = left.length;
    audio.blocks += 1;
    for (let done = 0; done < frames;) {
      const n = Math.min(kAudioFrames, frames - done);
      const mix = audio.pull ? audio.pull(n) : null;
      for (let i = 0; i < n; ++i) {
        left[done + i] = mix ? mix[2 * i] : 0;
        right[done + i] = mix ? mix[2 * i + 1] : 0;
      }
      if (mix) for (let i = 0; i < 2 * n; ++i) audio.peak = Math.max(audio.peak, Math.abs(mix[i]));
      done += n;
    }
  }

  function makePage(synth) {
    const page = {
      wake: null,
      stopRequested: false,
      synth,
      draw(rgba) {
        image.data.set(rgba);
        context.putImageData(image, 0, 0);
        if (metrics.firstFrameMs === null) metrics.firstFrameMs = performance.now();
      },
      startAudio(pull) {
        audio.pull = pull;
        if (openAudioContext()) {
          const node = audio.context.createScriptProcessor(kAudioFrames, 0, 2);
          node.onaudioprocess = (e) =>
            fill(e.outputBuffer.getChannelData(0), e.outputBuffer.getChannelData(1));
          node.connect(audio.gain);
          audio.node = node;
          resumeAudio();
          return true;
        }
        // No sound output: pull at real time all the same, so the music keeps time.
        let last = performance.now();
        const sink = [new Float32Array(kAudioFrames), new Float32Array(kAudioFrames)];
        let owed = 0;
        audio.timer = setInterval(() => {
          const now = performance.now();
          owed += ((now - last) * kSampleRate) / 1000;
          last = now;
          while (owed >= kAudioFrames) {
            fill(sink[0], sink[1]);
            owed -= kAudioFrames;
          }
        }, 10);
        return false;
      },
      stopAudio() {
        audio.pull = null;
        if (audio.node) {
          audio.node.disconnect();
          audio.node.onaudioprocess = null;
          audio.node = null;
        }
        clearInterval(audio.timer);
        audio.timer = 0;
      },
    };
    return page;
  }

  // --- Keys go to the running viewer; the browser keeps the ones it does not take.
  let current = null;  // the running viewer: { module, page, exited }
  document.addEventListener("pointerdown", resumeAudio);
  document.addEventListener("keydown", (event) => {
    resumeAudio();
    if (!current || event.isComposing) return;
    const m = current.module;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) |
                      (event.altKey ? 4 : 0) | (event.metaKey ? 8 : 0);
    m.stringToUTF8(event.key, m._quirvan_web_key_text(), 64);
    const taken = m._quirvan_web_key(modifiers);
    if (taken === 0) return;
    event.preventDefault();
    if (taken === 2) toggleFullscreen();
    if (current.page.wake) current.page.wake();
  });

  // --- Running the viewer on an issue's bytes.
  function viewerArguments() {
    const query = new URLSearchParams(location.search);
    const args = [];
    const ticks = query.get("bios-ticks");
    if (ticks !== null && /^[0-9]{1,10}$/.test(ticks)) args.push("--bios-ticks=" + ticks);
    // The viewer's own switches: D no digital sound, M no music, B 16 colours.
    for (const letter of (query.get("switches") || "").slice(0, 3)) {
      if ("dmbDMB".includes(letter)) args.push(letter);
    }
    return args;
  }

  // One start at a time; one that fails says why and leaves the next free to try.
  let starting = Promise.resolve();
  function run(bytes, name) {
    starting = starting.then(() => startViewer(bytes, name)).catch((e) => {
      console.error(e);
      say(`${name}: the viewer cannot start here (${e.message || e})`);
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

  async function startViewer(bytes, name) {
    await stopViewer();
    window.quirvan.instance = null;
    metrics.exitStatus = null;
    metrics.runs += 1;
    say(name);
    const synth = window.QuirvanSynth
      ? window.QuirvanSynth.create(kSampleRate, kSoundFont) : null;
    if (synth) {
      synth.ready.then(() => {}, (e) => console.warn("quirvan: music is silent: " + e.message))
        .finally(() => { audio.synthSettled = true; resumeAudio(); });
    } else {
      audio.synthSettled = true;
    }
    if (typeof createQuirvan !== "function" || typeof WebAssembly !== "object")
      throw new Error("this browser has no WebAssembly, or quirvan.js did not load");
    const page = makePage(synth);
    const run = { module: null, page, exited: null };
    current = run;
    run.module = await createQuirvan({
      quirvanPage: page,
      arguments: viewerArguments(),
      preRun: [(m) => m.FS.writeFile("/" + kIssueName, bytes)],
      print: (text) => console.log(text),
      printErr: (text) => console.warn(text),
      onExit: (code) => {
        metrics.exitStatus = code;
        if (run.exited) run.exited();
        if (current !== run) return;
        // An ended viewer takes no more keys; the browser has them back.
        current = null;
        say(`${name}: the viewer ended (status ${code}); reload the page or open another issue`);
      },
    });
    window.quirvan.instance = run.module;
    canvas.focus();
  }

  async function fetchIssue(url) {
    const response = await fetch(url);
    // Port: a redirect may lead off the site; what arrives must be this site's too.
    if (new URL(response.url).origin !== location.origin) throw new Error(url + ": only files of this site open");
    if (!response.ok) throw new Error(url + ": " + response.status + " " + response.statusText);
    return new Uint8Array(await response.arrayBuffer());
  }

  // Port: ?file= opens an issue from this same site only: a page that links
  // here cannot make it fetch from elsewhere.
  function issueUrl() {
    const asked = new URLSearchParams(location.search).get("file");
    if (asked === null) return { url: kIssueName, name: kIssueName };
    let url;
    try {
      url = new URL(asked, location.href);
    } catch (e) {
      throw new Error("?file=" + asked + ": not a URL");
    }
    if (url.origin !== location.origin) throw new Error("?file=" + asked + ": only files of this site open");
    return { url: url.href, name: decodeURIComponent(url.pathname.split("/").pop() || kIssueName) };
  }

  // Set once the reader opens an issue: the page's own, still on its way, then stays out.
  let readerChose = false;
  async function openFile(file) {
    if (!file) return;
    readerChose = true;
    run(new Uint8Array(await file.arrayBuffer()), file.name);
  }
  document.getElementById("open").addEventListener("click", () => document.getElementById("picker").click());
  document.getElementById("picker").addEventListener("change", (event) => {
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

  // Offline once loaded: the service worker keeps a copy of every file.
  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register("service-worker.js").catch(() => {});
  }

  // A control used with the mouse gives the keys back to the viewer, so that a
  // Space or an Enter meant for it does not press the control again.
  for (const control of document.querySelectorAll("#bar button")) {
    control.addEventListener("click", () => canvas.focus());
  }

  layout();
  (async () => {
    try {
      const { url, name } = issueUrl();
      const bytes = await fetchIssue(url);
      metrics.ownIssue = readerChose ? "left" : "opened";
      if (!readerChose) run(bytes, name);
    } catch (e) {
      if (!readerChose) say(e.message);
    }
  })();
})();
