#pragma once
// The save file: one pretty-printed JSON text holding the names, the places of
// tamer and partner, the game state with the script variables and trigger
// bits, the tamer's path and the main state to resume in. This module turns a
// `Save` into that text and back; writing the file is the game's business.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/state/game_state.hpp"

namespace kq::save {

using Bytes = std::vector<std::uint8_t>;

// The one format version this build writes and reads.
inline constexpr std::uint32_t kVersion = 1;

// Where an actor stands: three world coordinates and one more value,
// written [[x, y, z], w].
struct Place {
    std::array<std::int32_t, 3> position{};
    std::int16_t w = 0;

    bool operator==(const Place&) const = default;
};

// A grid cell [x, y].
using Cell = std::array<std::int16_t, 2>;

inline constexpr std::size_t kPathPoints = 30;

// The partner's path behind the tamer: a ring of 30 cells.
struct TamerPath {
    Cell start{};     // the cell from which the partner's straight line is tested
    Cell previous{};  // the tamer's previous cell
    std::array<Cell, kPathPoints> points{};
    std::uint64_t current = 0;  // ring index of the oldest cell
    std::uint64_t count = 0;    // cells in the ring
    std::int64_t active = 0;    // the cell the partner heads for

    // Once a frame with the tamer's cell (`collision::trail_cell`), before
    // the tamer's step: records the way since `start` while `start` is out of
    // straight sight on the collision grid. Defined with the grid, in
    // script/collision.cpp.
    void update(std::span<const std::uint8_t> grid, std::uint16_t col, std::uint16_t row);

    bool operator==(const TamerPath&) const = default;
};

inline constexpr std::size_t kTriggerBytes = 100;  // 800 trigger bits
inline constexpr std::size_t kPstatCount = 256;

// The script-visible state: trigger bits, script variables, the game state and
// the blocks of bytes kept beside it.
struct State {
    std::array<std::uint8_t, kTriggerBytes> triggers{};  // trigger N: bit N & 7 of byte N >> 3
    std::array<std::uint8_t, kPstatCount> pstats{};
    game_state::GameState game;
    std::array<std::uint8_t, 6> daily{};
    std::array<std::uint8_t, 78> recycled{};
    std::array<std::uint8_t, 33> cards{};
    std::array<std::uint8_t, 128> kept{};
    std::vector<game_state::BattleRecord> battle_records;

    bool operator==(const State&) const = default;
};

struct Save {
    std::uint32_t version = kVersion;
    Bytes tamer_name;    // in the game's text encoding
    Bytes partner_name;  // in the game's text encoding
    Place tamer;
    Place partner;
    State state;
    std::optional<TamerPath> tamer_path;
    std::uint8_t main_state = 0;

    bool operator==(const Save&) const = default;
};

// The first thing read from a save text: its version alone.
struct Head {
    std::uint32_t version = 0;

    bool operator==(const Head&) const = default;
};

// The save text: two-space indentation, one element a line, keys in record
// order, no line break at the end. Fails only on an internal fault, with
// "a save serializes".
Result<Bytes> to_json(const Save& save);

// Reads a save text of version 1. Failures: "save version {} (this build
// reads 1)", or "save: " and the reader's message with its line and column.
Result<Save> from_json(std::span<const std::uint8_t> text);

// The path of numbered save slot n: the base itself for 0; else the base's
// file stem without its trailing digits, then n + 1 and ".json", in the same
// folder (saves/slot1.json: slot 1 is saves/slot2.json).
std::filesystem::path numbered_json_path(const std::filesystem::path& base, unsigned n);

}  // namespace kq::save
