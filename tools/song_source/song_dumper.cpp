/*
 * Turns song data back into source text and proves the text by building it and comparing the
 * bytes. The constructor starts every track in the Bars form, or in Plays where the names file's
 * plays can give that track back. Dump then loops: Text writes the source and its recording files,
 * and SongCompiler::Build reads those files from memory. A failed build drops the plays, and a
 * byte mismatch moves each track whose events differ to a plainer form through Plainer. The forms
 * vector is the state these steps share.
 */
#include "tools/song_source/song_dumper.h"

#include <cmath>
#include <algorithm>

#include "song_file/song_decoder.h"
#include "tools/song_source/note_dump.h"
#include "tools/song_source/song_compiler.h"
#include "tools/song_source/source_lexer.h"
#include "tools/song_source/track_dump.h"

SongDumper::SongDumper(const SongModel& song, const std::string& sampleStem, const SongNames* given)
    : song(song),
      sampleStem(sampleStem),
      names(song, given),
      times(song.tempo, song.sampleRate, names.beatsPerBar),
      plays(song, names.source, times),
      forms(song.tracks.size(), NoteForm::Bars) {
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        if (plays.CanPlay(t)) forms[t] = NoteForm::Plays;
    }
}

bool SongDumper::Dump(std::span<const uint8_t> data, const std::string& sampleStem, std::string* text,
                      std::vector<File>* files, std::string* error, const SongNames* names) {
    SongModel song(0, 0, 0.0);
    std::string reason;
    if (!SongDecoder::Decode(data, &song, &reason)) {
        *error = "not a well-formed song: " + reason;
        return false;
    }
    // Each automation point takes two words at least (its time, its value),
    // each note or other event one: a song whose source would pass what a
    // source holds is refused before the text is built.
    int64_t words = 0;
    // Example: one track with 3 automation points and 10 events, none of kind 1, needs 2×3 + 10 =
    // 16 words; events of kind 1 count nothing.
    for (const SongModel::Track& track : song.tracks) {
        for (const SongModel::Automation& automation : track.automations)
            words += 2 * int64_t(automation.points.size());
        for (const SongModel::Event& event : track.events) words += event.kind == 1 ? 0 : 1;
    }
    if (words > SourceLexer::kMaxWords) {
        *error = "cannot be written as source: its automation points and notes need at least " + std::to_string(words) +
                 " words, more than the " + std::to_string(SourceLexer::kMaxWords) + " a source holds";
        return false;
    }
    SongDumper dumper(song, sampleStem, names);
    // Patterns of bars are tried first, then one pattern of the notes; a
    // track whose notes do not come back in the same order that way either
    // is written event by event.
    for (int32_t attempt = 0; attempt < 4; ++attempt) {
        *text = dumper.Text(files);
        // Serves by name the recording files that Text has just produced, so the check build reads
        // nothing from the disk.
        auto readFile = [&](const std::string& path, std::vector<uint8_t>* bytes, std::string* reason) {
            for (const File& file : *files) {
                if (file.name == path) {
                    *bytes = file.bytes;
                    return true;
                }
            }
            *reason = "not written by the dump";
            return false;
        };
        std::vector<uint8_t> rebuilt;
        SourceError sourceError;
        if (!SongCompiler::Build(*text, "", readFile, &rebuilt, &sourceError)) {
            // The source's patterns are the only part written from another
            // file: without them the dump is the program's own.
            if (dumper.DropPlays()) continue;
            *error = "internal error: the dump does not build: " + sourceError.Text("dump");
            return false;
        }
        if (rebuilt.size() == data.size() && std::equal(rebuilt.begin(), rebuilt.end(), data.begin())) return true;
        // Plainer returns false when no track can change, so another attempt would only write the
        // same text again.
        if (!dumper.Plainer(rebuilt)) break;
    }
    *error = "internal error: the dump does not rebuild the same bytes";
    return false;
}

std::string SongDumper::Text(std::vector<File>* files) {
    files->clear();
    std::string out;
    auto line = [&out](const std::string& text) { out += text + "\n"; };
    line("# Song source written by songtool dump: songtool build turns it back into the same bytes.");
    line("tempo " + std::to_string(song.tempo));
    line("rate " + std::to_string(song.sampleRate));
    if (times.beatsPerBar != 4) line("beatsPerBar " + std::to_string(times.beatsPerBar));
    line("length " + times.Length(song.length));
    // Text runs once per attempt, so the reserved names are cleared first; the plays' patterns
    // then enter theirs before the notes and tracks are named.
    names.reserved.clear();
    std::vector<bool> played;
    for (const NoteForm form : forms) played.push_back(form == NoteForm::Plays);
    plays.Patterns(played, &names.reserved, &out);
    NoteDump notes(times, names, &out);
    // The song length in samples is song.length times the rate, rounded to the nearest: 2.5 at
    // 44100 gives 110250.
    TrackDump tracks(times, names, sampleStem, int64_t(std::nearbyint(song.length * song.sampleRate)), &out);
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        std::vector<NoteDump::TickNote> tickNotes;
        // A Plays track is written from its plays. A Bars or Flat track that has events is written
        // as notes only if notes.Notes can turn its events into notes; otherwise it is written
        // event by event, like an Events track.
        const bool asNotes =
            forms[t] == NoteForm::Plays ||
            (forms[t] != NoteForm::Events && !song.tracks[t].events.empty() && notes.Notes(song.tracks[t], &tickNotes));
        std::vector<std::string> playLines;
        if (forms[t] == NoteForm::Plays) {
            playLines = plays.Plays(t);
        } else if (asNotes && forms[t] == NoteForm::Bars) {
            playLines = notes.BarPatterns(t, tickNotes);
        } else if (asNotes) {
            notes.Pattern(names.NotesPattern(t), tickNotes, 0);
            playLines.push_back("  play " + names.NotesPattern(t));
        }
        tracks.Track(song.tracks[t], t, asNotes, playLines, files);
    }
    return out;
}

bool SongDumper::DropPlays() {
    // With no track in Plays, a failed build has no other way to retry, so Dump reports it.
    if (std::find(forms.begin(), forms.end(), NoteForm::Plays) == forms.end()) return false;
    std::replace(forms.begin(), forms.end(), NoteForm::Plays, NoteForm::Bars);
    return true;
}

bool SongDumper::Plainer(std::span<const uint8_t> rebuilt) {
    SongModel again(0, 0, 0.0);
    // A rebuilt song that does not decode, or that has another number of tracks, cannot be
    // compared track by track, so no form changes.
    if (!SongDecoder::Decode(rebuilt, &again) || again.tracks.size() != song.tracks.size()) return false;
    bool changed = false;
    for (size_t t = 0; t < song.tracks.size(); ++t) {
        if (forms[t] != NoteForm::Events && !PlayDump::SameEvents(again.tracks[t].events, song.tracks[t].events)) {
            // Each mismatching track moves one step down: Plays to Bars, Bars to Flat, Flat to
            // Events. Events tracks are skipped, so they stay as they are.
            forms[t] = forms[t] == NoteForm::Plays  ? NoteForm::Bars
                       : forms[t] == NoteForm::Bars ? NoteForm::Flat
                                                    : NoteForm::Events;
            changed = true;
        }
    }
    return changed;
}
