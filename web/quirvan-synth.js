// The music's General MIDI synthesizer in the page: FluidSynth compiled for
// the browser (js-synthesizer), rendering when the viewer's mix asks, so the
// notes fall on the same frames as on the desktop. Its instruments come one
// small SoundFont each (soundfont/, split from the whole one at build time),
// fetched as the songs that play them are registered: a page that plays no
// music fetches none of it.
"use strict";

(function () {
  const kFluidSynthScript = "libfluidsynth-2.4.6.js";
  const kFluidSynthModule = "libfluidsynth-2.4.6.wasm";
  const kSynthesizerScript = "js-synthesizer.min.js";
  const kIndex = "soundfont/index.json";
  const kDrumBank = 128;
  // The desktop's FluidSynth settings (the viewer's own gain, reverb, chorus).
  const kSettings = { initialGain: 0.5, reverbActive: true, chorusActive: true };

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error("cannot load " + src));
      document.head.appendChild(script);
    });
  }

  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": " + response.status);
    return response.arrayBuffer();
  }

  // One FluidSynth for the page, shared by every viewer run, with the
  // instruments loaded so far: loading starts with the first call.
  let engine = null;
  const loaded = new Map();  // file -> promise of its load
  function loadEngine(sampleRate) {
    if (!engine) {
      engine = (async () => {
        const [index] = await Promise.all([
          fetch(kIndex).then((r) => {
            if (!r.ok) throw new Error(kIndex + ": " + r.status);
            return r.json();
          }),
          QuirvanWasm.compile(kFluidSynthModule).then((module) => {
            // The script's Module: FluidSynth's, instantiated from ours.
            window.Module = { instantiateWasm: QuirvanWasm.instantiator(module) };
            return loadScript(kFluidSynthScript);
          }).then(() => loadScript(kSynthesizerScript)),
        ]);
        await JSSynth.waitForReady();
        const synth = new JSSynth.Synthesizer();
        synth.init(sampleRate, kSettings);
        const files = new Map(index.presets.map((p) => [p.bank + ":" + p.program, p.file]));
        return { synth, files };
      })();
    }
    return engine;
  }

  // The file FluidSynth would play for a program change to (bank, program)
  // with the whole SoundFont loaded: that preset, or its stand-in (the drum
  // kit 0 for drums; the same program in bank 0, else bank 0's program 0).
  function fileFor(files, bank, program) {
    const file = (b, p) => files.get(b + ":" + p);
    if (file(bank, program)) return file(bank, program);
    if (bank === kDrumBank) return file(kDrumBank, 0);
    return file(0, program) || file(0, 0);
  }

  // What the viewer's Synth (platform/web/web_synth.cpp) talks to. Messages
  // before the synthesizer is in are dropped and the render is silence; the
  // music's clock waits meanwhile, for as long as ready() is false.
  function create(sampleRate) {
    const outlet = {
      synth: null,
      pending: 0,        // instrument loads not settled yet
      wanted: [],        // every (bank, program) asked for, in order
      fetched: [],       // the files fetched for them
      dropped: 0,        // messages that came before the synthesizer (none should)
      left: new Float32Array(0),
      right: new Float32Array(0),
    };
    const settle = () => { outlet.pending -= 1; };
    const silent = (e) => console.warn("quirvan: music is silent: " + e.message);

    // Starts fetching the synthesizer itself, before any song asks for it.
    outlet.preload = () => { loadEngine(sampleRate).catch(() => {}); };
    outlet.prepare = (pairs) => {
      outlet.wanted.push(...pairs);
      outlet.pending += 1;
      loadEngine(sampleRate).then(async ({ synth, files }) => {
        const needed = new Set(pairs.map(([bank, program]) => fileFor(files, bank, program)));
        await Promise.all([...needed].filter(Boolean).map((file) => {
          if (!loaded.has(file)) {
            outlet.fetched.push(file);
            loaded.set(file, fetchBytes("soundfont/" + file).then((bytes) => synth.loadSFont(bytes))
              .catch((e) => { loaded.delete(file); silent(e); }));
          }
          return loaded.get(file);
        }));
        if (!outlet.synth) {
          synth.midiSystemReset?.();
          outlet.synth = synth;
        }
      }).catch(silent).finally(settle);
    };
    outlet.ready = () => outlet.pending === 0;
    outlet.send = (status, d1, d2) => {
      const s = outlet.synth;
      if (!s) {
        outlet.dropped += 1;
        return;
      }
      const channel = status & 0x0f;
      switch (status & 0xf0) {
        case 0x80: s.midiNoteOff(channel, d1); break;
        case 0x90: s.midiNoteOn(channel, d1, d2); break;
        case 0xa0: s.midiKeyPressure(channel, d1, d2); break;
        case 0xb0: s.midiControl(channel, d1, d2); break;
        case 0xc0: s.midiProgramChange(channel, d1); break;
        case 0xd0: s.midiChannelPressure(channel, d1); break;
        case 0xe0: s.midiPitchBend(channel, (d2 << 7) | d1); break;
      }
    };
    outlet.playing = () => (outlet.synth ? outlet.synth.isPlaying() : false);
    // `out` is interleaved stereo, `frames` long.
    outlet.render = (out, frames) => {
      const s = outlet.synth;
      if (!s) { out.fill(0); return; }
      if (outlet.left.length !== frames) {
        outlet.left = new Float32Array(frames);
        outlet.right = new Float32Array(frames);
      }
      s.render([outlet.left, outlet.right]);
      for (let i = 0; i < frames; ++i) {
        out[2 * i] = outlet.left[i];
        out[2 * i + 1] = outlet.right[i];
      }
    };
    return outlet;
  }

  window.QuirvanSynth = { create };
})();
