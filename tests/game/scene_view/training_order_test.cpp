// A script's training order through the scene's host: which gyms each map
// takes, what the order carries, and that a refused order leaves the map
// scene as it was.

#include "game/scene_view/training_order.hpp"

#include <gtest/gtest.h>

#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/scene_host.hpp"

namespace kq::scene_view {
namespace {

TEST(TrainingOrderRoutine, TheGymMustFitTheMap) {
    const struct {
        std::uint16_t map;
        std::uint8_t gym;
        bool taken;
    } cases[] = {
        {112, 0, true},  {112, 3, true}, {112, 5, true}, {112, 6, false},  // the gym map: any gym
        {99, 0, true},   {99, 3, true},  {99, 1, false}, {107, 0, true},  {107, 1, true},
        {107, 2, false}, {108, 2, true}, {108, 3, true}, {108, 0, false}, {165, 4, true},
        {165, 5, false}, {99, 5, false}, {30, 0, false}, {113, 1, false}, {165, 255, false},
    };
    for (const auto& c : cases) {
        MapScene map;
        map.map_id = c.map;
        SceneHost host(vm::ScriptTable{}, map);
        vm::Pstats pstats{};
        pstats[254] = c.gym;
        pstats[246] = 1;
        EXPECT_EQ(host.start_scene_event(7, pstats), c.taken) << "map " << c.map << " gym " << int(c.gym);
        const TrainingOrder want = c.taken ? TrainingOrder{1, c.gym, 1} : TrainingOrder{};
        EXPECT_EQ(map.training_order, want) << "map " << c.map << " gym " << int(c.gym);
    }
}

TEST(TrainingOrderRoutine, TheOrderCarriesTheBonusTryFlagAsTheScriptSetIt) {
    for (const std::uint8_t bonus : {0, 1, 7}) {
        MapScene map;
        map.map_id = 112;
        SceneHost host(vm::ScriptTable{}, map);
        vm::Pstats pstats{};
        pstats[254] = 2;
        pstats[246] = bonus;
        ASSERT_TRUE(host.start_scene_event(7, pstats));
        EXPECT_EQ(map.training_order, (TrainingOrder{1, 2, bonus}));
        EXPECT_FALSE(map.naming_request.pending) << "routine 7 is not the naming screen";
    }
}

}  // namespace
}  // namespace kq::scene_view
