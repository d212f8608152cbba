// The page's sound output, on the browser's audio thread: plays the blocks of
// the viewer's mix that the page sends, in order, and tells the page each
// time one is used up, so that it sends the next. Out of blocks, it plays
// silence and counts it.
"use strict";

class QuirvanOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];  // interleaved stereo Float32Arrays
    this.at = 0;       // frames of the first block already played
    this.starved = 0;  // frames of silence for want of a block
    this.port.onmessage = (event) => {
      if (event.data === "stop") {
        this.blocks = [];
        this.at = 0;
      } else {
        this.blocks.push(event.data);
      }
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    for (let i = 0; i < left.length;) {
      const block = this.blocks[0];
      if (!block) {
        left.fill(0, i);
        right.fill(0, i);
        this.starved += left.length - i;
        break;
      }
      const n = Math.min(left.length - i, block.length / 2 - this.at);
      for (let k = 0; k < n; ++k) {
        left[i + k] = block[2 * (this.at + k)];
        right[i + k] = block[2 * (this.at + k) + 1];
      }
      i += n;
      this.at += n;
      if (this.at === block.length / 2) {
        this.blocks.shift();
        this.at = 0;
        this.port.postMessage({ played: block.length / 2, starved: this.starved });
      }
    }
    return true;
  }
}

registerProcessor("quirvan-output", QuirvanOutput);
