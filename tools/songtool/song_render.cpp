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
    meters.assign(song->tracks.size(), TrackMeter());
    if (request.mixValues) request.mixValues->clear();
    mixMeter = TrackMeter();
    Files files;
    if (!Open(request, request.end - request.first, &files, error)) return false;

    constexpr int32_t n = WavWriter::kBlockSamples;
    int16_t master[2 * n];
    int16_t values[2 * n];
    int32_t countdown = 0;
    RenderForecast forecast(request.end);
    for (int32_t c = 0; c < request.end; c += n) {
        song->Render(master, 2 * n);
        if (--countdown <= 0) {
            if (!Pace(&forecast, c, request.end, error)) return false;
            countdown = WavWriter::kBlocksPerDrawing;
        }
        // The part of this block inside the stretch.
        const int32_t from = std::max(request.first - c, 0);
        const int32_t to = std::min(request.end - c, n);
        if (from >= to) continue;
        const int32_t valueCount = 2 * (to - from);
        if (!TakeTracks(from, to, &files, error)) return false;
        Mix(request, master, from, to, values);
        if (files.mix && !files.mix->Append({values, size_t(valueCount)}, error)) return false;
        if (request.mixValues) request.mixValues->insert(request.mixValues->end(), values, values + valueCount);
    }
    return Complete(&files, error);
}

bool SongRender::Open(const Request& request, int32_t count, Files* files, std::string* error) {
    if (!request.mixPath.empty()) {
        files->mix = std::make_unique<WavOutput>();
        if (!files->mix->Open(request.mixPath, song->sampleRate, count, error)) return false;
    }
    if (!request.stemDirectory.empty()) {
        for (size_t t = 0; t < song->tracks.size(); ++t) {
            files->stems.push_back(std::make_unique<WavOutput>());
            const std::string path = (std::filesystem::path(request.stemDirectory) / request.stemNames[t]).string();
            if (!files->stems.back()->Open(path, song->sampleRate, count, error)) return false;
        }
    }
    return true;
}

bool SongRender::Pace(RenderForecast* forecast, int32_t position, int32_t end, std::string* error) {
    if (const double projected = forecast->Projected(position); maxSeconds > 0.0 && projected > maxSeconds) {
        *error = "this render would take about " + RenderForecast::Duration(projected) + ", more than the " +
                 RenderForecast::Duration(maxSeconds) + " allowed (--max-minutes sets another limit)";
        refused = true;
        return false;
    }
    if (progress && forecast->Announce(position)) {
        const double projected = forecast->Projected(position);
        std::fprintf(progress, "\nthis render will take about %s (%.1fx real time)\n",
                     RenderForecast::Duration(projected).c_str(), double(end) / song->sampleRate / projected);
    }
    if (progress) {
        std::fputs(WavWriter::ProgressBar(position, end).c_str(), progress);
        if (const double left = forecast->Left(position); left > 0.0) {
            std::fprintf(progress, " %-12s", (RenderForecast::Duration(left) + " left").c_str());
        }
        std::fflush(progress);
        ++barsDrawn;
    }
    return true;
}

bool SongRender::TakeTracks(int32_t from, int32_t to, Files* files, std::string* error) {
    int16_t values[2 * WavWriter::kBlockSamples];
    const bool stems = !files->stems.empty();
    for (size_t t = 0; t < song->tracks.size(); ++t) {
        const auto& channels = song->tracks[t]->channels;
        for (int32_t i = from; i < to; ++i) {
            const double left = channels[0][size_t(i)];
            const double right = channels[1][size_t(i)];
            meters[t].Add(left, right);
            if (stems) {
                values[2 * (i - from)] = ToValue(left);
                values[2 * (i - from) + 1] = ToValue(right);
            }
        }
        if (stems && !files->stems[t]->Append({values, size_t(2 * (to - from))}, error)) return false;
    }
    return true;
}

void SongRender::Mix(const Request& request, const int16_t* master, int32_t from, int32_t to, int16_t* values) {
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
}

bool SongRender::Complete(Files* files, std::string* error) {
    // Every file complete before any is put in place, so a failure leaves
    // none of them.
    if (files->mix && !files->mix->Finish(error)) return false;
    for (auto& stem : files->stems) {
        if (!stem->Finish(error)) return false;
    }
    if (files->mix && !files->mix->Place(error)) return false;
    for (auto& stem : files->stems) {
        if (!stem->Place(error)) return false;
    }
    return true;
}
