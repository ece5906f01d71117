/*
 * Runs the farewell sequence frame by frame and checks its timeline, then checks how battle
 * records turn into save blocks and back. A farewell starts from palettes read out of VRAM. After
 * that each step_farewell call changes the state and the random seed in place and returns what
 * that frame shows. Since the state is overwritten, run_farewell copies the particle count and
 * height after each step. The save block tests build blocks from a record or from a partner and
 * store them in a table, where the block's tag decides which fields of the slot are replaced.
 */
#include "formats/story/ending.hpp"

#include <gtest/gtest.h>

namespace kq::ending_view {
namespace {

struct Farewell {
    std::vector<FarewellFrame> frames;  // frames[k]: the step of frame k + 1
    std::vector<std::size_t> particles;
    std::vector<std::int32_t> heights;
    FarewellState state;
};

// Plays one farewell to its end and keeps its history. The seed is fixed so that runs repeat, and
// the limit of 200 frames stops a sequence that does not report done.
Farewell run_farewell(std::size_t points) {
    vram::Vram vram;
    vram.pixels()[488 * 1024 + 3] = 0x001F;
    vram.pixels()[511 * 1024 + 15] = 0x7FFF;
    Farewell run{{}, {}, {}, start_farewell(vram)};
    std::uint32_t rng = 12345;
    for (int k = 0; k < 200; ++k) {
        run.frames.push_back(step_farewell(run.state, points, rng));
        run.particles.push_back(run.state.particles.size());
        run.heights.push_back(run.state.height);
        if (run.frames.back().done) break;
    }
    return run;
}

TEST(Farewell, ReadsThePartnersPalettesWithTheMaskBit) {
    const Farewell run = run_farewell(10);
    vram::Vram vram;
    vram.pixels()[488 * 1024 + 3] = 0x001F;
    vram.pixels()[511 * 1024 + 15] = 0x7FFF;
    const FarewellState state = start_farewell(vram);
    // 24 rows of 16 colours, from VRAM row 488 to 511, are laid end to end. Row 511, column 15
    // therefore lands at 23 * 16 + 15 = 383.
    ASSERT_EQ(state.palette.size(), 384u);
    EXPECT_EQ(state.palette[3], 0x801F);
    EXPECT_EQ(state.palette[383], 0xFFFF);
    // A zero word stays zero; the two words that hold a colour gain bit 15.
    EXPECT_EQ(state.palette[0], 0);
    EXPECT_EQ(state.frame, 0);
    EXPECT_EQ(state.phase, 0);
    EXPECT_TRUE(state.particles.empty());
}

TEST(Farewell, FadesGathersAtMost80ParticlesRisesFor23FramesAndEnds) {
    const Farewell run = run_farewell(10);
    // Frames 1..80 each add a particle, none after.
    for (std::size_t k = 0; k < 80; ++k) EXPECT_EQ(run.particles[k], k + 1);
    // The last frame is left out because the particles are dropped there.
    for (std::size_t k = 80; k + 1 < run.particles.size(); ++k) EXPECT_EQ(run.particles[k], 80u) << k;
    // The fade: full at frame 1, gone at frame 60.
    EXPECT_EQ(run.frames[0].palette[3], 0x8000 | 30);  // 31 * 59 / 60
    // Frame 30 has 30 of 60 parts left: 31 * 30 / 60 = 15, rounded down.
    EXPECT_EQ(run.frames[29].palette[3], 0x8000 | 15);
    // At the end of the fade the whole word is zero, with bit 15 cleared as well, not just the
    // colour.
    EXPECT_EQ(run.frames[59].palette[3], 0);
    EXPECT_EQ(run.frames[59].palette[383], 0);
    // The spin from frame 61, the rise cue and the reposition at frame 80.
    EXPECT_FALSE(run.frames[59].spin);
    EXPECT_TRUE(run.frames[60].spin);
    for (std::size_t k = 0; k < run.frames.size(); ++k) {
        EXPECT_EQ(run.frames[k].reposition, k == 79) << k;
        EXPECT_EQ(run.frames[k].cues, k == 79 ? std::vector<std::uint16_t>{264} : std::vector<std::uint16_t>{}) << k;
    }
    // The rise: frames 81..103 move, -450 growing by 20 a frame.
    EXPECT_EQ(run.heights[79], 0);
    EXPECT_EQ(run.heights[80], -450);
    // The second move is -430, which makes -880 in all. Losing 20 a frame, the twenty-third move
    // is down to -10, and there the rise stops.
    EXPECT_EQ(run.heights[81], -880);
    std::size_t rising = 0;
    for (std::size_t k = 80; k < run.heights.size(); ++k)
        if (run.heights[k] != run.heights[k - 1]) ++rising;
    // The loop looks at the 24 frames from 81 to 104, so the closing frame must leave the height
    // where it was.
    EXPECT_EQ(rising, 23u);
    // Done at frame 104 with the particles gone; a done farewell stays done.
    ASSERT_EQ(run.frames.size(), 104u);
    EXPECT_TRUE(run.frames.back().done);
    EXPECT_EQ(run.state.frame, -1);
    EXPECT_EQ(run.particles.back(), 0u);
    FarewellState state = run.state;
    std::uint32_t rng = 0;
    EXPECT_TRUE(step_farewell(state, 10, rng).done);
    EXPECT_EQ(state.frame, -1);
}

TEST(Farewell, ParticlesSitOnTheModelsPointsOtherThanTheFirst) {
    for (const std::size_t points : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{7}}) {
        SCOPED_TRACE(points);
        const Farewell run = run_farewell(points);
        // Origins cycle through the points after point 0. With 7 points the divisor is 6, so frame
        // 1 gives 2, frame 5 gives 6 and frame 6 gives 1. With 2 points or fewer the divisor is 1
        // and each origin is 1.
        const std::uint32_t d = points > 2 ? static_cast<std::uint32_t>(points - 1) : 1;
        FarewellState state;
        // The expected origins depend on the frame number alone, so the seed plays no part in
        // them.
        std::uint32_t rng = 99;
        for (int k = 1; k <= 80; ++k) {
            step_farewell(state, points, rng);
            EXPECT_EQ(state.particles.back().origin, static_cast<std::uint32_t>(k) % d + 1);
        }
        for (const Particle& p : run.state.particles) EXPECT_GE(p.origin, 1u);
    }
    const Particle p{1, {3, -4, 5}, {}};
    // The offset is added to the point on each axis, signs included.
    EXPECT_EQ(particle_position(p, {100, 200, 300}), (std::array<std::int32_t, 3>{103, 196, 305}));
}

game_state::BattleRecord record(std::uint8_t kind, std::string_view name) {
    game_state::BattleRecord r;
    r.zendrak = kind;
    r.name.assign(name.begin(), name.end());
    r.hp = 300;
    r.mp = -2;
    r.offense = 11;
    r.defense = 12;
    r.speed = 13;
    r.brains = 14;
    r.discipline = 90;
    r.moves = {4, 5, 6};
    return r;
}

TEST(SaveBlock, TagsNameAndValues) {
    const SaveBlock stored = SaveBlock::from_record(record(7, "ABCDEFGHIJKLMNOPQ"));
    EXPECT_EQ(stored.tag, (std::array<std::uint8_t, 4>{'s', '.', '0', '2'}));
    // The name has 17 letters, so it is cut to 14.
    EXPECT_EQ(stored.name.size(), 14u);
    // Two 16-bit values share a word, hp in the low half and mp in the high half. An mp of -2 is
    // stored as 0xFFFE, and its sign must not spill over into hp.
    EXPECT_EQ(stored.values[0], 300u | 0xFFFEu << 16);
    EXPECT_EQ(stored.values[1], 11u | 12u << 16);
    EXPECT_EQ(stored.extra, 90);

    const SaveBlock partner = SaveBlock::from_partner(record(7, "KOKO"));
    // A partner's block carries the kind and the three moves in the four tag bytes, where a stored
    // record's block has its fixed mark.
    EXPECT_EQ(partner.tag, (std::array<std::uint8_t, 4>{7, 4, 5, 6}));
    EXPECT_EQ(partner.name, (std::vector<std::uint8_t>{'K', 'O', 'K', 'O'}));
}

TEST(SaveBlock, StoringGrowsTheListTo40AndKeepsThePartnerWhole) {
    std::vector<game_state::BattleRecord> table(3, record(2, "OLD"));
    ASSERT_TRUE(SaveBlock::store_in_table(table, 5, SaveBlock::from_partner(record(9, "NEW"))));
    // Storing into slot 5 fills the table up to all 40 slots, leaves the first three as they were
    // and makes the new ones empty records.
    ASSERT_EQ(table.size(), 40u);
    EXPECT_EQ(table[0], record(2, "OLD"));
    EXPECT_EQ(table[5], record(9, "NEW"));
    EXPECT_EQ(table[39], game_state::BattleRecord{});

    // A stored record's block keeps the kind and moves already in the slot.
    ASSERT_TRUE(SaveBlock::store_in_table(table, 0, SaveBlock::from_record(record(9, "CLEAR"))));
    // The incoming record had kind 9, but its block has no room for it, so the slot's own 2 stays.
    EXPECT_EQ(table[0].zendrak, 2);
    EXPECT_EQ(table[0].name, (std::vector<std::uint8_t>{'C', 'L', 'E', 'A', 'R'}));
    EXPECT_EQ(table[0].hp, 300);

    // Slots run from 0 to 39. Slot 40 is refused with an error and the table does not grow.
    const auto past = SaveBlock::store_in_table(table, 40, SaveBlock{});
    ASSERT_FALSE(past);
    EXPECT_EQ(past.error().message, "Save Machine: block 40 is past the 40 blocks");
    EXPECT_EQ(table.size(), 40u);
}

}  // namespace
}  // namespace kq::ending_view
