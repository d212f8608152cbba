// The page's sound: one AudioContext, in which an AudioWorklet
// (quirvan-worklet.js) plays the viewer's mix on the browser's audio thread.
// The mix is made where the viewer's drivers are, on the page's thread, in
// blocks sent ahead of what is heard: the page renders a block whenever the
// worklet has used one up, so a thread busy for less than the blocks ahead
// is never heard. Messages carry the blocks, so no shared memory, and no
// cross-origin isolation, is needed: any static server serves the page.
// Browsers start a context only after a key or a touch; until then nothing is
// pulled, so the music, whose clock is the sound, waits with it.
"use strict";

(function () {
  const kSampleRate = 44100;
  const kBlockFrames = 1024;  // ~23 ms
  const kBlocksAhead = 3;     // ~70 ms between the mix and the ear

  // What the page and its tests read: how the sound goes out and how it went.
  const audio = {
    context: null, gain: null, node: null, kind: null, pull: null, ready: false,
    queued: 0,    // frames sent and not yet played
    blocks: 0,    // blocks played
    starved: 0,   // frames of silence the worklet played for want of a block
    peak: 0,      // the loudest sample pulled
    muted: false, timer: 0,
  };

  function openContext() {
    if (audio.context) return true;
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return false;
    try {
      audio.context = new AudioContext({ sampleRate: kSampleRate, latencyHint: "interactive" });
    } catch (e) {
      return false;
    }
    audio.gain = audio.context.createGain();
    audio.gain.gain.value = audio.muted ? 0 : 1;
    audio.gain.connect(audio.context.destination);
    if (audio.context.audioWorklet) {
      audio.kind = "worklet";
      audio.context.audioWorklet.addModule("quirvan-worklet.js").then(() => {
        const node = new AudioWorkletNode(audio.context, "quirvan-output",
                                          { numberOfInputs: 0, outputChannelCount: [2] });
        node.port.onmessage = (event) => {
          audio.queued -= event.data.played;
          audio.starved = event.data.starved;
          audio.blocks += 1;
          topUp();
        };
        node.connect(audio.gain);
        audio.node = node;
        audio.ready = true;
        topUp();
      }).catch((e) => console.warn("quirvan: no sound: " + e.message));
    } else {
      // Where the page is not a secure context (plain http from another
      // machine) there is no worklet: the old processor node, on this thread.
      audio.kind = "script";
      const node = audio.context.createScriptProcessor(kBlockFrames, 0, 2);
      node.onaudioprocess = (e) => {
        audio.blocks += 1;
        const mix = pullBlock();
        const left = e.outputBuffer.getChannelData(0);
        const right = e.outputBuffer.getChannelData(1);
        for (let i = 0; i < kBlockFrames; ++i) {
          left[i] = mix ? mix[2 * i] : 0;
          right[i] = mix ? mix[2 * i + 1] : 0;
        }
      };
      node.connect(audio.gain);
      audio.node = node;
      audio.ready = true;
    }
    return true;
  }

  // One block of the mix, copied out of the viewer's memory; null when no
  // viewer plays.
  function pullBlock() {
    if (!audio.pull) return null;
    const block = new Float32Array(audio.pull(kBlockFrames));
    for (let i = 0; i < block.length; ++i) audio.peak = Math.max(audio.peak, Math.abs(block[i]));
    return block;
  }

  function topUp() {
    if (audio.kind !== "worklet" || !audio.node) return;
    while (audio.pull && audio.queued < kBlocksAhead * kBlockFrames) {
      const block = pullBlock();
      audio.node.port.postMessage(block, [block.buffer]);
      audio.queued += kBlockFrames;
    }
  }

  // Without any sound output the mix is pulled at real time all the same, so
  // that the music keeps time.
  function pullUnheard() {
    let last = performance.now();
    let owed = 0;
    audio.timer = setInterval(() => {
      const now = performance.now();
      owed += ((now - last) * kSampleRate) / 1000;
      last = now;
      for (; owed >= kBlockFrames; owed -= kBlockFrames) {
        audio.blocks += 1;
        pullBlock();
      }
    }, 10);
  }

  window.QuirvanAudio = {
    state: audio,
    sampleRate: kSampleRate,
    // `pull(frames)` gives that many frames of the mix, interleaved stereo.
    // False when the page has no sound output (the mix is pulled unheard).
    start(pull) {
      audio.pull = pull;
      if (!openContext()) {
        pullUnheard();
        return false;
      }
      topUp();
      return true;
    },
    stop() {
      // What is on its way still plays out: the end of the last sound.
      audio.pull = null;
      clearInterval(audio.timer);
      audio.timer = 0;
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
