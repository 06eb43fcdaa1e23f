#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "devices/voice_workers.h"
#include "engine/track.h"
#include "engine/track_workers.h"

// The song model built from song data, and the block renderer. Tracks run in
// index order; the last one, the master, is the output. Users see the tracks
// through read-only views; what may change before the first render (a muted
// track, a later start) are operations of the song.
class Song {
public:
    // Builds the whole song from trusted data (the embedded song, or a file
    // that passed SongCheck). Loading allocates everything rendering needs.
    explicit Song(const uint8_t* data);

    // Renders valueCount / 2 samples per channel as interleaved 16-bit
    // stereo, continuing where the previous call ended. Requests longer than
    // one second are rendered in one-second blocks; an odd last value is 0.
    void Render(int16_t* out, int32_t valueCount);

    // Renders from now on with this many threads (the calling one
    // included), with the same output as one. Not while rendering. Returns
    // how many render: fewer when the system lets no more start (a limit on
    // processes or on address space), 1 when none, and 1 when the song
    // gives threads nothing to share (Shares).
    int32_t UseThreads(int32_t threads);
    // Whether more threads than one can render any of the song side by
    // side (TrackWorkers::GiveWorkToShare), as loading found: not in a
    // chain of effect tracks each reading the one before.
    bool Shares() const { return shares; }

    // From the next render on, checks *stop between tracks (on every
    // thread): once it is set, the tracks not yet begun in the block are
    // left unrendered and the render returns, so a block of thousands of
    // tracks ends soon after. What the song gives after that is no longer
    // its output: whoever sets it ends the render. Null: never stops.
    void StopWhen(const std::atomic<bool>* flag) { stop = flag; }

    // Before the first render (false, and nothing changes, after it):
    //
    // Keeps track `track`'s sound out of every later track: its inputs into
    // their channels 0/1 are dropped, while the side-chain feeds it gives
    // (into 2/3) stay, so compressors it ducks act as in the full mix; an
    // input with first channel 1 feeds both pairs and is dropped whole. The
    // track still runs (its voices, effect tails and draws from the noise
    // sequence are unchanged), so every track it does not feed sounds
    // exactly as in the full mix.
    bool MuteTrack(int32_t track);
    // Starts the song at sample `first`, the way a sequencer starts playing
    // from where its cursor stands: the devices start as loaded (no tails,
    // no echoes of what came before), notes that began before `first` are
    // left out, and every automation starts at the value it has at `first`.
    // Rendering then gives sample `first` onwards, from position 0 (a second
    // StartAt moves on from there). Either order of MuteTrack and StartAt
    // gives the same song, and so does either order with UseThreads.
    bool StartAt(int32_t first);

    // Song length in samples per channel: length × rate, nearest integer.
    int32_t LengthInSamples() const;
    int32_t Tempo() const { return tempo; }            // beats per minute
    int32_t SampleRate() const { return sampleRate; }  // samples per second
    double Length() const { return length; }           // seconds
    int32_t TrackCount() const { return int32_t(tracks.size()); }
    // Output values clamped at the 16-bit rails so far.
    int64_t ClampedCount() const { return clampedCount; }
    // Bytes of song data the loader read.
    int64_t LoadedBytes() const { return loadedBytes; }
    // Samples rendered since the start.
    int32_t Position() const { return tracks.back()->position; }

    // Channel c (0..3) of track t, as the last render left it: its samples
    // of the block just rendered start at [0].
    const float* Channel(int32_t t, int32_t c) const { return tracks[size_t(t)]->channels[size_t(c)].data(); }
    // A read-only view of track t (its devices, events, automations).
    const Track& TrackAt(int32_t t) const { return *tracks[size_t(t)]; }

    // For tests and benchmarks, before the first render and UseThreads:
    // puts device at the end of track t's chain, or replaces every device
    // with what wrap makes of it (a stand-in around it).
    void AppendDevice(int32_t t, std::unique_ptr<Device> device);
    void WrapDevices(const std::function<std::unique_ptr<Device>(std::unique_ptr<Device>)>& wrap);

    // For a host that plays the song as it goes (the LV2 plugins), between
    // renders, on the rendering thread; none of them allocates:
    //
    // Starts (NoteEvent::Start) or releases (NoteEvent::Release) a note on
    // every device of track t, `offset` samples into the next RenderChannels,
    // as the track's own events do.
    void PlayNote(int32_t t, int32_t offset, int32_t kind, int32_t note, int32_t velocity);
    // Sets parameter `index` of device d of track t to a normalised value,
    // as an automation does at a block's start.
    void SetParameter(int32_t t, int32_t d, int32_t index, float value);
    // From the next render on, adds `samples` into channel c (0..3) of
    // track t, as an input at gain 1 does; null stops it. The samples must
    // hold a whole render's count and stay until it returns.
    void FeedChannel(int32_t t, int32_t c, const float* samples);
    // Renders n samples (1 .. the sample rate) of every track, leaving them
    // in Channel without the 16-bit conversion.
    void RenderChannels(int32_t n);
    // Before the first render: every device of track t makes room now for
    // any value of any of its parameters (as if automated from 0 to 1), so
    // that SetParameter never needs more, at the tempo set now (a slower one
    // needs more room).
    void ReserveAnyValue(int32_t t);
    // From the next render on, plays at bpm beats a minute (the delay's
    // steps follow; room for the slowest tempo is made by ReserveAnyValue
    // at it). The tempo is the engine's, as the sample rate is: every song
    // of the process plays at it.
    void SetTempo(int32_t bpm);

private:
    void RenderBlock(int16_t* out, int32_t n);

    int32_t tempo = 0;
    int32_t sampleRate = 0;
    double length = 0.0;
    int64_t loadedBytes = 0;
    std::unique_ptr<VoiceWorkers> workers;  // voices side by side, for UseThreads; outlives the tracks
    std::vector<std::unique_ptr<Track>> tracks;
    std::unique_ptr<TrackWorkers> trackWorkers;  // the threads for UseThreads; goes before the tracks
    int64_t clampedCount = 0;
    const std::atomic<bool>* stop = nullptr;  // StopWhen
    bool shares = true;                       // Shares
};
