#pragma once
// The four fixed values that the tournament and Battle Mode arena scenes
// read; the animation records of the arena's result pieces and of a row of
// sliding values; and the text of the results message after a battle.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"

namespace kq::arena {

inline constexpr std::uint32_t kTablesAddress = 0x8013b8d4;

// Four signed 16-bit values of the executable, each sign-extended.
struct ArenaTables {
    std::array<std::int32_t, 4> values{};

    bool operator==(const ArenaTables&) const = default;
};

// Checks the executable's header, then reads the 8 bytes at 0x8013b8d4; fails
// with the header check's or the address reader's message.
Result<ArenaTables> load_tables(std::span<const std::uint8_t> exe_bytes);

// ---------------------------------------------------------------------------
// Slides

struct SlideEntry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t a = 0;
    std::int16_t b = 0;
    std::uint16_t c = 0;

    bool operator==(const SlideEntry&) const = default;
};

inline constexpr std::uint8_t kFlyIn = 1;
inline constexpr std::uint8_t kSettle = 0;
inline constexpr std::uint8_t kNotShown = 2;

// Up to five result pieces flying in toward the camera, then bouncing.
struct ArenaSlide {
    std::array<std::uint64_t, 32> order{};  // four rows of eight piece numbers
    std::array<std::int16_t, 32> glow{};
    std::array<std::uint64_t, 5> cursor{};
    std::array<SlideEntry, 5> slides{};
    std::int16_t frame = 0;
    std::uint8_t kind = 0;  // 1: the arena's form, 0: the field's
    std::uint8_t winner = 0;
    std::uint8_t phase = kNotShown;

    bool operator==(const ArenaSlide&) const = default;
};

inline constexpr std::array<std::int32_t, 5> kArenaStartX = {-340, -155, 0, 132, 253};
inline constexpr std::int32_t kArenaStartZ = -1232;

// Restarts the record in the arena's form: pieces in order, no glow, the
// five slides at their start points, flying in.
void reset_slide(ArenaSlide& slide, std::uint8_t winner);

// Four values sliding down to their targets one after another.
struct SlideRow {
    std::array<std::int32_t, 4> pos{};
    std::array<std::int32_t, 4> target{};
    std::int32_t frame = 0;

    bool operator==(const SlideRow&) const = default;
};

inline constexpr std::int32_t kSlideSpeed = 200;

// One frame: value k moves once the frame has passed 5 k, by 200 a frame
// toward its target (a value below it jumps to it). Returns the new frame.
std::int32_t slide_step(SlideRow& row);

// ---------------------------------------------------------------------------
// The results message

using Bytes = std::vector<std::uint8_t>;

// The pieces the message is made of, in the game's text codes.
struct EntryPieces {
    Bytes lead;       // opens a gain line and the learned line
    Bytes middle;     // between the two names of a gain line
    Bytes closing;    // ends a gain line
    Bytes move;       // ends the learned line
    Bytes line_end;   // ends a keyed line
    Bytes item;       // ends the item's text
    Bytes last_lead;  // opens the last line
    Bytes last_tail;  // ends the last line
};

struct KeyedLine {
    std::uint8_t key = 0;
    Bytes text;
    std::uint32_t lines = 0;
};

struct KeyedText {
    std::uint8_t key = 0;
    Bytes text;
};

// The message's texts beyond its pieces.
struct EntryTexts {
    EntryPieces pieces;
    std::vector<KeyedLine> keyed_lines;
    std::vector<KeyedText> keyed_texts;
    std::vector<Bytes> item_lines;  // put before the item's text
};

struct EntryGain {
    std::uint8_t flag = 0;
    std::uint8_t value = 0;  // an index into the second name table
};

// What the battle left to tell.
struct EntryResults {
    std::vector<EntryGain> gains;
    bool learned = false;
    bool keyed_line = false;
    std::uint8_t line_key = 0;
    bool item = false;
    std::uint8_t item_key = 0;
    bool last = false;
};

struct EntryNames {
    std::span<const Bytes> first;
    std::span<const Bytes> second;
};

struct EntryMessage {
    Bytes text;
    std::uint32_t lines = 0;

    bool operator==(const EntryMessage&) const = default;
};

// The message, part by part: a gain line (2 lines) for each of the first
// `count` gains with its flag set, naming values[i] in the first table and
// the gain's value in the second; the learned line naming `move` in the
// first table (2); the first keyed line of the line key (its own count);
// the item lines and the first keyed text of the item key (7); the last
// line naming `move` (2). A name past its table is empty.
EntryMessage compose_entry_texts(const EntryTexts& texts, const EntryResults& results,
                                 std::span<const std::uint8_t> values, std::size_t count, std::uint8_t move,
                                 const EntryNames& names);

}  // namespace kq::arena
