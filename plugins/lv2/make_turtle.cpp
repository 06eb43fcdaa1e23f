// make_turtle OUT_DIR BINARY: writes the bundle's manifest.ttl and one
// <type>.ttl per plugin into OUT_DIR, each beside its target first and then
// renamed over it. Run by the build, so that the descriptions always follow
// the devices' parameters.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "devices/device_type.h"
#include "plugins/lv2/plugin_layout.h"
#include "plugins/lv2/turtle_writer.h"

namespace {

bool Write(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary);
        out << text;
        if (!out.flush()) {
            std::fprintf(stderr, "make_turtle: cannot write %s\n", temporary.string().c_str());
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) {
        std::fprintf(stderr, "make_turtle: cannot rename %s to %s: %s\n", temporary.string().c_str(),
                     path.string().c_str(), error.message().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_turtle OUT_DIR BINARY\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    bool ok = Write(folder / "manifest.ttl", TurtleWriter::Manifest(argv[2]));
    for (int32_t t = 0; t < kDeviceTypeCount; ++t) {
        ok = Write(folder / (std::string(PluginLayout(t).TypeName()) + ".ttl"), TurtleWriter::Plugin(t)) && ok;
    }
    return ok ? 0 : 1;
}
