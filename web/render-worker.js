// Download WAV: renders the whole song off the page's thread into a 16-bit
// stereo WAV file, the bytes of player -w, with progress as it goes.
// Message in: { module } (the compiled song.wasm). Messages out:
// { type: 'progress', done, total } (samples per channel), then
// { type: 'done', wav (a Blob), seconds (the render's time) }, or
// { type: 'failed', message }.
import { Engine } from './engine.js';

const kBlockFrames = 4410;  // rendered per call; the output does not depend on it

onmessage = ({ data: { module } }) => {
  try {
    const start = performance.now();
    const engine = Engine.create(module);
    engine.load(kBlockFrames);
    const total = engine.exportSamples;
    const parts = [engine.wavHeader()];
    let reported = 0;
    for (let done = 0; done < total;) {
      const frames = Math.min(kBlockFrames, total - done);
      const values = engine.render(frames);
      parts.push(new Uint8Array(values.buffer, values.byteOffset, values.byteLength).slice());
      done += frames;
      if (done - reported >= total / 200 || done === total) {
        reported = done;
        postMessage({ type: 'progress', done, total });
      }
    }
    const wav = new Blob(parts, { type: 'audio/wav' });
    postMessage({ type: 'done', wav, seconds: (performance.now() - start) / 1000 });
  } catch (error) {
    postMessage({ type: 'failed', message: String(error?.message ?? error) });
  }
};
