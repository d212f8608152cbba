// The music's General MIDI synthesizer: FluidSynth compiled for the browser
// (js-synthesizer), rendering when the mixer asks, so the notes fall on the
// same frames as on the desktop. It runs beside the mixer (quirvan-mixer.js):
// in the audio worklet, or on the page's thread where there is none. Its
// instruments come one small SoundFont each (soundfont/, split from the whole
// one at build time), fetched by the page as the songs that play them are
// registered: a page that plays no music fetches none of it. Both scopes load
// this file; the fetching is the page's.
"use strict";

(function (scope) {
  const kFluidSynthScript = "libfluidsynth-2.4.6.js";
  const kFluidSynthModule = "libfluidsynth-2.4.6.wasm";
  const kSynthesizerScript = "js-synthesizer.min.js";
  const kWorkletSynthesizerScript = "js-synthesizer.worklet.min.js";
  const kIndex = "soundfont/index.json";
  const kDrumBank = 128;
  // The desktop's FluidSynth settings (the viewer's own gain, reverb, chorus).
  const kSettings = { initialGain: 0.5, reverbActive: true, chorusActive: true };

  // What the mixer's synthesizer (platform/web/web_synth.cpp) talks to, over
  // `source`: engine() promises a JSSynth.Synthesizer, load(synth, pairs)
  // loads the instruments those (bank, program) pairs want. Messages before
  // the synthesizer is in are dropped and the render is silence; the music's
  // clock waits meanwhile, for as long as ready() is false.
  function createOutlet(source) {
    const outlet = {
      synth: null,
      pending: 0,   // instrument loads not settled yet
      dropped: 0,   // messages that came before the synthesizer (none should)
      left: new Float32Array(0),
      right: new Float32Array(0),
    };
    const silent = (e) => console.warn("quirvan: music is silent: " + e.message);
    outlet.prepare = (pairs) => {
      outlet.pending += 1;
      source.engine().then(async (synth) => {
        await source.load(synth, pairs);
        if (!outlet.synth) {
          synth.midiSystemReset?.();
          outlet.synth = synth;
        }
      }).catch(silent).finally(() => { outlet.pending -= 1; });
    };
    outlet.ready = () => outlet.pending === 0;
    // A new viewer run: its first instruments in, FluidSynth starts from its
    // reset state again, with none of the last run's controllers.
    outlet.reset = () => {
      outlet.synth = null;
      outlet.dropped = 0;
    };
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

  // A new FluidSynth, once its scripts have run in this scope.
  async function newSynthesizer(sampleRate) {
    await scope.JSSynth.Synthesizer.waitForWasmInitialized();
    const synth = new scope.JSSynth.Synthesizer();
    synth.init(sampleRate, kSettings);
    return synth;
  }

  // --- The page's side: the index, the instruments' files and FluidSynth's
  // scripts, fetched once for the page.
  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ": " + response.status);
    return response.arrayBuffer();
  }
  let index = null;
  function files() {
    if (!index) {
      index = fetch(kIndex).then((r) => {
        if (!r.ok) throw new Error(kIndex + ": " + r.status);
        return r.json();
      }).then((json) => new Map(json.presets.map((p) => [p.bank + ":" + p.program, p.file])));
      index.catch(() => { index = null; });
    }
    return index;
  }
  const fetched = new Map();  // file -> promise of its bytes
  function bytesOf(file) {
    if (!fetched.has(file)) {
      fetched.set(file, fetchBytes("soundfont/" + file));
      fetched.get(file).catch(() => fetched.delete(file));
    }
    return fetched.get(file);
  }

  // The file FluidSynth would play for a program change to (bank, program)
  // with the whole SoundFont loaded: that preset, or its stand-in (the drum
  // kit 0 for drums; the same program in bank 0, else bank 0's program 0).
  function fileFor(map, bank, program) {
    const file = (b, p) => map.get(b + ":" + p);
    if (file(bank, program)) return file(bank, program);
    if (bank === kDrumBank) return file(kDrumBank, 0);
    return file(0, program) || file(0, 0);
  }

  // What one viewer run asked of the page's instruments (its tests read it):
  // the pairs, and the files fetched for them that no earlier run had loaded.
  function createRequests() {
    return { wanted: [], fetched: [] };
  }

  // Where the synthesizer goes: the files loaded into it so far.
  function createDestination() {
    return { loaded: new Set() };
  }

  // The files for `pairs` not yet in `destination`, with their bytes, noted in `requests`.
  async function filesFor(pairs, destination, requests) {
    requests.wanted.push(...pairs);
    const map = await files();
    const needed = [...new Set(pairs.map(([bank, program]) => fileFor(map, bank, program)))]
      .filter((file) => file && !destination.loaded.has(file));
    for (const file of needed) {
      destination.loaded.add(file);
      requests.fetched.push(file);
    }
    // One that cannot be fetched is silent; the others play.
    const got = await Promise.all(needed.map((file) => bytesOf(file).then((bytes) => ({ file, bytes }),
      (e) => {
        destination.loaded.delete(file);
        console.warn("quirvan: music is silent: " + e.message);
        return null;
      })));
    return got.filter(Boolean);
  }

  function loadScript(src) {
    return new Promise((resolve, reject) => {
      const script = document.createElement("script");
      script.src = src;
      script.onload = resolve;
      script.onerror = () => reject(new Error("cannot load " + src));
      document.head.appendChild(script);
    });
  }

  // FluidSynth on the page's thread (no audio worklet): one for the page.
  let pageEngine = null;
  function pageSynthesizer(sampleRate) {
    if (!pageEngine) {
      pageEngine = QuirvanWasm.compile(kFluidSynthModule).then((module) => {
        // The script's Module: FluidSynth's, instantiated from ours.
        window.Module = { instantiateWasm: QuirvanWasm.instantiator(module) };
        return loadScript(kFluidSynthScript);
      }).then(() => loadScript(kSynthesizerScript)).then(() => newSynthesizer(sampleRate));
    }
    return pageEngine;
  }

  scope.QuirvanSynth = {
    createOutlet, newSynthesizer, createRequests, createDestination, filesFor,
    pageSynthesizer, fluidSynthModule: kFluidSynthModule, fluidSynthScript: kFluidSynthScript,
    workletSynthesizerScript: kWorkletSynthesizerScript,
  };
})(globalThis);
