#pragma once
// The game's end on the field: the farewell, in which the partner's colours
// fade while particles gather on its model, it spins and rises away; and the
// blocks of the Save Machine list the ending's menus store partners in.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/state/game_state.hpp"

namespace kq::ending_view {

inline constexpr std::size_t kMaxParticles = 80;
inline constexpr std::uint16_t kFarewellPaletteY = 488;
inline constexpr std::size_t kFarewellColours = 16 * 24;
inline constexpr std::uint16_t kFarewellStartCue = 8;
inline constexpr std::uint16_t kFarewellRiseCue = 264;

// A particle on the partner model: the model point it sits on, its random
// offset from that point and its place in model units.
struct Particle {
    std::uint32_t origin = 0;
    std::array<std::int16_t, 3> offset{};
    std::array<std::int32_t, 3> position{};

    bool operator==(const Particle&) const = default;
};

struct FarewellState {
    std::vector<Particle> particles;
    std::vector<std::uint16_t> palette;  // the partner's 24 palette rows as read, non-zero colours with bit 15
    std::vector<std::uint16_t> faded;    // the working copy shown
    std::int32_t frame = 0;              // -1 done, -2 announced
    std::int32_t velocity = 0;
    std::int32_t height = 0;
    std::uint8_t phase = 0;  // 0 fade, 1 particles, 2 rise, 3 done
    bool update_particles = true;

    bool operator==(const FarewellState&) const = default;
};

struct FarewellFrame {
    std::optional<std::uint16_t> spin;  // 12-bit angle for the partner's three axes
    bool reposition = false;            // place every particle on the model anew
    bool done = false;
    std::vector<std::uint16_t> palette;  // the faded palette to upload at (0, 488)
    std::vector<std::uint16_t> cues;
};

// A farewell reading the partner's palettes from the VRAM's 16 x 24
// rectangle at (0, 488).
FarewellState start_farewell(const vram::Vram& vram);

// Each channel of each colour scaled by (60 - step) / 60; a non-zero result
// has bit 15 set.
std::vector<std::uint16_t> fade_colors(std::span<const std::uint16_t> colours, std::int32_t step);

// One frame of the farewell; `points` is the number of points of the
// partner model and `rng` the scene's generator, stepped once a particle.
FarewellFrame step_farewell(FarewellState& state, std::size_t points, std::uint32_t& rng);

// A particle's place on the model point it sits on.
std::array<std::int32_t, 3> particle_position(const Particle& particle, std::array<std::int32_t, 3> point);

// One block of the Save Machine's list: a name of at most 14 bytes, three
// words and a half-word of the record's values, and four tag bytes.
struct SaveBlock {
    std::vector<std::uint8_t> name;
    std::array<std::uint32_t, 3> values{};
    std::uint16_t extra = 0;
    std::array<std::uint8_t, 4> tag{};

    bool operator==(const SaveBlock&) const = default;

    // A block of the partner registered now: the tag bytes are the
    // partner's kind and its three battle moves.
    static SaveBlock from_partner(const game_state::BattleRecord& partner);
    // A block of a stored record, tagged "s.02".
    static SaveBlock from_record(const game_state::BattleRecord& record);
    // Stores the block at index n (below 40) of the list, first growing the
    // list to 40 blocks.
    static Status store_in_table(std::vector<game_state::BattleRecord>& table, std::size_t n, const SaveBlock& block);
};

inline constexpr std::size_t kSaveBlocks = 40;

// The save keeps the Save Machine's blocks as its battle records: a block
// and a record carry the same values (hp and mp, offense and defense, speed
// and brains as the halves of the three words, discipline in the
// half-word); a partner's tag carries its kind and moves back, a stored
// record's fixed tag leaves the kind and moves of the record it replaces.
game_state::BattleRecord to_record(const SaveBlock& block, game_state::BattleRecord base = {});

}  // namespace kq::ending_view
