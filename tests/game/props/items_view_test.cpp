// Item props in a headless world with a hand-made camera and VRAM: slot
// placement, the sprite size, the drop system's trace lines and entities,
// and the thrown item.
#include "game/props/items_view.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/transform.hpp"
#include "formats/menus/item_box.hpp"
#include "game/scene_view/map_scene.hpp"
#include "support/vram_builder.hpp"

namespace kq::items_view {
namespace {

using engine::Entity;
using scene::PlacedItem;

// The camera stands at z -1000 looking along +z with focal length 200: an
// item at (x, 0, z) has depth z + 1000.
map::MapCamera camera() { return map::ViewCamera::look_at({0, 0, -1000}, {0, 0, 0}, 200).value(); }

TEST(PlaceItem, TilesAndAFullField) {
    const struct {
        std::array<std::int32_t, 3> position;
        std::int16_t column, row, x, z;
    } cases[] = {
        {{-150, 7, 0}, 48, 50, -150, 0}, {{150, 0, 0}, 51, 50, 150, 0}, {{0, 0, 150}, 50, 48, 0, 150},
        {{0, 0, -150}, 50, 51, 0, -150}, {{-99, 0, 1}, 49, 49, -99, 1}, {{65536 + 150, 0, 0}, 51, 50, 150, 0},
    };
    for (const auto& c : cases) {
        scene::PlacedItems slots{};
        slots[0].used = true;
        ASSERT_EQ(place_item(slots, 0x21, c.position), 1u);
        EXPECT_EQ(slots[1], (PlacedItem{true, c.column, c.row, c.x, 0, c.z, 0x21}))
            << c.position[0] << ", " << c.position[2];
    }
    scene::PlacedItems full{};
    for (PlacedItem& s : full) s.used = true;
    const auto before = full;
    EXPECT_EQ(place_item(full, 3, {0, 0, 0}), std::nullopt);
    EXPECT_EQ(full, before);
}

// Size in pixels 25600 / (depth rounded down to a multiple of 4); 15 columns
// in the sheet's last column, 15 rows past item 239, 15 x 15 above 31 pixels.
TEST(ItemSprite, SizesAndLimits) {
    const struct {
        std::uint8_t item;
        std::int32_t z;
        std::optional<std::int64_t> size;
        std::uint32_t width, height;
    } cases[] = {
        {1, 0, 25, 16, 16},           {15, 0, 25, 15, 16},         {31, 3, 25, 15, 16},
        {240, 0, 25, 16, 15},         {1, -200, 32, 15, 15},       {1, -196, 31, 16, 16},
        {1, -985, {}, 0, 0},          {1, -984, 1600, 15, 15},     {1, 25600 - 1000, 1, 16, 16},
        {1, 25601 - 1000, 1, 16, 16}, {1, 25604 - 1000, {}, 0, 0},
    };
    for (const auto& c : cases) {
        const auto sprite = item_sprite(camera(), {0, 0, c.z}, c.item);
        ASSERT_EQ(sprite.has_value(), c.size.has_value()) << "item " << int(c.item) << " z " << c.z;
        if (!sprite) continue;
        EXPECT_EQ(sprite->depth, c.z + 1000);
        EXPECT_EQ(sprite->size, *c.size) << "z " << c.z;
        EXPECT_EQ(sprite->icon_width, c.width) << "item " << int(c.item) << " z " << c.z;
        EXPECT_EQ(sprite->icon_height, c.height) << "item " << int(c.item) << " z " << c.z;
    }
}

struct Field {
    engine::World world;

    Field() {
        scene_view::MapScene map;
        map.camera = camera();
        for (std::uint32_t v = 0; v < 256; ++v) {
            test::put_texels4(map.vram, item_box::kIconPage, 0, v, std::vector<std::uint8_t>(256, 1));
        }
        test::put_clut(map.vram, item_box::kIconClut, {0, 0x7fff});
        world.insert_resource(std::move(map));
        world.insert_resource(props::PendingDrops{});
    }
    std::string run() {
        testing::internal::CaptureStdout();
        const Status status = drop_system(world);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(status);
        return out;
    }
    void drop(std::uint8_t item, std::array<std::int32_t, 3> position) {
        world.resource_mut<props::PendingDrops>()->drops.push_back({item, position});
    }
    PlacedItem& slot(std::size_t i) { return world.resource_mut<scene_view::MapScene>()->items[i]; }
    std::vector<std::pair<Entity, ItemProp>> props() {
        std::vector<std::pair<Entity, ItemProp>> out;
        for (auto [e, p] : world.query<Entity, const ItemProp>()) out.emplace_back(e, p);
        return out;
    }
};

// Drops are placed with their trace lines and drawn the same frame; a full
// field loses the eleventh; a slot's prop goes the frame after the slot
// empties or changes its item.
TEST(DropSystem, TraceLinesSlotsAndProps) {
    Field f;
    f.drop(0x05, {-150, 0, 150});
    EXPECT_EQ(f.run(), "Item 0x05 dropped at (-150, 0, 150) (slot 0)\n\nItem slot 0 drawn\n");
    EXPECT_TRUE(f.world.resource<props::PendingDrops>()->drops.empty());
    auto props = f.props();
    ASSERT_EQ(props.size(), 1u);
    EXPECT_EQ(props[0].second.slot, 0u);
    EXPECT_EQ(props[0].second.item, 5);
    const Entity first = props[0].first;
    const engine::Mesh& mesh = *engine::assets<engine::Mesh>(f.world).get(f.world.get<engine::Mesh3d>(first)->mesh);
    ASSERT_EQ(mesh.positions.size(), 4u);
    // Depth 1150: a 22-pixel square (25600 / 1148) facing the camera at the
    // item's depth, 22 pixels at focal length 200 being 126.5 units across.
    const float side = 22.0f * 1150.0f / 200.0f / 100.0f;
    EXPECT_NEAR(mesh.positions[1].x - mesh.positions[0].x, side, 1e-4);
    EXPECT_NEAR(mesh.positions[0].y - mesh.positions[2].y, side, 1e-4);
    EXPECT_NEAR(mesh.positions[0].z, -1.5f, 1e-4);
    EXPECT_NEAR(mesh.positions[3].z, -1.5f, 1e-4);
    EXPECT_NEAR((mesh.positions[0].x + mesh.positions[3].x) / 2, -1.5f, 1e-4);
    EXPECT_EQ(mesh.uvs, (std::vector<glm::vec2>{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
    const engine::Material& m =
        *engine::assets<engine::Material>(f.world).get(f.world.get<engine::MeshMaterial>(first)->material);
    EXPECT_EQ(m.alpha_mode, engine::AlphaMode::Mask);
    EXPECT_FALSE(m.cull_back_faces);
    EXPECT_EQ(m.base_color, engine::Color::white());
    const engine::Image& icon = *engine::assets<engine::Image>(f.world).get(*m.base_color_texture);
    EXPECT_EQ(icon.width, 16u);
    EXPECT_EQ(icon.format, engine::ImageFormat::Rgba8Linear);
    EXPECT_EQ(icon.data[3], 255);

    EXPECT_EQ(f.run(), "");
    EXPECT_EQ(f.props().size(), 1u);

    for (std::uint8_t i = 1; i < 11; ++i) f.drop(i, {100 * i, 0, 0});
    f.drop(0x2a, {0, 0, 0});
    const std::string out = f.run();
    EXPECT_NE(out.find("Item 0x0a dropped at (1000, 0, 0) (slot 10)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Item 0x2a dropped: no free slot\n"), std::string::npos) << out;
    EXPECT_EQ(f.props().size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) EXPECT_NE(f.slot(i).item, 0x2a);

    const std::size_t images = engine::assets<engine::Image>(f.world).size();
    f.slot(0).used = false;
    EXPECT_EQ(f.run(), "");
    EXPECT_FALSE(f.world.alive(first));
    EXPECT_EQ(f.props().size(), 10u);
    EXPECT_EQ(engine::assets<engine::Image>(f.world).size(), images - 1);
    f.slot(0).used = true;
    f.slot(0).item = 0x07;
    EXPECT_EQ(f.run(), "\nItem slot 0 drawn\n");
    f.slot(0).item = 0x08;
    EXPECT_EQ(f.run(), "\nItem slot 0 drawn\n");
    int in_slot_0 = 0;
    for (const auto& [e, p] : f.props()) {
        if (p.slot == 0) {
            ++in_slot_0;
            EXPECT_EQ(p.item, 0x08);
        }
    }
    EXPECT_EQ(in_slot_0, 1);
}

// While the field is not shown, drops are placed but no prop is made; an
// item too close to the camera waits for a frame in which it can be drawn.
TEST(DropSystem, HiddenFieldAndItemsTooClose) {
    Field f;
    f.world.insert_resource(props::FieldShown{false});
    f.drop(0x05, {0, 0, 0});
    EXPECT_EQ(f.run(), "Item 0x05 dropped at (0, 0, 0) (slot 0)\n");
    EXPECT_EQ(f.run(), "");
    EXPECT_TRUE(f.props().empty());
    f.world.insert_resource(props::FieldShown{true});
    f.slot(0).z = -990;
    EXPECT_EQ(f.run(), "");
    EXPECT_TRUE(f.props().empty());
    f.slot(0).z = 0;
    EXPECT_EQ(f.run(), "\nItem slot 0 drawn\n");
}

// The thrown item is made anew on the frames in which the throw changed, and
// only then.
TEST(ThrownItem, FollowsTheThrow) {
    engine::App app;
    Field f;
    engine::World& world = app.world();
    world.insert_resource(std::move(*f.world.remove_resource<scene_view::MapScene>()));
    world.insert_resource(props::ThrowState{});
    app.add_system(engine::Update, thrown_item_system).run_if(engine::resource_changed<props::ThrowState>());
    const auto thrown = [&] {
        std::vector<Entity> out;
        for (auto [e] : world.query<Entity, engine::With<ThrownProp>>()) out.push_back(e);
        return out;
    };
    app.update();
    EXPECT_TRUE(thrown().empty());
    *world.resource_mut<props::ThrowState>() = props::ThrowState{true, 0x03, {0, 0, 0}};
    app.update();
    const std::vector<Entity> first = thrown();
    ASSERT_EQ(first.size(), 1u);
    app.update();
    EXPECT_EQ(thrown(), first);  // nothing changed: the system did not run
    world.resource_mut<props::ThrowState>()->position = {100, 0, 0};
    app.update();
    const std::vector<Entity> second = thrown();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_FALSE(world.alive(first[0]));
    world.resource_mut<props::ThrowState>()->throwing = false;
    app.update();
    EXPECT_TRUE(thrown().empty());
}

}  // namespace
}  // namespace kq::items_view
