/*
 * Runs one device as an LV2 plugin, inside a DeviceSong whose single track is track 0. Create asks
 * the host for features, claims the sample rate and builds the song. The constructor maps the
 * URIDs, and ConnectPort records the host's buffers. Run walks the event sequence in pieces of one
 * second each: MIDI plays notes, patch:Set messages ask for a new recording, and time:Position
 * messages set the tempo; then it applies the controls, feeds the inputs, renders and copies out.
 * A new recording travels through the worker: SetRecording sends a path, Work builds the song off
 * the audio thread, WorkResponse swaps it in and sends the old one back to Work to be deleted.
 * Save and Restore keep the recording's path.
 */
#include "plugins/lv2/device_plugin.h"

#include <lv2/atom/util.h>
#include <lv2/core/lv2_util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "devices/device_type.h"
#include "dsp/rounding.h"
#include "engine/note_event.h"

std::unique_ptr<DevicePlugin> DevicePlugin::Create(int32_t typeCode, double rate, const LV2_Feature* const* features) {
    LV2_URID_Map* map = nullptr;
    LV2_Log_Log* log = nullptr;
    // Instruments read MIDI events, whose type is a URID; effects need none.
    const bool needsMap = PluginLayout(typeCode).IsInstrument();
    LV2_Worker_Schedule* worker = nullptr;
    const char* missing = lv2_features_query(features, LV2_LOG__log, &log, false, LV2_URID__map, &map, needsMap,
                                             LV2_WORKER__schedule, &worker, false, nullptr);
    // The plugin is built before the feature check so that its logger can report what is missing.
    // On every failure path the unique_ptr deletes it and the caller receives null.
    std::unique_ptr<DevicePlugin> plugin(new DevicePlugin(typeCode, map, log));
    plugin->worker = worker;
    const std::string name(plugin->layout.PluginName());
    if (missing) {
        lv2_log_error(&plugin->logger, "%s: the host offers no %s, which the plugin needs\n", name.c_str(), missing);
        return nullptr;
    }
    std::string message;
    if (!plugin->rate.Claim(rate, &message)) {
        lv2_log_error(&plugin->logger, "%s: %s\n", name.c_str(), message.c_str());
        return nullptr;
    }
    // The first build uses an empty path.
    if (!plugin->Rebuild("")) return nullptr;
    return plugin;
}

// Four input channel slots and two output slots. Controls and applied each get one entry per
// parameter.
DevicePlugin::DevicePlugin(int32_t typeCode, const LV2_URID_Map* map, const LV2_Log_Log* log)
    : typeCode(typeCode),
      layout(typeCode),
      channelIn(4, nullptr),
      channelOut(2, nullptr),
      controls(layout.Parameters().size(), nullptr),
      applied(layout.Parameters().size(), 0.0f) {
    lv2_log_logger_init(&logger, const_cast<LV2_URID_Map*>(map), const_cast<LV2_Log_Log*>(log));
    // With no map, none of the URIDs below is looked up.
    if (!map) return;
    const std::pair<LV2_URID*, const char*> uris[] = {
        {&midiEvent, LV2_MIDI__MidiEvent},   {&pathType, LV2_ATOM__Path},
        {&recordingKey, kRecordingUri},      {&objectType, LV2_ATOM__Object},
        {&blankType, LV2_ATOM__Blank},       {&uridType, LV2_ATOM__URID},
        {&floatType, LV2_ATOM__Float},       {&doubleType, LV2_ATOM__Double},
        {&timePosition, LV2_TIME__Position}, {&timeBeatsPerMinute, LV2_TIME__beatsPerMinute},
        {&patchSet, LV2_PATCH__Set},         {&patchProperty, LV2_PATCH__property},
        {&patchValue, LV2_PATCH__value},
    };
    for (const auto& [urid, uri] : uris) *urid = map->map(map->handle, uri);
}

bool DevicePlugin::Rebuild(const std::string& path) {
    std::string error;
    auto fresh = std::make_unique<DeviceSong>();
    // The new song is built aside, so a failed build leaves the playing song and its applied
    // values untouched.
    if (!fresh->Build(typeCode, rate.Rate(), path, &error)) {
        lv2_log_error(&logger, "%s: %s\n", std::string(layout.PluginName()).c_str(), error.c_str());
        return false;
    }
    song = std::move(fresh);
    // The new device holds its defaults, which the ports hold untouched.
    const auto parameters = layout.Parameters();
    // Because applied now matches the defaults, the next ApplyParameters sends only those controls
    // that differ from them.
    for (size_t i = 0; i < parameters.size(); ++i) applied[i] = PluginLayout::PortDefault(parameters[i]);
    return true;
}

void DevicePlugin::ConnectPort(uint32_t port, void* data) {
    const auto fixed = layout.FixedPorts();
    // Fixed ports come first and controls follow them, so a control's parameter index is its port
    // number minus the fixed count. A port at or beyond PortCount is ignored.
    if (port < fixed.size()) {
        const PluginLayout::FixedPort& which = fixed[port];
        // MIDI and time ports share the one sequence pointer; the last one connected is the one
        // Run reads.
        if (which.kind == PluginLayout::Kind::Midi || which.kind == PluginLayout::Kind::Time) {
            midiIn = static_cast<const LV2_Atom_Sequence*>(data);
        }
        if (which.kind == PluginLayout::Kind::AudioIn)
            channelIn[size_t(which.channel)] = static_cast<const float*>(data);
        if (which.kind == PluginLayout::Kind::AudioOut) channelOut[size_t(which.channel)] = static_cast<float*>(data);
    } else if (port < uint32_t(layout.PortCount())) {
        controls[port - fixed.size()] = static_cast<const float*>(data);
    }
}

void DevicePlugin::ApplyParameters() {
    const auto parameters = layout.Parameters();
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (!controls[i]) continue;
        const ParameterDescription& parameter = parameters[i];
        const float value = parameter.ControlValue(*controls[i]);
        if (value != value) continue;  // NaN: keep what the device has
        // Applied holds the last value sent, so a control that has not moved costs nothing. Each
        // change is set on track 0 at offset 0.
        if (value == applied[i]) continue;
        applied[i] = value;
        song->Playing().SetParameter(0, 0, int32_t(i), parameter.toParam(double(value)));
    }
}

void DevicePlugin::PlayMidi(const LV2_Atom_Event& event, int32_t offset) {
    // Only MIDI events of at least three bytes are read; the message bytes follow the event
    // header.
    if (event.body.type != midiEvent || event.body.size < 3) return;
    const auto* message = reinterpret_cast<const uint8_t*>(&event + 1);
    const int32_t status = message[0] & 0xF0;
    // The channel nibble is masked off, so every channel plays. A note-on with velocity 0 releases
    // the note, as a note-off does, and every other status is ignored.
    if (status == LV2_MIDI_MSG_NOTE_ON && message[2] > 0) {
        song->Playing().PlayNote(0, offset, NoteEvent::Start, message[1], message[2]);
    } else if (status == LV2_MIDI_MSG_NOTE_ON || status == LV2_MIDI_MSG_NOTE_OFF) {
        song->Playing().PlayNote(0, offset, NoteEvent::Release, message[1], 0);
    }
}

void DevicePlugin::SetRecording(const LV2_Atom_Event& event) {
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event.body);
    // Without a worker, a recording request is dropped.
    if (object->body.otype != patchSet || !worker) return;
    const LV2_Atom* property = nullptr;
    const LV2_Atom* value = nullptr;
    lv2_atom_object_get(object, patchProperty, &property, patchValue, &value, 0);
    if (!property || property->type != uridType ||
        reinterpret_cast<const LV2_Atom_URID*>(property)->body != recordingKey) {
        return;
    }
    // A path begins with another byte than 0, which marks Work's other message.
    if (!value || value->type != pathType || value->size < 2 ||
        *static_cast<const char*>(LV2_ATOM_BODY_CONST(value)) == 0)
        return;
    // The worker gets a copy of the path (the host copies the message).
    worker->schedule_work(worker->handle, value->size, LV2_ATOM_BODY_CONST(value));
}

// Only time:Position objects carrying a tempo are read, whether as a float or as a double.
void DevicePlugin::FollowTempo(const LV2_Atom_Event& event) {
    const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event.body);
    if (object->body.otype != timePosition) return;
    const LV2_Atom* bpm = nullptr;
    lv2_atom_object_get(object, timeBeatsPerMinute, &bpm, 0);
    double value = 0.0;
    if (!bpm) return;
    if (bpm->type == floatType) value = reinterpret_cast<const LV2_Atom_Float*>(bpm)->body;
    if (bpm->type == doubleType) value = reinterpret_cast<const LV2_Atom_Double*>(bpm)->body;
    // This also rejects NaN, which would compare false.
    if (!(value > 0.0)) return;
    // Clamped to the song's range, then rounded: 120.4 becomes 120. SetTempo is called only when
    // the result differs from the current tempo.
    const auto tempo =
        int32_t(NearestWhole(std::clamp<double>(value, DeviceSong::kSlowestTempo, DeviceSong::kFastestTempo)));
    if (tempo != song->Playing().Tempo()) song->Playing().SetTempo(tempo);
}

void DevicePlugin::Run(uint32_t frames) {
    Song& playing = song->Playing();
    // Frame counts above INT32_MAX are cut to INT32_MAX.
    const int32_t n = int32_t(std::min<uint32_t>(frames, INT32_MAX));
    const int32_t piece = rate.Rate();  // a track's channels hold one second
    const LV2_Atom_Event* event = midiIn ? lv2_atom_sequence_begin(&midiIn->body) : nullptr;
    for (int32_t start = 0; start < n; start += piece) {
        const int32_t count = std::min(n - start, piece);
        // Events are handled up to the end of the current piece before that piece renders. The
        // event pointer carries over from one piece to the next.
        for (; event && !lv2_atom_sequence_is_end(&midiIn->body, midiIn->atom.size, event) &&
               event->time.frames < start + count;
             event = lv2_atom_sequence_next(event)) {
            if (event->body.type == objectType || event->body.type == blankType) {
                SetRecording(*event);
                FollowTempo(*event);
            } else {
                // The offset is counted from the start of the piece, and a time before it becomes
                // 0.
                PlayMidi(*event, int32_t(std::max<int64_t>(event->time.frames - start, 0)));
            }
        }
        // As a song's track does: the block's notes, then its parameters.
        if (start == 0) ApplyParameters();
        for (size_t c = 0; c < channelIn.size(); ++c) {
            // An unconnected input is fed as null.
            playing.FeedChannel(0, int32_t(c), channelIn[c] ? channelIn[c] + start : nullptr);
        }
        playing.RenderChannels(count);
        for (size_t c = 0; c < channelOut.size(); ++c) {
            // Only connected outputs receive the piece.
            if (channelOut[c]) std::copy_n(playing.Channel(0, int32_t(c)), count, channelOut[c] + start);
        }
    }
}

LV2_State_Status DevicePlugin::Save(LV2_State_Store_Function store, LV2_State_Handle handle,
                                    const LV2_Feature* const* features) {
    // With no recording set, nothing is stored and the call still succeeds.
    if (recording.empty()) return LV2_STATE_SUCCESS;
    LV2_State_Map_Path* mapPath = nullptr;
    LV2_State_Free_Path* freePath = nullptr;
    lv2_features_query(features, LV2_STATE__mapPath, &mapPath, false, LV2_STATE__freePath, &freePath, false, nullptr);
    // The path is stored in the host's abstract form when the host can map it, and as it stands
    // otherwise.
    char* abstract = mapPath ? mapPath->abstract_path(mapPath->handle, recording.c_str()) : nullptr;
    const char* saved = abstract ? abstract : recording.c_str();
    // The stored size includes the terminating zero.
    const LV2_State_Status status = store(handle, recordingKey, saved, std::char_traits<char>::length(saved) + 1,
                                          pathType, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
    // The mapped string is returned through the host's free_path when it offers one, and through
    // std::free otherwise.
    if (abstract && freePath) {
        freePath->free_path(freePath->handle, abstract);
    } else {
        std::free(abstract);
    }
    return status;
}

LV2_State_Status DevicePlugin::Restore(LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                                       const LV2_Feature* const* features) {
    size_t size = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
    const auto* value = static_cast<const char*>(retrieve(handle, recordingKey, &size, &type, &flags));
    std::string path;
    if (value && type == pathType && size > 0) {
        LV2_State_Map_Path* mapPath = nullptr;
        LV2_State_Free_Path* freePath = nullptr;
        lv2_features_query(features, LV2_STATE__mapPath, &mapPath, false, LV2_STATE__freePath, &freePath, false,
                           nullptr);
        // strnlen keeps the read within the retrieved size, even when no terminator arrives.
        const std::string stored(value, strnlen(value, size));
        char* absolute = mapPath ? mapPath->absolute_path(mapPath->handle, stored.c_str()) : nullptr;
        path = absolute ? absolute : stored;
        if (absolute && freePath) {
            freePath->free_path(freePath->handle, absolute);
        } else {
            std::free(absolute);
        }
    }
    // The path is kept even when it does not build, so that saving the
    // session again does not lose it.
    recording = path;
    // A failed build returns an error and leaves the previous song playing.
    return Rebuild(path) ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
}

namespace {

// What the worker hands back to Run: a song built with a new recording.
// Run swaps it with the one playing and sends it back to be freed.
struct LoadedSong {
    // Built on the worker's thread. After the swap in WorkResponse it holds the old song, which
    // Work then deletes.
    std::unique_ptr<DeviceSong> song;
    std::string path;
};

// The worker's second message, after the paths: a LoadedSong to free. Its
// first byte is 0, which no path's is.
struct FreeMessage {
    // Work tells this message from a path by its first byte being 0.
    char zero = 0;
    LoadedSong* loaded = nullptr;
};

}  // namespace

LV2_Worker_Status DevicePlugin::Work(LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                                     uint32_t size, const void* data) {
    // An empty message is rejected before its first byte is read.
    if (size == 0) return LV2_WORKER_ERR_UNKNOWN;
    if (*static_cast<const char*>(data) == 0) {
        FreeMessage message;
        // A message that starts with 0 must be exactly one FreeMessage; any other size is refused.
        if (size != sizeof message) return LV2_WORKER_ERR_UNKNOWN;
        std::memcpy(&message, data, sizeof message);
        delete message.loaded;  // the song that played before
        return LV2_WORKER_SUCCESS;
    }
    // Any other message is a path. The song is built here, away from the audio thread.
    auto loaded = std::make_unique<LoadedSong>();
    loaded->path.assign(static_cast<const char*>(data), strnlen(static_cast<const char*>(data), size));
    loaded->song = std::make_unique<DeviceSong>();
    std::string error;
    if (!loaded->song->Build(typeCode, rate.Rate(), loaded->path, &error)) {
        // The recording playing stays, as when a session restores a bad one.
        lv2_log_error(&logger, "%s: %s\n", std::string(layout.PluginName()).c_str(), error.c_str());
        return LV2_WORKER_ERR_UNKNOWN;
    }
    LoadedSong* response = loaded.get();
    // Only the pointer's bytes are copied into the response. If the host cannot take them, the
    // unique_ptr still deletes the new song.
    if (respond(handle, sizeof response, &response) != LV2_WORKER_SUCCESS) return LV2_WORKER_ERR_NO_SPACE;
    // The response now owns the song, until FreeMessage brings it back to be deleted.
    loaded.release();
    return LV2_WORKER_SUCCESS;
}

LV2_Worker_Status DevicePlugin::WorkResponse(uint32_t size, const void* data) {
    FreeMessage message;
    // Work's response is a single pointer, so any other size is refused.
    if (size != sizeof message.loaded) return LV2_WORKER_ERR_UNKNOWN;
    std::memcpy(&message.loaded, data, sizeof message.loaded);
    // Swaps move pointers only: nothing is allocated or freed here.
    song.swap(message.loaded->song);
    recording.swap(message.loaded->path);
    // The old song is freed on the worker's thread (leaked, should the
    // host's queue have no room, rather than freed here).
    return worker->schedule_work(worker->handle, sizeof message, &message);
}
