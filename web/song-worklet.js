// The song in real time: an audio worklet processor that plays what a
// worker (stream-worker.js) renders ahead, so that the audio thread only
// copies and a busy moment of the machine finds the song already made.
//
// processorOptions: frames (the song's length, samples per channel);
// captureFrames, if not 0, keeps the first that many frames as they leave
// for the output and posts them to the page once complete (a check of what
// plays). The page then posts { type: 'feed', port } with the worker's port,
// and { type: 'stop' } to end.

const kReportFrames = 4410;  // the page hears of the position this often (0.1 s at 44.1 kHz)
const kStartChunks = 4;      // held before the first sound, unless the song is shorter

class SongProcessor extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const { frames, captureFrames = 0 } = options.processorOptions;
    this.frames = frames;
    this.chunks = [];     // Int16Arrays, interleaved stereo, oldest first
    this.received = 0;    // frames
    this.taken = 0;       // frames of chunks[0] already played
    this.position = 0;    // frames played
    this.reported = 0;
    this.started = false;
    this.starved = 0;     // quanta that found nothing to play
    this.stopped = false;
    this.feed = null;
    this.capture = captureFrames > 0 ? new Int16Array(2 * captureFrames) : null;
    this.port.onmessage = ({ data }) => {
      if (data.type === 'stop') this.stopped = true;
      if (data.type === 'feed') {
        this.feed = data.port;
        this.feed.onmessage = ({ data: { values } }) => {
          this.chunks.push(values);
          this.received += values.length / 2;
        };
      }
    };
  }

  process(inputs, outputs) {
    if (this.stopped) return false;
    const [left, right] = outputs[0];
    this.started ||= this.chunks.length >= kStartChunks || this.received === this.frames;
    if (!this.started) return true;
    let done = 0;
    let played = 0;  // chunks finished
    while (done < left.length && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const n = Math.min(left.length - done, chunk.length / 2 - this.taken);
      for (let i = 0; i < n; ++i) {
        left[done + i] = chunk[2 * (this.taken + i)] / 32768;
        right[done + i] = chunk[2 * (this.taken + i) + 1] / 32768;
      }
      done += n;
      this.taken += n;
      if (this.taken === chunk.length / 2) {
        this.chunks.shift();
        this.taken = 0;
        ++played;
      }
    }
    left.fill(0, done);
    right.fill(0, done);
    if (played > 0) this.feed.postMessage({ played });
    this.keep(left, right, done);
    this.position += done;
    const ended = this.position >= this.frames;
    if (done < left.length && !ended) ++this.starved;
    if (ended || this.position - this.reported >= kReportFrames) {
      this.reported = this.position;
      this.port.postMessage({ type: ended ? 'ended' : 'position', position: this.position, starved: this.starved });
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
