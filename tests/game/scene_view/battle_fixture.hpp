#pragma once
// A battle ground in a headless world for the scene's battle tests: a map
// camera looking down on the ground, an open collision grid, the test
// disc's data set with a fighting creature type, and actors of the fighter
// creature spawned by slot; the host of a frame over them.

#include <gtest/gtest.h>

#include "engine/world.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/battle_host.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/test_disc_data.hpp"
#include "support/mmd_builder.hpp"

namespace kq::test {

// The creature type the fighters are (the battle builder's move table
// knows it).
inline constexpr std::uint16_t kFighterType = 5;

// The camera 7000 units above and 5000 behind `centre`, looking at it with
// a focal length of 256 over a 320 x 240 background: the ground about the
// centre, some 6000 units across, lies on the screen.
inline map::MapCamera battle_camera(std::array<std::int32_t, 3> centre = {1350, 0, 750}) {
    map::MapCamera c =
        map::ViewCamera::look_at({double(centre[0]), double(centre[1]) - 7000, double(centre[2]) - 5000}, centre, 256)
            .value();
    c.width = 320;
    c.height = 240;
    return c;
}

struct BattleGround {
    engine::World world;
    scene_view::MapScene map;
    scene_view::MapField field;
    main::GameData& data = shared_data();
    battle::RngCell rng{0x1234};
    std::array<std::uint32_t, 2> pair{};
    scene_view::BattleHostState state;

    BattleGround() {
        map.camera = battle_camera();
        field.collision.assign(100 * 100, 0);
    }

    // The test disc's data set, loaded once, with the fighter type's sizes.
    static main::GameData& shared_data() {
        static main::GameData data = [] {
            main::GameData d = load_test_disc_data().value();
            zendrak::CreatureType& type = d.creature_types.at(kFighterType);
            type.radius = 50;
            type.second_size = 80;
            return d;
        }();
        return data;
    }

    // An actor of the fighter creature on `slot`, standing at `position`.
    engine::Entity spawn(std::uint64_t slot, battle::Position position, std::int16_t heading = 0,
                         std::uint16_t kind = kFighterType) {
        auto model = load_creature(fighter_creature(kind, "FIGHT"), zendrak::TexturePlacement::of(0x15, 0x7a00, 0, 0));
        EXPECT_TRUE(model) << (model ? "" : model.error().message);
        EXPECT_TRUE(zendrak::place_and_idle(*model, position, heading));
        auto e =
            scene_view::spawn_scene_model(world, slot, std::move(*model), heading, static_cast<std::int16_t>(kind));
        EXPECT_TRUE(e);
        world.apply_commands();
        return *e;
    }

    scene_view::ActorQuery actors() {
        return world.query<engine::Entity, engine::Mut<puppet::Puppet>, const scene_view::SceneModelTag,
                           engine::Maybe<const engine::Visibility>>();
    }

    // One frame of every actor's animation, as the scene's animation system
    // plays them (a walk carries its actor on).
    void play_animations() {
        for (auto row : actors()) (void)anim::advance_frame(scene_view::actor_puppet(row).model.player);
    }

    puppet::Puppet& puppet(engine::Entity e) { return *world.get_mut<puppet::Puppet>(e); }
    anim::AnimPlayer& player(engine::Entity e) { return puppet(e).model.player; }
};

}  // namespace kq::test
