// The scene host's requests for the scene's systems: the creature routines
// (the toilet, curling, the follower record, the partner's routines), the
// host's routines and scene events, NPCs loaded and unloaded, sprites,
// object visibility and the data set's lists.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "formats/battle/move_techniques.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/scene_host.hpp"
#include "game/test_disc_data.hpp"

namespace kq::scene_view {
namespace {

// What the call printed, with the call's answer.
template <typename F>
std::string printed(F&& call) {
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

TEST(SceneHostRoutines, WhatEachCreatureRoutineAsksOfTheScene) {
    struct Case {
        const char* name;
        std::uint8_t routine;
        std::uint8_t toilet;  // the map's toilet number
        bool started;
        std::string line;
    };
    const Case cases[] = {
        {"the toilet of the map", 0, 3, true, ""},
        {"a map without a toilet", 0, 0, false, "script: CALL_ZENDRAK_ROUTINE 0: map 15 has no toilet\n"},
        {"a toilet number past the ten", 0, 11, false, "script: CALL_ZENDRAK_ROUTINE 0: map 15 has no toilet\n"},
        {"curling", 1, 0, true, ""},
        {"the follower", 8, 0, true, ""},
        {"a story routine (a lost life)", 7, 0, true, ""},
        {"routine 2 is the machine's", 2, 0, false, "script: CALL_ZENDRAK_ROUTINE 2 not modelled\n"},
        {"routine 6", 6, 0, false, "script: CALL_ZENDRAK_ROUTINE 6 not modelled\n"},
        {"past the routines", 11, 0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapScene map;
        map.map_id = 15;
        map.entry.toilet = c.toilet;
        SceneHost host(vm::ScriptTable{}, map);
        bool started = false;
        EXPECT_EQ(printed([&] { started = host.call_zendrak_routine(c.routine); }), c.line);
        EXPECT_EQ(started, c.started);
        const ScriptRequests& r = map.script_requests;
        EXPECT_EQ(r.toilet.has_value(), c.routine == 0 && c.started);
        EXPECT_EQ(map.curling_request, c.routine == 1 ? 1 : 0);
        EXPECT_EQ(r.follower_flag, c.routine == 8);
        EXPECT_EQ(map.routine_request, c.routine == 7 ? 1 : 0);
        EXPECT_FALSE(r.partner_routine.has_value());
    }
    // Toilet 3's two points; the story routine carries its number.
    MapScene map;
    map.entry.toilet = 3;
    SceneHost host(vm::ScriptTable{}, map);
    host.call_zendrak_routine(0);
    EXPECT_EQ(map.script_requests.toilet, (scene::ToiletRecord{-1200, -925, -2544, -935}));
    host.call_zendrak_routine(9);
    EXPECT_EQ(map.routine_request, 1);
    EXPECT_EQ(map.routine, 9);
    host.request_partner_routine(0x31);
    EXPECT_EQ(map.script_requests.partner_routine, (PartnerRoutine{true, 0x31}));
}

// The follower record is made once, for the partner; a second routine 8
// raises its flag again and keeps the record as it is.
TEST(SceneHostRoutines, TheFollowerRecordIsMadeOnce) {
    MapScene map;
    SceneHost host(vm::ScriptTable{}, map);
    host.call_zendrak_routine(8);
    ASSERT_TRUE(map.script_requests.follower);
    vm::FollowerRecord expected = vm::new_follower_record();
    expected.actor = 2;
    EXPECT_EQ(*map.script_requests.follower, expected);
    map.script_requests.follower->points.push_back({10, 20});
    map.script_requests.follower_flag = false;
    host.call_zendrak_routine(8);
    EXPECT_TRUE(map.script_requests.follower_flag);
    EXPECT_EQ(map.script_requests.follower->points.size(), 1u);

    // CALL_ROUTINE 40 gives the NPC of script id 5 a new one.
    map.npc_slots[3] = NpcSlot{1u | (5u << 8), 7};
    vm::Pstats p{};
    EXPECT_TRUE(host.call_routine(40, p));
    expected.actor = 5;  // NPC slot 3 is actor slot 5
    EXPECT_EQ(*map.script_requests.follower, expected);
}

TEST(SceneHostRoutines, TheHostsRoutinesAndTheirLines) {
    auto data = test::load_test_disc_data();
    ASSERT_TRUE(data) << data.error().message;
    MapScene map;
    map.map_id = 15;
    map.npc_slots[0] = NpcSlot{1u | (21u << 8), 1};
    SceneHost host(script_table(*data), map, &*data);
    const ScriptRequests& r = map.script_requests;
    vm::Pstats p{};
    const auto run = [&](std::uint8_t routine, std::uint8_t p254 = 0) {
        p[254] = p254;
        bool handled = false;
        std::string out = printed([&] { handled = host.call_routine(routine, p); });
        EXPECT_TRUE(handled) << int(routine);
        return out;
    };

    // The dirt cart: no model without the cart, model 2 when it comes.
    EXPECT_EQ(run(19, 7), "");
    EXPECT_FALSE(r.dirt_cart);
    EXPECT_EQ(run(26), "");
    EXPECT_EQ(r.dirt_cart, 2);
    EXPECT_EQ(run(19, 7), "Dirt cart: model 7\n");
    EXPECT_EQ(r.dirt_cart, 7);
    data->dirt_piles = 3;
    EXPECT_EQ(run(20), "Dirt pile: 2 left\n");

    // The mood bubble: on over the NPC of script id 21, off from mood 5; an
    // actor not in the scene changes nothing.
    p[247] = 21;
    p[248] = 4;
    EXPECT_EQ(run(28), "Mood bubble: script id 21 mood 4\n");
    EXPECT_EQ(r.mood_bubble, (MoodBubble{true, 2, 4, 30}));
    p[247] = 22;
    p[248] = 1;
    EXPECT_EQ(run(28), "Mood bubble: script id 22 mood 1\n");
    EXPECT_EQ(r.mood_bubble, (MoodBubble{true, 2, 4, 30}));
    p[248] = 5;
    run(28);
    EXPECT_FALSE(r.mood_bubble.on);

    EXPECT_EQ(run(34), "Pyrast's shake\n");
    EXPECT_TRUE(map.shake.on);
    EXPECT_EQ(run(41), "Gearbox\n");
    EXPECT_TRUE(r.gearbox);

    // The toy box opens only once it is there.
    EXPECT_EQ(run(42, 3), "");
    EXPECT_EQ(run(43), "");
    EXPECT_EQ(r.toy_box, 0);
    EXPECT_EQ(run(44, 3), "Brindlemoor: box 3 opens\n");
    EXPECT_EQ(r.toy_box, 3);

    // White fades of pstat 254 + 1 frames; the line names pstat 254.
    EXPECT_EQ(run(45, 9), "White fade: routine 0x2d, 9 frames\n");
    EXPECT_EQ(r.white_fade, (WhiteFade{10, false}));
    EXPECT_EQ(run(46, 255), "White fade: routine 0x2e, 255 frames\n");
    EXPECT_EQ(r.white_fade, (WhiteFade{256, true}));

    // The test disc has no boss effect model.
    const std::string boss = run(51);
    EXPECT_EQ(boss.rfind("Boss: ", 0), 0u) << boss;
    EXPECT_FALSE(data->boss_effect_model);

    EXPECT_EQ(run(49), "");
    EXPECT_EQ(r.event_timer, kEventTimerFrames);
    for (const std::uint8_t quiet : {12, 13, 35, 36, 39}) EXPECT_EQ(run(quiet), "");

    for (const std::uint8_t other : {0, 3, 50, 53, 200}) EXPECT_FALSE(host.call_routine(other, p)) << int(other);
}

TEST(SceneHostRoutines, SceneEventsAndWhereTheyMayStart) {
    struct Case {
        const char* name;
        std::uint8_t routine;
        std::uint16_t map;
        std::uint8_t p254;
        bool started;
    };
    const Case cases[] = {
        {"a cup is entered", 6, 15, 0, true},
        {"the egg box", 29, 15, 0, true},
        {"the clear-data prompt", 53, 15, 0, true},
        {"the Save Machine", 54, 15, 0, true},
        {"the farewell", 48, 15, 0, true},
        {"the naming screen", 32, 15, 9, true},
        {"a training on the gym map", 7, 112, 4, true},
        {"a training off its map", 7, 99, 1, false},
        {"mist on map 117", 37, 117, 0, true},
        {"no mist on map 15", 37, 15, 0, false},
        {"event 50 without its timer", 50, 15, 0, false},
        {"an unknown event", 60, 15, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapScene map;
        map.map_id = c.map;
        SceneHost host(vm::ScriptTable{}, map);
        vm::Pstats p{};
        p[254] = c.p254;
        p[246] = 1;
        EXPECT_EQ(host.start_scene_event(c.routine, p), c.started);
        const ScriptRequests& r = map.script_requests;
        // The naming view, the training orders system, the egg box and the
        // ending's systems release their own threads; the other events wait
        // for the script-request system.
        const bool naming = c.routine == kNamingRoutine;
        const bool training = c.routine == kTrainingRoutine;
        const bool egg_box = c.routine == kEggBoxRoutine;
        const bool ending = c.routine == 48 || c.routine == 53 || c.routine == 54;
        const bool cup = c.routine == 6;  // the tournament run releases it
        EXPECT_EQ(map.tournament_start, cup ? 1 : 0);
        EXPECT_EQ(map.egg_box_request, egg_box ? 1 : 0);
        EXPECT_EQ(map.ending_prompt_request, c.routine == 53 ? 1 : 0);
        EXPECT_EQ(map.save_machine_request, c.routine == 54 ? 1 : 0);
        EXPECT_EQ(map.farewell_request, c.routine == 48 ? 1 : 0);
        EXPECT_EQ(map.naming_request, (NamingRequest{naming, static_cast<std::uint8_t>(naming ? c.p254 : 0)}));
        EXPECT_EQ(map.training_order, (c.started && training ? TrainingOrder{1, c.p254, 1} : TrainingOrder{}));
        EXPECT_EQ(r.scene_event.has_value(), c.started && !naming && !training && !egg_box && !ending && !cup);
        if (r.scene_event) {
            EXPECT_EQ(r.scene_event->routine, c.routine);
        }
    }
    // Event 50 runs while the timer of routine 49 does.
    MapScene map;
    SceneHost host(vm::ScriptTable{}, map);
    vm::Pstats p{};
    host.call_routine(49, p);
    EXPECT_TRUE(host.start_scene_event(50, p));
}

// A map with NPCs of codes 21 (slot 2) and 23 (slot 4) loaded, and three
// map objects.
MapScene map_with_npcs() {
    MapScene map;
    map.map_id = 15;
    map.npc_slots[0] = NpcSlot{1u | (21u << 8), 1};
    map.npc_slots[2] = NpcSlot{1u | (23u << 8), 1};
    map.objects = map::MapObjects{{}, {map::ObjectPlacement{}, map::ObjectPlacement{}, map::ObjectPlacement{}}};
    return map;
}

TEST(SceneHostRequests, UnloadsSpritesAndObjectVisibility) {
    MapScene map = map_with_npcs();
    SceneHost host(vm::ScriptTable{}, map);
    host.command_actor(23, {.kind = vm::ActorCommandKind::WalkToPoint, .x = 100});
    host.command_actor(21, {.kind = vm::ActorCommandKind::WalkToPoint, .x = 100});
    EXPECT_EQ(printed([&] { host.unload_actor(23); }), "");
    EXPECT_FALSE(map.npc_slots[2].loaded());
    EXPECT_TRUE(map.npc_slots[0].loaded());
    EXPECT_FALSE(map.motions.contains(4)) << "its pending walk goes with it";
    EXPECT_TRUE(map.motions.contains(2));
    EXPECT_EQ(map.script_requests.unloads, (std::vector<std::uint8_t>{4}));
    // The fixed actors and actors not in the scene are not unloaded.
    EXPECT_EQ(printed([&] { host.unload_actor(vm::kTamer); }), "script: UNLOAD_ENTITY 0xfd not modelled\n");
    EXPECT_EQ(printed([&] { host.unload_actor(23); }), "script: UNLOAD_ENTITY 0x17 not modelled\n");
    EXPECT_EQ(map.script_requests.unloads.size(), 1u);

    host.spawn_sprite_at_actor(vm::kPartner, 3, 9);
    host.spawn_sprite_at_actor(22, 1, 1);  // nobody
    EXPECT_EQ(map.script_requests.sprites, (std::vector<ActorSprite>{{1, 3, 9}}));

    host.set_object_visibility(1, 0);
    host.set_object_visibility(3, 0);  // past the objects
    EXPECT_EQ(map.script_requests.object_visibility, (std::vector<std::uint8_t>{1, 0, 1}));
}

TEST(SceneHostRequests, TheCountersListsAndTechniquesComeFromTheDataSet) {
    auto data = test::load_test_disc_data();
    ASSERT_TRUE(data) << data.error().message;
    test::plant_test_disc_tables(*data);
    data->jukebox_songs = {0, 5, 0, 6};
    MapScene map;
    SceneHost host(script_table(*data), map, &*data);
    EXPECT_EQ(host.item_list(), data->jukebox_songs);
    EXPECT_EQ(host.price_list(), data->card_table);
    EXPECT_FALSE(host.price_list().empty());
    const std::vector<std::uint8_t> goods = host.goods_list();
    EXPECT_EQ(goods.size(), 12 * data->item_box_tables.items.size());
    EXPECT_FALSE(goods.empty());
    const auto record = host.technique_record(static_cast<std::uint8_t>(data->partner_type));
    ASSERT_TRUE(record);
    EXPECT_EQ(record, move_techniques::MoveTechniques(data->moves).record(data->partner_type));

    SceneHost bare(script_table(*data), map);
    EXPECT_TRUE(bare.goods_list().empty());
    EXPECT_TRUE(bare.price_list().empty());
    EXPECT_FALSE(bare.technique_record(0));
}

}  // namespace
}  // namespace kq::scene_view
