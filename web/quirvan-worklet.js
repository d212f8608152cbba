// Where the page's sound is made, on the browser's audio thread: the mixer's
// module (quirvan-mixer.js) and, once music wants it, FluidSynth
// (quirvan-synth.js), rendering each quantum as it is played. The viewer's
// driver calls come in order (through the page's clip worker, which prepares
// the clips), and the instruments' files from the page, which fetches them;
// this side tells it, about every 23 ms, what 070Ch must answer and how the
// sound goes. The build puts quirvan-mixer.js and quirvan-synth.js before
// this file.
"use strict";

(function () {
  const kReportFrames = 1024;  // ~23 ms between reports to the page

  // FluidSynth's script (added to this scope when music wants it) takes its
  // compiled module from here, which the page sends beforehand.
  let fluidModule = null;
  const fluidSent = new Promise((resolve) => { fluidModule = resolve; });
  globalThis.Module = {
    instantiateWasm(imports, receive) {
      fluidSent.then((module) => WebAssembly.instantiate(module, imports).then((i) => receive(i, module)));
      return {};
    },
  };

  class QuirvanSound extends AudioWorkletProcessor {
    constructor() {
      super();
      this.mixer = null;
      this.waiting = [];     // calls that came before the mixer's module was in
      this.acked = 0;        // calls done
      this.frames = 0;       // since the last report
      this.peak = 0;
      this.starved = 0;      // frames of silence for want of the mixer's module
      this.broken = false;
      this.loads = new Map();  // instrument request -> its resolve
      this.nextLoad = 0;
      let fluidScripts = null;
      const fluidRan = new Promise((resolve, reject) => { fluidScripts = { resolve, reject }; });
      fluidRan.catch(() => {});
      let engine = null;
      this.synth = QuirvanSynth.createOutlet({
        // The page adds FluidSynth's scripts to this scope when it is asked for instruments.
        engine: () => {
          if (!engine) engine = fluidRan.then(() => QuirvanSynth.newSynthesizer(sampleRate));
          return engine;
        },
        load: async (synth, pairs) => {
          const id = this.nextLoad++;
          const files = await new Promise((resolve) => {
            this.loads.set(id, resolve);
            this.port.postMessage({ prepare: pairs, id });
          });
          for (const { bytes } of files) await synth.loadSFont(bytes);
        },
      });
      const receive = ({ data }) => {
        if (data.mixer) {
          // The driver calls come through the page's clip worker, when there is one.
          if (data.clips) data.clips.onmessage = receive;
          QuirvanMixer.instantiate(data.mixer, this.synth, (line) => this.port.postMessage({ say: line }))
            .then((mixer) => {
              this.mixer = mixer;
              for (const call of this.waiting.splice(0)) this.call(call);
            }, (e) => this.port.postMessage({ say: "quirvan: no sound: " + e.message }));
        } else if (data.fluid) {
          fluidModule(data.fluid);
        } else if (data.fluidRan) {
          fluidScripts.resolve();
        } else if (data.fluidFailed) {
          fluidScripts.reject(new Error(data.fluidFailed));
        } else if ("instruments" in data) {
          this.loads.get(data.instruments)?.(data.files);
          this.loads.delete(data.instruments);
        } else if (this.mixer) {
          this.call(data);
        } else {
          this.waiting.push(data);
        }
      };
      this.port.onmessage = receive;
    }

    call({ call, bytes, value }) {
      this.mixer.call(call, bytes, value);
      this.acked += 1;
    }

    process(inputs, outputs) {
      const [left, right] = outputs[0];
      const n = left.length;
      if (this.mixer?.running && !this.broken) {
        try {
          const mix = this.mixer.render(n);
          for (let i = 0; i < n; ++i) {
            left[i] = mix[2 * i];
            right[i] = mix[2 * i + 1];
            this.peak = Math.max(this.peak, Math.abs(left[i]), Math.abs(right[i]));
          }
        } catch (e) {
          // Said once; the page goes on silent.
          this.broken = true;
          this.port.postMessage({ say: "quirvan: no sound: " + e.message });
        }
      } else if (!this.mixer) {
        this.starved += n;
      }
      this.frames += n;
      if (this.frames >= kReportFrames) {
        this.port.postMessage({
          played: this.frames, starved: this.starved, peak: this.peak, acked: this.acked,
          status: this.mixer?.running ? this.mixer.status() : 0,
          ready: this.synth.ready(), attached: this.synth.synth !== null, dropped: this.synth.dropped,
        });
        this.frames = 0;
      }
      return true;
    }
  }

  registerProcessor("quirvan-sound", QuirvanSound);
})();
