#include "tools/songtool/song_watch.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/render_threads.h"
#include "devices/device_type.h"
#include "dsp/globals.h"
#include "tools/song_source/parameter_table.h"

bool SongWatch::Start(const std::string& songPath, const Selection& selection, bool loopRange) {
    path = songPath;
    choice = selection;
    loop = loopRange;
    // Device defaults are worked out once, by creating devices, which
    // touches the engine-wide settings: done now, before anything plays,
    // so that later builds only read them.
    for (int32_t type = 0; type < kDeviceTypeCount; ++type) ParameterTable::Defaults(type);
    SongInput file;
    if (!Build(&file)) return false;
    firstBytes = file.bytes;
    std::lock_guard<std::mutex> guard(lock);
    if (!Begin(file, 0)) return false;
    firstRate = song->SampleRate();
    Remember(file);
    return true;
}

bool SongWatch::Build(SongInput* file) { return file->Load(path) == 0; }

void SongWatch::Remember(const SongInput& file) {
    stamps.clear();
    for (const std::string& input : file.inputs) {
        std::error_code error;
        Stamp stamp;
        stamp.time = std::filesystem::last_write_time(input, error);
        stamp.size = std::filesystem::file_size(input, error);
        stamps.emplace_back(input, stamp);
    }
}

bool SongWatch::Changed() {
    bool changed = false;
    for (const auto& [input, stamp] : stamps) {
        std::error_code error;
        Stamp now;
        now.time = std::filesystem::last_write_time(input, error);
        if (error) return false;  // being replaced: look again later
        now.size = std::filesystem::file_size(input, error);
        if (error) return false;
        if (!(now == stamp)) changed = true;
    }
    return changed;
}

int64_t SongWatch::BarOf(int64_t position) const {
    const int32_t perBar = current.beatsPerBar;
    const int32_t tempo = song->Tempo();
    const int32_t rate = song->SampleRate();
    const int64_t estimate = int64_t(double(position) / rate * tempo / 60.0 / perBar) + 1;
    int64_t bar = std::max<int64_t>(1, estimate);
    while (bar > 1 && Selection::BarStart(bar, tempo, rate, perBar) > position) --bar;
    while (Selection::BarStart(bar + 1, tempo, rate, perBar) <= position) ++bar;
    return bar;
}

bool SongWatch::Load(const SongInput& file, int64_t bar, Selection* selection, std::unique_ptr<Song>* song,
                     std::unique_ptr<ExportStream>* stream) {
    auto next = std::make_unique<Song>(file.bytes.data());
    auto nextStream = std::make_unique<ExportStream>(*next);
    selection->fresh = false;  // the start is chosen here
    if (!selection->Apply(file, nextStream.get())) return false;
    const int32_t first = selection->first;
    int64_t start = bar > 0 ? Selection::BarStart(bar, next->Tempo(), next->SampleRate(), file.beatsPerBar) : first;
    if (start < first || start >= selection->end) start = first;
    nextStream->StartAt(int32_t(start));
    next->UseThreads(RenderThreads::Cores());
    *stream = std::move(nextStream);
    *song = std::move(next);
    return true;
}

bool SongWatch::Begin(const SongInput& file, int64_t bar) {
    std::unique_ptr<Song> next;
    std::unique_ptr<ExportStream> nextStream;
    Selection selection = choice;
    if (!Load(file, bar, &selection, &next, &nextStream)) return false;
    stream.reset();
    spareStream.reset();  // of the build before
    spare.reset();
    song = std::move(next);
    stream = std::move(nextStream);
    if (&file != &current) current = file;
    rangeFirst = selection.first;
    rangeEnd = selection.end;
    streamStart = rangeEnd - stream->End();
    streamed = 0;
    ended = false;
    return true;
}

void SongWatch::Fill(int16_t* values, int32_t count) {
    playing.store(true);
    std::lock_guard<std::mutex> guard(lock);
    int32_t done = 0;
    while (done < count && !ended) {
        if (stream->Done()) {
            if (!loop) {
                ended = true;
                break;
            }
            // Around again, from a fresh song: the one Prepare loaded, or,
            // if it has not yet, one loaded now.
            if (spare && !retired) {
                retired = std::move(song);
                retiredStream = std::move(stream);
                song = std::move(spare);
                stream = std::move(spareStream);
                streamStart = rangeFirst;
                streamed = 0;
                randomSeed = 1;  // as a song that has just loaded
            } else {
                Begin(current, 0);
            }
            continue;
        }
        const int32_t got = stream->Fill(values + done, count - done);
        streamed += got / 2;
        done += got;
    }
    std::memset(values + done, 0, sizeof(int16_t) * size_t(count - done));
}

void SongWatch::Prepare() {
    if (!playing.load()) return;  // the player may still be loading its own song
    std::unique_ptr<Song> oldSong;
    std::unique_ptr<ExportStream> oldStream;
    {
        std::lock_guard<std::mutex> guard(lock);
        oldStream = std::move(retiredStream);
        oldSong = std::move(retired);
        if (loop && !spare && song) {
            // Loading sets the engine-wide noise state, which the song
            // playing goes on drawing from: kept as it was.
            const int32_t seed = randomSeed;
            Selection selection = choice;
            Load(current, 0, &selection, &spare, &spareStream);
            randomSeed = seed;
        }
    }
    // The song played before goes here, off the render thread.
    oldStream.reset();
    oldSong.reset();
}

void SongWatch::Poll() {
    if (!playing.load() || !Changed()) return;
    std::fprintf(messages, "\nsongtool: %s changed: building\n", path.c_str());
    SongInput file;
    const bool built = Build(&file);
    Remember(built ? file : current);
    if (!built) {
        std::fprintf(messages, "songtool: the last good build keeps playing\n");
        std::fflush(messages);
        return;
    }
    std::lock_guard<std::mutex> guard(lock);
    // What is heard lags what is rendered by the output's ring; after the
    // end of a range played once, it starts again.
    const int64_t heard = std::max<int64_t>(streamStart, streamStart + streamed - aheadSamples);
    if (!Begin(file, ended ? 0 : BarOf(heard))) {
        std::fprintf(messages, "songtool: the last good build keeps playing\n");
        std::fflush(messages);
        return;
    }
    std::fprintf(messages, "songtool: rebuilt; playing from bar %lld\n", static_cast<long long>(BarOf(streamStart)));
    std::fflush(messages);
}
