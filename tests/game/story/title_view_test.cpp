// The spawn of a posed creature model.
#include "game/story/title_view.hpp"

#include <gtest/gtest.h>

#include "engine/transform.hpp"
#include "game/props/puppet.hpp"
#include "support/error_text.hpp"
#include "support/mmd_builder.hpp"

namespace kq::title_view {
namespace {

constexpr zendrak::TexturePlacement kPlacement = zendrak::TexturePlacement::of(0x0015, 0x7a01, 0, 128);

struct Stores {
    engine::World world;
    engine::Commands commands = world.commands();
    Result<engine::Entity> spawn(zendrak::CreatureModel model, bool animate, std::uint8_t animation) {
        auto spawned =
            spawn_model(commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                        engine::assets<engine::Image>(world), std::move(model), animate, animation);
        world.apply_commands();
        return spawned;
    }
};

// The root stands at the identity (scale 1, not the 1/128 of the console's
// fixed point: the builders already divide by 100), with the puppet and its
// known animation; the children are the model's groups.
TEST(SpawnModel, IdentityRootWithPuppetAndParts) {
    const struct {
        bool animate;
        std::uint8_t animation;
        std::optional<std::uint8_t> looped, current;
    } cases[] = {{true, 1, 1, 1}, {false, 1, std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        Stores s;
        const auto root =
            s.spawn(test::load_creature(test::test_creature(1, "VELK"), kPlacement).value(), c.animate, c.animation);
        ASSERT_TRUE(root) << root.error().message;
        EXPECT_EQ(*s.world.get<engine::Transform>(*root), engine::Transform{});
        EXPECT_EQ(*s.world.get<engine::Visibility>(*root), engine::Visibility::Inherited);
        const puppet::Puppet& p = *s.world.get<puppet::Puppet>(*root);
        EXPECT_EQ(p.looped_animation, c.looped);
        EXPECT_EQ(s.world.get<ModelAnimation>(*root)->current, c.current);
        ASSERT_EQ(p.parts.size(), 1u);  // the creature's three triangles share one texture
        EXPECT_EQ(p.parts[0].triangles, (std::vector<std::uint32_t>{0, 1, 2}));
        ASSERT_EQ(s.world.children_of(*root).size(), 1u);
        EXPECT_EQ(s.world.get<engine::Mesh3d>(s.world.children_of(*root)[0])->mesh, p.parts[0].mesh);
    }
}

// A texture page of the reserved depth: the error, and no entity or asset.
TEST(SpawnModel, AFailedBuildLeavesNothing) {
    Stores s;
    zendrak::CreatureModel model = test::load_creature(test::test_creature(1, "VELK"), kPlacement).value();
    model.objects.objects[2].primitives[0].words[1] |= 0x180u << 16;
    const auto root = s.spawn(std::move(model), true, 0);
    EXPECT_EQ(test::error_of(root), "reserved texture depth in TSB 0x0195");
    EXPECT_EQ(s.world.entity_count(), 0u);
    EXPECT_TRUE(engine::assets<engine::Mesh>(s.world).empty());
    EXPECT_TRUE(engine::assets<engine::Material>(s.world).empty());
    EXPECT_TRUE(engine::assets<engine::Image>(s.world).empty());
}

}  // namespace
}  // namespace kq::title_view
