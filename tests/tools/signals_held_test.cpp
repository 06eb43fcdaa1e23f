// A set of files is put in place whole: a terminating signal that comes
// while they are renamed takes its course once the last is in place.
#include "tools/songtool/signals_held.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>

namespace {

volatile sig_atomic_t received = 0;

void Count(int) { received = 1; }

TEST(SignalsHeld, ATerminatingSignalWaitsUntilTheSetIsPlaced) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(signal);
        struct sigaction counting {};
        counting.sa_handler = Count;
        struct sigaction before {};
        ASSERT_EQ(sigaction(signal, &counting, &before), 0);
        received = 0;
        {
            const SignalsHeld placing;
            raise(signal);
            EXPECT_EQ(received, 0) << "the signal came between two renames";
        }
        EXPECT_EQ(received, 1) << "the signal was lost";
        sigaction(signal, &before, nullptr);
    }
}

}  // namespace
#endif
