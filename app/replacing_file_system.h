#pragma once

#include <cstdio>
#include <string>

// What ReplacingFile asks of the system: a handful of primitives, one source
// file per platform (replacing_file_posix.cpp, replacing_file_windows.cpp).
// Failures come back as errno values, for the messages.
namespace replacing_file_system {

// What stands at the path the user named.
struct Existing {
    int error = 0;              // non-zero: nothing can be written under this name
    bool exists = false;        // something stands at the path
    bool writeThrough = false;  // a device, a FIFO, a pipe: written in place, never replaced
    std::string target;         // the file replaced: the path, with links followed where the system does
    unsigned mode = 0666;       // permissions the new file takes (a replaced file's own, where they apply)
};
Existing Inspect(const std::string& path);

// A new file created under name, beside the target.
struct Created {
    std::FILE* file = nullptr;  // open for writing; null on failure
    bool created = false;       // whether name now holds a file of ours (to remove on failure)
    int error = 0;              // EEXIST: something else has the name
};
// Creates name, which must stay where it is until Unregister: it is removed
// should a signal or the console end the program meanwhile. slot receives
// the registration (-1 if the table of open files is full, EMFILE).
Created CreateBeside(const std::string& name, const Existing& existing, int* slot);
void Unregister(int slot);

int ProcessId();
// Forces what was written to file onto the disk: 0 or an errno value.
int Flush(std::FILE* file);
// Moves from over to, replacing what was there: 0 or an errno value.
int RenameOver(const std::string& from, const std::string& to);
void Remove(const std::string& name);

}  // namespace replacing_file_system
