#pragma once

// A small LV2 host on lilv, the loader real hosts use: it loads the bundle
// the build made, maps URIDs and keeps what plugins log; HostedPlugin runs
// instances with their ports on buffers of its own.

#include <lilv/lilv.h>
#include <lv2/log/log.h>
#include <lv2/urid/urid.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace test {

class LilvHost {
public:
    // withLog false: the host offers no log feature (plugins print to stderr).
    explicit LilvHost(bool withLog = true) {
        world = lilv_world_new();
        LilvNode* bundle = lilv_new_file_uri(world, nullptr, LV2_BUNDLE_DIR "/");
        lilv_world_load_bundle(world, bundle);
        lilv_node_free(bundle);
        map = {this, Map};
        log = {this, Printf, VPrintf};
        mapFeature = {LV2_URID__map, &map};
        logFeature = {LV2_LOG__log, &log};
        features = {&mapFeature};
        if (withLog) features.push_back(&logFeature);
        features.push_back(nullptr);
    }
    ~LilvHost() { lilv_world_free(world); }
    LilvHost(const LilvHost&) = delete;
    LilvHost& operator=(const LilvHost&) = delete;

    const LilvPlugin* Plugin(const std::string& uri) const {
        LilvNode* node = lilv_new_uri(world, uri.c_str());
        const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), node);
        lilv_node_free(node);
        return plugin;
    }
    LV2_URID Urid(const std::string& uri) { return Map(this, uri.c_str()); }
    LV2_URID_Map* UridMap() { return &map; }

    LilvWorld* world;
    std::vector<const LV2_Feature*> features;  // null-terminated
    std::string logged;                        // every message, in order

private:
    static LV2_URID Map(LV2_URID_Map_Handle handle, const char* uri) {
        auto& uris = static_cast<LilvHost*>(handle)->uris;
        return uris.emplace(uri, LV2_URID(uris.size() + 1)).first->second;
    }
    static int VPrintf(LV2_Log_Handle handle, LV2_URID, const char* format, va_list arguments) {
        char text[2048];
        const int length = std::vsnprintf(text, sizeof text, format, arguments);
        static_cast<LilvHost*>(handle)->logged += text;
        return length;
    }
    static int Printf(LV2_Log_Handle handle, LV2_URID type, const char* format, ...) {
        va_list arguments;
        va_start(arguments, format);
        const int length = VPrintf(handle, type, format, arguments);
        va_end(arguments);
        return length;
    }

    std::map<std::string, LV2_URID> uris;
    LV2_URID_Map map{};
    LV2_Log_Log log{};
    LV2_Feature mapFeature{};
    LV2_Feature logFeature{};
};

}  // namespace test
