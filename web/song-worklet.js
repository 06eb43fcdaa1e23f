// The song in real time: an audio worklet processor that renders the
// engine on the audio thread (which browsers run at a real-time priority)
// and plays it kAheadFrames after rendering, from a ring. Each quantum
// renders what keeps the ring that full, but never more than two blocks
// (200 frames for 128 played), as many as a quantum needs without the ring:
// a moment of slow rendering draws on the ring, not on the output, and the
// ring fills up again once rendering is quick again, at no greater cost per
// quantum.

import { Engine } from './engine.js';

const kBlockFrames = 100;    // the engine's block (SongRender's, player -w's)
const kAheadFrames = 8192;   // 0.19 s at 44.1 kHz
const kMostBlocks = 2;       // rendered in one quantum, unless the ring is short of the quantum itself
const kReportFrames = 4410;  // the page hears of the position this often (0.1 s at 44.1 kHz)

class SongProcessor extends AudioWorkletProcessor {
  // processorOptions: module (the compiled song.wasm); captureFrames, if
  // not 0, keeps the first that many frames as they leave for the output
  // and posts them to the page once complete (a check of what plays).
  // The page posts { type: 'stop' } to end it.
  constructor(options) {
    super();
    const { module, captureFrames = 0 } = options.processorOptions;
    this.engine = Engine.create(module);
    this.engine.load(kBlockFrames);
    this.frames = this.engine.exportSamples;
    this.ring = new Int16Array(2 * (kAheadFrames + 128 + kMostBlocks * kBlockFrames));
    this.ringFrames = this.ring.length / 2;
    this.read = 0;       // ring frame played next
    this.ahead = 0;      // frames in the ring
    this.rendered = 0;   // frames of the song rendered
    this.position = 0;   // frames played
    this.reported = 0;
    this.stopped = false;
    this.capture = captureFrames > 0 ? new Int16Array(2 * captureFrames) : null;
    this.port.onmessage = ({ data }) => { this.stopped ||= data.type === 'stop'; };
    // Half the ring before the first quantum, while the page keeps the
    // output suspended until it hears of the start.
    while (this.ahead < kAheadFrames / 2 && this.rendered < this.frames) this.renderBlock();
    this.port.postMessage({ type: 'started' });
  }

  renderBlock() {
    const values = this.engine.render(kBlockFrames);
    let write = (this.read + this.ahead) % this.ringFrames;
    for (let i = 0; i < kBlockFrames; ++i) {
      this.ring[2 * write] = values[2 * i];
      this.ring[2 * write + 1] = values[2 * i + 1];
      if (++write === this.ringFrames) write = 0;
    }
    this.ahead += kBlockFrames;
    this.rendered += kBlockFrames;
  }

  process(inputs, outputs) {
    if (this.stopped) return false;
    const [left, right] = outputs[0];
    const frames = Math.min(left.length, this.frames - this.position);
    let blocks = 0;
    for (; this.ahead < frames; ++blocks) this.renderBlock();
    for (; blocks < kMostBlocks && this.ahead < frames + kAheadFrames && this.rendered < this.frames; ++blocks) {
      this.renderBlock();
    }
    for (let i = 0; i < frames; ++i) {
      left[i] = this.ring[2 * this.read] / 32768;
      right[i] = this.ring[2 * this.read + 1] / 32768;
      if (++this.read === this.ringFrames) this.read = 0;
    }
    left.fill(0, frames);
    right.fill(0, frames);
    this.ahead -= frames;
    this.keep(left, right, frames);
    this.position += frames;
    const ended = this.position >= this.frames;
    if (ended || this.position - this.reported >= kReportFrames) {
      this.reported = this.position;
      this.port.postMessage({ type: ended ? 'ended' : 'position', position: this.position });
    }
    return !ended;
  }

  // What left the processor, back in 16 bits (exact: every value is a
  // multiple of 2^-15).
  keep(left, right, frames) {
    if (this.capture === null) return;
    const at = 2 * this.position;
    const count = Math.min(frames, (this.capture.length - at) / 2);
    for (let i = 0; i < count; ++i) {
      this.capture[at + 2 * i] = Math.round(left[i] * 32768);
      this.capture[at + 2 * i + 1] = Math.round(right[i] * 32768);
    }
    if (at + 2 * count === this.capture.length) {
      this.port.postMessage({ type: 'capture', values: this.capture });
      this.capture = null;
    }
  }
}

registerProcessor('song', SongProcessor);
