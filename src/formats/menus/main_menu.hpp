#pragma once
// The title main menu and the save-slot screens: their texts and layout
// tables, read once from the boot executable.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::main_menu {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kCursorListsAddress = 0x80137840;  // 22 records of 16 bytes
inline constexpr std::uint32_t kScreenListsAddress = 0x801379a0;  // 72 signed bytes
inline constexpr std::uint32_t kTintsAddress = 0x801377c0;        // 4 records of 4 bytes
inline constexpr std::uint32_t kMenuTextsTable = 0x801379f0;      // 4 pointers
inline constexpr std::uint32_t kScreenTitlesTable = 0x80137a00;   // 8 pointers
inline constexpr std::uint32_t kConfirmText = 0x801371b0;
inline constexpr std::uint32_t kFieldPromptTexts[2] = {0x80137290, 0x8013729c};
inline constexpr std::uint32_t kEndingPromptTexts[2] = {0x801375fc, 0x80137620};
inline constexpr std::uint32_t kClearTexts[24] = {
    0x8013740c, 0x8013b61c, 0x8013b624, 0x8013b62c, 0x8013b634, 0x8013b63c, 0x8013b644, 0x8013b64c,
    0x8013b654, 0x80137418, 0x80137454, 0x80137750, 0x80137494, 0x801374bc, 0x801374ec, 0x80137514,
    0x80137548, 0x8013b65c, 0x8013b660, 0x80137630, 0x80137658, 0x8013766c, 0x80137694, 0x801376bc,
};
inline constexpr std::uint32_t kNumberLabelsAddress = 0x801377e0;  // 16 records of 6 bytes
inline constexpr std::size_t kCursorListCount = 22;

// The eight texts of `load_exe_texts`: two texts, then a table of six.
inline constexpr std::uint32_t kExeTextAddresses[2] = {0x8013b81c, 0x8013b824};
inline constexpr std::uint32_t kExeTextTable = 0x8012c880;

// One menu list: its cursor box and scroll state.
struct CursorList {
    std::int16_t row_height = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    std::uint8_t cursor = 0;
    std::uint8_t count = 0;
    std::uint8_t default_cursor = 0;
    std::uint8_t scroll = 0;
    std::uint8_t max_scroll = 0;

    bool operator==(const CursorList&) const = default;
};

using Tint = std::array<std::uint8_t, 3>;  // R, G, B

// The glyph codes of a number's tens and units digit (0 = none).
struct NumberLabel {
    std::uint16_t tens = 0;
    std::uint16_t units = 0;

    bool operator==(const NumberLabel&) const = default;
};

struct MainMenuTables {
    std::array<CursorList, kCursorListCount> cursor_lists{};
    std::array<std::int8_t, 72> screen_lists{};  // list number by screen code; negative: none
    std::array<Tint, 4> tints{};
    std::vector<Bytes> menu_texts;     // 4
    std::vector<Bytes> screen_titles;  // 8
    Bytes confirm_text;
    std::vector<Bytes> field_prompt_texts;   // 2
    std::vector<Bytes> ending_prompt_texts;  // 2
    std::vector<Bytes> clear_texts;          // 24; entry 22 "for battle.", entry 23 empty
    std::array<NumberLabel, 16> number_labels{};

    bool operator==(const MainMenuTables&) const = default;
};

// The records of one table as a list; the first failed record ends the
// gathering and its error is the result.
template <typename T>
Result<std::vector<T>> collect_records(std::span<const Result<T>> results) {
    std::vector<T> out;
    out.reserve(results.size());
    for (const Result<T>& r : results) {
        if (!r) return std::unexpected(r.error());
        out.push_back(*r);
    }
    return out;
}

// R, G, B of each 4-byte record (the caller passes at least 16 bytes).
std::array<Tint, 4> read_tints(std::span<const std::uint8_t> bytes16);

// Checks the executable's header, then reads the tables in the order of the
// fields above; a table or text outside the executable fails with the
// reader's message.
Result<MainMenuTables> load_tables(std::span<const std::uint8_t> exe_bytes);

// The texts at 0x8013b81c and 0x8013b824, then the six texts of the pointer
// table at 0x8012c880: eight texts.
Result<std::vector<Bytes>> load_exe_texts(std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::main_menu
