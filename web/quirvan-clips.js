// The page's clip worker: the viewer's driver calls pass through it on their
// way to the audio worklet, in order, and a "play" leaves it as the clip
// prepared (resampled to the mix rate by the mixer's own code), so that the
// audio thread, which has 2.9 ms for each quantum, never spends the
// milliseconds a long clip takes to resample. The build puts
// quirvan-mixer.js before this file.
"use strict";

(function () {
  let mixer = null;
  let worklet = null;  // the port to the worklet
  const waiting = [];

  function pass(message) {
    if (message.call === "play") {
      const clip = mixer.prepare(message.bytes, message.value);
      worklet.postMessage({ call: "play-clip", bytes: clip }, [clip.buffer]);
    } else {
      worklet.postMessage(message, message.bytes ? [message.bytes.buffer] : []);
    }
  }

  self.onmessage = ({ data }) => {
    if (data.mixer) {
      worklet = data.worklet;
      QuirvanMixer.instantiate(data.mixer, null, (line) => console.warn(line)).then((m) => {
        mixer = m;
        for (const message of waiting.splice(0)) pass(message);
      }, (e) => console.warn("quirvan: no sound effects: " + e.message));
    } else if (mixer) {
      pass(data);
    } else {
      waiting.push(data);
    }
  };
})();
