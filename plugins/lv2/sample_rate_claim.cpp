/*
 * Keeps one process-wide sample rate in three file-scope variables guarded by one mutex. Claim
 * checks the rate's range first, then, under the lock, admits the rate when there is no holder or
 * it matches, and counts the holder. The destructor gives up the count only for an instance whose
 * Claim succeeded.
 */
#include "plugins/lv2/sample_rate_claim.h"

#include <cmath>
#include <mutex>

namespace {

std::mutex claimMutex;
int32_t processRate = 0;  // while holders > 0
int32_t holders = 0;

}  // namespace

SampleRateClaim::~SampleRateClaim() {
    // held stays 0 after a failed Claim, so only a successful claim is counted down.
    if (held == 0) return;
    const std::lock_guard<std::mutex> lock(claimMutex);
    --holders;
}

bool SampleRateClaim::Claim(double rate, std::string* message) {
    // Written as a negation so that NaN is refused too, since every comparison with NaN is false.
    // For example, 44100.5 fails the floor test and 44100 passes.
    if (!(rate >= 8000.0 && rate <= 192000.0) || rate != std::floor(rate)) {
        *message =
            "the engine renders at whole sample rates from 8000 to 192000 Hz, not " + std::to_string(rate) + " Hz";
        return false;
    }
    const std::lock_guard<std::mutex> lock(claimMutex);
    // When there are no holders, the old processRate is ignored and then overwritten.
    if (holders > 0 && processRate != int32_t(rate)) {
        *message = "another instance in this process runs the engine at " + std::to_string(processRate) +
                   " Hz, and the engine has one sample rate per process: an instance at " +
                   std::to_string(int32_t(rate)) +
                   " Hz would render at the wrong rate (run it in a host process "
                   "of its own, or at " +
                   std::to_string(processRate) + " Hz)";
        return false;
    }
    processRate = int32_t(rate);
    ++holders;
    held = processRate;
    return true;
}
