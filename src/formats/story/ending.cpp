/*
 * Advances the farewell scene frame by frame, and moves battle records in and out of save blocks.
 * start_farewell takes the palette from VRAM; each step_farewell call then leads FarewellState
 * through a fade, a spin and a rise until it reports done, adding particles during the first two.
 * Separately, a SaveBlock holds a record's stats packed in pairs, and to_record unpacks them onto
 * an existing record, so that fields the block does not hold are kept.
 */
#include "formats/story/ending.hpp"

#include <algorithm>

namespace kq::ending_view {
namespace {

// Marks a block made by from_record, which carries no zendrak or moves; to_record then leaves
// those of base alone.
constexpr std::array<std::uint8_t, 4> kRecordTag{'s', '.', '0', '2'};

// The farewell's own generator: x * 0x807DBCB5 - 1492899873.
std::uint32_t next(std::uint32_t& rng) {
    rng = rng * 0x807DBCB5u - 1492899873u;
    return rng;
}

void add_particle(FarewellState& state, std::uint32_t origin, std::uint32_t& rng) {
    // Returning before next means that a full pool draws no number from the generator.
    if (state.particles.size() >= kMaxParticles) return;
    const std::uint32_t r = next(rng);
    Particle p;
    p.origin = origin;
    // One draw gives all three offsets, from bits 8..14, 16..22 and 24..30, each in -64..63.
    for (std::size_t i = 0; i < 3; ++i) p.offset[i] = static_cast<std::int16_t>(((r >> (8 * (i + 1))) & 0x7f) - 64);
    state.particles.push_back(p);
}

std::uint32_t half(std::int16_t low, std::int16_t high) {
    // The unsigned casts keep a negative low value from filling the high half: -1 and 2 give
    // 0x0002FFFF.
    return static_cast<std::uint16_t>(low) | std::uint32_t{static_cast<std::uint16_t>(high)} << 16;
}

SaveBlock block_of(const game_state::BattleRecord& r, std::array<std::uint8_t, 4> tag) {
    SaveBlock b;
    b.name.assign(r.name.begin(),
                  r.name.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(r.name.size(), 14)));
    b.values = {half(r.hp, r.mp), half(r.offense, r.defense), half(r.speed, r.brains)};
    b.extra = static_cast<std::uint16_t>(r.discipline);
    b.tag = tag;
    return b;
}

}  // namespace

FarewellState start_farewell(const vram::Vram& vram) {
    FarewellState state;
    state.palette.reserve(kFarewellColours);
    for (std::uint16_t y = kFarewellPaletteY; y < kFarewellPaletteY + 24; ++y) {
        for (std::uint16_t x = 0; x < 16; ++x) {
            const std::uint16_t c = vram.pixel(x, y);
            state.palette.push_back(c == 0 ? 0 : static_cast<std::uint16_t>(c | 0x8000u));
        }
    }
    state.faded = state.palette;
    return state;
}

std::vector<std::uint16_t> fade_colors(std::span<const std::uint16_t> colours, std::int32_t step) {
    const std::int32_t keep = std::clamp(60 - step, 0, 60);
    std::vector<std::uint16_t> out;
    out.reserve(colours.size());
    for (const std::uint16_t c : colours) {
        std::uint32_t v = 0;
        for (const std::uint32_t shift : {0u, 5u, 10u})
            v |= static_cast<std::uint32_t>(static_cast<std::int32_t>((c >> shift) & 31u) * keep / 60) << shift;
        // A colour faded to 0 stays 0, which the PlayStation does not draw, so it vanishes instead
        // of turning black. At step 30 a channel of 31 becomes 15.
        if (v != 0) v |= 0x8000u;
        out.push_back(static_cast<std::uint16_t>(v));
    }
    return out;
}

FarewellFrame step_farewell(FarewellState& state, std::size_t points, std::uint32_t& rng) {
    FarewellFrame out;
    if (state.frame < 0) {
        out.done = true;
        return out;
    }
    ++state.frame;
    const std::uint32_t d = static_cast<std::uint32_t>(std::max<std::size_t>(points, 2) - 1);
    // d is at least 1, so the modulo is defined. With 5 points the origin runs over 1..4, and
    // point 0 gives off no particles.
    const std::uint32_t origin = static_cast<std::uint32_t>(state.frame) % d + 1;
    switch (state.phase) {
        case 0:
            // Fades from the untouched palette each time, so rounding does not pile up. At frame
            // 60 nothing of the colours is left.
            state.faded = fade_colors(state.palette, state.frame);
            add_particle(state, origin, rng);
            if (state.frame > 59) state.phase = 1;
            break;
        case 1:
            add_particle(state, origin, rng);
            // Frames 61 to 80 give 205 to 4100, and the mask wraps the last to 4.
            out.spin = static_cast<std::uint16_t>(((state.frame - 60) * 205) & 0xFFF);
            if (state.frame > 79) {
                out.cues.push_back(kFarewellRiseCue);
                state.velocity = -450;
                out.reposition = true;
                state.phase = 2;
            }
            break;
        case 2:
            state.height += state.velocity;
            state.velocity += 20;
            // From -450 in steps of 20 the velocity passes 0 after 23 frames, which change height
            // by -5290 in all.
            if (state.velocity >= 0) state.phase = 3;
            break;
        default:
            state.particles.clear();
            // A negative frame makes later calls return done at once and change nothing.
            state.frame = -1;
            out.done = true;
            break;
    }
    out.palette = state.faded;
    return out;
}

std::array<std::int32_t, 3> particle_position(const Particle& particle, std::array<std::int32_t, 3> point) {
    return {point[0] + particle.offset[0], point[1] + particle.offset[1], point[2] + particle.offset[2]};
}

SaveBlock SaveBlock::from_partner(const game_state::BattleRecord& partner) {
    return block_of(partner, {partner.zendrak, partner.moves[0], partner.moves[1], partner.moves[2]});
}

SaveBlock SaveBlock::from_record(const game_state::BattleRecord& record) { return block_of(record, kRecordTag); }

Status SaveBlock::store_in_table(std::vector<game_state::BattleRecord>& table, std::size_t n, const SaveBlock& block) {
    if (n >= kSaveBlocks) return invalid_data("Save Machine: block {} is past the {} blocks", n, kSaveBlocks);
    // A bad n has already returned, so a failure leaves the table as it was. A longer table is not
    // cut.
    if (table.size() < kSaveBlocks) table.resize(kSaveBlocks);
    table[n] = to_record(block, table[n]);
    return {};
}

game_state::BattleRecord to_record(const SaveBlock& block, game_state::BattleRecord base) {
    base.name = block.name;
    // Casting each half back to a signed value restores negatives: 0xFFFF is -1 again.
    base.hp = static_cast<std::int16_t>(block.values[0] & 0xFFFF);
    base.mp = static_cast<std::int16_t>(block.values[0] >> 16);
    base.offense = static_cast<std::int16_t>(block.values[1] & 0xFFFF);
    base.defense = static_cast<std::int16_t>(block.values[1] >> 16);
    base.speed = static_cast<std::int16_t>(block.values[2] & 0xFFFF);
    base.brains = static_cast<std::int16_t>(block.values[2] >> 16);
    base.discipline = static_cast<std::int16_t>(block.extra);
    if (block.tag != kRecordTag) {
        base.zendrak = block.tag[0];
        base.moves = {block.tag[1], block.tag[2], block.tag[3]};
    }
    return base;
}

}  // namespace kq::ending_view
