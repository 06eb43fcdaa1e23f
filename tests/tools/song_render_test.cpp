// The render's time limit holds inside a block: a block that alone would
// take far longer than the limit is cut short between its tracks.
#include "tools/songtool/song_render.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devices/device.h"
#include "engine/export_stream.h"
#include "engine/song.h"
#include "song_file/song_writer.h"
#include "tests/tools/tool_fixture.h"

namespace {

// Takes 50 ms of wall time a block, as a track of thousands of voices may.
class SlowDevice final : public Device {
public:
    explicit SlowDevice(std::atomic<int32_t>* blocks) : Device(0), blocks(blocks) {}
    void Process(double, float**, float**, int32_t) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        blocks->fetch_add(1);
    }
    std::atomic<int32_t>* blocks;
};

using SongRenderLimit = ToolFixture;

// 100 such tracks: a first block of 5 s on one thread, 2.5 s on two, and a
// limit of 0.5 s. Before, the limit was judged only when the block ended.
TEST_F(SongRenderLimit, ABlockLongerThanTheLimitIsCutShort) {
    constexpr int32_t kTracks = 100;
    SongModel model(120, 8000, 1.0);
    for (int32_t t = 0; t < kTracks; ++t) model.AddTrack();
    const std::vector<uint8_t> bytes = SongWriter::Bytes(model);
    for (const int32_t threads : {1, 2}) {
        SCOPED_TRACE(threads);
        Song song(bytes.data());
        std::atomic<int32_t> blocks{0};
        for (int32_t t = 0; t < kTracks; ++t) song.AppendDevice(t, std::make_unique<SlowDevice>(&blocks));
        song.UseThreads(threads);
        ExportStream stream(song);
        SongRender render(&stream);
        render.progress = nullptr;
        render.maxSeconds = 0.5;
        SongRender::Request request;
        request.mixPath = (Work() / "slow.wav").string();
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(render.Run(request, &error));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_TRUE(render.refused);
        EXPECT_NE(error.find("more than the 1 s allowed (--max-minutes sets another limit)"), std::string::npos)
            << error;
        EXPECT_LT(seconds, 1.5);
        EXPECT_LT(blocks.load(), kTracks / 2);
        EXPECT_FALSE(Exists("slow.wav"));
        EXPECT_EQ(Listing(), std::vector<std::string>{}) << "no temporary file is left";
    }
}

}  // namespace
