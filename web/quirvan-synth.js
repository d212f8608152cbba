// The music's General MIDI synthesizer in the page: FluidSynth compiled for
// the browser (js-synthesizer), rendering on the main thread when the viewer's
// mix asks, so the notes fall on the same frames as on the desktop.
"use strict";

(function () {
  const kFluidSynthScript = "libfluidsynth-2.4.6.js";
  const kSynthesizerScript = "js-synthesizer.min.js";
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

  let engine = null;  // one FluidSynth for the page, shared by every viewer run

  async function loadEngine(sampleRate, soundFontUrl) {
    await loadScript(kFluidSynthScript);
    await loadScript(kSynthesizerScript);
    await JSSynth.waitForReady();
    const synth = new JSSynth.Synthesizer();
    synth.init(sampleRate, kSettings);
    const response = await fetch(soundFontUrl);
    if (!response.ok) throw new Error(soundFontUrl + ": " + response.status);
    await synth.loadSFont(await response.arrayBuffer());
    return synth;
  }

  // Messages before the SoundFont is in are dropped and the render is silence;
  // the page starts its sound only once `ready` has settled.
  function create(sampleRate, soundFontUrl) {
    if (!engine) engine = loadEngine(sampleRate, soundFontUrl);
    const outlet = { synth: null, left: new Float32Array(0), right: new Float32Array(0) };
    outlet.ready = engine.then((synth) => {
      synth.midiSystemReset?.();
      outlet.synth = synth;
    });
    outlet.send = (status, d1, d2) => {
      const s = outlet.synth;
      if (!s) return;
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
