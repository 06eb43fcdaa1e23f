#pragma once

#include <span>
#include <string>
#include <string_view>

// For "did you mean": the candidate closest to a misspelt name (fewest
// letters inserted, deleted or replaced, ignoring case), or "" when none is
// close enough to be a likely slip (about a third of the name's letters).
class ClosestName {
public:
    static std::string Find(std::string_view name, std::span<const std::string_view> candidates);
    static std::string Find(std::string_view name, std::span<const std::string> candidates);
    // Edits between two names, ignoring case.
    static size_t Distance(std::string_view a, std::string_view b);
};
