#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "devices/parameter.h"
#include "devices/parameter_values.h"

// One element of a track's chain, instrument or effect. Parameters cross
// this interface normalised (normally 0..1); each device keeps them in its
// own units. Devices are created while a song loads and live until it is
// deleted; they allocate while loading (Reserve last) and never in Process.
class Device {
public:
    // A device whose parameters are fields, listed in its table (which
    // lives as long as the program). The derived constructor calls
    // LoadDefaults.
    explicit Device(std::span<const Parameter> table) : parameterCount(int32_t(table.size())), table(table) {}
    // A device that keeps its parameters itself (or has none).
    explicit Device(int32_t parameterCount) : parameterCount(parameterCount) {}
    virtual ~Device() = default;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Renders count samples. The track passes its four channels as both
    // inputs and outputs: devices work in place on channels 0 and 1 and may
    // read 2 and 3 as a side-chain. position is the block's start in seconds.
    virtual void Process(double position, float** inputs, float** outputs, int32_t count) = 0;
    virtual void AllNotesOff() {}
    // offset: samples after the first sample of the next Process call.
    virtual void NoteOn(int32_t /*note*/, int32_t /*velocity*/, int32_t /*offset*/) {}
    virtual void NoteOff(int32_t /*note*/, int32_t /*offset*/) {}
    // Both write the engine-wide settings that every device reads.
    virtual void SetSampleRate(float rate);
    virtual void SetTempo(int32_t bpm);
    // Stores x through the parameter's conversion; an index outside the
    // table is ignored.
    virtual void SetParameter(int32_t index, float x);
    // What the parameter holds, normalised again; an index outside the table
    // reads index 0, and a device without parameters reads 0.
    virtual float GetParameter(int32_t index);
    // Saved state (StateBlock): parameterCount floats, then the block size as int32.
    virtual void LoadState(const uint8_t* block, int32_t size);
    // The block stays owned by the device; a later call reuses it.
    virtual int32_t SaveState(const uint8_t** out);
    // Called once the song is loaded, with the values its automations will
    // set. A device whose buffers follow its parameters makes room now for
    // the largest of them, so that Process never allocates.
    virtual void Reserve(const ParameterValues& /*automated*/) {}
    virtual void ZeroOutputs(float** outputs, int32_t count);

    const int32_t parameterCount;

protected:
    // Gives each field of these lines its description's initial value.
    void LoadDefaults(std::span<const Parameter> lines);

private:
    std::span<const Parameter> table;
    std::unique_ptr<uint8_t[]> savedState;
};
