#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

#include "devices/device_type.h"
#include "song_file/song_writer.h"

// Songs whose voices and tracks render in every way the engine has to keep
// bit for bit: on several threads (threads_test.cpp) and in vector lanes
// (voice_lanes_test.cpp).
namespace thread_test_songs {

// Two noisy unison pads (voices ending inside blocks, overlapping chords,
// noise drawn by both tracks), an FM track between them and a master.
inline std::vector<uint8_t> NoisySong() {
    SongModel song(120, 44100, 3.0);
    std::vector<float> pad(40, 0.0f);
    pad[0] = 0.0f;    // osc1 sawtooth
    pad[2] = 0.8f;    // osc1 level
    pad[5] = 1.0f;    // osc2 pulse
    pad[6] = 0.3f;    // osc2 width
    pad[7] = 0.6f;    // osc2 level
    pad[15] = 0.5f;   // noise level
    pad[17] = 0.4f;   // cutoff
    pad[18] = 0.3f;   // resonance
    pad[19] = 0.8f;   // filter envelope amount
    pad[20] = 0.1f;   // amp attack
    pad[21] = 0.2f;   // amp decay
    pad[22] = 0.7f;   // amp sustain
    pad[23] = 0.13f;  // amp release: ends voices at odd samples
    pad[24] = 0.2f;   // filter attack
    pad[25] = 0.3f;   // filter decay
    pad[28] = 0.6f;   // volume
    pad[29] = 0.2f;   // unison: 4 voices
    pad[30] = 0.3f;   // detune
    pad[31] = 0.9f;   // spread
    pad[32] = 0.5f;   // vibrato rate
    pad[33] = 0.1f;   // vibrato depth
    SongModel::Track& first = song.AddTrack();
    first.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (int32_t k = 0; k < 12; ++k) first.Note(k * 9001, 20000 + 337 * k, uint8_t(48 + (k * 5) % 24));
    SongModel::Track& fm = song.AddTrack();
    fm.AddDevice(uint8_t(DeviceType::FmSynth));
    for (int32_t k = 0; k < 8; ++k) fm.Note(k * 15013, 7000, uint8_t(60 + k));
    pad[15] = 0.9f;
    pad[29] = 0.1f;  // 2 voices
    SongModel::Track& second = song.AddTrack();
    second.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (int32_t k = 0; k < 10; ++k) second.Note(4000 + k * 11111, 15000, uint8_t(40 + (k * 7) % 30));
    song.AddTrack().Input(0).Input(1).Input(2);
    return SongWriter::Bytes(song);
}

// Tracks that can run side by side: two noise-free pads (one with enough
// voices to post them for helpers while the noisy ones draw), a noisy pad
// whose noise level automation switches off and on, FM notes that draw as
// they start, an effect track reading an earlier track and a side-chain
// feed from a later-rendered one, and a master reading three of them.
inline std::vector<uint8_t> TracksSideBySide() {
    SongModel song(120, 44100, 2.5);
    std::vector<float> pad(40, 0.0f);
    pad[2] = 0.7f;    // osc1 level
    pad[5] = 1.0f;    // osc2 pulse
    pad[7] = 0.5f;    // osc2 level
    pad[17] = 0.5f;   // cutoff
    pad[19] = 0.7f;   // filter envelope amount
    pad[20] = 0.1f;   // amp attack
    pad[22] = 0.8f;   // amp sustain
    pad[23] = 0.17f;  // amp release
    pad[28] = 0.5f;   // volume
    pad[29] = 0.3f;   // unison: 5 voices
    pad[30] = 0.2f;   // detune
    pad[32] = 0.6f;   // vibrato rate
    pad[33] = 0.05f;  // vibrato depth
    SongModel::Track& quiet = song.AddTrack();
    quiet.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (int32_t k = 0; k < 9; ++k) quiet.Note(k * 11003, 18000, uint8_t(50 + (k * 3) % 12));
    pad[15] = 0.6f;  // noise
    pad[29] = 0.2f;  // 4 voices
    SongModel::Track& noisy = song.AddTrack(0.8f);
    noisy.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (int32_t k = 0; k < 11; ++k) noisy.Note(2000 + k * 9007, 12000, uint8_t(45 + (k * 5) % 20));
    noisy.Automate(0, 15, {{0, 0.6f}, {40000, 0.0f}, {60000, 0.0f}, {90000, 0.7f}});
    SongModel::Track& fm = song.AddTrack();
    fm.AddDevice(uint8_t(DeviceType::FmSynth));
    for (int32_t k = 0; k < 14; ++k) fm.Note(k * 7001, 5000, uint8_t(60 + k % 7));
    SongModel::Track& effect = song.AddTrack().Input(0).Input(2, 0.5f, 2);
    effect.AddDevice(uint8_t(DeviceType::Compressor));
    effect.AddDevice(uint8_t(DeviceType::Equalizer));
    pad[15] = 0.0f;
    pad[29] = 0.5f;  // 8 voices
    SongModel::Track& wide = song.AddTrack();
    wide.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (int32_t k = 0; k < 6; ++k) wide.Note(k * 17011, 25000, uint8_t(38 + k * 2));
    song.AddTrack().Input(1).Input(3).Input(4);
    return SongWriter::Bytes(song);
}

// A noisy unison pad whose notes are released in their attack (one on its
// first sample), in their decay and in their sustain, with releases short
// enough to end inside a block and long enough to span several: voices end
// from every stage, on samples of every kind of offset into a block.
inline std::vector<uint8_t> ReleasedFromEveryStage() {
    SongModel song(120, 44100, 2.0);
    std::vector<float> pad(40, 0.0f);
    pad[2] = 0.8f;    // osc1 level
    pad[15] = 0.6f;   // noise level
    pad[17] = 0.5f;   // cutoff
    pad[20] = 0.2f;   // amp attack: 201 ms, 8864 samples
    pad[21] = 0.2f;   // amp decay: 201 ms
    pad[22] = 0.5f;   // amp sustain
    pad[23] = 0.05f;  // amp release: 13.5 ms, 595 samples
    pad[28] = 0.6f;   // volume
    pad[29] = 0.2f;   // unison: 4 voices
    pad[32] = 0.5f;   // vibrato rate
    pad[33] = 0.1f;   // vibrato depth: the voice's phase runs on from note to note
    SongModel::Track& shortRelease = song.AddTrack();
    shortRelease.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    struct Note {
        int32_t start, length;  // samples
    };
    // In the attack (8864 samples), the decay (to 17728), the sustain.
    const Note notes[] = {{0, 1},         {0, 3001},      {1000, 12007}, {2000, 25013}, {30011, 8863},  {30500, 8865},
                          {31000, 17727}, {40000, 17729}, {60000, 1},    {60001, 2},    {61003, 20000}, {61004, 113}};
    for (size_t k = 0; k < std::size(notes); ++k) {
        shortRelease.Note(notes[k].start, notes[k].length, uint8_t(48 + (k * 5) % 24));
    }
    pad[15] = 0.3f;
    pad[23] = 0.3f;  // amp release: 451 ms, spanning many blocks
    SongModel::Track& longRelease = song.AddTrack();
    longRelease.AddDevice(uint8_t(DeviceType::SubtractiveSynth), pad);
    for (size_t k = 0; k < std::size(notes); ++k) {
        longRelease.Note(notes[k].start + 5, notes[k].length, uint8_t(50 + (k * 7) % 24));
    }
    song.AddTrack().Input(0).Input(1);
    return SongWriter::Bytes(song);
}

}  // namespace thread_test_songs
