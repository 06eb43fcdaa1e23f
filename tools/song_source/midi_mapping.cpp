/*
 * Parses a "CHANNEL:CONTROLLER=PARAMETER" mapping text into a MidiMapping and writes one back as
 * readable text. The text is split at its first ':' and first '=', and the channel is stored
 * 0-based. Source turns it back into a 1-based channel in messages.
 */
#include "tools/song_source/midi_mapping.h"

#include "tools/song_source/number_text.h"

bool MidiMapping::Parse(std::string_view text, MidiMapping* mapping, std::string* error) {
    const size_t colon = text.find(':');
    const size_t equals = text.find('=');
    const std::string example = "; write CHANNEL:CONTROLLER=PARAMETER, as 1:74=cutoff or 1:bend=pitchOffset";
    // An '=' before the ':', as in "cutoff=1:74", is refused.
    if (colon == std::string_view::npos || equals == std::string_view::npos || equals < colon) {
        *error = "mapping \"" + std::string(text) + "\" is not understood" + example;
        return false;
    }
    int64_t channel = 0;
    if (!NumberText::ParseInt(text.substr(0, colon), &channel) || channel < 1 || channel > 16) {
        *error = "mapping \"" + std::string(text) + "\": the channel is 1..16" + example;
        return false;
    }
    // For "1:bend=pitchOffset" this gives channel 0, controller kBend (128) and parameter
    // "pitchOffset". The parameter is everything after the first '='.
    const std::string_view controller = text.substr(colon + 1, equals - colon - 1);
    int64_t number = 0;
    if (controller == "bend") {
        number = kBend;
    } else if (!NumberText::ParseInt(controller, &number) || number < 0 || number > 127) {
        *error = "mapping \"" + std::string(text) + "\": the controller is 0..127 or bend" + example;
        return false;
    }
    // The mapping is filled in before the empty-parameter check, so a false return here leaves it
    // changed.
    mapping->channel = int32_t(channel - 1);
    mapping->controller = int32_t(number);
    mapping->parameter = std::string(text.substr(equals + 1));
    if (mapping->parameter.empty()) {
        *error = "mapping \"" + std::string(text) + "\" names no parameter" + example;
        return false;
    }
    return true;
}

std::string MidiMapping::Source() const {
    // The stored 0..15 channel is shown as 1..16, as Parse read it.
    const std::string channelText = "channel " + std::to_string(channel + 1);
    return controller == kBend ? channelText + " pitch bend"
                               : channelText + " controller " + std::to_string(controller);
}
