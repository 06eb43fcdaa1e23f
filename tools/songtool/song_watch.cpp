#include "tools/songtool/song_watch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "app/render_threads.h"
#include "devices/device_type.h"
#include "dsp/globals.h"
#include "engine/note_event.h"
#include "tools/song_source/parameter_table.h"

namespace {

using Clock = std::chrono::steady_clock;

// Values the watch thread renders ahead at a time.
constexpr int32_t kChunkValues = 2 * 1024;
// The bridge plays through twice the longest load yet and this much more,
// within these bounds (seconds).
constexpr double kBridgeMargin = 0.15;
constexpr double kBridgeLeast = 0.3;
constexpr double kBridgeMost = 2.0;
// How long rendering ahead may take before the load goes ahead anyway.
constexpr auto kBridgePatience = std::chrono::seconds(3);

// A song placed at its range's start.
int64_t FromRangeStart(const std::vector<std::vector<SongWatch::Note>>&) { return -1; }

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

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
    if (!Load(file, FromRangeStart, &now)) return false;
    firstRate = now.song->SampleRate();
    bridge.reserve(size_t(2 * firstRate * (kBridgeMost + 1.0)));
    seam.assign(size_t(2 * kSeamFrames), 0);
    seamAt = kSeamFrames;
    retired.reserve(kRetiredRoom);
    current = file;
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

std::string SongWatch::Changed() {
    std::string changed;
    for (const auto& [input, stamp] : stamps) {
        std::error_code error;
        Stamp now;
        now.time = std::filesystem::last_write_time(input, error);
        if (error) return "";  // being replaced: look again later
        now.size = std::filesystem::file_size(input, error);
        if (error) return "";
        if (!(now == stamp) && changed.empty()) changed = input;
    }
    return changed;
}

int64_t SongWatch::BarOf(int64_t position) const {
    const int32_t perBar = current.beatsPerBar;
    const int32_t tempo = now.song->Tempo();
    const int32_t rate = now.song->SampleRate();
    const int64_t estimate = int64_t(double(position) / rate * tempo / 60.0 / perBar) + 1;
    int64_t bar = std::max<int64_t>(1, estimate);
    while (bar > 1 && Selection::BarStart(bar, tempo, rate, perBar) > position) --bar;
    while (Selection::BarStart(bar + 1, tempo, rate, perBar) <= position) ++bar;
    return bar;
}

bool SongWatch::NotesMoved(const Notes& a, const Notes& b, int64_t bar) const {
    if (a.size() != b.size()) return true;
    const int32_t perBar = current.beatsPerBar;
    const int64_t from = Selection::BarStart(bar, now.song->Tempo(), now.song->SampleRate(), perBar);
    const int64_t to = Selection::BarStart(bar + 1, now.song->Tempo(), now.song->SampleRate(), perBar);
    auto inBar = [from, to](const std::vector<Note>& notes) {
        std::vector<Note> kept;
        for (const Note& note : notes) {
            if (note.time >= from && note.time < to) kept.push_back(note);
        }
        return kept;
    };
    for (size_t t = 0; t < a.size(); ++t) {
        if (inBar(a[t]) != inBar(b[t])) return true;
    }
    return false;
}

template <typename Choose>
bool SongWatch::Load(const SongInput& file, Choose chooseStart, Loaded* loaded) {
    const Clock::time_point started = Clock::now();
    auto song = std::make_unique<Song>(file.bytes.data());
    Notes notes(size_t(song->TrackCount()));
    for (int32_t t = 0; t < song->TrackCount(); ++t) {
        int32_t time = 0;
        for (const NoteEvent& event : song->TrackAt(t).events) {
            time += event.delta;
            notes[size_t(t)].push_back({time, event.kind, event.note, event.velocity});
        }
    }
    auto stream = std::make_unique<ExportStream>(*song);
    Selection selection = choice;
    selection.fresh = false;  // the start is chosen here
    if (!selection.Apply(file, stream.get())) return false;
    int64_t start = chooseStart(notes);
    if (start < selection.first || start >= selection.end) start = selection.first;
    stream->StartAt(int32_t(start));
    // The stream goes on past the range for the seam of what follows it.
    stream->EndAfter(stream->End() + kSeamFrames);
    song->UseThreads(RenderThreads::Cores());
    loaded->song = std::move(song);
    loaded->stream = std::move(stream);
    loaded->notes = std::move(notes);
    loaded->rangeFirst = selection.first;
    loaded->rangeEnd = selection.end;
    loaded->start = int32_t(start);
    loadSeconds = std::max(loadSeconds, SecondsSince(started));
    return true;
}

void SongWatch::Switch(Loaded* loaded) {
    if (retired.size() < retired.capacity()) {
        retired.push_back(std::move(now));
    } else {
        Loaded old = std::move(now);  // Prepare is behind: freed here
    }
    now = std::move(*loaded);
    streamed = 0;
    ended = false;
}

void SongWatch::TakeSeam() {
    if (!now.stream || ended) return;
    now.stream->Fill(seam.data(), 2 * kSeamFrames);
    seamAt = 0;
}

void SongWatch::GoAround() {
    TakeSeam();
    if (spare.song && retired.size() < retired.capacity()) {
        Switch(&spare);
        randomSeed = 1;  // as a song that has just loaded
        return;
    }
    // Prepare has not loaded the next time around yet: loaded here.
    Loaded next;
    if (!Load(current, FromRangeStart, &next)) {
        ended = true;
        return;
    }
    Switch(&next);
}

int32_t SongWatch::Render(int16_t* values, int32_t count) {
    int32_t done = 0;
    while (done < count && !ended) {
        const int64_t left = int64_t(now.rangeEnd - now.start) - streamed;
        if (left <= 0) {
            if (!loop) {
                ended = true;
                break;
            }
            GoAround();
            continue;
        }
        const int32_t want = int32_t(std::min<int64_t>(count - done, 2 * left));
        const int32_t got = now.stream->Fill(values + done, want);
        if (got <= 0) {  // the song ended early: the range is over
            streamed = now.rangeEnd - now.start;
            continue;
        }
        // The song before fades out as this one fades in.
        for (int32_t i = done; i + 1 < done + got && seamAt < kSeamFrames; i += 2, ++seamAt) {
            const float in = (float(seamAt) + 0.5f) / float(kSeamFrames);
            for (int32_t c = 0; c < 2; ++c) {
                const float old = float(seam[size_t(2 * seamAt + c)]);
                values[i + c] = int16_t(std::lround(old + (float(values[i + c]) - old) * in));
            }
        }
        streamed += got / 2;
        done += got;
    }
    return done;
}

int32_t SongWatch::TakeBridge(int16_t* values, int32_t count) {
    std::lock_guard<std::mutex> guard(bridgeLock);
    const size_t n = std::min(size_t(count), bridge.size() - bridgeRead);
    std::memcpy(values, bridge.data() + bridgeRead, n * sizeof(int16_t));
    bridgeRead += n;
    if (bridgeRead == bridge.size()) {
        bridge.clear();  // keeps its room
        bridgeRead = 0;
    }
    return int32_t(n);
}

int32_t SongWatch::BridgeFrames() {
    std::lock_guard<std::mutex> guard(bridgeLock);
    return int32_t((bridge.size() - bridgeRead) / 2);
}

void SongWatch::Fill(int16_t* values, int32_t count) {
    playing.store(true);
    int32_t done = TakeBridge(values, count);
    if (done < count) {
        std::lock_guard<std::mutex> guard(lock);
        // The watch thread may have added to the bridge since.
        done += TakeBridge(values + done, count - done);
        done += Render(values + done, count - done);
    }
    std::memset(values + done, 0, sizeof(int16_t) * size_t(count - done));
}

template <typename Step>
void SongWatch::WhileBridged(Step load) {
    int32_t target = 0;
    {
        std::lock_guard<std::mutex> guard(lock);
        const double seconds = std::clamp(2.0 * loadSeconds + kBridgeMargin, kBridgeLeast, kBridgeMost);
        target = bridgeTarget = int32_t(seconds * now.song->SampleRate());
    }
    std::vector<int16_t> chunk(kChunkValues);
    const Clock::time_point started = Clock::now();
    while (BridgeFrames() < target && Clock::now() - started < kBridgePatience) {
        std::lock_guard<std::mutex> guard(lock);
        const int32_t got = Render(chunk.data(), kChunkValues);
        if (got == 0) break;  // played to its end
        std::lock_guard<std::mutex> bridgeGuard(bridgeLock);
        bridge.insert(bridge.end(), chunk.begin(), chunk.begin() + got);
    }
    std::lock_guard<std::mutex> guard(lock);
    load();
}

void SongWatch::Prepare() {
    if (!playing.load()) return;  // the player may still be loading its own song
    std::vector<Loaded> old;
    old.reserve(kRetiredRoom);
    bool needed = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        std::swap(old, retired);
        needed = loop && !spare.song && now.song;
    }
    old.clear();  // the songs played before go here, off the render thread
    if (!needed) return;
    WhileBridged([this] {
        if (spare.song) return;
        // Loading sets the engine-wide noise state, which the song
        // playing goes on drawing from: kept as it was.
        const int32_t seed = randomSeed;
        Load(current, FromRangeStart, &spare);
        randomSeed = seed;
    });
}

void SongWatch::Poll() {
    if (!playing.load()) return;
    const std::string changed = Changed();
    if (changed.empty()) return;
    if (changed == path) {
        std::fprintf(messages, "\nsongtool: %s changed: building\n", path.c_str());
    } else {
        std::fprintf(messages, "\nsongtool: %s changed: building %s\n", changed.c_str(), path.c_str());
    }
    SongInput file;
    const bool built = Build(&file);
    Remember(built ? file : current);
    if (built && file.bytes == current.bytes) {
        std::fprintf(messages, "songtool: rebuilt; the sound is the same: playing on\n");
        std::fflush(messages);
        return;
    }
    std::string said = "songtool: the last good build keeps playing\n";
    if (built) WhileBridged([this, &file, &said] { said = Rebuilt(file); });
    std::fputs(said.c_str(), messages);
    std::fflush(messages);
}

SongWatch::Engine SongWatch::Engine::Now() { return {randomSeed, globalSampleRate, globalTempo}; }

void SongWatch::Engine::Use() const {
    randomSeed = seed;
    globalSampleRate = rate;
    globalTempo = tempo;
}

int64_t SongWatch::CatchUp(Loaded* loaded, Engine* old, Engine* fresh) {
    std::vector<int16_t> chunk(kChunkValues);
    int64_t at = loaded->start;
    for (;;) {
        const int64_t oldAt = now.start + streamed;
        const int64_t left = int64_t(now.rangeEnd - now.start) - streamed;
        if (at >= oldAt) return at;
        if (BridgeFrames() < bridgeTarget / 2 && left > 0) {
            // The bridge runs low: the song playing goes on into it.
            old->Use();
            const int32_t got = Render(chunk.data(), int32_t(std::min<int64_t>(kChunkValues, 2 * left)));
            *old = Engine::Now();
            std::lock_guard<std::mutex> bridgeGuard(bridgeLock);
            bridge.insert(bridge.end(), chunk.begin(), chunk.begin() + got);
            continue;
        }
        fresh->Use();
        const int32_t frames = int32_t(std::min<int64_t>(kChunkValues / 2, oldAt - at));
        loaded->stream->Fill(chunk.data(), 2 * frames);
        *fresh = Engine::Now();
        at += frames;
    }
}

std::string SongWatch::Rebuilt(const SongInput& file) {
    // What is heard lags what is rendered by the output's ring and the
    // bridge; after the end of a range played once, it starts again.
    const int64_t next = now.start + streamed;
    const int64_t heard = std::max<int64_t>(now.start, next - aheadSamples - BridgeFrames());
    const int64_t bar = BarOf(heard);
    const int32_t tempo = now.song->Tempo();
    const int32_t rate = now.song->SampleRate();
    bool moved = false;
    auto choose = [&](const Notes& notes) {
        if (ended) return int64_t(-1);
        moved = NotesMoved(now.notes, notes, bar);
        return Selection::BarStart(moved ? bar : BarOf(next), tempo, rate, current.beatsPerBar);
    };
    Engine old = Engine::Now();
    Loaded loaded;
    const bool built = Load(file, choose, &loaded);
    Engine fresh = Engine::Now();
    old.Use();
    if (!built) return "songtool: the last good build keeps playing\n";
    // Going on: the new song plays (unheard) from its bar's start up to
    // where the one playing has got to, so that the notes sounding there
    // sound on.
    const bool goOn = !ended && !moved && loaded.start <= next;
    const int64_t at = goOn ? CatchUp(&loaded, &old, &fresh) : loaded.start;
    old.Use();
    TakeSeam();  // the song playing goes on through the seam as it would have
    fresh.Use();
    if (spare.song) retired.push_back(std::move(spare));  // of the build before
    spare = Loaded();
    Switch(&loaded);
    streamed = at - now.start;
    current = file;
    char text[160];
    if (goOn) {
        std::snprintf(text, sizeof text, "songtool: rebuilt; going on where it was, in bar %lld\n",
                      static_cast<long long>(BarOf(at)));
    } else {
        std::snprintf(text, sizeof text, "songtool: rebuilt; %s: playing from bar %lld\n",
                      moved ? "the notes heard moved" : "starting again", static_cast<long long>(BarOf(now.start)));
    }
    return text;
}
