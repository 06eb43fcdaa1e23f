// The song in real time: an audio worklet processor that plays the chunks
// a worker renders ahead (play-worker.js) and hands each back once played.
// The audio thread only copies, so it keeps time as an oscillator does,
// however long the engine takes for a moment.

const kStartFrames = 22050;  // held before the page lets the output start: 0.5 s at 44.1 kHz
const kReportFrames = 4410;  // the page hears of the position this often (0.1 s at 44.1 kHz)

class SongProcessor extends AudioWorkletProcessor {
  // processorOptions: frames (the song's length, samples per channel) and
  // captureFrames: if not 0, the first that many frames are kept as they
  // leave for the output and posted to the page once complete (a check of
  // what plays). The page posts { type: 'feed', port } (the worker's
  // chunks come through port) and { type: 'stop' } to end it.
  constructor(options) {
    super();
    const { frames, captureFrames = 0 } = options.processorOptions;
    this.frames = frames;
    this.chunks = [];    // waiting to be played, the first one partly played
    this.read = 0;       // frame of the first chunk played next
    this.received = 0;   // frames of the song received
    this.position = 0;   // frames played
    this.reported = 0;
    this.started = false;
    this.stopped = false;
    this.short = 0;      // frames played as silence because no chunk had come
    this.feed = null;
    this.capture = captureFrames > 0 ? new Int16Array(2 * captureFrames) : null;
    this.port.onmessage = ({ data }) => {
      if (data.type === 'stop') this.stopped = true;
      if (data.type === 'feed') {
        this.feed = data.port;
        this.feed.onmessage = ({ data: chunk }) => this.receive(chunk);
      }
    };
  }

  receive(chunk) {
    this.chunks.push(chunk);
    this.received += chunk.frames;
    if (!this.started && this.received >= Math.min(kStartFrames, this.frames)) {
      this.started = true;
      this.port.postMessage({ type: 'started' });
    }
  }

  process(inputs, outputs) {
    if (this.stopped) return false;
    const [left, right] = outputs[0];
    const frames = Math.min(left.length, this.frames - this.position);
    let i = 0;
    while (i < frames && this.chunks.length > 0) {
      const { values, frames: chunkFrames } = this.chunks[0];
      const count = Math.min(frames - i, chunkFrames - this.read);
      for (let k = 0; k < count; ++k, ++i) {
        left[i] = values[2 * (this.read + k)] / 32768;
        right[i] = values[2 * (this.read + k) + 1] / 32768;
      }
      this.read += count;
      if (this.read === chunkFrames) {
        this.chunks.shift();
        this.read = 0;
        this.feed.postMessage({ values }, [values.buffer]);
      }
    }
    this.short += frames - i;
    left.fill(0, i);
    right.fill(0, i);
    this.keep(left, right, i);
    this.position += i;
    const ended = this.position >= this.frames;
    if (ended || this.position - this.reported >= kReportFrames) {
      this.reported = this.position;
      this.port.postMessage({ type: ended ? 'ended' : 'position', position: this.position, short: this.short });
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
