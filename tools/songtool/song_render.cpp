/*
 * Renders an ExportStream block by block into any of three outputs: a mix WAV, one stem WAV per
 * track, and an in-memory copy of the mix values. Run starts a RenderWatchdog when there is a time
 * limit and hands its flag to the stream. Render opens the outputs, measures every track and the
 * mix, paces the progress output and checks the limit after each block. Complete finishes every
 * file, then places them all with ending signals held. Render reads End and the request's first,
 * so the stream's stretch must be set before Run.
 */
#include "tools/songtool/song_render.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/render_forecast.h"
#include "app/terminal.h"
#include "app/wav_writer.h"
#include "engine/export_stream.h"
#include "engine/output_value.h"
#include "engine/song.h"
#include "tools/songtool/render_watchdog.h"
#include "tools/songtool/signals_held.h"
#include "tools/songtool/wav_output.h"

namespace {

// Converts the sample to an output value, then clamps it to int16.
int16_t ToValue(double x) { return ClampedOutputValue(UnclampedOutputValue(x)); }

}  // namespace

bool SongRender::Run(const Request& request, std::string* error) {
    // A limit of zero or less means no limit, and no watchdog thread is started.
    if (maxSeconds <= 0.0) return Render(request, nullptr, error);
    // The limit is watched inside a block too: a block of thousands of
    // dense tracks may take longer alone than the limit allows.
    const RenderWatchdog watchdog(maxSeconds);
    stream->StopWhen(watchdog.Flag());
    const bool written = Render(request, &watchdog, error);
    // Cleared before the watchdog, and the flag it points to, are destroyed at the end of this
    // scope.
    stream->StopWhen(nullptr);
    return written;
}

bool SongRender::Render(const Request& request, const RenderWatchdog* watchdog, std::string* error) {
    // Resets the state of any earlier render, so one SongRender can render more than once.
    barsDrawn = 0;
    // lines is true when progress goes to something other than a terminal.
    lines = progress && !Terminal::Is(progress);
    lastLine = std::chrono::steady_clock::now();
    refused = false;
    meters.assign(size_t(stream->TrackCount()), TrackMeter());
    if (request.mixValues) request.mixValues->clear();
    mixMeter = TrackMeter();
    const int32_t end = stream->End();
    Files files;
    // The files hold only the stretch: with end 960000 and first 480000, each holds 480000 frames.
    if (!Open(request, end - request.first, &files, error)) return false;

    constexpr int32_t n = ExportStream::kBlockSamples;
    // Starting at 0 makes Pace run on the first block, then once every kBlocksPerDrawing blocks.
    int32_t countdown = 0;
    RenderForecast forecast(end);
    const auto started = std::chrono::steady_clock::now();
    for (int32_t c = 0; c < end; c += n) {
        stream->NextBlock();
        // The limit is judged after every block, and the watchdog ends a
        // block that passes it.
        if (watchdog && !WithinLimit(forecast, started, std::min(c + n, end), watchdog->Fired(), error)) return false;
        if (--countdown <= 0) {
            Pace(&forecast, c, end);
            countdown = WavWriter::kBlocksPerDrawing;
        }
        // The part of this block inside the stretch.
        const int32_t from = std::max(request.first - c, 0);
        const int32_t to = std::min(end - c, n);
        if (from >= to) continue;
        if (!TakeTracks(from, to, &files, error) || !Mix(request, from, to, &files, error)) return false;
    }
    return Complete(&files, error);
}

bool SongRender::Open(const Request& request, int32_t count, Files* files, std::string* error) {
    if (!request.mixPath.empty()) {
        files->mix = std::make_unique<WavOutput>();
        if (!files->mix->Open(request.mixPath, stream->Source().SampleRate(), count, error)) return false;
    }
    if (!request.stemDirectory.empty()) {
        for (size_t t = 0; t < size_t(stream->TrackCount()); ++t) {
            files->stems.push_back(std::make_unique<WavOutput>());
            // stemNames needs an entry for each track of the stream.
            const std::string path = (std::filesystem::path(request.stemDirectory) / request.stemNames[t]).string();
            if (!files->stems.back()->Open(path, stream->Source().SampleRate(), count, error)) return false;
        }
    }
    return true;
}

bool SongRender::WithinLimit(const RenderForecast& forecast, std::chrono::steady_clock::time_point started,
                             int32_t position, bool stopped, std::string* error) {
    // Before its pace is known, a render past the limit already is over it.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Example: with maxSeconds 600 and a projection of 900, the render is refused with "about 15
    // minutes"-style text from RenderForecast::Duration.
    double projected = std::max(forecast.Projected(position), elapsed);
    if (stopped) {
        projected = std::max(projected, maxSeconds);  // the block was cut short: it is over the limit
    } else if (projected <= maxSeconds) {
        return true;
    }
    *error = "this render would take about " + RenderForecast::Duration(projected) + ", more than the " +
             RenderForecast::Duration(maxSeconds) + " allowed (--max-minutes sets another limit)";
    // refused marks a failure as the time limit rather than a write error.
    refused = true;
    return false;
}

void SongRender::Pace(RenderForecast* forecast, int32_t position, int32_t end) {
    if (progress && forecast->Announce(position)) {
        const double projected = forecast->Projected(position);
        std::fprintf(progress, "%sthis render will take about %s (%.1fx real time)\n", lines ? "" : "\n",
                     RenderForecast::Duration(projected).c_str(),
                     double(end) / stream->Source().SampleRate() / projected);
    }
    if (progress && lines) {
        // Not a terminal: a line now and then, rather than a bar redrawn.
        const auto now = std::chrono::steady_clock::now();
        // Lines are spaced at least Terminal::kLineSeconds apart.
        if (std::chrono::duration<double>(now - lastLine).count() < Terminal::kLineSeconds) return;
        lastLine = now;
        // The product is taken in int64 so position * 100 cannot overflow, and max(end, 1) avoids
        // dividing by zero. For example, position 480000 of end 960000 prints 50%.
        std::fprintf(progress, "rendered %d%%", int(int64_t(position) * 100 / std::max(end, 1)));
        if (const double left = forecast->Left(position); left > 0.0) {
            std::fprintf(progress, ", %s left", RenderForecast::Duration(left).c_str());
        }
        std::fputs("\n", progress);
        std::fflush(progress);
    } else if (progress) {
        std::fputs(WavWriter::ProgressBar(position, end).c_str(), progress);
        if (const double left = forecast->Left(position); left > 0.0) {
            // The time left is padded to 12 columns after the bar.
            std::fprintf(progress, " %-12s", (RenderForecast::Duration(left) + " left").c_str());
        }
        std::fflush(progress);
        ++barsDrawn;
    }
}

bool SongRender::TakeTracks(int32_t from, int32_t to, Files* files, std::string* error) {
    // Holds one block as interleaved left and right values and is reused for each track.
    int16_t values[2 * ExportStream::kBlockSamples];
    const bool stems = !files->stems.empty();
    for (size_t t = 0; t < meters.size(); ++t) {
        const float* leftChannel = stream->TrackChannel(int32_t(t), 0);
        const float* rightChannel = stream->TrackChannel(int32_t(t), 1);
        for (int32_t i = from; i < to; ++i) {
            const double left = leftChannel[i];
            const double right = rightChannel[i];
            // Every track is metered, even when no stems are written.
            meters[t].Add(left, right);
            if (stems) {
                values[2 * (i - from)] = ToValue(left);
                values[2 * (i - from) + 1] = ToValue(right);
            }
        }
        // Each track's stem gets one append per block, with 2 * (to - from) values.
        if (stems && !files->stems[t]->Append({values, size_t(2 * (to - from))}, error)) return false;
    }
    return true;
}

bool SongRender::Mix(const Request& request, int32_t from, int32_t to, Files* files, std::string* error) {
    for (int32_t i = from; i < to; ++i) {
        // The mix is metered from the double frames, before they become int16.
        const std::array<double, 2> frame = stream->MixFrame(i);
        mixMeter.Add(frame[0], frame[1]);
    }
    // BlockValues is interleaved stereo, so the stretch begins 2 * from values in.
    const int16_t* values = stream->BlockValues() + 2 * from;
    const size_t valueCount = 2 * size_t(to - from);
    if (files->mix && !files->mix->Append({values, valueCount}, error)) return false;
    if (request.mixValues) request.mixValues->insert(request.mixValues->end(), values, values + valueCount);
    return true;
}

bool SongRender::Complete(Files* files, std::string* error) {
    // Every file complete before any is put in place, so a failure leaves
    // none of them.
    if (files->mix && !files->mix->Finish(error)) return false;
    for (auto& stem : files->stems) {
        if (!stem->Finish(error)) return false;
    }
    const SignalsHeld placing;  // all in place, or none
    if (files->mix && !files->mix->Place(error)) return false;
    for (auto& stem : files->stems) {
        if (!stem->Place(error)) return false;
    }
    return true;
}
