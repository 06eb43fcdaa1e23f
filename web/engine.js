// The engine as WebAssembly (song.wasm, from scripts/build-web), the same
// for the page, the audio worklet and the export worker: a compiled module
// is instantiated here, loads the embedded song and renders it as 16-bit
// stereo, the very values the Linux player writes.

// The module asks for little of its host: word when its memory grows (the
// views below are made afresh then) and functions that only a failure
// reaches. Those throw, naming themselves, instead of going on wrong.
function hostFunctions(module) {
  const imports = {};
  for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
    if (kind !== 'function') continue;
    imports[from] ??= {};
    imports[from][name] = name === 'emscripten_notify_memory_growth' ? () => {}
      : () => { throw new Error(`song.wasm stopped in ${from}.${name}`); };
  }
  return imports;
}

export class Engine {
  // Synchronously, where that is allowed (a worklet, a worker).
  static create(module) {
    return new Engine(new WebAssembly.Instance(module, hostFunctions(module)));
  }

  // The main thread of a page must not instantiate a large module at once.
  static async createAsync(module) {
    return new Engine(await WebAssembly.instantiate(module, hostFunctions(module)));
  }

  constructor(instance) {
    this.exports = instance.exports;
    this.exports._initialize?.();
    this.sampleRate = 0;
    this.exportSamples = 0;  // samples per channel of the WAV export
    this.bufferFrames = 0;
    this.bufferAt = 0;
    this.values = null;
  }

  // Loads the song afresh: the next render starts at its beginning.
  // bufferFrames: the most frames one render call asks for.
  load(bufferFrames) {
    this.sampleRate = this.exports.SongLoad();
    this.exportSamples = this.exports.SongExportSamples();
    this.bufferFrames = bufferFrames;
    this.bufferAt = this.exports.SongBuffer(bufferFrames);
    this.values = null;
  }

  // The 44-byte header of the WAV export, a copy.
  wavHeader() {
    const at = this.exports.SongWavHeader();
    return new Uint8Array(this.exports.memory.buffer, at, 44).slice();
  }

  // Renders the next frames samples per channel (at most bufferFrames) and
  // returns them, interleaved: a view valid until the next call (the same
  // view each time for bufferFrames, so that the audio thread allocates
  // nothing).
  render(frames) {
    this.exports.SongRender(frames);
    if (this.values === null || this.values.buffer !== this.exports.memory.buffer) {
      this.values = new Int16Array(this.exports.memory.buffer, this.bufferAt, 2 * this.bufferFrames);
    }
    return frames === this.bufferFrames ? this.values : this.values.subarray(0, 2 * frames);
  }
}
