// The sound output: plays the blocks of samples that the game's mixer sends over the port, in
// order, and silence when none is waiting. The game keeps a small lead over the context's clock.
'use strict';
class HopscaleOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];   // Float32Array blocks, interleaved stereo
    this.offset = 0;   // frames already played of queue[0]
    this.port.onmessage = (e) => {
      if (e.data === 'clear') { this.queue.length = 0; this.offset = 0; return; }
      this.queue.push(e.data);
    };
  }
  process(inputs, outputs) {
    const out = outputs[0], left = out[0], right = out[1] || out[0];
    const frames = left.length;
    let i = 0;
    while (i < frames && this.queue.length) {
      const block = this.queue[0];
      const n = Math.min(frames - i, block.length / 2 - this.offset);
      for (let k = 0; k < n; ++k) {
        left[i + k] = block[2 * (this.offset + k)];
        right[i + k] = block[2 * (this.offset + k) + 1];
      }
      i += n;
      this.offset += n;
      if (this.offset * 2 >= block.length) { this.queue.shift(); this.offset = 0; }
    }
    for (; i < frames; ++i) left[i] = right[i] = 0;
    return true;
  }
}
registerProcessor('hopscale-output', HopscaleOutput);
