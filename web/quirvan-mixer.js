// The mixer's module (quirvan-mixer.wasm, platform/web/mixer_module.cpp):
// the sound drivers and the mix, with no runtime of its own. It runs where
// the sound is made: in the audio worklet, or on the page's thread where
// there is none. Both scopes load this file.
"use strict";

(function (scope) {
  // The module instantiated over `synth` (quirvan-synth.js's outlet, or null
  // with no music), saying its lines through `say`. Resolves to what plays it.
  async function instantiate(module, synth, say) {
    let memory = null;
    let exports = null;
    const bytes = () => new Uint8Array(memory.buffer);
    const words = () => new Uint32Array(memory.buffer);
    // The same view each quantum, so that playing allocates nothing.
    const floatView = () => {
      let view = null;
      return (at, length) => {
        if (!view || view.buffer !== memory.buffer || view.byteOffset !== at || view.length !== length) {
          view = new Float32Array(memory.buffer, at, length);
        }
        return view;
      };
    };
    const floats = floatView();
    const floatsOut = floatView();
    let line = "";  // its bytes as they came, one char each
    // No TextDecoder in a worklet's scope.
    const utf8 = (text) => {
      try {
        return decodeURIComponent(escape(text));
      } catch {
        return text;
      }
    };
    const wasi = {
      // What the drivers write goes to the console, a line at a time.
      fd_write(fd, iovs, count, written) {
        let total = 0;
        for (let i = 0; i < count; ++i) {
          const at = words()[(iovs >> 2) + 2 * i];
          const length = words()[(iovs >> 2) + 2 * i + 1];
          for (const c of bytes().subarray(at, at + length)) {
            if (c === 10) {
              say(utf8(line));
              line = "";
            } else {
              line += String.fromCharCode(c);
            }
          }
          total += length;
        }
        words()[written >> 2] = total;
        return 0;
      },
      environ_sizes_get(count, size) {
        words()[count >> 2] = 0;
        words()[size >> 2] = 0;
        return 0;
      },
      environ_get: () => 0,
      fd_close: () => 8,  // EBADF: the module opens no file
      fd_seek: () => 8,
      proc_exit(code) { throw new Error("the mixer's module exited with " + code); },
    };
    const env = {
      emscripten_notify_memory_growth() {},
      __syscall_getdents64: () => -44,  // ENOENT: no files where the sound is made
      __syscall_stat64: () => -44,
      quirvan_synth_available: () => (synth ? 1 : 0),
      quirvan_synth_prepare(presets, count) {
        const pairs = [];
        const at = presets >> 2;
        const ints = new Int32Array(memory.buffer);
        for (let i = 0; i < count; ++i) pairs.push([ints[at + 2 * i], ints[at + 2 * i + 1]]);
        synth.prepare(pairs);
      },
      quirvan_synth_ready: () => (synth.ready() ? 1 : 0),
      quirvan_synth_send: (status, d1, d2) => synth.send(status, d1, d2),
      quirvan_synth_render(out, frames) {
        synth.render(floats(out, 2 * frames), frames);
      },
      quirvan_synth_playing: () => (synth.playing() ? 1 : 0),
    };
    const instance = await WebAssembly.instantiate(module, { env, wasi_snapshot_preview1: wasi });
    exports = instance.exports;
    memory = exports.memory;
    exports._initialize();

    // `bytes` (a Uint8Array, or null) copied into the module's room for them.
    function hand(given) {
      const n = given ? given.length : 0;
      const at = exports.quirvan_mixer_room(n);
      if (n > 0) bytes().set(given, at);
    }
    return {
      running: false,  // between a viewer run's start and its end
      // One driver call, as the viewer made it (platform/web/web_audio.cpp),
      // or a run's start or end.
      call(name, given, value) {
        switch (name) {
          case "start-engine":
            synth?.reset();
            exports.quirvan_mixer_start();
            this.running = true;
            break;
          case "stop-engine":
            exports.quirvan_mixer_stop();
            this.running = false;
            break;
          case "play": hand(given); exports.quirvan_mixer_play(given ? given.length : 0, value); break;
          // `given` is the clip prepared (prepare() below), a Float32Array.
          case "play-clip":
            hand(new Uint8Array(given.buffer, given.byteOffset, given.byteLength));
            exports.quirvan_mixer_play_clip(given.length);
            break;
          case "stop-sound": exports.quirvan_mixer_stop_sound(); break;
          case "register": hand(given); exports.quirvan_mixer_register(); break;
          case "start": exports.quirvan_mixer_start_sequence(value); break;
          case "stop-music": exports.quirvan_mixer_stop_music(); break;
          case "volume": exports.quirvan_mixer_volume(value); break;
          default: throw new Error("no driver call " + name);
        }
      },
      status: () => exports.quirvan_mixer_status(),
      // The clip that "play" would play of `given` at `frequency`, as a Float32Array of its own.
      prepare(given, frequency) {
        hand(given);
        const at = exports.quirvan_mixer_prepare(given ? given.length : 0, frequency);
        return new Float32Array(memory.buffer, at, exports.quirvan_mixer_prepared_frames()).slice();
      },
      // `frames` of the mix, interleaved stereo, in the module's memory: a view
      // valid until the next call.
      render(frames) {
        const at = exports.quirvan_mixer_render(frames);
        return floatsOut(at, 2 * frames);
      },
    };
  }

  scope.QuirvanMixer = { instantiate };
})(globalThis);
