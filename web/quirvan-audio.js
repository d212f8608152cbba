// The page's sound: one AudioContext, in which an AudioWorklet
// (quirvan-worklet.js) makes the sound on the browser's audio thread: the
// viewer's drivers, its mix and FluidSynth run there, and the viewer's
// driver calls go to them as messages, in order, each with a copy of the
// bytes it hands over. What the viewer must read back (the music's status)
// comes from the worklet's reports. Messages only, so no shared memory and no
// cross-origin isolation: any static server serves the page.
// Where there is no worklet (plain http from another machine) the same mixer
// runs on this thread, pulled by the old processor node, or by a timer with
// no sound output at all, so that the music keeps time.
// Browsers start a context only after a key or a touch; until then nothing is
// rendered, so the music, whose clock is the sound, waits with it.
"use strict";

(function () {
  const kSampleRate = 44100;
  const kBlockFrames = 1024;  // ~23 ms
  const kMixerModule = "quirvan-mixer.wasm";

  // What the page and its tests read: how the sound goes out and how it went.
  const audio = {
    context: null, gain: null, node: null, kind: null, ready: false,
    blocks: 0,    // blocks of kBlockFrames played
    starved: 0,   // frames of silence played for want of the mixer
    peak: 0,      // the loudest sample played
    muted: false, timer: 0,
    sent: 0,      // driver calls sent
    acked: 0,     // of them, done where the sound is made
    status: 0,    // the music's status after the last call done
    calls: {},    // driver calls sent, by name
    local: null,  // the mixer on this thread, without a worklet
    clips: null,  // the clip worker, with one
  };

  // What a viewer run asked of the instruments, and the synthesizer's state
  // as the tests read it (window.quirvan.synth).
  let requests = QuirvanSynth.createRequests();
  const synthView = {
    ready: () => true, synth: null, dropped: 0,
    get wanted() { return requests.wanted; },
    get fetched() { return requests.fetched; },
    preload: () => {},
  };

  // --- In the worklet.
  const workletSynth = QuirvanSynth.createDestination();
  let fluidInWorklet = null;
  let preloaded = false;  // the page asked for FluidSynth before the worklet was in
  // FluidSynth's module and scripts, into the worklet's scope, once.
  function loadFluidInWorklet() {
    if (!fluidInWorklet) {
      fluidInWorklet = QuirvanWasm.compile(QuirvanSynth.fluidSynthModule).then(async (module) => {
        audio.node.port.postMessage({ fluid: module });
        await audio.context.audioWorklet.addModule(QuirvanSynth.fluidSynthScript);
        await audio.context.audioWorklet.addModule(QuirvanSynth.workletSynthesizerScript);
        audio.node.port.postMessage({ fluidRan: true });
      });
      fluidInWorklet.catch((e) => {
        console.warn("quirvan: music is silent: " + e.message);
        audio.node.port.postMessage({ fluidFailed: e.message });
      });
    }
    return fluidInWorklet;
  }

  function heard(report) {
    audio.blocks += 1;
    audio.starved = report.starved;
    audio.peak = Math.max(audio.peak, report.peak);
  }

  // The worker that prepares the clips off the audio thread
  // (quirvan-clips.js); null where there can be none, and the worklet
  // prepares them itself.
  function clipWorker() {
    try {
      const worker = new Worker("quirvan-clips.js");
      audio.clips = worker;
      return worker;
    } catch (e) {
      return null;
    }
  }

  function openWorklet() {
    audio.kind = "worklet";
    const queued = [];  // what the viewer sent before the node was there
    audio.post = (message) => queued.push(message);
    Promise.all([audio.context.audioWorklet.addModule("quirvan-worklet.js"), QuirvanWasm.compile(kMixerModule)])
      .then(([, mixer]) => {
        const node = new AudioWorkletNode(audio.context, "quirvan-sound",
                                          { numberOfInputs: 0, outputChannelCount: [2] });
        node.port.onmessage = ({ data }) => {
          if (data.say) {
            console.warn(data.say);
          } else if (data.prepare) {
            loadFluidInWorklet().then(() => QuirvanSynth.filesFor(data.prepare, workletSynth, requests))
              .catch(() => [])
              .then((files) => node.port.postMessage({ instruments: data.id, files }));
          } else {
            heard(data);
            audio.acked = data.acked;
            audio.status = data.status;
            synthView.ready = () => data.ready;
            synthView.synth = data.attached ? "in the worklet" : null;
            synthView.dropped = data.dropped;
          }
        };
        node.connect(audio.gain);
        audio.node = node;
        const transfer = (message) => (message.bytes ? [message.bytes.buffer] : []);
        const clips = clipWorker();
        if (clips) {
          // The calls go through it, and it hands them on, in order.
          const channel = new MessageChannel();
          clips.postMessage({ mixer, worklet: channel.port1 }, [channel.port1]);
          node.port.postMessage({ mixer, clips: channel.port2 }, [channel.port2]);
          audio.post = (message) => clips.postMessage(message, transfer(message));
        } else {
          node.port.postMessage({ mixer });
          audio.post = (message) => node.port.postMessage(message, transfer(message));
        }
        for (const message of queued.splice(0)) audio.post(message);
        audio.ready = true;
        if (preloaded) loadFluidInWorklet().catch(() => {});
      }).catch((e) => console.warn("quirvan: no sound: " + e.message));
    synthView.preload = () => {
      preloaded = true;
      if (audio.node) loadFluidInWorklet().catch(() => {});
    };
  }

  // --- On this thread.
  const pageSynth = QuirvanSynth.createDestination();
  function openLocal() {
    const outlet = QuirvanSynth.createOutlet({
      engine: () => QuirvanSynth.pageSynthesizer(kSampleRate),
      load: async (synth, pairs) => {
        for (const { bytes } of await QuirvanSynth.filesFor(pairs, pageSynth, requests)) await synth.loadSFont(bytes);
      },
    });
    synthView.ready = outlet.ready;
    synthView.preload = () => { QuirvanSynth.pageSynthesizer(kSampleRate).catch(() => {}); };
    Object.defineProperties(synthView, {
      synth: { get: () => outlet.synth },
      dropped: { get: () => outlet.dropped },
    });
    const queued = [];
    audio.post = (message) => queued.push(message);
    const local = { mixer: null };
    audio.local = local;
    const call = ({ call, bytes, value }) => {
      local.mixer.call(call, bytes, value);
      audio.acked += 1;
      audio.status = local.mixer.running ? local.mixer.status() : 0;
    };
    QuirvanWasm.compile(kMixerModule).then((module) => QuirvanMixer.instantiate(module, outlet, console.warn))
      .then((mixer) => {
        local.mixer = mixer;
        audio.post = call;
        for (const message of queued.splice(0)) call(message);
        audio.ready = true;
      }).catch((e) => console.warn("quirvan: no sound: " + e.message));
    // One block of the mix; null while none is made.
    local.pull = () => {
      audio.blocks += 1;
      if (!local.mixer?.running) {
        if (!local.mixer) audio.starved += kBlockFrames;
        return null;
      }
      const block = local.mixer.render(kBlockFrames);
      for (let i = 0; i < block.length; ++i) audio.peak = Math.max(audio.peak, Math.abs(block[i]));
      audio.status = local.mixer.status();
      return block;
    };
  }

  function openContext() {
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return false;
    try {
      audio.context = new AudioContext({ sampleRate: kSampleRate, latencyHint: "interactive" });
    } catch (e) {
      audio.context = null;
      return false;
    }
    audio.gain = audio.context.createGain();
    audio.gain.gain.value = audio.muted ? 0 : 1;
    audio.gain.connect(audio.context.destination);
    if (audio.context.audioWorklet) {
      openWorklet();
    } else {
      audio.kind = "script";
      openLocal();
      const node = audio.context.createScriptProcessor(kBlockFrames, 0, 2);
      node.onaudioprocess = (e) => {
        const mix = audio.local.pull();
        const left = e.outputBuffer.getChannelData(0);
        const right = e.outputBuffer.getChannelData(1);
        for (let i = 0; i < kBlockFrames; ++i) {
          left[i] = mix ? mix[2 * i] : 0;
          right[i] = mix ? mix[2 * i + 1] : 0;
        }
      };
      node.connect(audio.gain);
      audio.node = node;
    }
    return true;
  }

  // Without any sound output the mix is made at real time all the same, so
  // that the music keeps time.
  function pullUnheard() {
    let last = performance.now();
    let owed = 0;
    audio.timer = setInterval(() => {
      const now = performance.now();
      owed += ((now - last) * kSampleRate) / 1000;
      last = now;
      for (; owed >= kBlockFrames; owed -= kBlockFrames) audio.local.pull();
    }, 10);
  }

  // The output opens once for the page; a viewer run starts its drivers.
  let opened = null;  // true: heard; false: unheard
  function open() {
    if (opened === null) {
      opened = openContext();
      if (!opened) {
        audio.kind = "none";
        openLocal();
        pullUnheard();
      }
    }
    return opened;
  }

  function post(message) {
    audio.sent += 1;
    audio.calls[message.call] = (audio.calls[message.call] || 0) + 1;
    audio.post(message);
  }

  window.QuirvanAudio = {
    state: audio,
    sampleRate: kSampleRate,
    // A viewer run begins: what it asks of the instruments is its own.
    newRun() {
      requests = QuirvanSynth.createRequests();
      return synthView;
    },
    // Starts a viewer's drivers where the sound is made; false when the page
    // has no sound output (the mix is made unheard).
    start() {
      const heard = open();
      post({ call: "start-engine" });
      return heard;
    },
    stop() {
      if (opened !== null) post({ call: "stop-engine" });
    },
    // One driver call (platform/web/web_audio.cpp); `bytes` is the copy it hands over.
    send(call, bytes, value) {
      if (opened !== null) post({ call, bytes, value });
    },
    // The music's status after every call sent, or -1 while some are on their way.
    status() {
      return audio.acked === audio.sent ? audio.status : -1;
    },
    // After a key or a touch: the browser lets the sound start now.
    resume() {
      if (audio.context && audio.context.state !== "running") audio.context.resume().catch(() => {});
    },
    setMuted(muted) {
      audio.muted = muted;
      if (audio.gain) audio.gain.gain.value = muted ? 0 : 1;
    },
  };
})();
