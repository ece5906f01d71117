// A new game's state, a loaded save's partner and state, and the partner's
// kind name, on the test disc's data set.

#include "game/world/world.hpp"

#include <gtest/gtest.h>

#include "formats/script/vm.hpp"
#include "game/test_disc_data.hpp"
#include "support/error_text.hpp"

namespace kq::world {
namespace {

// Each test loads a data set of its own, because several of them write to it. The ASSERT in SetUp
// keeps the test body from running when loading fails, so the tests can use data without checking
// it.
struct World : ::testing::Test {
    void SetUp() override {
        auto loaded = test::load_test_disc_data();
        ASSERT_TRUE(loaded) << loaded.error().message;
        data.emplace(std::move(*loaded));
    }
    std::optional<main::GameData> data;
};

TEST_F(World, ANewGameStartsFreshButKeepsTheStartUpTables) {
    save::State state;
    install_start_tables(state, data->game_state_tables);
    const auto tables = state.game.kind_energy_bytes;
    // Were the installed table empty, the later comparison would hold even if the new game had
    // wiped it.
    ASSERT_FALSE(tables.empty());
    // Each value is moved away from its fresh state first, so that a field the new game forgets to
    // reset shows up below.
    state.game.money = 777;
    state.game.tamer_level = 4;
    state.game.clock.hour = 21;
    state.game.trail.screen = 3;
    state.game.rng = 99;
    // The pstats are not cleared by a new game: 28 goes from 5 to 6 and not from 0 to 1. The 255
    // in 31 tests that the count stops there instead of wrapping to 0, and 0x81 loses its top bit
    // and becomes 0x01.
    state.pstats[28] = 5;
    state.pstats[31] = 255;
    state.pstats[2] = 0x81;
    new_game_state(*data, state);

    const game_state::GameState& g = state.game;
    EXPECT_EQ(g.kind_energy_bytes, tables);
    EXPECT_EQ(g.exe_word_table, data->game_state_tables.exe_word_table);
    // The recycled counts' item types are the executable's 78 bytes.
    ASSERT_EQ(g.recycle_kinds.size(), 78u);
    EXPECT_EQ(g.recycle_kinds, data->game_state_tables.exe_byte_table);
    EXPECT_EQ(g.money, 0);
    EXPECT_EQ(g.tamer_level, 0);
    EXPECT_EQ(g.raised_count, 1);
    EXPECT_EQ(g.clock, game_state::Clock{}) << "day 0, 8:00 (frame 9600), running";
    // Frame 9600 at 8:00 means 1200 frames to an hour, counted from midnight.
    EXPECT_EQ(g.clock.frame, 9600);
    EXPECT_EQ(g.custom_rng.b, 1297445u);
    EXPECT_EQ(g.trail, (game_state::Trail{204, 204, 9, 9}));
    EXPECT_EQ(g.inventory, game_state::Inventory{});
    EXPECT_EQ(g.partner.kind, test::kTestDiscCreatureType);
    EXPECT_EQ(g.partner.lives, 3) << "a fresh creature of the partner type";
    // A kind's trigger is 512 plus its number. The partner's own is set and that of kind 0 is not,
    // so the new game marks the partner and does not simply set the whole range.
    EXPECT_TRUE(vm::trigger(state, 512 + test::kTestDiscCreatureType));
    EXPECT_FALSE(vm::trigger(state, 512));
    // The daily refresh from the new game's random state: six values 1..64,
    // never 4; the counters 28..30 go up, 31 stays at 255, pstat 2 loses bit 7.
    for (const std::uint8_t d : state.daily) {
        EXPECT_GE(d, 1);
        EXPECT_LE(d, 64);
        EXPECT_NE(d, 4);
    }
    EXPECT_NE(g.rng, 0u) << "the draws stepped the new game's random state";
    EXPECT_EQ(state.pstats[28], 6);
    EXPECT_EQ(state.pstats[29], 1);
    EXPECT_EQ(state.pstats[31], 255);
    EXPECT_EQ(state.pstats[2], 0x01);
}

// The fields get values that differ from one another and from the defaults, so a swapped or
// dropped one is noticed. The caller picks the kind, which decides whether the save is accepted.
save::Save a_save(std::uint8_t kind) {
    save::Save s;
    s.tamer_name = {0x82, 0x60};
    s.partner_name = {0x82, 0x61};
    s.tamer = {{10, 0, 20}, 1024};
    s.partner = {{30, 0, 40}, 3072};
    s.state.game.partner.kind = kind;
    s.state.game.money = 1234;
    // The clock is saved as stopped so that install_save_state has something to change; with a
    // running clock the check on it would prove nothing.
    s.state.game.clock.running = false;
    s.state.pstats[9] = 9;
    s.tamer_path = save::TamerPath{};
    s.tamer_path->count = 2;
    return s;
}

TEST_F(World, ASavesPartnerKindNamesAndPlaces) {
    const save::Save s = a_save(5);
    ASSERT_EQ(test::error_of(apply_save_partner(*data, s)), "ok");
    EXPECT_EQ(data->partner_type, 5);
    EXPECT_EQ(data->tamer_name, s.tamer_name);
    EXPECT_EQ(data->partner_name, s.partner_name);
    // The places are only noted as pending in the data set; applying the save moves nobody yet.
    ASSERT_TRUE(data->pending_placement);
    EXPECT_EQ(data->pending_placement->tamer, s.tamer);
    EXPECT_EQ(data->pending_placement->partner, s.partner);
    EXPECT_EQ(data->pending_tamer_path, s.tamer_path);
}

TEST_F(World, ASaveOfAKindPastTheKindTableIsRefused) {
    for (const std::uint8_t kind : {66, 179, 255}) {
        EXPECT_EQ(test::error_of(apply_save_partner(*data, a_save(kind))), "no zendrak type " + std::to_string(kind));
    }
    // The kind is checked before anything is written, so after three refusals the data set still
    // has its own partner type and neither a placement nor a name from the save.
    EXPECT_EQ(data->partner_type, test::kTestDiscCreatureType);
    EXPECT_FALSE(data->pending_placement);
    EXPECT_FALSE(data->tamer_name);
}

TEST_F(World, ASavesStateKeepsTheRunningTablesAndRunsTheClock) {
    save::State play;
    // a_save fills in no tables, so the ones found after the save is installed must be those put
    // in place here. Installing the save first would not test that they survive.
    install_start_tables(play, data->game_state_tables);
    const save::Save s = a_save(5);
    install_save_state(play, s);
    EXPECT_EQ(play.game.money, 1234);
    EXPECT_EQ(play.pstats[9], 9);
    EXPECT_TRUE(play.game.clock.running);
    EXPECT_EQ(play.game.kind_energy_bytes, data->game_state_tables.kind_energy_bytes);
    EXPECT_EQ(play.game.exe_byte_table, data->game_state_tables.exe_byte_table);
    EXPECT_EQ(play.game.recycle_kinds, data->game_state_tables.exe_byte_table);
}

TEST_F(World, ThePartnerKindsName) {
    EXPECT_EQ(partner_kind_name(*data), (std::vector<std::uint8_t>{'V', 'E', 'L', 'K'}));
    data->partner_type = 0;
    EXPECT_EQ(partner_kind_name(*data), (std::vector<std::uint8_t>{'B', 'O', 'Y'}));
    // A kind past the table has an empty name and is no error here, whereas copy_kind_row reports
    // an error for such a kind.
    data->partner_type = 500;
    EXPECT_TRUE(partner_kind_name(*data).empty());
    EXPECT_EQ(test::error_of(copy_kind_row(*data, 180)), "no zendrak type 180");
}

}  // namespace
}  // namespace kq::world
