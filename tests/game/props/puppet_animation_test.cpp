// The puppet animation system on the test creature: looping and resting,
// blink, texture moves on a puppet's own VRAM, hide levels, sound events and
// errors.
#include <gtest/gtest.h>

#include "engine/transform.hpp"
#include "formats/psx/anim.hpp"
#include "game/props/puppet.hpp"
#include "support/error_text.hpp"
#include "support/mmd_builder.hpp"

namespace kq::puppet {
namespace {

using engine::Assets;
using engine::Entity;
using engine::Image;
using engine::Mesh;

// The partner's texture place: page 0x15 (x 320, y 256), v offset 128.
constexpr zendrak::TexturePlacement kPlacement = zendrak::TexturePlacement::of(0x0015, 0x7a01, 0, 128);

zendrak::CreatureModel creature(std::optional<std::uint8_t> animation) {
    zendrak::CreatureModel model = test::load_creature(test::test_creature(1, "VELK"), kPlacement).value();
    if (animation) {
        EXPECT_TRUE(anim::start_animation(model.player, *animation).value());
    }
    return model;
}

struct PuppetWorld {
    engine::World world;
    AnimatePuppets animate;

    Entity spawn(zendrak::CreatureModel model) {
        const model::PosedMesh posed = zendrak::posed_mesh(model).value();
        const Entity root = world.spawn(engine::Transform{});
        engine::Commands commands = world.commands();
        auto parts = build_puppet(commands, meshes(), engine::assets<engine::Material>(world), images(),
                                  posed.triangles, model.vram, root, std::nullopt)
                         .value();
        world.apply_commands();
        Puppet puppet(std::move(model));
        puppet.parts = std::move(parts);
        world.insert(root, std::move(puppet));
        return root;
    }
    Status run() { return animate(world); }
    Puppet& puppet(Entity e) { return *world.get_mut<Puppet>(e); }
    const Puppet& view(Entity e) { return *world.get<Puppet>(e); }
    Assets<Mesh>& meshes() { return engine::assets<Mesh>(world); }
    Assets<Image>& images() { return engine::assets<Image>(world); }
    std::uint64_t mesh_version(Entity e) { return meshes().version(view(e).parts.at(0).mesh); }
    std::uint64_t image_version(Entity e) { return images().version(*view(e).parts.at(0).image); }
};

// A finished animation with a looped one restarts on the next step; without
// one the puppet stays as it is and costs nothing until a pose is asked for.
TEST(AnimatePuppets, LoopedRestartAndRest) {
    PuppetWorld w;
    const Entity looped = w.spawn(creature(1));
    w.puppet(looped).looped_animation = 1;
    const Entity once = w.spawn(creature(1));
    // Animation 1 runs 10 frames.
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(w.run());
    EXPECT_EQ(w.view(looped).model.player.state, anim::kStateEnded);
    EXPECT_EQ(w.view(once).model.player.state, anim::kStateEnded);
    EXPECT_TRUE(w.view(once).posed);

    const std::uint64_t rested = w.mesh_version(once);
    const std::uint64_t moving = w.mesh_version(looped);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.view(looped).model.player.state, anim::kStatePlaying);
    EXPECT_EQ(w.view(looped).model.player.animation, 1);
    EXPECT_EQ(w.view(looped).model.player.frame, 2);
    EXPECT_GT(w.mesh_version(looped), moving);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.run());
    EXPECT_EQ(w.mesh_version(once), rested);

    w.puppet(once).pose_requested = true;
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.mesh_version(once), rested + 1);
    EXPECT_FALSE(w.view(once).pose_requested);
    ASSERT_TRUE(w.run());
    EXPECT_EQ(w.mesh_version(once), rested + 1);
}

// The blink copies (x, y + d, width, 32) to (x, y) on even counters while the
// animation plays: d = 96, 32, 64, 96, 64, 32 on counters 0, 2, .. 10.
TEST(AnimatePuppets, BlinkFollowsTheFrameCounter) {
    const std::optional<std::uint16_t> offsets[12] = {96, {}, 32, {}, 64, {}, 96, {}, 64, {}, 32, {}};
    for (std::uint16_t counter = 0; counter < 12; ++counter) {
        EXPECT_EQ(blink_offset(counter), offsets[counter]) << "counter " << counter;
    }

    PuppetWorld w;
    const Entity playing = w.spawn(creature(0));
    const Entity resting = w.spawn(creature(std::nullopt));
    for (const Entity e : {playing, resting}) {
        Puppet& p = w.puppet(e);
        p.blink = Blink{.enabled = true, .x = 600, .y = 0, .width = 4};
        for (const std::uint16_t d : {32, 64, 96}) p.model.vram.pixels()[d * vram::kWidth + 600] = d;
    }
    for (std::uint16_t counter = 0; counter < 12; ++counter) {
        w.world.insert_resource(SceneFrameCounter{counter});
        for (const Entity e : {playing, resting}) {
            w.puppet(e).model.vram.pixels()[600] = 0;
            w.puppet(e).pose_requested = true;
        }
        ASSERT_TRUE(w.run());
        EXPECT_EQ(w.view(playing).model.vram.pixel(600, 0), offsets[counter].value_or(0)) << "counter " << counter;
        EXPECT_EQ(w.view(resting).model.vram.pixel(600, 0), 0) << "counter " << counter;
    }
}

// Animation 0 moves one VRAM pixel a frame from its second frame: the
// puppet's own page images are cut again in that step; another puppet's
// VRAM and images stay as they were.
TEST(AnimatePuppets, TextureMovesRecutOnlyThatPuppet) {
    PuppetWorld w;
    const Entity walking = w.spawn(creature(0));
    const Entity still = w.spawn(creature(std::nullopt));
    const auto texel = [&](Entity e, std::uint32_t u) {
        const Image& image = *w.images().get(*w.view(e).parts.at(0).image);
        const std::size_t at = (128u * 256u + u) * 4u;
        return std::array<std::uint8_t, 4>{image.data[at], image.data[at + 1], image.data[at + 2], image.data[at + 3]};
    };
    ASSERT_NE(texel(walking, 8), texel(walking, 0));
    w.puppet(still).pose_requested = true;
    ASSERT_TRUE(w.run());  // frame 1: no move yet
    const std::uint64_t walking_image = w.image_version(walking);
    const std::uint64_t still_image = w.image_version(still);
    EXPECT_NE(texel(walking, 8), texel(walking, 0));

    w.puppet(still).pose_requested = true;
    ASSERT_TRUE(w.run());
    // The 1 x 1 move from the texture origin (320, 384) to (322, 384) copies
    // texels 0..3 of row 128 onto texels 8..11.
    EXPECT_EQ(w.view(walking).model.vram.pixel(322, 384), w.view(walking).model.vram.pixel(320, 384));
    EXPECT_GT(w.image_version(walking), walking_image);
    EXPECT_EQ(texel(walking, 8), texel(walking, 0));
    EXPECT_EQ(w.image_version(still), still_image);
    EXPECT_NE(w.view(still).model.vram.pixel(322, 384), w.view(still).model.vram.pixel(320, 384));
    EXPECT_NE(texel(still, 8), texel(still, 0));
}

// Hide levels against hide limits (the level of layer 3 set, the others 0):
// nothing hides without limits; an object past the list has the limit 16.
TEST(AnimatePuppets, HideLimits) {
    const auto triangle = [](std::uint8_t object, std::uint16_t layer) {
        MeshTriangle t;
        t.object = object;
        t.layer = layer;
        return t;
    };
    const struct {
        std::optional<std::vector<std::uint8_t>> limits;
        std::int8_t level;
        MeshTriangle triangle;
        bool hidden;
    } cases[] = {
        {std::nullopt, 127, triangle(1, 3), false},
        {std::vector<std::uint8_t>{16, 0}, 0, triangle(0, 3), false},
        {std::vector<std::uint8_t>{16, 0}, 0, triangle(1, 3), true},
        {std::vector<std::uint8_t>{16, 0}, -1, triangle(1, 3), false},
        {std::vector<std::uint8_t>{16, 0}, 15, triangle(5, 3), false},
        {std::vector<std::uint8_t>{16, 0}, 16, triangle(5, 3), true},
        {std::vector<std::uint8_t>{16, 5}, 5, triangle(1, 0x33), true},  // the low bits name layer 3
        {std::vector<std::uint8_t>{16, 5}, 5, triangle(1, 0x34), false},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        Puppet p(creature(std::nullopt));
        p.hide_limits = cases[i].limits;
        p.hide_levels[3] = cases[i].level;
        EXPECT_EQ(triangle_hidden(p, cases[i].triangle), cases[i].hidden) << "case " << i;
    }

    // On the creature: its three objects' triangles share one part, in bone
    // order; object 1's is collapsed to the origin.
    PuppetWorld w;
    const Entity e = w.spawn(creature(std::nullopt));
    w.puppet(e).hide_limits = std::vector<std::uint8_t>{16, 0};
    w.puppet(e).pose_requested = true;
    ASSERT_TRUE(w.run());
    const Mesh& mesh = *w.meshes().get(w.view(e).parts.at(0).mesh);
    ASSERT_EQ(mesh.positions.size(), 9u);
    for (std::size_t v = 0; v < 9; ++v) {
        EXPECT_EQ(mesh.positions[v] == glm::vec3(0.0f), (v >= 3 && v < 6) || v == 0) << "vertex " << v;
    }
}

// Sound events are appended in order; the list starts afresh only when it
// already holds more than 32 values.
TEST(AnimatePuppets, SoundEventList) {
    const struct { std::size_t before, after; } cases[] = {{0, 1}, {32, 33}, {33, 1}};
    for (const auto& c : cases) {
        PuppetWorld w;
        const Entity e = w.spawn(creature(1));
        w.puppet(e).sound_events.assign(c.before, 7);
        // Animation 1's cue 0x0102 comes at frame 5.
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(w.run());
        ASSERT_EQ(w.view(e).sound_events.size(), c.after) << "before " << c.before;
        EXPECT_EQ(w.view(e).sound_events.back(), 0x0102);
    }
}

// An error ends the run: the puppets after it keep their frame.
TEST(AnimatePuppets, AnErrorEndsTheRun) {
    PuppetWorld w;
    const Entity broken = w.spawn(creature(std::nullopt));
    w.puppet(broken).looped_animation = 7;
    const Entity after = w.spawn(creature(0));
    const std::uint64_t version = w.mesh_version(after);
    EXPECT_EQ(test::error_of(w.run()), "animation 7 outside the 3-entry table");
    EXPECT_EQ(w.mesh_version(after), version);
    EXPECT_EQ(w.view(after).model.player.frame, 1);
}

}  // namespace
}  // namespace kq::puppet
