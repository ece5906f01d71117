// What the props' visibility rule reads of the field scene.
#include "game/props/prop_gate.hpp"

#include <gtest/gtest.h>

#include "game/props/field_inputs.hpp"
#include "game/scene_view/overworld.hpp"
#include "support/efe_builder.hpp"

namespace kq::props {
namespace {

TEST(PropGate, FromTheScene) {
    engine::World world;
    EXPECT_FALSE(prop_gate(world));

    world.insert_resource(scene_view::Overworld::create(scene_view::MapField{}, std::nullopt));
    EXPECT_EQ(prop_gate(world), PropGate{});

    auto& scene = *world.resource_mut<scene_view::Overworld>();
    scene.props_hidden = 1;
    world.insert_resource(PhaseGate{3});
    auto gate = prop_gate(world);
    ASSERT_TRUE(gate);
    EXPECT_EQ(gate->props_hidden, 1);
    EXPECT_EQ(gate->sequence_phase, 3);
    EXPECT_FALSE(scene_free_for_props(*gate));

    // A battle in its countdown (no fight or effect engine yet) leaves the
    // props; once both exist the battle holds the scene.
    world.insert_resource(PhaseGate{});
    scene.props_hidden = 0;
    scene.battle.emplace();
    EXPECT_TRUE(props_shown(*prop_gate(world)));
    scene.battle->battle.emplace();
    EXPECT_TRUE(props_shown(*prop_gate(world)));
    scene.battle->effects = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    gate = prop_gate(world);
    EXPECT_EQ(gate->battle_flag, 1);
    EXPECT_FALSE(props_shown(*gate));
}

}  // namespace
}  // namespace kq::props
