// The bundle's entry point: one descriptor per device type, in type-code
// order, each a thin shell around DevicePlugin.
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/worker/worker.h>

#include <array>
#include <cstring>
#include <string>

#include "devices/device_type.h"
#include "plugins/lv2/device_plugin.h"
#include "plugins/lv2/plugin_layout.h"

namespace {

// The handle is always a DevicePlugin, because Instantiate hands the host a released DevicePlugin
// pointer.
DevicePlugin* Of(LV2_Handle instance) { return static_cast<DevicePlugin*>(instance); }

template <int32_t typeCode>
LV2_Handle Instantiate(const LV2_Descriptor*, double rate, const char*, const LV2_Feature* const* features) {
    // release() gives ownership to the host until Cleanup deletes it. A failed Create yields null,
    // which the host reads as a failed instantiation.
    return DevicePlugin::Create(typeCode, rate, features).release();
}

void ConnectPort(LV2_Handle instance, uint32_t port, void* data) { Of(instance)->ConnectPort(port, data); }

void Run(LV2_Handle instance, uint32_t frames) { Of(instance)->Run(frames); }

void Cleanup(LV2_Handle instance) { delete Of(instance); }

// The state flags are not used by Save or Restore.
LV2_State_Status Save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t,
                      const LV2_Feature* const* features) {
    return Of(instance)->Save(store, handle, features);
}

LV2_State_Status Restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle, uint32_t,
                         const LV2_Feature* const* features) {
    return Of(instance)->Restore(retrieve, handle, features);
}

LV2_Worker_Status Work(LV2_Handle instance, LV2_Worker_Respond_Function respond, LV2_Worker_Respond_Handle handle,
                       uint32_t size, const void* data) {
    return Of(instance)->Work(respond, handle, size, data);
}

LV2_Worker_Status WorkResponse(LV2_Handle instance, uint32_t size, const void* data) {
    return Of(instance)->WorkResponse(size, data);
}

constexpr LV2_State_Interface kState{Save, Restore};
// The end_run member is null, so the host has nothing to call after each run.
constexpr LV2_Worker_Interface kWorker{Work, WorkResponse, nullptr};

// Only the sampler keeps state beyond its ports, its recording, which a
// host's file chooser sets through the worker.
const void* SamplerExtensionData(const char* uri) {
    // Only the sampler's descriptor uses this lookup. Any other URI gets null.
    if (std::strcmp(uri, LV2_STATE__interface) == 0) return &kState;
    return std::strcmp(uri, LV2_WORKER__interface) == 0 ? &kWorker : nullptr;
}

const void* NoExtensionData(const char*) { return nullptr; }

// The URI strings live in this array for the whole program, so the c_str() pointers stored in the
// descriptors stay valid. It is defined before kDescriptors in this file, so it is initialized
// first.
const std::array<std::string, kDeviceTypeCount> kUris = [] {
    std::array<std::string, kDeviceTypeCount> uris;
    for (int32_t t = 0; t < kDeviceTypeCount; ++t) uris[size_t(t)] = PluginLayout::Uri(t);
    return uris;
}();

template <int32_t typeCode>
LV2_Descriptor Describe() {
    // The two nulls are activate and deactivate: the plugin needs neither, since all its setup
    // happens in Create.
    return {kUris[typeCode].c_str(),
            Instantiate<typeCode>,
            ConnectPort,
            nullptr,
            Run,
            nullptr,
            Cleanup,
            typeCode == int32_t(DeviceType::GsmSampler) ? SamplerExtensionData : NoExtensionData};
}

// The entries run through type codes 0 to 8 in order, so a descriptor's index is its type code.
const std::array<LV2_Descriptor, kDeviceTypeCount> kDescriptors{
    Describe<0>(), Describe<1>(), Describe<2>(), Describe<3>(), Describe<4>(),
    Describe<5>(), Describe<6>(), Describe<7>(), Describe<8>(),
};

}  // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
    // An index past the last descriptor gives null, which tells the host the list has ended.
    return index < kDescriptors.size() ? &kDescriptors[index] : nullptr;
}
