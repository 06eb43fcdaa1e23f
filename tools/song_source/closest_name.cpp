/*
 * Case-blind Levenshtein distance kept in one rolling row, and a nearest-candidate search that
 * uses it with a cutoff.
 */
#include "tools/song_source/closest_name.h"

#include <algorithm>
#include <vector>

size_t ClosestName::Distance(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // diagonal carries the previous row's value at j - 1 before row[j - 1] is overwritten.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const size_t replace = diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1);
            row[j] = std::min({above + 1, row[j - 1] + 1, replace});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string ClosestName::Find(std::string_view name, std::span<const std::string_view> candidates) {
    std::string_view best;
    // Accepts a distance of at most max(3, size / 3): a 12-letter name allows 4 edits and a
    // 5-letter one 3. On a tie the earlier candidate wins, since only a strictly smaller distance
    // replaces it.
    size_t bestDistance = std::max<size_t>(3, name.size() / 3) + 1;
    for (const std::string_view candidate : candidates) {
        const size_t distance = Distance(name, candidate);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = candidate;
        }
    }
    return std::string(best);
}

std::string ClosestName::Find(std::string_view name, std::span<const std::string> candidates) {
    const std::vector<std::string_view> views(candidates.begin(), candidates.end());
    return Find(name, views);
}
