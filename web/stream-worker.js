// Real-time playback's renderer: renders the song ahead of the audio
// worklet (song-worklet.js), off the audio thread, and hands it over in
// chunks through a message port, at most a given number of chunks ahead of
// what has played. Message in: { module (the compiled song.wasm), port,
// ahead (chunks) }; from then on the port brings { played } (chunks that
// left the worklet) and takes { values } (an Int16Array, interleaved
// stereo, kChunkFrames frames but for the song's last).
import { Engine } from './engine.js';

const kChunkFrames = 2048;

onmessage = ({ data: { module, port, ahead } }) => {
  const engine = Engine.create(module);
  engine.load(kChunkFrames);
  let sent = 0;  // frames
  let credit = ahead;
  const pump = () => {
    for (; credit > 0 && sent < engine.exportSamples; --credit) {
      const frames = Math.min(kChunkFrames, engine.exportSamples - sent);
      const values = engine.render(frames).slice();
      port.postMessage({ values }, [values.buffer]);
      sent += frames;
    }
  };
  port.onmessage = ({ data: { played } }) => {
    credit += played;
    pump();
  };
  pump();
};
