#pragma once
// Splitting the command line's and the scripted inputs' texts at a separator.

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace kq::split {

// The text before and after the first `separator`; nothing when it does not
// occur.
inline std::optional<std::pair<std::string_view, std::string_view>> once(std::string_view text, char separator) {
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) return std::nullopt;
    return std::pair{text.substr(0, at), text.substr(at + 1)};
}

// Every piece between separators, empty ones included ("a,,b" gives three;
// "" gives one empty piece).
inline std::vector<std::string_view> all(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) return parts;
        text.remove_prefix(at + 1);
    }
}

}  // namespace kq::split
