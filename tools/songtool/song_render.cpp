#include "tools/songtool/song_render.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "app/render_forecast.h"
#include "app/wav_writer.h"
#include "engine/output_value.h"
#include "engine/song.h"
#include "tools/songtool/wav_output.h"

namespace {

int16_t ToValue(double x) { return ClampedOutputValue(UnclampedOutputValue(x)); }

}  // namespace

bool SongRender::Run(const Request& request, std::string* error) {
    barsDrawn = 0;
    refused = false;
    const size_t trackCount = song->tracks.size();
    meters.assign(trackCount, TrackMeter());
    if (request.mixValues) request.mixValues->clear();
    mixMeter = TrackMeter();
    const int32_t count = request.end - request.first;

    std::unique_ptr<WavOutput> mix;
    if (!request.mixPath.empty()) {
        mix = std::make_unique<WavOutput>();
        if (!mix->Open(request.mixPath, song->sampleRate, count, error)) return false;
    }
    std::vector<std::unique_ptr<WavOutput>> stems;
    if (!request.stemDirectory.empty()) {
        for (size_t t = 0; t < trackCount; ++t) {
            stems.push_back(std::make_unique<WavOutput>());
            const std::string path = (std::filesystem::path(request.stemDirectory) / request.stemNames[t]).string();
            if (!stems.back()->Open(path, song->sampleRate, count, error)) return false;
        }
    }

    constexpr int32_t n = WavWriter::kBlockSamples;
    int16_t master[2 * n];
    int16_t values[2 * n];
    int32_t countdown = 0;
    RenderForecast forecast(request.end);
    for (int32_t c = 0; c < request.end; c += n) {
        song->Render(master, 2 * n);
        if (--countdown <= 0) {
            if (const double projected = forecast.Projected(c); maxSeconds > 0.0 && projected > maxSeconds) {
                *error = "this render would take about " + RenderForecast::Duration(projected) + ", more than the " +
                         RenderForecast::Duration(maxSeconds) + " allowed (--max-minutes sets another limit)";
                refused = true;
                return false;
            }
            if (progress && forecast.Announce(c)) {
                const double projected = forecast.Projected(c);
                std::fprintf(progress, "\nthis render will take about %s (%.1fx real time)\n",
                             RenderForecast::Duration(projected).c_str(),
                             double(request.end) / song->sampleRate / projected);
            }
            if (progress) {
                std::fputs(WavWriter::ProgressBar(c, request.end).c_str(), progress);
                if (const double left = forecast.Left(c); left > 0.0) {
                    std::fprintf(progress, " %-12s", (RenderForecast::Duration(left) + " left").c_str());
                }
                std::fflush(progress);
                ++barsDrawn;
            }
            countdown = WavWriter::kBlocksPerDrawing;
        }
        // The part of this block inside the stretch.
        const int32_t from = std::max(request.first - c, 0);
        const int32_t to = std::min(request.end - c, n);
        if (from >= to) continue;
        const int32_t valueCount = 2 * (to - from);

        for (size_t t = 0; t < trackCount; ++t) {
            const auto& channels = song->tracks[t]->channels;
            for (int32_t i = from; i < to; ++i) {
                const double left = channels[0][size_t(i)];
                const double right = channels[1][size_t(i)];
                meters[t].Add(left, right);
                if (!stems.empty()) {
                    values[2 * (i - from)] = ToValue(left);
                    values[2 * (i - from) + 1] = ToValue(right);
                }
            }
            if (!stems.empty() && !stems[t]->Append({values, size_t(valueCount)}, error)) return false;
        }

        for (int32_t i = from; i < to; ++i) {
            double left = 0.0;
            double right = 0.0;
            if (request.solo.empty()) {
                if (!request.silent) {
                    const Track& last = *song->tracks.back();
                    left = last.channels[0][size_t(i)];
                    right = last.channels[1][size_t(i)];
                }
                // The song's own conversion, so the mix is its output to the bit.
                values[2 * (i - from)] = request.silent ? 0 : master[2 * i];
                values[2 * (i - from) + 1] = request.silent ? 0 : master[2 * i + 1];
            } else {
                for (const int32_t t : request.solo) {
                    left += double(song->tracks[size_t(t)]->channels[0][size_t(i)]);
                    right += double(song->tracks[size_t(t)]->channels[1][size_t(i)]);
                }
                values[2 * (i - from)] = ToValue(left);
                values[2 * (i - from) + 1] = ToValue(right);
            }
            mixMeter.Add(left, right);
        }
        if (mix && !mix->Append({values, size_t(valueCount)}, error)) return false;
        if (request.mixValues) request.mixValues->insert(request.mixValues->end(), values, values + valueCount);
    }

    // Every file complete before any is put in place, so a failure leaves
    // none of them.
    if (mix && !mix->Finish(error)) return false;
    for (auto& stem : stems) {
        if (!stem->Finish(error)) return false;
    }
    if (mix && !mix->Place(error)) return false;
    for (auto& stem : stems) {
        if (!stem->Place(error)) return false;
    }
    return true;
}
