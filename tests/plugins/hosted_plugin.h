#pragma once

// One plugin instance run by the test host (LilvHost). Building MIDI and
// running never allocate, so that a test can count the plugin's
// allocations alone.

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/midi/midi.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/worker/worker.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/plugins/lilv_host.h"

namespace test {

// One instance with every port on a buffer of the host's: audio ports of
// kMaxFrames, control ports at their defaults, the MIDI port on a sequence
// that Note fills for the next Run. The host offers a worker (work:schedule)
// whose jobs run when RunWorker is called, as a host's worker thread runs
// them between blocks; scheduling copies into buffers made beforehand.
class HostedPlugin {
public:
    static constexpr uint32_t kMaxFrames = 8192;

    HostedPlugin(LilvHost& host, const std::string& uri, double rate) : host(host) {
        plugin = host.Plugin(uri);
        if (!plugin) return;
        features.assign(host.features.begin(), host.features.end() - 1);
        features.push_back(&scheduleFeature);
        features.push_back(nullptr);
        for (auto& job : jobs) job.reserve(4096);
        instance = lilv_plugin_instantiate(plugin, rate, features.data());
        if (!instance) return;
        midiEvent = host.Urid(LV2_MIDI__MidiEvent);
        sequenceType = host.Urid(LV2_ATOM__Sequence);
        const uint32_t ports = lilv_plugin_get_num_ports(plugin);
        audio.resize(ports);
        controls.resize(ports);
        std::vector<float> defaults(ports);
        minimum.resize(ports);
        maximum.resize(ports);
        lilv_plugin_get_port_ranges_float(plugin, minimum.data(), maximum.data(), defaults.data());
        LilvNode* audioClass = lilv_new_uri(host.world, LV2_CORE__AudioPort);
        LilvNode* atomClass = lilv_new_uri(host.world, LV2_ATOM__AtomPort);
        for (uint32_t p = 0; p < ports; ++p) {
            const LilvPort* port = lilv_plugin_get_port_by_index(plugin, p);
            symbols[lilv_node_as_string(lilv_port_get_symbol(plugin, port))] = p;
            if (lilv_port_is_a(plugin, port, audioClass)) {
                audio[p].assign(kMaxFrames, 0.0f);
                lilv_instance_connect_port(instance, p, audio[p].data());
            } else if (lilv_port_is_a(plugin, port, atomClass)) {
                lilv_instance_connect_port(instance, p, midi.data());
            } else {
                controlPorts.push_back(p);
                controls[p] = defaults[p];
                lilv_instance_connect_port(instance, p, &controls[p]);
            }
        }
        lilv_node_free(audioClass);
        lilv_node_free(atomClass);
        ClearMidi();
        lilv_instance_activate(instance);
    }
    ~HostedPlugin() {
        if (!instance) return;
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
    HostedPlugin(const HostedPlugin&) = delete;
    HostedPlugin& operator=(const HostedPlugin&) = delete;

    bool Ok() const { return instance != nullptr; }
    LilvInstance* Instance() const { return instance; }
    bool Has(const std::string& symbol) const { return symbols.count(symbol) > 0; }
    uint32_t Port(const std::string& symbol) const { return symbols.at(symbol); }
    float& Control(const std::string& symbol) { return controls[Port(symbol)]; }
    float& Control(uint32_t port) { return controls[port]; }
    // The audio buffer of a port: what an input reads, what an output wrote.
    float* Audio(const std::string& symbol) { return audio[Port(symbol)].data(); }

    // A MIDI message of three bytes at `frame` of the next Run (in order).
    void Midi(uint32_t frame, uint8_t status, uint8_t data1, uint8_t data2) {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(midi.data());
        // The events follow the sequence's atom header and body.
        uint8_t* end = reinterpret_cast<uint8_t*>(midi.data()) + sizeof(LV2_Atom) + sequence->atom.size;
        const LV2_Atom_Event head{{int64_t(frame)}, {3, midiEvent}};
        std::memcpy(end, &head, sizeof head);
        const uint8_t message[3] = {status, data1, data2};
        std::memcpy(end + sizeof head, message, sizeof message);
        sequence->atom.size += uint32_t(lv2_atom_pad_size(sizeof(LV2_Atom_Event) + 3));
    }
    void NoteOn(uint32_t frame, uint8_t note, uint8_t velocity = 100) { Midi(frame, 0x90, note, velocity); }
    // A patch:Set of property to a path at `frame` of the next Run, as a
    // host's file chooser sends it.
    void SetPath(uint32_t frame, const std::string& property, const std::string& path) {
        Object(frame, LV2_PATCH__Set, [&](LV2_Atom_Forge* forge) {
            lv2_atom_forge_key(forge, host.Urid(LV2_PATCH__property));
            lv2_atom_forge_urid(forge, host.Urid(property));
            lv2_atom_forge_key(forge, host.Urid(LV2_PATCH__value));
            lv2_atom_forge_path(forge, path.c_str(), uint32_t(path.size()));
        });
    }
    // A time:Position with the host's tempo at `frame` of the next Run.
    void Tempo(uint32_t frame, float beatsPerMinute) {
        Object(frame, LV2_TIME__Position, [&](LV2_Atom_Forge* forge) {
            lv2_atom_forge_key(forge, host.Urid(LV2_TIME__beatsPerMinute));
            lv2_atom_forge_float(forge, beatsPerMinute);
        });
    }
    // Runs the jobs the plugin scheduled, hands it their responses, and so on
    // until none is left.
    void RunWorker() {
        const auto* worker =
            static_cast<const LV2_Worker_Interface*>(lilv_instance_get_extension_data(instance, LV2_WORKER__interface));
        while (worker && scheduled > 0) {
            std::vector<std::vector<uint8_t>> now(jobs.begin(), jobs.begin() + std::ptrdiff_t(scheduled));
            scheduled = 0;
            responses.clear();
            for (const auto& job : now)
                worker->work(lilv_instance_get_handle(instance), Respond, this, uint32_t(job.size()), job.data());
            for (const auto& response : responses) {
                worker->work_response(lilv_instance_get_handle(instance), uint32_t(response.size()), response.data());
            }
        }
    }
    void NoteOff(uint32_t frame, uint8_t note) { Midi(frame, 0x80, note, 0); }

    void Run(uint32_t frames) {
        lilv_instance_run(instance, frames);
        ClearMidi();
    }

    // The sampler's recording, restored as a host restores a session's state.
    LV2_State_Status RestoreRecording(const std::string& path) {
        const auto* state =
            static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
        if (!state) return LV2_STATE_ERR_NO_FEATURE;
        recording = path;
        const LV2_Feature* none[] = {nullptr};
        return state->restore(lilv_instance_get_handle(instance), Retrieve, this, 0, none);
    }
    // What the plugin saves: key and value of each property, as text.
    std::map<std::string, std::string> SavedState() {
        saved.clear();
        const auto* state =
            static_cast<const LV2_State_Interface*>(lilv_instance_get_extension_data(instance, LV2_STATE__interface));
        const LV2_Feature* none[] = {nullptr};
        if (state) state->save(lilv_instance_get_handle(instance), Store, this, 0, none);
        return saved;
    }

    std::vector<uint32_t> controlPorts;   // the control ports' indices
    std::vector<float> minimum, maximum;  // by port, as the description gives them

private:
    // An object of the type at `frame` of the next Run, its properties
    // written by fill.
    template <typename Fill>
    void Object(uint32_t frame, const char* type, Fill fill) {
        uint8_t message[4096];
        LV2_Atom_Forge forge;
        lv2_atom_forge_init(&forge, host.UridMap());
        lv2_atom_forge_set_buffer(&forge, message, sizeof message);
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_object(&forge, &object, 0, host.Urid(type));
        fill(&forge);
        lv2_atom_forge_pop(&forge, &object);
        Append(frame, reinterpret_cast<const LV2_Atom*>(message));
    }
    // An event of any atom at `frame` of the next Run.
    void Append(uint32_t frame, const LV2_Atom* atom) {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(midi.data());
        uint8_t* end = reinterpret_cast<uint8_t*>(midi.data()) + sizeof(LV2_Atom) + sequence->atom.size;
        const LV2_Atom_Event head{{int64_t(frame)}, *atom};
        std::memcpy(end, &head, sizeof head);
        std::memcpy(end + sizeof head, atom + 1, atom->size);
        sequence->atom.size += uint32_t(lv2_atom_pad_size(sizeof(LV2_Atom_Event) + atom->size));
    }
    void ClearMidi() {
        auto* sequence = reinterpret_cast<LV2_Atom_Sequence*>(midi.data());
        sequence->atom.type = sequenceType;
        sequence->atom.size = sizeof(LV2_Atom_Sequence_Body);
        sequence->body.unit = 0;
        sequence->body.pad = 0;
    }
    static LV2_Worker_Status Schedule(LV2_Worker_Schedule_Handle handle, uint32_t size, const void* data) {
        auto* self = static_cast<HostedPlugin*>(handle);
        if (self->scheduled == self->jobs.size() || size > self->jobs[0].capacity()) return LV2_WORKER_ERR_NO_SPACE;
        const auto* bytes = static_cast<const uint8_t*>(data);
        self->jobs[self->scheduled++].assign(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }
    static LV2_Worker_Status Respond(LV2_Worker_Respond_Handle handle, uint32_t size, const void* data) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        static_cast<HostedPlugin*>(handle)->responses.emplace_back(bytes, bytes + size);
        return LV2_WORKER_SUCCESS;
    }
    static const void* Retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) {
        auto* self = static_cast<HostedPlugin*>(handle);
        if (key != self->host.Urid("urn:song-player:sampler#recording")) return nullptr;
        *size = self->recording.size() + 1;
        *type = self->host.Urid(LV2_ATOM__Path);
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return self->recording.c_str();
    }
    static LV2_State_Status Store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t type,
                                  uint32_t) {
        auto* self = static_cast<HostedPlugin*>(handle);
        if (type != self->host.Urid(LV2_ATOM__Path)) return LV2_STATE_ERR_BAD_TYPE;
        self->saved[std::to_string(key)] = std::string(static_cast<const char*>(value), size - 1);
        return LV2_STATE_SUCCESS;
    }

    LilvHost& host;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    LV2_URID midiEvent = 0;
    LV2_URID sequenceType = 0;
    std::map<std::string, uint32_t> symbols;
    std::vector<std::vector<float>> audio;                     // by port; empty for others
    std::vector<float> controls;                               // by port
    std::vector<uint64_t> midi = std::vector<uint64_t>(8192);  // 64 KiB, 8-byte aligned
    std::string recording;
    std::map<std::string, std::string> saved;
    LV2_Worker_Schedule schedule{this, Schedule};
    LV2_Feature scheduleFeature{LV2_WORKER__schedule, &schedule};
    std::vector<const LV2_Feature*> features;  // the host's and the worker, null-terminated
    std::vector<std::vector<uint8_t>> jobs = std::vector<std::vector<uint8_t>>(8);
    size_t scheduled = 0;
    std::vector<std::vector<uint8_t>> responses;
};

}  // namespace test
