// The song in real time: an audio worklet processor that renders the
// engine straight into its output, one render quantum (128 frames) at a
// time, from the song's beginning to its end.
import { Engine } from './engine.js';

const kReportFrames = 4410;  // the page hears of the position this often (0.1 s at 44.1 kHz)

class SongProcessor extends AudioWorkletProcessor {
  // processorOptions: module (the compiled song.wasm); captureFrames, if
  // not 0, keeps the first that many frames as they leave for the output
  // and posts them to the page once complete (a check of what plays).
  constructor(options) {
    super();
    const { module, captureFrames = 0 } = options.processorOptions;
    this.engine = Engine.create(module);
    this.engine.load(128);
    this.position = 0;  // frames played
    this.reported = 0;
    this.capture = captureFrames > 0 ? new Int16Array(2 * captureFrames) : null;
    this.stopped = false;  // by the page: the processor ends at its next quantum
    this.port.onmessage = ({ data }) => { this.stopped = data.type === 'stop' || this.stopped; };
    this.port.postMessage({ type: 'started', sampleRate: this.engine.sampleRate, frames: this.engine.exportSamples });
  }

  process(inputs, outputs) {
    if (this.stopped) return false;
    const [left, right] = outputs[0];
    const frames = Math.min(left.length, this.engine.exportSamples - this.position);
    if (frames > 0) {
      const values = this.engine.render(frames);
      for (let i = 0; i < frames; ++i) {
        left[i] = values[2 * i] / 32768;
        right[i] = values[2 * i + 1] / 32768;
      }
      this.keep(left, right, frames);
      this.position += frames;
    }
    const ended = this.position >= this.engine.exportSamples;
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
