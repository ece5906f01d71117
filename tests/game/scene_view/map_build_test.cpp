// The map build in a headless world with a hand-made map: the background
// and its camera, the actors' models with their slot tags, the doors (none
// without the map's images, the double door's second leaf), the map-object
// quads (their corners back on their pixels, no quad for an empty image,
// the materials by blend mode and flags) and the 3D camera.
#include "game/scene_view/map_build.hpp"

#include <cmath>
#include <gtest/gtest.h>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/psx/vram.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "support/mmd_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

// The background is larger than the 320x240 window that shows it, so the scroll matters. With the
// scroll (32, 16) of Built::base the window ends at 32 + 320 = 352 of 384 columns and 16 + 240 =
// 256 of 256 rows, right on the bottom edge.
constexpr std::int32_t kWidth = 384;
constexpr std::int32_t kHeight = 256;

// The camera 1000 units behind and 500 above the origin, looking at it.
map::MapCamera camera() {
    // Map coordinates have y pointing down, hence the -500 for an eye above the origin. The last
    // argument, 256, is the distance to the image plane in pixels; the field of view expected
    // further down follows from it and kHeight.
    map::MapCamera c = map::ViewCamera::look_at({0, -500, -1000}, {0, 0, 0}, 256).value();
    c.width = kWidth;
    c.height = kHeight;
    return c;
}

// A door model: one unlit, untextured triangle with a corner on its origin.
model::TmdModel door_model() {
    // The first vertex has to stay on the model's origin: turning a door about its origin leaves
    // that corner in place, so the double door test can read a leaf's position from it whatever
    // the heading is.
    test::TmdObjectParts object{.vertices = {{0, 0, 0}, {100, 0, 0}, {0, -100, 0}}};
    object.packets.push_back(
        test::packet(test::TmdPolygon{.mode = 0x20, .flag = 1, .colours = {0x404040}, .vertices = {0, 1, 2}}));
    test::TmdParts parts;
    parts.objects.push_back(std::move(object));
    return model::parse_tmd(test::build_tmd(parts)).value();
}

// The current and the closed heading are equal, so the door stands closed. The model number
// decides how many leaves are built: the tests expect one for 14 and two for 10 with heading -5.
MapDoor door(std::uint8_t model, std::int16_t heading) {
    MapDoor d;
    d.object =
        door::DoorObject{.x = 200, .y = 0, .z = 400, .heading = heading, .closed_heading = heading, .model = model};
    d.model = door_model();
    return d;
}

// 8-bit object texels at VRAM x 384 (texture page 0) read through the CLUT at
// row 484 (palette selector 16): index 1 opaque red, index 2 semi-transparent
// green.
constexpr std::uint16_t kRed = 0x001f;
// Bit 15 marks the colour as semi-transparent and 0x03e0 fills the five green bits. kRed has bit
// 15 clear, so its texels are opaque.
constexpr std::uint16_t kSemiGreen = 0x83e0;

// Two 8-bit texels share a 16-bit VRAM word, the even u in the low byte and the odd u in the high
// byte. For u = 9 the word is at x 384 + 4 = 388 and the index goes into its high byte.
void put_texel(vram::Vram& v, std::uint32_t u, std::uint32_t row, std::uint8_t index) {
    std::uint16_t& word = v.pixels()[row * vram::kWidth + 384 + u / 2];
    // The mask keeps the neighbouring texel's byte; without it, writing u = 1 would wipe out u =
    // 0.
    word = static_cast<std::uint16_t>(u % 2 == 0 ? (word & 0xff00) | index : (word & 0x00ff) | (index << 8));
}

vram::Vram object_vram() {
    vram::Vram v = vram::new_vram();
    // The palette lies at the start of row 484, so the x offset in the row is the colour index.
    v.pixels()[484 * vram::kWidth + 1] = kRed;
    v.pixels()[484 * vram::kWidth + 2] = kSemiGreen;
    for (std::uint32_t row = 0; row < 16; ++row) {
        // An image of width 16 at u = 0 gets both kinds of texel, eight columns each, and so needs
        // an opaque and a semi-transparent quad.
        for (std::uint32_t u = 0; u < 16; ++u) put_texel(v, u, row, u < 8 ? 1 : 2);  // red, then green
        // An image at u = 16 has no semi-transparent texel at all, which lets the tests check that
        // no second quad is made for it.
        for (std::uint32_t u = 16; u < 32; ++u) put_texel(v, u, row, 1);             // red only
    }
    return v;
}

// The anchor decides the depth of the quad, not its place on the screen; that comes from the
// placement. The tests rely on anchor_z = 500 for the depth they expect.
map::ObjectImage image(std::uint8_t u, std::uint16_t width, std::uint16_t height, std::uint16_t flags = 0) {
    return map::ObjectImage{.u = u, .width = width, .height = height, .anchor_z = 500, .palette = 16, .flags = flags};
}

map::ObjectPlacement placement(std::vector<std::int16_t> frames, std::int16_t x, std::int16_t y,
                               std::int16_t flags = 0) {
    map::ObjectPlacement p;
    // A frame of -1 names no image, so the slots after the given frames stay unused. The list must
    // not be longer than p.frames, since the copy does not check it.
    p.frames.fill(-1);
    std::copy(frames.begin(), frames.end(), p.frames.begin());
    p.x = x;
    p.y = y;
    p.flags = flags;
    return p;
}

// A world for one build and what that build printed. A test takes base(), changes the parts it is
// about, hands the result to build() and then looks into the world with the helpers below.
struct Built {
    engine::World world;
    std::string out;

    MapScene base() {
        MapScene map;
        map.camera = camera();
        map.scroll = {32, 16};
        // The pixel count has to match the camera's width times height, here 384 * 256 = 98304.
        map.background.assign(std::size_t{kWidth} * kHeight, 0x7fff);
        map.vram = object_vram();
        map.has_images = true;
        return map;
    }
    Status build(MapScene map) {
        // The build receives nothing but the world, so the map has to be in there as a resource
        // first.
        world.insert_resource(std::move(map));
        testing::internal::CaptureStdout();
        Status status = build_map_scene(world);
        out = testing::internal::GetCapturedStdout();
        // Entities queued as commands during the build have to be applied before a test queries
        // for them.
        world.apply_commands();
        return status;
    }
    // Counts the entities that match all the given query terms. Pass filters such as engine::With,
    // since the loop binds nothing but the entity itself.
    template <typename... Terms>
    std::size_t count() {
        std::size_t n = 0;
        for (auto [e] : world.query<Entity, Terms...>()) n += e.is_null() ? 0 : 1;
        return n;
    }
    // The entity must have a Mesh3d whose asset is loaded, as neither lookup is checked. The
    // reference points into the world's assets, so don't keep it beyond the Built.
    const engine::Mesh& mesh(Entity e) {
        return *engine::assets<engine::Mesh>(world).get(world.get<engine::Mesh3d>(e)->mesh);
    }
    const engine::Material& material(Entity e) {
        return *engine::assets<engine::Material>(world).get(world.get<engine::MeshMaterial>(e)->material);
    }
};

TEST(LookRotation, TurnsTheForwardAxisAlongTheDirection) {
    const glm::vec3 forward(0, 0, -1);
    const glm::vec3 up(0, 1, 0);
    // The directions are not unit vectors, and the last two are parallel to the up vector, where a
    // plain cross product with it would be zero.
    const glm::vec3 directions[] = {{0, 0, -1}, {1, 0, 0}, {0, -0.5f, 2}, {3, 4, -5}, {0, 2, 0}, {0, -1, 0}};
    for (const glm::vec3& d : directions) {
        const glm::quat q = look_rotation(d, up);
        const glm::vec3 turned = q * forward;
        EXPECT_NEAR(glm::length(turned - glm::normalize(d)), 0.0f, 1e-5f) << d.x << " " << d.y << " " << d.z;
        const glm::vec3 camera_up = q * up;
        EXPECT_NEAR(glm::dot(camera_up, glm::normalize(d)), 0.0f, 1e-5f);
        // Straight up or down is left out: the camera's up is then horizontal, so its y is 0 and
        // no roll is defined. For (0, 2, 0) the test reads 2 < 2 and skips.
        if (std::abs(d.y) < glm::length(d)) {
            EXPECT_GT(camera_up.y, 0.0f) << "up stays as near to +y as it can";
            EXPECT_NEAR((q * glm::vec3(1, 0, 0)).y, 0.0f, 1e-5f) << "no roll";
        }
    }
    // A zero vector can't be normalised; the result has to be the identity (glm takes w first) and
    // not NaN.
    const glm::quat none = look_rotation(glm::vec3(0), up);
    EXPECT_EQ(none, glm::quat(1, 0, 0, 0));
}

TEST(MapBuild, TheBackgroundAtTheScrollAndThe3DCameraOfTheMapsCamera) {
    Built b;
    ASSERT_TRUE(b.build(b.base()));
    const MapScene& map = b.world.expect_resource<MapScene>();
    EXPECT_TRUE(map.background.empty()) << "the pending pixels are taken";

    for (auto [sprite, transform] :
         b.world.query<const engine::Sprite, const engine::Transform, engine::With<MapBackground>>()) {
        const engine::Image* image = engine::assets<engine::Image>(b.world).get(sprite.image);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width, std::uint32_t(kWidth));
        EXPECT_EQ(image->height, std::uint32_t(kHeight));
        EXPECT_EQ(image->format, engine::ImageFormat::Rgba8Srgb);
        // A sprite is placed by its centre and y points up here, so (192, -128) puts the top-left
        // corner on (0, 0).
        EXPECT_EQ(transform.translation, glm::vec3(kWidth / 2, -kHeight / 2, 0)) << "top-left corner on the origin";
    }
    // The loop above checks nothing if no sprite matches; this count makes sure that it ran, and
    // just once.
    EXPECT_EQ((b.count<engine::With<MapBackground>, engine::With<SceneEntity>>()), 1u);
    const engine::Handle<engine::Image> picture = b.world.expect_resource<ScenePicture>().image;
    for (auto [camera, transform, layers] : b.world.query<const engine::Camera, const engine::Transform,
                                                          const engine::RenderLayers, engine::With<BackgroundView>>()) {
        // The view's centre is the scroll plus half the 320x240 window, with y turned over: (192,
        // -136).
        EXPECT_EQ(transform.translation, glm::vec3(32 + 160, -(16 + 120), 0));
        EXPECT_EQ(camera.target.image, picture);
        EXPECT_TRUE(layers.contains(kBackgroundLayer));
    }

    std::size_t cameras = 0;
    for (auto [camera, projection, transform] : b.world.query<const engine::Camera, const engine::Projection,
                                                              const engine::Transform, engine::With<SceneCamera>>()) {
        ++cameras;
        EXPECT_EQ(camera.order, kViewOrder);
        EXPECT_EQ(camera.target.image, picture);
        ASSERT_TRUE(camera.sub_view);
        // The 3D camera is set up for the full 384x256 picture and renders the scrolled window of
        // it. That keeps the models lined up with the background, which is cut at the same offset.
        EXPECT_EQ(camera.sub_view->full_size, glm::vec2(kWidth, kHeight));
        EXPECT_EQ(camera.sub_view->offset, glm::vec2(32, 16));
        EXPECT_EQ(camera.sub_view->size, glm::vec2(320, 240));
        const auto& perspective = std::get<engine::Perspective>(projection.kind);
        // Half the picture height over the image plane's distance gives atan(0.5), so the whole
        // angle is about 53.13 degrees.
        EXPECT_NEAR(perspective.fov_y, 2 * std::atan(128.0 / 256.0), 1e-6);
        EXPECT_FLOAT_EQ(perspective.near, 0.1f);
        EXPECT_FLOAT_EQ(perspective.far, 1000.0f);
        // Map units become engine units by dividing by 100 and turning over y and z: (0, -500,
        // -1000) gives (0, 5, 10).
        EXPECT_EQ(transform.translation, glm::vec3(0, 5, 10)) << "the eye in engine units";
        const glm::vec3 view = transform.rotation * glm::vec3(0, 0, -1);
        EXPECT_NEAR(glm::length(view - glm::normalize(glm::vec3(0, -5, -10))), 0.0f, 1e-5f) << "toward the reference";
    }
    EXPECT_EQ(cameras, 1u);
}

TEST(MapBuild, PendingModelsBecomeTaggedSceneModelsInTheirSlots) {
    Built b;
    MapScene map = b.base();
    // The type is also the row's index, and the heading is 100 times it, so a tag shows which
    // model it came from: type 5 must arrive with heading 500.
    const auto creature = [](std::uint16_t type) {
        zendrak::CreatureType row;
        row.index = type;
        return SceneModel{row,
                          test::load_creature(test::test_creature(type, "T" + std::to_string(type)),
                                              zendrak::TexturePlacement::of(0x15, 0x7a00, 0, 0))
                              .value(),
                          {},
                          static_cast<std::int16_t>(100 * type)};
    };
    map.models[0] = creature(0);
    map.models[1] = creature(5);
    // The gap checks that a tag carries the index in the list and not a running count: the third
    // model must still get slot 3.
    map.models[3] = creature(7);  // slot 2 stays empty
    ASSERT_TRUE(b.build(std::move(map)));
    for (const auto& m : b.world.expect_resource<MapScene>().models) EXPECT_FALSE(m) << "the list is taken";
    // Keyed by slot, so the checks don't depend on the order in which the query yields the
    // entities.
    std::map<std::uint64_t, SceneModelTag> tags;
    for (auto [e, tag] : b.world.query<Entity, const SceneModelTag, engine::With<puppet::Puppet>>()) {
        tags[tag.slot] = tag;
        EXPECT_TRUE(b.world.has<SceneEntity>(e));
        EXPECT_EQ(b.world.has<TamerModel>(e), tag.slot == 0);
        EXPECT_EQ(b.world.has<PartnerModel>(e), tag.slot == 1);
        EXPECT_EQ(b.world.has<OtherModel>(e), tag.slot > 1);
        EXPECT_EQ(b.world.get<puppet::Puppet>(e)->looped_animation.has_value(), tag.slot > 1)
            << "only the NPCs loop their animation";
    }
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].kind, 0);
    EXPECT_EQ(tags[1].heading, 500);
    EXPECT_EQ(tags[3].kind, 7);
}

TEST(MapBuild, DoorsWithoutTheMapsImagesAreNotBuilt) {
    Built b;
    MapScene map = b.base();
    map.has_images = false;
    map.doors = {door(14, 0), door(10, -5)};
    ASSERT_TRUE(b.build(std::move(map)));
    EXPECT_EQ(b.count<engine::With<DoorProp>>(), 0u);
    // The map has no models or objects, so any mesh here could come only from a door.
    EXPECT_EQ(b.count<engine::With<engine::Mesh3d>>(), 0u);
    // Two doors are left out, yet the line is printed once.
    EXPECT_EQ(b.out, "kq-game: doors without map images\n");
}

TEST(MapBuild, ADoubleDoorWithANegativeSecondAngleHasItsSecondLeaf680TowardMinusZ) {
    Built b;
    MapScene map = b.base();
    // Both doors stand at the same place, so the first leaves must coincide although their
    // headings differ.
    map.doors = {door(14, 100), door(10, -5)};
    ASSERT_TRUE(b.build(std::move(map)));
    EXPECT_EQ(b.out, "");
    std::map<std::pair<std::size_t, std::size_t>, glm::vec3> origins;
    for (auto [e, prop] : b.world.query<Entity, const DoorProp, engine::With<SceneEntity>>()) {
        const auto children = b.world.children_of(e);
        ASSERT_EQ(children.size(), 1u);
        // The leaf's place is already in the vertices of the child's mesh, so vertex 0, the
        // model's origin, gives it directly.
        origins[{prop.door, prop.leaf}] = b.mesh(children[0]).positions[0];
    }
    ASSERT_EQ(origins.size(), 3u) << "one leaf, then two";
    // The model's corner on its origin stands at the leaf's place:
    // (200, 0, 400) in engine units, and 680 toward -z for the second leaf.
    for (const auto& key : {std::pair<std::size_t, std::size_t>{0, 0}, {1, 0}}) {
        EXPECT_NEAR(glm::length(origins[key] - glm::vec3(2, 0, -4)), 0.0f, 1e-5f);
    }
    // 400 - 680 = -280 in map units, and z changes its sign in engine units: 2.8.
    EXPECT_NEAR(glm::length(origins[{1, 1}] - glm::vec3(2, 0, 2.8f)), 0.0f, 1e-5f);
}

TEST(MapBuild, ObjectQuadsStandAtTheirDepthOverTheirPixels) {
    Built b;
    MapScene map = b.base();
    // Image 1 is named by two frames and must still get a single quad.
    map.objects = map::MapObjects{{image(0, 16, 10), image(16, 12, 6)}, {placement({1, 0, 1}, 40, 30)}};
    ASSERT_TRUE(b.build(std::move(map)));
    const map::MapCamera c = camera();
    std::vector<std::size_t> images;
    for (auto [e, quad] : b.world.query<Entity, const MapObjectQuad>()) {
        // Image 0 also has a quad for its green texels; skipping it leaves one quad to check for
        // each image.
        if (quad.semi_transparent) continue;
        images.push_back(quad.image);
        const map::ObjectImage record = quad.image == 0 ? image(0, 16, 10) : image(16, 12, 6);
        const engine::Mesh& mesh = b.mesh(e);
        ASSERT_EQ(mesh.positions.size(), 4u);
        // The corners run top left, top right, bottom left, bottom right, and the two triangles
        // share the diagonal from 1 to 2.
        EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 1, 3}));
        const map::Vec2d corners[4] = {{40, 30},
                                       {40.0 + record.width, 30},
                                       {40, 30.0 + record.height},
                                       {40.0 + record.width, 30.0 + record.height}};
        // The depth is measured along the view direction (0, 500, 1000), whose length is 1118.03.
        // From the eye to the anchor is (0, 500, 1500), so the depth is (250000 + 1500000) /
        // 1118.03 = 1565.2; 391 * 4 = 1564 is the slot's depth.
        for (std::size_t k = 0; k < 4; ++k) {
            const glm::vec3& p = mesh.positions[k];
            // Undoes the change to engine units, since the map camera works in map units.
            const map::Vec3d world = {p.x * 100.0, -p.y * 100.0, -p.z * 100.0};
            // The anchor (0, 0, 500) lies 1565.2 units deep: slot 391, the quad at 1564.
            EXPECT_NEAR(c.to_view_space(world)[2], 1564.0, 0.05);
            // The quad lies deep in the scene, yet it has to be scaled so that it covers exactly
            // its own pixels when projected back.
            const auto seen = map::project_to_image(c, world);
            ASSERT_TRUE(seen);
            EXPECT_NEAR((*seen)[0], corners[k][0], 1e-3) << "corner " << k;
            EXPECT_NEAR((*seen)[1], corners[k][1], 1e-3) << "corner " << k;
        }
    }
    // The query order is not fixed; after sorting, an image built twice would show up as 0, 1, 1.
    std::sort(images.begin(), images.end());
    EXPECT_EQ(images, (std::vector<std::size_t>{0, 1})) << "each image once";
}

TEST(MapBuild, ObjectImagesGetTheirMaterialsOrNoQuad) {
    const struct {
        const char* what;
        // The width is an unsigned 16-bit field, but 0x8010 read as a signed value is -32752,
        // which counts as empty just like 0.
        map::ObjectImage image;
        std::int16_t placement_flags;
        std::size_t opaque;
        // Empty where no semi-transparent quad may exist, be it that the image has no such texels,
        // that flag 4 makes them opaque or that nothing is drawn.
        std::optional<engine::AlphaMode> semi;
        float semi_alpha;
    } cases[] = {
        {"zero width", image(0, 0, 10), 0, 0, std::nullopt, 0},
        {"zero height", image(0, 16, 0), 0, 0, std::nullopt, 0},
        {"a width negative as a 16-bit value", image(0, 0x8010, 10), 0, 0, std::nullopt, 0},
        {"in front of everything: no quad", image(0, 16, 10), 0x80, 0, std::nullopt, 0},
        {"only opaque texels", image(16, 16, 10), 0, 1, std::nullopt, 0},
        {"flags 4: the semi-transparent texels are opaque", image(0, 16, 10, 4), 0, 1, std::nullopt, 0},
        {"mode 0 blends at a half", image(0, 16, 10, 0), 0, 1, engine::AlphaMode::Blend, 0.5f},
        {"mode 1 adds", image(0, 16, 10, 1), 0, 1, engine::AlphaMode::Add, 1.0f},
        {"mode 2 multiplies", image(0, 16, 10, 2), 0, 1, engine::AlphaMode::Multiply, 1.0f},
        {"mode 3 adds a quarter", image(0, 16, 10, 3), 0, 1, engine::AlphaMode::Add, 0.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Built b;
        MapScene map = b.base();
        // With one image in one placement there is at most one quad of each kind, so the loop
        // below can keep a single semi-transparent material.
        map.objects = map::MapObjects{{c.image}, {placement({0}, 40, 30, c.placement_flags)}};
        ASSERT_TRUE(b.build(std::move(map)));
        std::size_t opaque = 0;
        std::optional<engine::AlphaMode> semi;
        float semi_alpha = 0;
        for (auto [e, quad] : b.world.query<Entity, const MapObjectQuad, engine::With<SceneEntity>>()) {
            const engine::Material& m = b.material(e);
            EXPECT_FALSE(m.cull_back_faces);
            if (quad.semi_transparent) {
                semi = m.alpha_mode;
                semi_alpha = m.base_color.a;
            } else {
                ++opaque;
                // The opaque quad's image has alpha 0 where the semi-transparent texels were;
                // masking leaves those pixels out.
                EXPECT_EQ(m.alpha_mode, engine::AlphaMode::Mask);
            }
        }
        EXPECT_EQ(opaque, c.opaque);
        EXPECT_EQ(semi, c.semi);
        if (semi) {
            EXPECT_FLOAT_EQ(semi_alpha, c.semi_alpha);
        }
    }
}

TEST(ObjectImages, TheSemiTransparentTexelsOfMode2AreInverted) {
    const vram::Vram v = object_vram();
    // Reads a texel of the first row, four bytes each in the order red, green, blue, alpha.
    const auto texel = [](const engine::Image& image, std::uint32_t x) {
        const std::uint8_t* p = image.data.data() + 4 * x;
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    const ObjectImages plain = object_images(image(0, 16, 10, 1), v).value();
    ASSERT_TRUE(plain.semi_transparent);
    EXPECT_EQ(texel(plain.opaque, 0), (std::array<int, 4>{255, 0, 0, 255}));
    // Column 8 is the first green one: it is cut out of the opaque image and appears in the other.
    EXPECT_EQ(texel(plain.opaque, 8), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(texel(*plain.semi_transparent, 8), (std::array<int, 4>{0, 255, 0, 255}));
    const ObjectImages inverted = object_images(image(0, 16, 10, 2), v).value();
    ASSERT_TRUE(inverted.semi_transparent);
    // Each colour channel becomes 255 minus itself, so green (0, 255, 0) turns into (255, 0, 255),
    // and alpha stays. Multiplied over the background, this takes the green away from it.
    EXPECT_EQ(texel(*inverted.semi_transparent, 8), (std::array<int, 4>{255, 0, 255, 255}));
    EXPECT_EQ(texel(inverted.opaque, 0), (std::array<int, 4>{255, 0, 0, 255})) << "the opaque texels keep theirs";
}

}  // namespace
}  // namespace kq::scene_view
