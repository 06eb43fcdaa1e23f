// The song in real time, rendered ahead: this worker renders the song in
// chunks of a tenth of a second and hands them to the audio worklet
// (song-worklet.js) through a message port, which plays them and hands each
// back once played, to be filled again. A fixed set of chunks circulates,
// so the worker renders at most that far (kChunks tenths of a second) ahead
// of what is heard, allocates nothing once started, and the audio thread
// only copies: a moment when this thread or the machine is slow draws on
// seconds of rendered audio instead of on the next few milliseconds.
// Message in: { module (the compiled song.wasm), port (to the worklet) }.
import { Engine } from './engine.js';

const kChunkFrames = 4410;  // 0.1 s at 44.1 kHz
const kChunks = 30;         // so at most 3 s ahead

onmessage = ({ data: { module, port } }) => {
  const engine = Engine.create(module);
  engine.load(kChunkFrames);
  const frames = engine.exportSamples;
  let rendered = 0;

  const fill = (values) => {
    const count = Math.min(kChunkFrames, frames - rendered);
    if (count <= 0) return;
    values.set(engine.render(count));
    rendered += count;
    port.postMessage({ values, frames: count }, [values.buffer]);
  };
  port.onmessage = ({ data: { values } }) => fill(values);
  for (let i = 0; i < kChunks; ++i) fill(new Int16Array(2 * kChunkFrames));
};
