#pragma once

// What songtool's exit status tells the caller.
enum ExitCode : int {
    kExitOk = 0,
    kExitSystemFailure = 1,  // a file or device failed: nothing wrong with the input
    kExitBadInput = 2,       // bad arguments or a broken song file; nothing was written
    // Returned by a command for wrong arguments: songtool prints the
    // command's usage line and exits with kExitBadInput.
    kExitShowUsage = -1,
};
