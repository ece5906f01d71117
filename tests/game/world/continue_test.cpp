// A continued save's placement off an NPC, the partner's rebirth and the
// partner's screen box, on the test disc's map 15.
#include <gtest/gtest.h>

#include "formats/state/partner.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/test_disc_data.hpp"
#include "game/world/map_entry.hpp"
#include "game/world/world.hpp"
#include "support/error_text.hpp"

namespace kq::world {
namespace {

using scene_view::MapScene;
using test::error_of;

// Checks, on a freshly entered map, where the tamer, the partner and the NPCs end up when play
// resumes from a save. SetUp loads a new data set for each test and enters at exit 0 with the NPCs
// placed, so a test may change slots, positions and tables freely. The placement tests arrange the
// partner first and then call place(), which hands back both the status and the printed line. The
// rebirth and screen box tests use the same scene but call their functions directly.
struct Continued : ::testing::Test {
    void SetUp() override {
        auto loaded = test::load_test_disc_data();
        ASSERT_TRUE(loaded) << loaded.error().message;
        data.emplace(std::move(*loaded));
        // Has to be set before enter_map: without it the NPC records are read but no slot is
        // loaded, and there would be no NPC to stand on.
        data->whole_npc_table = true;
        testing::internal::CaptureStdout();
        auto map = enter_map(*data, {.map_id = 15, .exit = 0});
        // Drops the lines printed for the placed NPCs. The capture ends before the ASSERT because
        // googletest allows one stdout capture at a time, and an early return would leave it open.
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(map) << map.error().message;
        entered.emplace(std::move(*map));
    }
    MapScene& map() { return entered->scene; }
    // NPC 0 (at (100, 0, 300)) made of type `type`, the partner standing on it.
    void partner_on_npc0(std::uint8_t type) {
        // Changes the slot's type alone; the model stays the one loaded on entry. The partner ends
        // up 30 off in x and 20 in z, so an NPC is stood on from nearby, not just at its exact
        // point.
        map().npc_slots[0].type = type;
        map().models[scene_view::kPartnerSlot]->position = {130, 0, 280};
    }
    Status place(std::uint64_t exit, std::string& out) {
        testing::internal::CaptureStdout();
        const Status s = place_on_continue(map(), entered->field, exit);
        out = testing::internal::GetCapturedStdout();
        return s;
    }

    std::optional<main::GameData> data;
    std::optional<EnteredMap> entered;
};

TEST_F(Continued, OnANpcOfType0x10BothGoToTheExit) {
    partner_on_npc0(0x10);
    // Entry has already scrolled to {32, 0}, the value expected below. Zeroing it first makes that
    // check fail if the placement does not scroll again.
    map().scroll = {0, 0};
    std::string out;
    ASSERT_EQ(error_of(place(2, out)), "ok");
    EXPECT_EQ(out, "Continue: the partner stood on NPC type 0x10; both to exit 2\n");
    // Exit 2 lies at (300, 0, 300) facing 800; the partner 200 to its side.
    const auto& tamer = *map().models[scene_view::kTamerSlot];
    const auto& partner = *map().models[scene_view::kPartnerSlot];
    EXPECT_EQ(tamer.position, (gte::Vec3{300, 0, 300}));
    EXPECT_EQ(tamer.heading, 800);
    EXPECT_EQ(partner.position, (gte::Vec3{500, 0, 300}));
    // Half a turn from the tamer: 800 + 2048 = 2848, with 4096 to the full turn.
    EXPECT_EQ(partner.heading, 2848);
    EXPECT_EQ(partner.model.player.poses[0].translation, partner.position) << "idle where it stands";
    EXPECT_EQ(map().scroll, (std::array<std::uint32_t, 2>{32, 0})) << "centred on the tamer again";
    EXPECT_TRUE(map().npc_slots[0].loaded()) << "the NPC keeps its place";
    EXPECT_EQ(error_of(place(10, out)), "exit must be 0..9");
}

TEST_F(Continued, OnANpcOfType0x20TheNpcLeaves) {
    partner_on_npc0(0x20);
    std::string out;
    ASSERT_EQ(error_of(place(2, out)), "ok");
    EXPECT_EQ(out, "Continue: the partner stood on NPC type 0x20; it leaves the map\n");
    EXPECT_FALSE(map().npc_slots[0].loaded());
    // The NPC's model is dropped together with its slot, so nothing is left to draw where it
    // stood.
    EXPECT_FALSE(map().models[scene_view::kFirstNpcSlot]);
    EXPECT_EQ(map().models[scene_view::kPartnerSlot]->position, (gte::Vec3{130, 0, 280})) << "the partner stays";
    EXPECT_TRUE(map().npc_slots[1].loaded());
}

TEST_F(Continued, TheTypesThatSendBothToTheExit) {
    // Neighbouring types differ: 117 sends both to the exit while 116 does not, and 2 does while 3
    // does not. Two types depend on the map as well: 92 counts on map 155 but not on 15, and 106
    // on map 85 but not on 15.
    const struct {
        std::uint8_t type;
        std::uint16_t map;
        bool to_exit;
    } cases[] = {{1, 15, true},   {2, 15, true},   {15, 15, true},  {16, 15, true},   {29, 15, true},   {30, 15, true},
                 {43, 15, true},  {44, 15, true},  {109, 15, true}, {117, 15, true},  {116, 15, false}, {3, 15, false},
                 {92, 155, true}, {92, 15, false}, {106, 85, true}, {106, 15, false}, {0x20, 15, false}};
    // A case moves the models or unloads the NPC, so each one starts from a copy of the untouched
    // entry.
    const EnteredMap fresh = *entered;
    for (const auto& c : cases) {
        entered = fresh;
        partner_on_npc0(c.type);
        // Changes the number alone. The scene and its exits are still those of map 15, which is
        // why exit 2 works in every case.
        map().map_id = c.map;
        std::string out;
        ASSERT_EQ(error_of(place(2, out)), "ok");
        EXPECT_EQ(out.ends_with("both to exit 2\n"), c.to_exit) << int{c.type} << " on map " << c.map << ": " << out;
    }
}

TEST_F(Continued, AwayFromTheNpcsNothingMoves) {
    std::string out;
    ASSERT_EQ(error_of(place(2, out)), "ok");
    EXPECT_EQ(out, "");
    // Still exit 0's point, although exit 2 was passed in. The partner stands at (300, 0, 700),
    // about 447 from the nearest NPCs, those at (100, 0, 300) and (-100, 0, 500).
    EXPECT_EQ(map().models[scene_view::kTamerSlot]->position, (gte::Vec3{300, 0, 500}));
    for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(map().npc_slots[i].loaded()) << i;
}

TEST_F(Continued, ARebirthMakesANewbornOfTheEgg) {
    scene_view::Overworld scene = scene_view::Overworld::create({}, std::nullopt);
    save::State& state = scene.script_machine.state;
    install_start_tables(state, data->game_state_tables);
    new_game_state(*data, state);
    scene.keep_stats = 1;
    // The rebirth is tried on a copy to learn which kind to expect, while the real state stays as
    // the new game left it. The final argument true goes with keep_stats = 1 above.
    save::State probe = state;
    const std::uint8_t kind = partner::rebirth_stats(probe, data->needs_tables, 2, true);
    ASSERT_LT(kind, data->creature_types.size());

    // A kind past the creature table fails and changes nothing.
    std::vector<zendrak::CreatureType> types = data->creature_types;
    // Leaves indices 0 to kind - 1, so the kind is the first one missing. The ASSERT above makes
    // sure this shrinks the table and does not grow it.
    data->creature_types.resize(kind);
    const save::State before = state;
    EXPECT_EQ(error_of(rebirth_partner(scene, map(), *data, 2)), fmt::format("no zendrak type {}", kind));
    EXPECT_EQ(state, before);
    // The flag has to survive the failure, as the second call below needs the same input to reach
    // the predicted kind.
    EXPECT_EQ(scene.keep_stats, 1);
    data->creature_types = std::move(types);

    const gte::Vec3 where = map().models[scene_view::kPartnerSlot]->position;
    testing::internal::CaptureStdout();
    ASSERT_EQ(error_of(rebirth_partner(scene, map(), *data, 2)), "ok");
    const std::string out = testing::internal::GetCapturedStdout();
    const game_state::Partner& p = state.game.partner;
    EXPECT_EQ(out, fmt::format("Rebirth: VELK -> {} (type {}, egg 2; HP {}, MP {}, offense {}, defense {}, speed {}, "
                               "brains {})\n",
                               data->creature_types[kind].name, kind, p.max_hp, p.max_mp, p.offense, p.defense, p.speed,
                               p.brains));
    EXPECT_EQ(p.lifetime, 360);
    EXPECT_EQ(p.evo_timer, 0);
    EXPECT_EQ(scene.keep_stats, 0) << "read and cleared";
    EXPECT_EQ(scene.refresh_partner, 1);
    EXPECT_EQ(data->partner_type, kind);
    ASSERT_TRUE(map().models[scene_view::kPartnerSlot]);
    EXPECT_EQ(map().models[scene_view::kPartnerSlot]->kind_row.index, kind);
    EXPECT_EQ(map().models[scene_view::kPartnerSlot]->position, where);
}

TEST_F(Continued, ThePartnersScreenBox) {
    auto& partner = *map().models[scene_view::kPartnerSlot];
    // The reference point (300, 0, 500) shows at the picture's pixel (192, 64).
    ASSERT_TRUE(zendrak::place_and_idle(partner.model, {300, 0, 500}, 0));
    // The picture's pixel (192, 64) less the scroll {32, 0} is (160, 64) on the screen, and the 10
    // by 10 box is centred there: 155 + 5 and 59 + 5.
    EXPECT_EQ(bone_screen_box(map().camera, {32, 0}, partner.model), (ScreenBox{155, 59, 10, 10}));
    // Behind the eye at z -1500 there is no box.
    ASSERT_TRUE(zendrak::place_and_idle(partner.model, {300, 0, -3000}, 0));
    EXPECT_EQ(bone_screen_box(map().camera, {32, 0}, partner.model), std::nullopt);
}

}  // namespace
}  // namespace kq::world
