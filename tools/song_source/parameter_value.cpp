/*
 * Reads a setting's value text and unit into the float a device stores, and writes a stored float
 * back as text. Parse tries, in order, the stored forms (norm, bits), kilohertz rewritten as
 * hertz, the normalised-only rule past the table, choice names, and a number in the entry's unit
 * or its second unit, which StoreInRange checks and converts with toParam. Format goes the other
 * way and keeps only a text that Parse turns back into the very same bits, falling back to the
 * norm form.
 */
#include "tools/song_source/parameter_value.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "tools/song_source/number_text.h"
#include "tools/song_source/quoted.h"

namespace {

// Compares bits, so 0 and -0 differ where == would call them equal.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string UnitSuffix(const ParameterDescription& entry) {
    return entry.unit.empty() ? "" : std::string(" ").append(entry.unit);
}

std::string RangeText(const ParameterDescription& entry) {
    return NumberText::Digits(entry.Lowest(), 7) + ".." + NumberText::Digits(entry.Highest(), 7) + UnitSuffix(entry);
}

std::string ChoiceList(const ParameterDescription& entry) {
    std::string list;
    for (size_t i = 0; i < entry.choices.size(); ++i) list += (i ? ", " : "") + std::string(entry.choices[i]);
    return list;
}

std::string Expected(const ParameterDescription* entry) {
    if (!entry) return "a normalised number (the parameter is beyond the device's table)";
    if (!entry->choices.empty()) return "one of " + ChoiceList(*entry) + ", or a number " + RangeText(*entry);
    return "a number " + RangeText(*entry) + ", or a normalised value such as \"0.5 norm\"";
}

// "cutoff = 5015 Hz": a setting that works, at the middle of the stored range.
std::string Example(const ParameterDescription& entry, std::string_view name = {}) {
    double middle = entry.toUnit(0.5f);
    // Whole parameters show a count they can hold rather than a fraction.
    if (entry.whole) middle = std::floor(middle);
    return Quoted(std::string(name.empty() ? entry.name : name) + " = " + NumberText::Digits(middle, 4) +
                  UnitSuffix(entry));
}

// Leaves ok and value at their defaults; unitAtFault tells the caller to point at the unit rather
// than the value.
ParameterValue::Parsed Fail(std::string message, bool unitAtFault = false) {
    ParameterValue::Parsed parsed;
    parsed.message = std::move(message);
    parsed.unitAtFault = unitAtFault;
    return parsed;
}

ParameterValue::Parsed Ok(float value) {
    ParameterValue::Parsed parsed;
    parsed.ok = true;
    parsed.value = value;
    return parsed;
}

// "1.25" -> "1250": the number a thousand times larger, written exactly
// (the decimal point moved), or nothing for what is not a plain decimal.
std::optional<std::string> Thousand(std::string_view text) {
    std::string digits;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) digits += text[i++];
    std::string whole;
    std::string fraction;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (text[i] == '.' && !point) {
            point = true;
        } else if (text[i] >= '0' && text[i] <= '9') {
            (point ? fraction : whole) += text[i];
        } else {
            return std::nullopt;
        }
    }
    // A lone sign or point has no digits.
    if (whole.empty() && fraction.empty()) return std::nullopt;
    // Pads to three fraction digits and moves them into the whole part: "1.25" gives "1250", ".5"
    // gives "500", and "0.00012" gives "0000.12"; "1e3" has a letter and gives nothing.
    fraction.resize(std::max<size_t>(fraction.size(), 3), '0');
    whole += fraction.substr(0, 3);
    fraction.erase(0, 3);
    return digits + whole + (fraction.empty() ? "" : "." + fraction);
}

bool TakesHz(const ParameterDescription& entry) {
    // Also true when only the second unit is hertz; the rewritten value then reaches that unit
    // through ParseInOtherUnit.
    return entry.unit == "Hz" || (entry.also && entry.also->unit == "Hz");
}

// "0.25 norm" or "0x3f000000 bits": the stored value itself.
ParameterValue::Parsed ParseStored(std::string_view text, std::string_view unit) {
    float value = 0.0f;
    // A norm value skips every range check, so it can go past the unit range on purpose.
    if (unit == "norm") {
        if (!NumberText::ParseFloat(text, &value)) {
            return Fail("expected a number before \"norm\", found " + Quoted(text));
        }
        return Ok(value);
    }
    // Only norm and bits reach here, so this is bits.
    if (!NumberText::ParseBits(text, &value)) {
        return Fail("expected eight hex digits such as 0x3f000000 before \"bits\", found " + Quoted(text));
    }
    return Ok(value);
}

// A value beyond the device's table: only the normalised form.
ParameterValue::Parsed ParseBeyondTable(std::string_view text, std::string_view unit) {
    // norm was handled before this is reached, so any unit is wrong.
    if (!unit.empty()) return Fail("expected \"norm\" or nothing after the value, found " + Quoted(unit), true);
    float value = 0.0f;
    if (!NumberText::ParseFloat(text, &value)) return Fail("expected " + Expected(nullptr) + ", found " + Quoted(text));
    return Ok(value);
}

// A number with a unit other than entry's: read in entry's second unit, or
// refused with an example.
ParameterValue::Parsed ParseInOtherUnit(const ParameterDescription& entry, std::string_view text,
                                        std::string_view unit) {
    // The second description is copied under the entry's name so its messages name the setting;
    // its unit now matches, so the recursive Parse reads the number in it.
    if (entry.also && ParameterValue::SameUnit(unit, entry.also->unit)) {
        ParameterDescription other = *entry.also;
        other.name = entry.name;
        return ParameterValue::Parse(&other, text, unit);
    }
    const std::string wanted = entry.unit.empty() ? "no unit" : "the unit " + std::string(entry.unit);
    const std::string orAlso = entry.also ? Quoted(entry.also->unit) + ", or " : "";
    return Fail(std::string(entry.name) + " takes " + wanted + " (or " + orAlso + "\"norm\"), found " + Quoted(unit) +
                    "; for example " + (entry.also ? Example(*entry.also, entry.name) : Example(entry)),
                true);
}

// A number in entry's unit, stored if it is whole where it must be and
// within the range.
ParameterValue::Parsed StoreInRange(const ParameterDescription& entry, std::string_view text, std::string_view unit,
                                    double number) {
    // Checked on the double before the float conversion: 3.5 steps is refused.
    if (entry.whole && number != std::floor(number)) {
        return Fail(std::string(entry.name) + " takes whole numbers " + RangeText(entry) + ", found " + Quoted(text));
    }
    // The ends of the range are 32-bit field values: 0.33 stands for the Q
    // field's 0.33000001.
    const float near = float(number);
    // Written negated so that a NaN also fails.
    if (!(near >= float(entry.Lowest()) && near <= float(entry.Highest()))) {
        // With no unit written, a number outside the range may be meant in the second unit, so the
        // message shows that form.
        if (entry.also && unit.empty()) {
            return Fail(std::string(entry.name) + " takes " + RangeText(entry) + ", found " + Quoted(text) + "; in " +
                        std::string(entry.also->unit) + " write it with the unit, for example " +
                        Example(*entry.also, entry.name));
        }
        // Whole numbers beyond the range mean nothing to the device; other
        // values may go past it on purpose.
        if (entry.whole)
            return Fail(std::string(entry.name) + " takes " + RangeText(entry) + ", found " + Quoted(text));
        return Fail(std::string(entry.name) + " takes " + RangeText(entry) + ", found " + Quoted(text) +
                    " (a value outside that range can be given normalised, such as \"1.5 norm\")");
    }
    return Ok(entry.toParam(number));
}

}  // namespace

bool ParameterValue::SameUnit(std::string_view written, std::string_view unit) {
    if (EqualIgnoringCase(written, unit)) return true;
    // Besides equality ignoring case, st, voices and steps take their spelled-out or singular
    // forms: "Semitones" matches st.
    if (unit == "st") return EqualIgnoringCase(written, "semitones") || EqualIgnoringCase(written, "semitone");
    if (unit == "voices") return EqualIgnoringCase(written, "voice");
    if (unit == "steps") return EqualIgnoringCase(written, "step");
    return false;
}

ParameterValue::Parsed ParameterValue::Parse(const ParameterDescription* entry, std::string_view text,
                                             std::string_view unit) {
    // norm and bits read the same for every parameter, with or without a table entry.
    if (unit == "norm" || unit == "bits") return ParseStored(text, unit);
    // "2.5 kHz" becomes the text "2500" and is read as Hz, so the digits are moved exactly instead
    // of multiplied in floating point.
    if (entry && EqualIgnoringCase(unit, "kHz") && TakesHz(*entry)) {
        const std::optional<std::string> hz = Thousand(text);
        if (!hz) return Fail("expected a number before \"kHz\", found " + Quoted(text));
        return Parse(entry, *hz, "Hz");
    }
    if (!entry) return ParseBeyondTable(text, unit);
    // Choice names match exactly, case included, and store their index: the third choice stores
    // toParam(2).
    for (size_t i = 0; i < entry->choices.size(); ++i) {
        if (text != entry->choices[i]) continue;
        if (!unit.empty()) return Fail("expected nothing after " + Quoted(text) + ", found " + Quoted(unit), true);
        return Ok(entry->toParam(double(i)));
    }
    double number = 0.0;
    if (!NumberText::ParseDouble(text, &number)) {
        return Fail("expected " + Expected(entry) + ", found " + Quoted(text));
    }
    // A unit that is neither the entry's nor one of its synonyms is tried as the second unit.
    if (!unit.empty() && !SameUnit(unit, entry->unit)) return ParseInOtherUnit(*entry, text, unit);
    return StoreInRange(*entry, text, unit, number);
}

std::string ParameterValue::Format(const ParameterDescription* entry, float value) {
    // Infinities and NaNs have no decimal form Parse accepts, so their bits are written.
    if (!std::isfinite(value)) return NumberText::Bits(value) + " bits";
    if (entry) {
        const double field = entry->toUnit(value);
        if (!entry->choices.empty()) {
            // The unit value is truncated to a choice index; the name is used only if parsing it
            // gives back the exact bits, so a value between choices falls through to norm.
            const int64_t choice = int64_t(field);
            if (field >= 0.0 && size_t(choice) < entry->choices.size()) {
                const std::string_view name = entry->choices[size_t(choice)];
                const Parsed back = Parse(entry, name, "");
                if (back.ok && SameBits(back.value, value)) return std::string(name);
            }
        } else if (std::isfinite(field)) {
            // A musical unit first (semitones, Hz, a ratio) where the value
            // is one of its values exactly.
            if (entry->also) {
                const double musical = entry->also->toUnit(value);
                // Tries one to nine significant digits in the second unit and returns the first
                // that reads back exactly, ahead of any form in the entry's own unit.
                for (int32_t digits = 1; std::isfinite(musical) && digits <= 9; ++digits) {
                    const std::string text = NumberText::Digits(musical, digits);
                    const Parsed back = Parse(entry, text, entry->also->unit);
                    if (back.ok && SameBits(back.value, value)) return text + " " + std::string(entry->also->unit);
                }
            }
            // The fewest digits that read back to the same stored value.
            for (int32_t digits = 1; digits <= 17; ++digits) {
                const std::string text = NumberText::Digits(field, digits);
                const Parsed back = Parse(entry, text, entry->unit);
                if (back.ok && SameBits(back.value, value)) return text + UnitSuffix(*entry);
            }
        }
    }
    // Also the form for a null entry; the shortest float text reads back through ParseFloat to the
    // same bits.
    return NumberText::Float(value) + " norm";
}
