/*
 * Turns a loaded map into entities, placed so that the flat background and the 3D parts line up.
 * `build_map_scene` is the entry: it makes the picture that the cameras draw into, readies the
 * door texture cache, then runs the background, model, door, object and camera steps in turn. The
 * background pixels and the pending models are moved out of `MapScene` as they are built, so a
 * loaded map can be built once; the later steps only read it. The background has its own scroll
 * camera, while the 3D camera cuts the same scroll window out of the full frame.
 */
#include "game/scene_view/map_build.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/tim.hpp"
#include "formats/script/map_object.hpp"
#include "formats/script/scene_helpers.hpp"
#include "game/scene_view/doors.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/scene_view/trace.hpp"
#include "game/story/title_view.hpp"

namespace kq::scene_view {

using engine::Entity;
using engine::Handle;

// Flipping both y and z is a half turn about x, so triangle winding is kept. The game point (250,
// -100, 400) becomes (2.5, 1, -4).
glm::vec3 to_engine(const map::Vec3d& p) {
    return glm::vec3(static_cast<float>(p[0] / 100.0), static_cast<float>(-p[1] / 100.0),
                     static_cast<float>(-p[2] / 100.0));
}

glm::quat look_rotation(const glm::vec3& direction, const glm::vec3& up) {
    const float length = glm::length(direction);
    // The negated test also catches a NaN length, which `length <= 0` would let through; dividing
    // by it or by zero would spread NaN into the rotation.
    if (!(length > 0.0f) || !std::isfinite(length)) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const glm::vec3 forward = direction / length;
    glm::vec3 right = glm::cross(forward, up);
    // The cross product shrinks to nothing as the direction nears the up vector, and normalizing
    // it would then divide by almost zero.
    if (!(glm::length(right) > 1e-6f)) {
        // Looking along the up vector: any axis square to the direction.
        const glm::vec3 other = std::abs(forward.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1);
        // The 0.9 bound keeps the chosen axis well away from the direction. Looking straight down,
        // (0, -1, 0), takes the x axis and gives right = (0, 0, 1).
        right = glm::cross(forward, other);
    }
    right = glm::normalize(right);
    // Both inputs are unit vectors at right angles by now, so the result needs no normalizing; it
    // is `up` with its part along the view removed.
    const glm::vec3 true_up = glm::cross(right, forward);
    // Columns: the camera's x (right), y (up) and z (backward) axes.
    const glm::mat3 basis(right, true_up, -forward);
    return glm::normalize(glm::quat_cast(basis));
}

// A puppet without poses gives a default vector instead of reading a bone that is not there.
gte::Vec3 model_position(const puppet::Puppet& puppet) {
    const auto& poses = puppet.model.player.poses;
    return poses.empty() ? gte::Vec3{} : poses[0].translation;
}

Result<Entity> spawn_scene_model(engine::World& world, std::uint64_t slot, zendrak::CreatureModel model,
                                 std::int16_t heading, std::int16_t kind) {
    engine::Commands commands = world.commands();
    KQ_TRY(
        const Entity root,
        title_view::spawn_model(commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                                engine::assets<engine::Image>(world), std::move(model), slot > kPartnerSlot, 0));
    commands.insert(root, SceneModelTag{slot, heading, kind}, SceneEntity{});
    if (slot == kTamerSlot) {
        commands.insert(root, TamerModel{});
    } else if (slot == kPartnerSlot) {
        commands.insert(root, PartnerModel{});
    } else {
        commands.insert(root, OtherModel{});
    }
    return root;
}

namespace {

// The background picture and the camera that shows it at the scroll.
Status build_background(engine::World& world, MapScene& map) {
    // The pixels are taken out of the map, so their memory goes when this step ends, and a second
    // build finds none.
    const std::vector<std::uint32_t> pixels = std::exchange(map.background, {});
    // A negative size would wrap to a huge unsigned number, so it is held at 0 first.
    const auto width = static_cast<std::uint32_t>(std::max(map.camera.width, 0));
    const auto height = static_cast<std::uint32_t>(std::max(map.camera.height, 0));
    std::vector<std::uint8_t> rgba(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // The colour is the low 16 bits of each entry. It becomes four bytes, so pixel i fills
        // bytes 4i to 4i + 3.
        const auto c = tim::color_to_rgba(static_cast<std::uint16_t>(pixels[i]));
        std::copy(c.begin(), c.end(), rgba.begin() + static_cast<std::ptrdiff_t>(4 * i));
    }
    KQ_TRY(engine::Image image, engine::Image::from_rgba8(width, height, std::move(rgba)));
    const Handle<engine::Image> handle = engine::assets<engine::Image>(world).add(std::move(image));
    // The half-size offset puts the picture's top left corner at the origin, with y running down
    // into negative numbers: a 640 by 480 background is centred at (320, -240).
    world.spawn(engine::Sprite{handle, engine::Color::white(), std::nullopt},
                engine::Transform::from_xyz(static_cast<float>(width) / 2.0f, -static_cast<float>(height) / 2.0f, 0.0f),
                engine::RenderLayers::layer(kBackgroundLayer), MapBackground{}, SceneEntity{});
    const auto scroll_x = static_cast<float>(static_cast<std::int32_t>(map.scroll[0]));
    const auto scroll_y = static_cast<float>(static_cast<std::int32_t>(map.scroll[1]));
    // The camera sits at the middle of the visible window, half a picture right of and below the
    // scroll point, so a scroll of (0, 0) shows the top left corner. Black shows wherever the
    // background does not reach.
    world.spawn(picture_camera(world, kBackgroundOrder, engine::ClearColorConfig::custom(engine::Color::black())),
                engine::Projection::orthographic(),
                engine::Transform::from_xyz(scroll_x + kPictureWidth / 2.0f, -(scroll_y + kPictureHeight / 2.0f), 0.0f),
                engine::RenderLayers::layer(kBackgroundLayer), BackgroundView{}, SceneEntity{});
    return {};
}

// The index in the list is the slot, so an empty entry is skipped without moving the later ones
// up: with entries 0, 2 and 3 filled, the tags are 0, 2 and 3.
Status build_models(engine::World& world, MapScene& map) {
    auto pending = std::exchange(map.models, {});
    for (std::size_t slot = 0; slot < pending.size(); ++slot) {
        if (!pending[slot]) continue;
        SceneModel& entry = *pending[slot];
        KQ_CHECK(spawn_scene_model(world, slot, std::move(entry.model), entry.heading,
                                   static_cast<std::int16_t>(entry.kind_row.index)));
    }
    return {};
}

Status build_doors(engine::World& world, const MapScene& map) {
    if (map.doors.empty()) return {};
    // Returning success here lets the objects and the camera still be built.
    if (!map.has_images) {
        print_out("kq-game: doors without map images\n");
        return {};
    }
    // The leaves of all doors share this one cache. The resource must already exist, which
    // `build_map_scene` sees to before it calls this step.
    auto& textures = world.resource_mut<DoorTextures>()->cache;
    engine::Commands commands = world.commands();
    for (std::size_t d = 0; d < map.doors.size(); ++d) {
        const MapDoor& door = map.doors[d];
        const std::vector<DoorLeaf> leaves = door_parts(door.object);
        for (std::size_t l = 0; l < leaves.size(); ++l) {
            KQ_TRY(const Entity root, spawn_door_leaf(world, commands, door.model, leaves[l], map.vram, textures));
            commands.insert(root, DoorProp{d, l}, SceneEntity{});
        }
    }
    return {};
}

// The depth-sorted quads of the map objects, one entity a material.
Status build_objects(engine::World& world, const MapScene& map) {
    if (!map.objects) return {};
    const map::MapObjects& objects = *map.objects;
    const map::MapCamera& camera = map.camera;
    const std::vector<std::optional<std::int32_t>> depths = object_depths(objects, camera);
    engine::Assets<engine::Mesh>& meshes = engine::assets<engine::Mesh>(world);
    engine::Assets<engine::Material>& materials = engine::assets<engine::Material>(world);
    engine::Assets<engine::Image>& images = engine::assets<engine::Image>(world);
    // The quads face the camera.
    const glm::vec3 normal = -glm::normalize(to_engine(camera.forward));
    // Placements and depths are matched by index, so the shorter list sets the end.
    for (std::size_t o = 0; o < objects.placements.size() && o < depths.size(); ++o) {
        const map::ObjectPlacement& placement = objects.placements[o];
        // An object without a depth cannot be sorted against the characters, and one with flag bit
        // 0x80 set gets no quads.
        if (!depths[o] || (placement.flags & 0x80) != 0) continue;
        // Frames may repeat an image or hold a number out of range. The sort has to come before
        // `unique`, which drops only equal neighbours. With 6 images, the frames {3, -1, 5, 3, 9}
        // leave {3, 5}.
        std::vector<std::size_t> numbers;
        for (const std::int16_t f : placement.frames) {
            if (f >= 0 && static_cast<std::size_t>(f) < objects.images.size()) numbers.push_back(std::size_t(f));
        }
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        // An object depth of 250 goes to `screen_to_world` as 1000.
        const double depth = 4.0 * static_cast<double>(*depths[o]);
        for (const std::size_t n : numbers) {
            const map::ObjectImage& record = objects.images[n];
            // Read as signed, a stored 0xFFFF is -1 and is skipped together with the empty images.
            const std::int32_t w = static_cast<std::int16_t>(record.width);
            const std::int32_t h = static_cast<std::int16_t>(record.height);
            if (w <= 0 || h <= 0) continue;
            KQ_TRY(const ObjectImages pictures, object_images(record, map.vram));
            const double x = placement.x;
            const double y = placement.y;
            engine::Mesh mesh;
            // The corners go top left, top right, bottom left, bottom right; the texture
            // coordinates below follow the same order, and the two triangles share the edge
            // between corners 1 and 2. Each corner is projected from the screen out to the
            // object's depth, so the quad keeps its drawn size on screen however far away it lies.
            for (const map::Vec2d corner :
                 {map::Vec2d{x, y}, map::Vec2d{x + w, y}, map::Vec2d{x, y + h}, map::Vec2d{x + w, y + h}}) {
                mesh.positions.push_back(to_engine(camera.screen_to_world(corner, depth)));
            }
            mesh.normals.assign(4, normal);
            mesh.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            mesh.indices = {0, 1, 2, 2, 1, 3};
            const Handle<engine::Mesh> quad = meshes.add(std::move(mesh));
            // The opaque and the semi-transparent entity share one mesh. Its corners are already
            // in world space, so the transform stays at identity.
            const auto spawn = [&](engine::Image picture, engine::Material material, bool semi) {
                material.base_color_texture = images.add(std::move(picture));
                material.cull_back_faces = false;
                world.spawn(engine::Mesh3d{quad}, engine::MeshMaterial{materials.add(std::move(material))},
                            engine::Transform{}, MapObjectQuad{o, n, semi}, SceneEntity{});
            };
            engine::Material opaque;
            // Masked texels are either drawn or dropped, so the empty ones neither hide the
            // background nor fill the depth buffer.
            opaque.alpha_mode = engine::AlphaMode::Mask;
            spawn(std::move(pictures.opaque), opaque, false);
            if (pictures.semi_transparent) {
                spawn(std::move(*pictures.semi_transparent), semi_transparent_material(record), true);
            }
        }
    }
    return {};
}

// The 3D camera of the map's camera, drawing the screen's window of the
// whole background's frame.
void build_camera(engine::World& world, const MapScene& map) {
    const map::MapCamera& camera = map.camera;
    const double half_height = static_cast<double>(camera.height) * 0.5;
    engine::Perspective perspective;
    // The angle spans the whole background's height, not the screen's; the sub-view set further
    // down cuts out the visible window. A height of 480 and a focal length of 240 give 2 *
    // atan(1), or 90 degrees.
    perspective.fov_y = static_cast<float>(2.0 * std::atan(half_height / camera.focal));
    perspective.aspect =
        camera.height > 0 ? static_cast<float>(camera.width) / static_cast<float>(camera.height) : 1.0f;
    // In game units the visible range is 10 to 100000, as `to_engine` divides by 100.
    perspective.near = 0.1f;
    perspective.far = 1000.0f;
    const glm::vec3 eye = to_engine(camera.eye);
    const map::Vec3d reference = {double(camera.reference[0]), double(camera.reference[1]),
                                  double(camera.reference[2])};
    const glm::quat rotation = look_rotation(to_engine(reference) - eye, glm::vec3(0, 1, 0));
    // This view must not clear, or it would wipe the background that is already in the picture.
    engine::Camera view = picture_camera(world, kViewOrder, engine::ClearColorConfig::none());
    view.sub_view = scene_sub_view(map, 0);
    world.spawn(std::move(view), engine::Projection::perspective(perspective),
                engine::Transform::from_translation(eye).with_rotation(rotation), SceneCamera{}, SceneEntity{});
}

}  // namespace

// A scroll of (100, 40) with a shake of 4 puts the window at (96, 40). The full size stays that of
// the whole background, so scrolling slides the window without changing the perspective.
engine::SubCameraView scene_sub_view(const MapScene& map, std::int32_t shake) {
    const auto scroll_x = static_cast<float>(static_cast<std::int32_t>(map.scroll[0]) - shake);
    const auto scroll_y = static_cast<float>(static_cast<std::int32_t>(map.scroll[1]));
    return engine::SubCameraView{glm::vec2(static_cast<float>(map.camera.width), static_cast<float>(map.camera.height)),
                                 glm::vec2(scroll_x, scroll_y),
                                 glm::vec2(static_cast<float>(kPictureWidth), static_cast<float>(kPictureHeight))};
}

Result<ObjectImages> object_images(const map::ObjectImage& record, const vram::Vram& vram) {
    KQ_TRY(map_object::ObjectPictures pictures, map_object::read_image(record, vram));
    const bool invert = (record.flags & 3u) == 2;
    bool semi_texels = false;
    for (std::size_t i = 0; i + 3 < pictures.semi_transparent.size(); i += 4) {
        std::uint8_t* px = pictures.semi_transparent.data() + i;
        // One texel with alpha is enough to need the second picture; without any, its quad would
        // show nothing.
        if (px[3] != 0) semi_texels = true;
        if (invert) {
            // Multiplying by the inverse stands in for subtracting: 200 becomes 55, which takes a
            // white background to 55, as 255 - 200 would, and leaves black black. Alpha is not
            // touched.
            for (std::size_t k = 0; k < 3; ++k) px[k] = static_cast<std::uint8_t>(255 - px[k]);
        }
    }
    ObjectImages out;
    constexpr engine::ImageFormat kAsStored = engine::ImageFormat::Rgba8Linear;
    KQ_TRY(out.opaque,
           engine::Image::from_rgba8(pictures.width, pictures.height, std::move(pictures.opaque), kAsStored));
    // The whole flags value is compared here, not its low two bits: 4 alone turns the
    // semi-transparent picture off, while 5 still means mode 1.
    if (record.flags != 4 && semi_texels) {
        KQ_TRY(engine::Image semi, engine::Image::from_rgba8(pictures.width, pictures.height,
                                                             std::move(pictures.semi_transparent), kAsStored));
        out.semi_transparent = std::move(semi);
    }
    return out;
}

// Only the low two bits pick the case, so flags of 7 act as 3, and the default branch is reached
// by 3 alone.
engine::Material semi_transparent_material(const map::ObjectImage& record) {
    engine::Material m;
    switch (record.flags & 3u) {
        case 0:
            m.alpha_mode = engine::AlphaMode::Blend;
            m.base_color.a = 0.5f;
            break;
        case 1: m.alpha_mode = engine::AlphaMode::Add; break;
        case 2: m.alpha_mode = engine::AlphaMode::Multiply; break;
        default:
            m.alpha_mode = engine::AlphaMode::Add;
            m.base_color.a = 0.25f;
            break;
    }
    return m;
}

// The old map's entities are not despawned here. `load_target` does that before it calls this, and
// a caller that skips it would have both maps on screen.
Status build_map_scene(engine::World& world) {
    // The picture comes first because the cameras made further down draw into it.
    KQ_CHECK(spawn_scene_picture(world));
    // The previous map's door pages go with it.
    if (auto textures = world.resource_mut<DoorTextures>()) {
        // The images have to leave the asset store before the cache is cleared, since the handles
        // to them are read from the cache.
        for (const auto& [key, image] : textures->cache) engine::assets<engine::Image>(world).remove(image);
        textures->cache.clear();
    } else {
        world.insert_resource(DoorTextures{});
    }
    auto map = world.resource_mut<MapScene>();
    if (!map) return invalid_data("no map scene to build");
    MapScene& scene = *map;
    KQ_CHECK(build_background(world, scene));
    KQ_CHECK(build_models(world, scene));
    KQ_CHECK(build_doors(world, scene));
    KQ_CHECK(build_objects(world, scene));
    build_camera(world, scene);
    return {};
}

}  // namespace kq::scene_view
