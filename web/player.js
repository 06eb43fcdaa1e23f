// The page: plays the song through an audio worklet (song-worklet.js) fed
// by a worker that renders ahead (play-worker.js), draws its spectrum, and
// renders the WAV export in another worker (render-worker.js). All of them
// run the engine in song.wasm (simd/song.wasm where the browser has
// WebAssembly's SIMD).
//
// ?capture=SECONDS keeps the first seconds that the worklet plays, in
// window.songCapture (an Int16Array, interleaved stereo), for checking.
import { Engine } from './engine.js';

const $ = (id) => document.getElementById(id);
const captureSeconds = Number(new URLSearchParams(location.search).get('capture') ?? 0);

function showMessage(text) {
  $('message').textContent = text;
  $('message').hidden = false;
}

function minutes(seconds) {
  const whole = Math.floor(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

// What the browser offers, or why it cannot do its part.
function missingWebAssembly() {
  return typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function';
}
function missingAudioWorklet() {
  return typeof AudioWorkletNode !== 'function' || typeof AudioContext !== 'function' ||
    !('audioWorklet' in AudioContext.prototype);
}

class Page {
  constructor(module, song) {
    this.module = module;
    this.sampleRate = song.sampleRate;
    this.frames = song.exportSamples;
    this.context = null;
    this.node = null;
    this.worker = null;
    this.analyser = null;
    this.short = 0;  // frames of this play heard as silence because rendering fell behind
    $('length').textContent = minutes(this.frames / this.sampleRate);
  }

  async play() {
    if (this.context === null) {
      this.context = new AudioContext({ sampleRate: this.sampleRate });
      await this.context.audioWorklet.addModule('song-worklet.js');
      this.analyser = new AnalyserNode(this.context,
        { fftSize: 2048, smoothingTimeConstant: 0.7, minDecibels: -90, maxDecibels: -10 });
    }
    // A worker renders ahead and the processor plays what it is handed; the
    // output stays suspended until the processor holds half a second.
    await this.context.suspend();
    const node = new AudioWorkletNode(this.context, 'song', {
      numberOfInputs: 0,
      outputChannelCount: [2],
      processorOptions: { frames: this.frames, captureFrames: Math.round(captureSeconds * this.sampleRate) },
    });
    const worker = new Worker('play-worker.js', { type: 'module' });
    const feed = new MessageChannel();
    this.worker = worker;
    this.node = node;
    const started = new Promise((resolve, reject) => {
      node.port.onmessage = ({ data }) => (data.type === 'started' ? resolve() : null);
      node.onprocessorerror = () => reject(new Error('its audio worklet failed'));
      worker.onerror = (event) => reject(new Error(`its engine failed: ${event.message}`));
    });
    node.port.postMessage({ type: 'feed', port: feed.port1 }, [feed.port1]);
    worker.postMessage({ module: this.module, port: feed.port2 }, [feed.port2]);
    await started;
    node.port.onmessage = ({ data }) => this.heard(node, data);
    const failed = (what) => () => {
      if (node !== this.node) return;
      showMessage(`The song stopped: ${what} failed.`);
      this.stop();
    };
    node.onprocessorerror = failed('its audio worklet');
    worker.onerror = failed('its engine');
    node.connect(this.context.destination);
    node.connect(this.analyser);
    $('elapsed').textContent = '0:00';
    await this.context.resume();
    $('play').textContent = 'Stop';
    this.draw();
  }

  // Silences at once: the node leaves the graph, its processor ends and
  // the worker stops rendering.
  stop() {
    if (this.node === null) return;
    this.node.port.postMessage({ type: 'stop' });
    this.node.disconnect();
    this.context.suspend();
    this.node.port.onmessage = null;
    this.node = null;
    this.worker.terminate();
    this.worker = null;
    $('play').textContent = 'Play';
  }

  heard(node, data) {
    if (node !== this.node) return;
    if (data.type === 'position' || data.type === 'ended') {
      $('elapsed').textContent = minutes(data.position / this.sampleRate);
      this.short = data.short;
    }
    if (data.type === 'ended') this.stop();
    if (data.type === 'capture') window.songCapture = data.values;
  }

  // The spectrum while this play lasts: bars on a logarithmic frequency
  // scale, 30 Hz to 16 kHz.
  draw() {
    const node = this.node;
    const canvas = $('spectrum');
    const context = canvas.getContext('2d');
    const bins = new Uint8Array(this.analyser.frequencyBinCount);
    const bars = 64;
    const hertzPerBin = this.sampleRate / this.analyser.fftSize;
    const frame = () => {
      context.clearRect(0, 0, canvas.width, canvas.height);
      if (this.node !== node) return;
      this.analyser.getByteFrequencyData(bins);
      const width = canvas.width / bars;
      for (let b = 0; b < bars; ++b) {
        const low = Math.floor(30 * Math.pow(16000 / 30, b / bars) / hertzPerBin);
        const high = Math.max(low + 1, Math.floor(30 * Math.pow(16000 / 30, (b + 1) / bars) / hertzPerBin));
        let level = 0;
        for (let k = low; k < high && k < bins.length; ++k) level = Math.max(level, bins[k]);
        const height = level / 255 * canvas.height;
        context.fillStyle = `hsl(${220 - 180 * b / bars}, 70%, ${45 + 20 * level / 255}%)`;
        context.fillRect(b * width + 1, canvas.height - height, width - 2, height);
      }
      requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  }

  download() {
    $('download').disabled = true;
    $('progress').hidden = false;
    $('progress').value = 0;
    $('export-status').textContent = 'Rendering…';
    const worker = new Worker('render-worker.js', { type: 'module' });
    worker.onmessage = ({ data }) => {
      if (data.type === 'progress') {
        $('progress').value = data.done / data.total;
      } else if (data.type === 'done') {
        worker.terminate();
        this.offer(data.wav, data.seconds);
      } else if (data.type === 'failed') {
        worker.terminate();
        this.exportFailed(data.message);
      }
    };
    worker.onerror = (event) => {
      worker.terminate();
      this.exportFailed(event.message || 'the worker could not start');
    };
    worker.postMessage({ module: this.module });
  }

  offer(wav, seconds) {
    const songSeconds = this.frames / this.sampleRate;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(wav);
    link.download = 'song.wav';
    link.textContent = 'song.wav';
    document.body.append(link);
    link.click();
    link.remove();
    $('progress').hidden = true;
    $('download').disabled = false;
    $('export-status').textContent =
      `song.wav, ${(wav.size / 1048576).toFixed(1)} MB, rendered in ${seconds.toFixed(1)} s ` +
      `(${(songSeconds / seconds).toFixed(1)}× real time)`;
    $('export-status').dataset.seconds = String(seconds);
  }

  exportFailed(message) {
    $('progress').hidden = true;
    $('download').disabled = false;
    $('export-status').textContent = '';
    showMessage(`The WAV could not be made: ${message}`);
  }
}

// Whether the browser has WebAssembly's SIMD: a module that uses one of its
// instructions (i8x16.popcnt) validates only then.
function hasSimd() {
  const module = [0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15,
    253, 98, 11];
  try {
    return WebAssembly.validate(new Uint8Array(module));
  } catch (error) {
    return false;
  }
}

async function start() {
  if (missingWebAssembly()) {
    showMessage('This page needs WebAssembly, which this browser does not offer (or has turned off): ' +
      'the song cannot be played or downloaded here.');
    return;
  }
  let module, song;
  try {
    // The engine with SIMD renders voices side by side, to the same bits.
    const response = await fetch(hasSimd() ? 'simd/song.wasm' : 'song.wasm');
    if (!response.ok) throw new Error(`${response.status} ${response.statusText}`);
    module = await WebAssembly.compile(await response.arrayBuffer());
    song = await Engine.createAsync(module);
    song.load(1);
  } catch (error) {
    showMessage(`The song could not be loaded (song.wasm: ${error.message}).`);
    return;
  }
  const page = new Page(module, song);
  window.songPage = page;  // for the console, and the tests
  $('download').disabled = false;
  $('download').onclick = () => page.download();
  if (missingAudioWorklet()) {
    showMessage('Playing needs AudioWorklet, which this browser does not offer here (browsers offer it ' +
      'only to secure pages: https, or http from localhost). Download WAV still works.');
    return;
  }
  $('play').disabled = false;
  $('play').onclick = async () => {
    if (page.node !== null) {
      page.stop();
      return;
    }
    $('play').disabled = true;
    try {
      await page.play();
    } catch (error) {
      showMessage(`The song could not start: ${error.message}`);
      page.stop();
    } finally {
      $('play').disabled = false;
    }
  };
}

// Tells a waiting test that the page has settled (playable, or saying why not).
start().finally(() => { document.body.dataset.ready = 'true'; });
