#include "devices/instrument.h"

#include <algorithm>

#include "dsp/globals.h"
#include "dsp/random.h"

Instrument::Instrument(std::span<const Parameter> table) : Device(table) { LoadDefaults(CommonParameters(0)); }

Instrument::Instrument(int32_t parameterCount) : Device(parameterCount) { LoadDefaults(CommonParameters(0)); }

void Instrument::Process(double position, float** /*inputs*/, float** outputs, int32_t count) {
    ZeroOutputs(outputs, count);
    float* c0 = outputs[0];
    float* c1 = outputs[1];
    double p = position;
    while (count > 0) {
        int32_t n = count;
        for (QueuedEvent& event : queue) {
            if (event.kind == QueuedEvent::Free) continue;
            if (event.delay != 0) {
                if (event.delay < n) n = event.delay;
                continue;
            }
            if (event.kind == QueuedEvent::Start) {
                StartNote(event.note, event.velocity);
            } else if (event.kind == QueuedEvent::Release) {
                for (auto& voice : voices) {
                    if (voice->sounding && voice->note == event.note) voice->NoteOff();
                }
            }
            event.kind = QueuedEvent::Free;
        }
        RenderVoices(p, c0, c1, n);
        for (QueuedEvent& event : queue) {
            if (event.kind != QueuedEvent::Free) event.delay -= n;
        }
        p += n / globalSampleRate;
        c0 += n;
        c1 += n;
        count -= n;
    }
}

void Instrument::RenderVoices(double position, float* c0, float* c1, int32_t n) {
    if (workers != nullptr && workers->ThreadCount() > 1 && storingVoices[0] != nullptr) {
        // A few voices are not worth the threads' meeting.
        int32_t count = 0;
        for (auto& voice : voices) count += voice->sounding ? 1 : 0;
        // Another instrument may have the board: then render here alone.
        if (count >= VoiceWorkers::kMinVoices && workers->TryOwn()) {
            RenderVoicesApart(c0, c1, n);
            workers->Disown();
            return;
        }
    }
    ProcessVoices(position, c0, c1, n);
}

void Instrument::ProcessVoices(double position, float* c0, float* c1, int32_t n) {
    float* pair[2] = {c0, c1};
    for (auto& voice : voices) {
        if (voice->sounding) voice->Process(position, pair, n);
    }
}

// The same result as one thread's: each voice draws the noise values it would
// draw in voice order (the generator skipped ahead past all the draws of the
// voices before it in this piece), and its values are added into the
// channels in voice order, so every float addition is the same one. The
// shared noise state is read and written only when a voice draws, so an
// instrument that draws nothing can render while another track draws.
void Instrument::RenderVoicesApart(float* c0, float* c1, int32_t n) {
    std::array<StoringVoice*, VoicePoolSize> sounding;
    std::array<int32_t, VoicePoolSize> seeds;  // each voice's own place in the sequence
    int32_t count = 0;
    int32_t seed = 0;
    bool draws = false;
    for (StoringVoice* voice : storingVoices) {
        if (!voice->sounding) continue;
        const int32_t voiceDraws = voice->NoiseDraws(n);
        if (voiceDraws > 0 && !draws) {
            draws = true;
            seed = randomSeed;  // the voices before this one draw nothing
        }
        sounding[size_t(count)] = voice;
        seeds[size_t(count)] = seed;
        seed = SkipRandom(seed, voiceDraws);
        ++count;
    }
    for (int32_t start = 0; start < n && count > 0; start += VoiceWorkers::kChunk) {
        const int32_t m = std::min(n - start, VoiceWorkers::kChunk);
        workers->Render(sounding.data(), seeds.data(), count, m);
        float* out0 = c0 + start;
        float* out1 = c1 + start;
        for (int32_t k = 0; k < count; ++k) {
            const double* left = workers->Left(k);
            const double* right = workers->Right(k);
            const int32_t rendered = workers->Rendered(k);
            for (int32_t i = 0; i < rendered; ++i) {
                out0[i] = float(out0[i] + left[i]);
                out1[i] = float(out1[i] + right[i]);
            }
        }
        // Voices can end within a piece but not start: keep those still sounding, in order.
        int32_t kept = 0;
        for (int32_t k = 0; k < count; ++k) {
            if (!sounding[size_t(k)]->sounding) continue;
            sounding[size_t(kept)] = sounding[size_t(k)];
            seeds[size_t(kept)] = seeds[size_t(k)];
            ++kept;
        }
        count = kept;
    }
    if (draws) randomSeed = seed;
}

bool Instrument::DrawsNoise(int32_t count) const {
    if (VoicesDrawNoise()) return true;
    if (!StartsDrawNoise()) return false;
    for (const QueuedEvent& event : queue) {
        if (event.kind == QueuedEvent::Start && event.delay < count) return true;
    }
    return false;
}

void Instrument::StartNote(int32_t note, int32_t velocity) {
    // A count below 1 only comes from parameter values below 0; it starts
    // nothing rather than every free voice.
    if (voiceCount <= 0) return;
    int32_t k = voiceCount;
    const double divisor = voiceCount > 1 ? double(voiceCount - 1) : 1.0;
    for (auto& voice : voices) {
        if (voice->sounding) continue;
        --k;
        const double t = k / divisor;
        const double detune = t * voiceDetune;
        const double pan = 0.5 + (2.0 * voiceSpread - 1.0) * (t - 0.5);
        voice->NoteOn(note, velocity, float(detune), float(pan));
        if (k == 0) break;
    }
}

void Instrument::AllNotesOff() {
    for (auto& voice : voices) {
        if (voice->sounding) voice->NoteOff();
    }
    for (QueuedEvent& event : queue) event.kind = QueuedEvent::Free;
}

void Instrument::NoteOn(int32_t note, int32_t velocity, int32_t offset) {
    if (QueuedEvent* event = Queue(QueuedEvent::Start, note, offset)) event->velocity = velocity;
}

void Instrument::NoteOff(int32_t note, int32_t offset) {
    // A release keeps whatever velocity its entry held before.
    Queue(QueuedEvent::Release, note, offset);
}

QueuedEvent* Instrument::Queue(int32_t kind, int32_t note, int32_t offset) {
    for (QueuedEvent& event : queue) {
        if (event.kind != QueuedEvent::Free) continue;
        event.kind = kind;
        event.delay = offset < 0 ? 0 : offset;  // a negative delay would never fire
        event.note = note;
        return &event;
    }
    return nullptr;  // a full queue drops the call
}
