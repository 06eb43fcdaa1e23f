#pragma once

#include <set>
#include <string>
#include <vector>

#include "song_file/song_model.h"
#include "tools/song_source/song_names.h"

// The names a dump gives tracks, devices and patterns: those of the names
// file where they are usable (valid, one per track and device, tracks
// unique, devices unique within their track), else track0, ..., master and
// the device types, numbered where a type repeats.
class DumpNames {
public:
    DumpNames(const SongModel& song, const SongNames* given);

    const std::string& Track(size_t t) const { return trackNames[t]; }
    const std::vector<std::string>& Devices(size_t t) const { return deviceNames[t]; }
    // The one pattern of track t's notes.
    std::string NotesPattern(size_t t) const { return Free(Track(t) + "-notes"); }
    // A pattern name the source's own patterns do not take.
    std::string Free(std::string name) const;

    const SongNames* source = nullptr;  // the names file, when its names are used
    int32_t beatsPerBar = 4;            // the names file's, else 4
    std::set<std::string> reserved;     // names of the source's patterns written

private:
    static std::vector<std::string> DerivedDeviceNames(const SongModel::Track& track);

    std::vector<std::string> trackNames;
    std::vector<std::vector<std::string>> deviceNames;  // per track
};
