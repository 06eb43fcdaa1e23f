/*
 * Builds a sampler's saved-state block from its settings. ReadSettings gathers sample, resample,
 * dcBlock and uncompressedSize. ReadSample loads the named file after asking the context for room.
 * Recording copies a GSM 6.10 file as it stands and hands anything else to Encode. Encode converts
 * the recording through SampleImport when needed, can run the DC blocker, and GSM-encodes the
 * result. Sampler then charges the memory that the block and its decoded samples will need, and
 * only after that builds the block.
 */
#include "tools/song_source/sampler_compiler.h"

#include <algorithm>
#include <filesystem>

#include "devices/packed_field.h"
#include "instruments/gsm_decoder.h"
#include "instruments/gsm_sampler_block.h"
#include "tools/song_source/gsm_encoder.h"
#include "tools/song_source/number_text.h"
#include "tools/song_source/quoted.h"
#include "tools/song_source/sample_import.h"

namespace {

// Block size and samples per block as the decoder uses them. Decoded lengths are counted in whole
// blocks, so a trailing partial block adds nothing.
constexpr uint16_t kGsmBlockAlign = GsmDecoder::kBlockBytes;
constexpr uint16_t kGsmSamplesPerBlock = GsmDecoder::kBlockSamples;

}  // namespace

// Order matters: settings are checked first, then the file is read and converted, then the memory
// is charged, and the block is built last.
bool SamplerCompiler::Sampler(const SongSource::Device& device, std::vector<uint8_t>* block) {
    Settings settings;
    if (!ReadSettings(device, &settings)) return false;
    block->clear();
    const SongSource::Setting* sample = settings.sample;
    // With no sample the block stays empty; the warnings list such samplers. An uncompressedSize
    // without a sample is an error.
    if (!sample) {
        if (settings.uncompressed) return context->Fail(device.place, "uncompressedSize needs a sample = FILE.wav");
        return true;
    }
    if (!sample->unit.empty()) {
        return context->Fail(sample->unitPlace, "unexpected " + Quoted(sample->unit) +
                                                    " after the file name (quote a name "
                                                    "with spaces: \"my kick.wav\")");
    }
    std::vector<uint8_t> bytes;
    GsmRecording recording;
    if (!ReadSample(*sample, &bytes) || !Recording(settings, bytes, &recording)) return false;
    // An explicit uncompressedSize replaces the size that Recording derived, even a negative one.
    if (settings.uncompressed) recording.size = *settings.uncompressed;
    const int64_t total = GsmSamplerBlock::Size(int64_t(recording.record.size()), int64_t(recording.compressed.size()));
    // The size must fit the int32 that Build takes, and the whole block must fit in half of
    // INT32_MAX.
    if (recording.size > INT32_MAX || total > INT32_MAX / 2) {
        return context->Fail(sample->valuePlace, "the sample " + Quoted(sample->value) + " is too long");
    }
    // The block, built here and kept twice by the player, and the
    // recording it decodes to (16-bit, then floats).
    const int64_t decodedSamples = int64_t(recording.compressed.size() / kGsmBlockAlign) * kGsmSamplesPerBlock;
    // For example, 10 whole GSM blocks at kGsmSamplesPerBlock samples each decode to
    // 10·kGsmSamplesPerBlock samples, costing 6 bytes each (int16 plus float). That is added to
    // three times the block size.
    if (!context->Charge(3 * total + decodedSamples * int64_t(sizeof(int16_t) + sizeof(float)), sample->valuePlace)) {
        return false;
    }
    *block = GsmSamplerBlock::Build(recording.record, int32_t(recording.size), recording.compressed);
    return true;
}

bool SamplerCompiler::ReadSettings(const SongSource::Device& device, Settings* settings) {
    for (const SongSource::Setting& setting : device.settings) {
        // A later resample or dcBlock line replaces an earlier one, so "off" clears an earlier
        // "on". The setting itself is kept so that errors and notes can point at its name.
        if (setting.name == "resample" || setting.name == "dcBlock") {
            if (setting.value != "on" && setting.value != "off") {
                return context->Fail(setting.valuePlace,
                                     setting.name + " takes on or off, found " + Quoted(setting.value));
            }
            (setting.name == "resample" ? settings->resample : settings->dcBlock) =
                setting.value == "on" ? &setting : nullptr;
        } else if (setting.name == "sample") {
            // A second sample line is refused, while a repeated uncompressedSize simply overwrites
            // the earlier one.
            if (settings->sample) return context->Fail(setting.namePlace, "the sampler's sample is already set");
            settings->sample = &setting;
        } else if (setting.name == "uncompressedSize") {
            int64_t size = 0;
            // Stored as it stands; the decoder never relies on it, so even
            // a negative one (from a dumped file) is kept.
            if (!NumberText::ParseInt(setting.value, &size) || size < INT32_MIN || size > INT32_MAX) {
                return context->Fail(setting.valuePlace,
                                     "expected a size in bytes (a whole number " + std::to_string(INT32_MIN) + ".." +
                                         std::to_string(INT32_MAX) + "), found " + Quoted(setting.value));
            }
            settings->uncompressed = size;
        } else {
            return context->Fail(setting.namePlace,
                                 "a sampler has no parameter " + Quoted(setting.name) +
                                     "; it takes sample = FILE.wav, resample = on, dcBlock = on (and, "
                                     "rarely, uncompressedSize = N)");
        }
    }
    return true;
}

// The file the sample setting names, relative to the source's folder.
bool SamplerCompiler::ReadSample(const SongSource::Setting& sample, std::vector<uint8_t>* bytes) {
    // An absolute path is used as given; a relative one is taken from the source's directory.
    std::filesystem::path path(sample.value);
    if (path.is_relative()) path = std::filesystem::path(directory) / path;
    // Reading a recording holds it, and decoding it holds its samples
    // beside it (as many bytes again, or more): refuse before that.
    std::error_code sizeError;
    // If the size cannot be read, for example because the file is missing, the room check is
    // skipped and readFile reports the error. Capping at INT64_MAX/4 keeps the doubled size from
    // overflowing.
    const uintmax_t fileSize = std::filesystem::file_size(path, sizeError);
    if (!sizeError && !context->Room(2 * int64_t(std::min<uintmax_t>(fileSize, INT64_MAX / 4)), sample.valuePlace)) {
        return false;
    }
    std::string reason;
    if (!readFile(path.string(), bytes, &reason)) {
        return context->Fail(sample.valuePlace,
                             "cannot read the sample " + Quoted(sample.value) + " (" + path.string() + "): " + reason);
    }
    return true;
}

// A GSM 6.10 file as it is; anything else converted and encoded.
bool SamplerCompiler::Recording(const Settings& settings, const std::vector<uint8_t>& bytes, GsmRecording* recording) {
    WavFile wav;
    std::string reason;
    // The result decides the path taken. False means wav could not take the file, and reason
    // explains why.
    const bool plain = wav.Read(bytes, &reason);  // 16-bit mono PCM or GSM, taken as they are
    // A file that wav found too long is refused here, before any conversion is tried.
    if (wav.tooLong)
        return context->Fail(settings.sample->valuePlace,
                             "the sample " + Quoted(settings.sample->value) + ": " + reason);
    // A GSM file is copied byte for byte, so filtering it is refused. The error points at resample
    // if it was set, otherwise at dcBlock.
    if (plain && wav.formatTag == WavFile::kGsmTag && (settings.resample || settings.dcBlock)) {
        return context->Fail((settings.resample ? settings.resample : settings.dcBlock)->namePlace,
                             "the sample " + Quoted(settings.sample->value) +
                                 " is GSM 6.10 already: it is copied as it is, so it cannot be resampled or filtered");
    }
    // Only a GSM file that wav read falls through to be copied; every other file goes to Encode.
    if (!plain || wav.formatTag == WavFile::kPcmTag) return Encode(settings, bytes, plain, reason, &wav, recording);
    recording->record = wav.formatRecord;
    recording->compressed = wav.data;
    // The size is in decoded 16-bit bytes. It is the fact chunk's sample count × 2 when there is
    // one, otherwise whole blocks × samples per block × 2.
    recording->size = wav.hasFact ? int64_t(wav.factSamples) * 2
                                  : int64_t(recording->compressed.size() / kGsmBlockAlign) * kGsmSamplesPerBlock * 2;
    return true;
}

// Encodes a recording to GSM: a plain 16-bit mono file as it is (unless
// resample = on), any other through the sample import; the DC blocker
// if asked for. plain: whether wav read it (else reason says why not).
bool SamplerCompiler::Encode(const Settings& settings, const std::vector<uint8_t>& bytes, bool plain,
                             const std::string& reason, WavFile* wav, GsmRecording* recording) {
    const SongSource::Setting& sample = *settings.sample;
    std::vector<int16_t> samples = std::move(wav->samples);
    uint32_t rate = wav->sampleRate;
    // A plain 16-bit mono file skips Convert unless resample is on. A file wav could not read
    // always goes through Convert.
    if (!plain || settings.resample) {
        SampleImport::Result imported;
        std::string importError;
        // Conversion targets the song's rate, so the converted samples play at their true pitch.
        if (!SampleImport::Convert(bytes, context->song.sampleRate, &imported, &importError)) {
            // A recording that was understood says what stopped its
            // conversion; one that was not, why it is not one.
            if (plain || imported.understood) {
                return context->Fail(sample.valuePlace, "the sample " + Quoted(sample.value) + ": " + importError);
            }
            return context->Fail(sample.valuePlace, "the sample " + Quoted(sample.value) + ": " + reason +
                                                        "; expected a WAV file (8, 16, 24 or 32-bit, or float; "
                                                        "any channels and rate) or a GSM 6.10 WAV file");
        }
        samples = std::move(imported.samples);
        rate = uint32_t(imported.sampleRate);
        context->Note(sample.valuePlace, "the sample " + Quoted(sample.value) + " is " + imported.done);
    } else if (int32_t(rate) != context->song.sampleRate) {
        context->Note(sample.valuePlace, "the sample " + Quoted(sample.value) + " is at " + std::to_string(rate) +
                                             " Hz and plays at the song's " + std::to_string(context->song.sampleRate) +
                                             " Hz, so faster or slower; \"resample = on\" converts it");
    }
    if (settings.dcBlock) {
        // The filter uses the rate the samples now have, which is the song's rate after a
        // conversion.
        SampleImport::BlockDc(&samples, int32_t(rate));
        context->Note(settings.dcBlock->namePlace,
                      "the sample " + Quoted(sample.value) + " went through the DC blocker");
    }
    recording->compressed = GsmEncoder::Encode(samples);
    recording->record = GsmFormatRecord(rate);
    // Two bytes for each 16-bit sample before GSM encoding.
    recording->size = int64_t(samples.size()) * 2;
    return true;
}

// The wave format record of mono GSM 6.10 at rate.
std::vector<uint8_t> SamplerCompiler::GsmFormatRecord(uint32_t rate) {
    std::vector<uint8_t> record;
    // The fields follow the wave format record's order: tag, 1 channel, rate, average bytes per
    // second, block align, 0 bits per sample, 2 extra bytes, then samples per block.
    AppendField(record, WavFile::kGsmTag);
    AppendField(record, uint16_t(1));
    AppendField(record, rate);
    AppendField(record, GsmEncoder::AverageBytesPerSecond(rate));
    AppendField(record, kGsmBlockAlign);
    AppendField(record, uint16_t(0));
    AppendField(record, uint16_t(2));
    AppendField(record, kGsmSamplesPerBlock);
    return record;
}
