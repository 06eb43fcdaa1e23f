#pragma once

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/log/logger.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugins/lv2/device_song.h"
#include "plugins/lv2/plugin_layout.h"
#include "plugins/lv2/sample_rate_claim.h"

// One instance of a device's plugin: a song of one track holding the
// device, played through the song's operations for live hosts. Notes start
// on the frame of their MIDI event, parameter ports are applied at the start
// of each run when they have moved, and the host's audio is fed into the
// track as an input at gain 1 would be, so that a host calling run() in
// blocks of 100 frames hears exactly what `songtool render` writes for the
// same one-track song. run() allocates nothing and takes no lock.
class DevicePlugin {
public:
    // Null, with the reason logged through the host's log (stderr without
    // one), when the instance cannot play: no URID map, a sample rate the
    // engine cannot take or that differs from another live instance's.
    static std::unique_ptr<DevicePlugin> Create(int32_t typeCode, double rate, const LV2_Feature* const* features);

    void ConnectPort(uint32_t port, void* data);
    void Run(uint32_t frames);

    // The sampler's recording as state: the path of a WAV file the song
    // tools take, saved and restored with the host's session.
    LV2_State_Status Save(LV2_State_Store_Function store, LV2_State_Handle handle, const LV2_Feature* const* features);
    LV2_State_Status Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                             const LV2_Feature* const* features);

    // The sampler's recording set by a host's file chooser: a patch:Set of
    // kRecordingUri to an atom:Path, arriving on the MIDI port, is handed to
    // the host's worker thread (work:schedule), which builds the song with
    // the new recording; Run takes it up between two blocks, and the old song
    // goes back to the worker to be freed. Without a worker the message is
    // passed over (hosts that show a file chooser offer one).
    LV2_Worker_Status Work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle, uint32_t size,
                           const void* data);
    LV2_Worker_Status WorkResponse(uint32_t size, const void* data);

    // The state property that holds the recording's path.
    static constexpr const char* kRecordingUri = "urn:song-player:sampler#recording";

private:
    DevicePlugin(int32_t typeCode, const LV2_URID_Map* map, const LV2_Log_Log* log);

    // Builds the song anew (a new recording); false, logged, when it fails.
    bool Rebuild(const std::string& recording);
    // Sets every parameter whose port has moved since it was last set.
    void ApplyParameters();
    // Starts or releases the note of a MIDI event `offset` frames into the
    // next render.
    void PlayMidi(const LV2_Atom_Event& event, int32_t offset);
    // Hands a patch:Set of the recording to the worker.
    void SetRecording(const LV2_Atom_Event& event);
    // The host's tempo from a time:Position (the delay's, on its time port):
    // the nearest whole beats a minute, within DeviceSong's range.
    void FollowTempo(const LV2_Atom_Event& event);

    int32_t typeCode;
    PluginLayout layout;
    LV2_Log_Logger logger{};
    LV2_URID midiEvent = 0;
    LV2_URID pathType = 0;
    LV2_URID recordingKey = 0;
    LV2_URID objectType = 0, blankType = 0, uridType = 0, floatType = 0, doubleType = 0, timePosition = 0,
             timeBeatsPerMinute = 0, patchSet = 0, patchProperty = 0, patchValue = 0;
    LV2_Worker_Schedule* worker = nullptr;
    SampleRateClaim rate;
    std::unique_ptr<DeviceSong> song;
    std::string recording;  // the sampler's WAV file, "" for none

    const LV2_Atom_Sequence* midiIn = nullptr;
    std::vector<const float*> channelIn;  // by track channel 0..3, null where not connected
    std::vector<float*> channelOut;       // by track channel 0..1
    std::vector<const float*> controls;   // by parameter index
    std::vector<float> applied;           // the value each parameter was last given, as a port value
};
