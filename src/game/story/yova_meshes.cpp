// The death and rebirth as the scene draws them in 3D: the sequence's own
// camera, the darkness drawn under it, the shards and the egg pieces as
// meshes, and the partner seen through the sequence's camera while the
// death holds the view.
#include <cmath>
#include <fmt/format.h>
#include <optional>
#include <variant>
#include <vector>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/story/story_state.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/evolution.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/scene_view/trace.hpp"
#include "game/story/yova_view.hpp"

namespace kq::yova_view {
namespace {

using scene_view::MapScene;
using scene_view::Overworld;
using yova::StoryState;

// The pages of the shards, cut from the partner's VRAM, and of the egg
// pieces, cut from the scene's.
struct PieceTextures {
    // Kept apart because the shard pages are dropped and cut again while the partner's palettes
    // fade, and that must not touch the egg pages.
    puppet::TextureCache shards;
    puppet::TextureCache eggs;
};

// The images go first, while the cache still holds the handles to remove them by; the emptied
// cache then makes the next build cut its pages anew.
void release_textures(engine::World& world, puppet::TextureCache& cache) {
    auto& images = engine::assets<engine::Image>(world);
    for (const auto& [key, image] : cache) images.remove(image);
    cache.clear();
}

// Finds pieces by their marker, so a root that never received one is missed. The roots are
// gathered before any is despawned, because despawning changes the world the query is walking.
template <typename Marker>
void despawn_pieces(engine::World& world) {
    std::vector<engine::Entity> roots;
    for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) roots.push_back(e);
    for (const engine::Entity e : roots) puppet::despawn_prop(world, e);
}

// Unit normal of the triangle, (b - a) x (c - a), so the vertex order decides its side: a (0,0,0),
// b (1,0,0), c (0,1,0) gives (0,0,1), and swapping b and c gives (0,0,-1).
model::Vec3f cross_normal(const yova::Polygon& p) {
    const auto& a = p.vertices[0];
    const auto& b = p.vertices[1];
    const auto& c = p.vertices[2];
    const std::array<double, 3> u{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const std::array<double, 3> v{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const std::array<double, 3> n{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A triangle collapsed to a line or a point has no normal; dividing by its zero length would
    // put NaN into the mesh.
    if (length == 0.0) return {0.0f, 0.0f, 0.0f};
    return {static_cast<float>(n[0] / length), static_cast<float>(n[1] / length), static_cast<float>(n[2] / length)};
}

}  // namespace

// Gives one mesh triangle for each polygon, in the same order; an empty span gives an empty list.
std::vector<model::MeshTriangle> piece_triangles(std::span<const yova::Polygon> polygons) {
    std::vector<model::MeshTriangle> out;
    out.reserve(polygons.size());
    for (const yova::Polygon& p : polygons) {
        model::MeshTriangle t;
        // Only the low byte decides: 1 means untextured, and then the whole word is passed on as
        // the colour and gouraud is off. Any other value leaves the colour 0 and shades by the
        // corner colours.
        const bool untextured = (p.kind_word & 0xFFu) == 1u;
        t.colour = untextured ? p.kind_word : 0;
        const model::Vec3f normal = cross_normal(p);
        // Colours that are all zero count as not given and become 128 grey at each corner, the
        // level at which PlayStation texture shading leaves a texel unchanged.
        const bool grey = p.colours == decltype(p.colours){};
        for (std::size_t v = 0; v < 3; ++v) {
            t.positions[v] = p.vertices[v];
            t.normals[v] = normal;
            // u goes in the low byte and v in the high one: u 0x10 with v 0x20 packs to 0x2010.
            t.uvs[v] = static_cast<std::uint16_t>(p.uv[v][0] | (p.uv[v][1] << 8));
            const auto& c = grey ? std::array<std::uint8_t, 3>{128, 128, 128} : p.colours[v];
            // Red is lowest, then green, then blue: {1, 2, 3} becomes 0x030201.
            t.corner_colours[v] = std::uint32_t{c[0]} | (std::uint32_t{c[1]} << 8) | (std::uint32_t{c[2]} << 16);
        }
        t.gouraud = untextured ? 0 : 1;
        t.texture_page = p.tpage;
        t.clut = p.clut;
        t.semi_transparent = p.semi;
        t.object = static_cast<std::uint8_t>(p.object);
        t.quad_half = p.kind == yova::kQuadHalf ? 2 : 0;
        out.push_back(t);
    }
    return out;
}

// Builds the prop at scale 1 on the sequence layer, where the sequence camera sees it. The
// returned root has no marker yet: the caller must insert one, or the next despawn_pieces will not
// find it.
Result<engine::Entity> build_piece_mesh(engine::World& world, std::span<const yova::Polygon> polygons,
                                        const vram::Vram& vram, puppet::TextureCache& cache) {
    const std::vector<model::MeshTriangle> triangles = piece_triangles(polygons);
    engine::Commands commands = world.commands();
    return puppet::build_prop(commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                              engine::assets<engine::Image>(world), triangles, vram, cache, glm::vec3(1.0f),
                              engine::RenderLayers::layer(kSequenceLayer));
}

evo_sequence::View camera_view(const yova::CameraBlock& block) {
    evo_sequence::View view;
    view.cx = block.screen_x;
    view.cy = block.screen_y;
    view.eye = block.eye;
    view.target = block.target;
    view.focal = block.focal;
    return view;
}

// Call it with the current block to create or move the camera, and with none to remove it. An
// existing camera is updated in place, so repeated calls do not pile up cameras.
void place_sequence_camera(engine::World& world, const std::optional<yova::CameraBlock>& block) {
    std::vector<engine::Entity> cameras;
    for (auto [e] : world.query<engine::Entity, engine::With<YovaCamera>>()) cameras.push_back(e);
    if (!block) {
        for (const engine::Entity e : cameras) world.despawn(e);
        return;
    }
    const scene_view::EngineCameraSettings settings = scene_view::engine_camera_from_view(camera_view(*block));
    if (!cameras.empty()) {
        const engine::Entity e = cameras.front();
        if (auto projection = world.get_mut<engine::Projection>(e))
            *projection = engine::Projection::perspective(settings.perspective);
        if (auto camera = world.get_mut<engine::Camera>(e)) camera->sub_view = settings.sub_view;
        if (auto transform = world.get_mut<engine::Transform>(e)) *transform = settings.transform;
        return;
    }
    // No clear colour, so that this camera draws over what is already in the picture instead of
    // wiping it.
    engine::Camera camera = scene_view::picture_camera(world, kSequenceOrder, engine::ClearColorConfig::none());
    camera.sub_view = settings.sub_view;
    world.spawn(std::move(camera), engine::Projection::perspective(settings.perspective), settings.transform,
                engine::RenderLayers::layer(kSequenceLayer), YovaCamera{}, scene_view::SceneEntity{});
}

// Moves the partner's meshes between the sequence camera's layer and the normal view's by changing
// the render layers of the root's children. Without a partner in the scene nothing happens.
void show_partner_in_sequence(engine::World& world, bool in_sequence) {
    std::optional<engine::Entity> root;
    for (auto [e, tag] : world.query<engine::Entity, const scene_view::SceneModelTag>()) {
        if (tag.slot == scene_view::kPartnerSlot) root = e;
    }
    if (!root) return;
    const std::vector<engine::Entity> children(world.children_of(*root).begin(), world.children_of(*root).end());
    const engine::RenderLayers wanted =
        in_sequence ? engine::RenderLayers::layer(kSequenceLayer) : engine::RenderLayers::layer(scene_view::kViewLayer);
    for (const engine::Entity child : children) {
        if (!world.get<engine::Mesh3d>(child)) continue;
        const engine::RenderLayers* layers = world.get<engine::RenderLayers>(child);
        // A child without the component is compared as if it had the default layers. Inserting
        // only on a difference makes it cheap to call this repeatedly with the same flag.
        const engine::RenderLayers now = layers ? *layers : engine::RenderLayers{};
        if (now != wanted) world.insert(child, wanted);
    }
}

// The sprite is first made when the darkness is above 0. From then on it stays and only its alpha
// changes: 51 gives 0.2, 255 is opaque, and 0 leaves it in place but invisible.
Status show_darkness(engine::World& world, std::uint8_t darkness) {
    std::vector<engine::Entity> sprites;
    for (auto [e] : world.query<engine::Entity, engine::With<YovaDark>>()) sprites.push_back(e);
    std::vector<engine::Entity> cameras;
    for (auto [e] : world.query<engine::Entity, engine::With<YovaDarkCamera>>()) cameras.push_back(e);
    const float alpha = static_cast<float>(darkness) / 255.0f;
    if (!sprites.empty()) {
        if (auto sprite = world.get_mut<engine::Sprite>(sprites.front()))
            sprite->color = engine::Color::linear(0.0f, 0.0f, 0.0f, alpha);
    } else if (darkness != 0) {
        // One white pixel is enough: the sprite stretches it to the picture's size and its black
        // colour tints it. If the image fails, the error returns before the sprite or its camera
        // is spawned.
        KQ_TRY(engine::Image white, engine::Image::from_rgba8(1, 1, {255, 255, 255, 255}));
        const auto image = engine::assets<engine::Image>(world).add(std::move(white));
        world.spawn(engine::Sprite{image, engine::Color::linear(0.0f, 0.0f, 0.0f, alpha),
                                   glm::vec2(scene_view::kPictureWidth, scene_view::kPictureHeight)},
                    engine::Transform::from_xyz(0.0f, 0.0f, -1.2f), engine::RenderLayers::layer(kDarkLayer), YovaDark{},
                    scene_view::SceneEntity{});
    }
    // The list of sprites was taken before the spawn above, so on the first dark call it is the
    // darkness test that brings in the camera.
    if (cameras.empty() && (darkness != 0 || !sprites.empty())) {
        world.spawn(scene_view::picture_camera(world, kDarkOrder, engine::ClearColorConfig::none()),
                    engine::Projection::orthographic(), engine::Transform{}, engine::RenderLayers::layer(kDarkLayer),
                    YovaDarkCamera{}, scene_view::SceneEntity{});
    }
    return {};
}

// The shards are rebuilt on each run: the old mesh goes first, so every early return after that
// point leaves none on screen.
Status debris_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    if (!scene || !map) return {};
    if (!world.resource<PieceTextures>()) world.insert_resource(PieceTextures{});
    despawn_pieces<YovaDebris>(world);
    const StoryState& st = scene->story;
    if (!st.phase || !st.shards.active || st.shards.groups.empty()) return {};
    const std::vector<yova::Polygon> polygons = yova::shard_polygons(st.shards);
    if (polygons.empty()) return {};
    const puppet::Puppet* partner = scene_view::find_actors(world).puppets[scene_view::kPartnerSlot];
    // Without a partner puppet the pages are cut from the map's VRAM instead.
    const vram::Vram& vram = partner ? partner->model.vram : map->vram;
    PieceTextures& textures = *world.resource_mut<PieceTextures>();
    // The partner's palettes change under the fade: the pages are cut again.
    if (!st.partner_palette.empty()) release_textures(world, textures.shards);
    const Result<engine::Entity> root = build_piece_mesh(world, polygons, vram, textures.shards);
    // A failed build is printed and the system still reports success, so the shards are missing
    // for this run but the error goes no further.
    if (!root) {
        scene_view::print_error(fmt::format("kq-game: YOVA shards: {}\n", root.error().message));
        return {};
    }
    world.commands().insert(*root, YovaDebris{}, scene_view::SceneEntity{});
    return {};
}

// Works like debris_system, but for the pieces of a hatching egg, so it shows something only while
// the story phase is a HatchRun.
Status egg_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    if (!scene || !map) return {};
    if (!world.resource<PieceTextures>()) world.insert_resource(PieceTextures{});
    despawn_pieces<YovaEgg>(world);
    const StoryState& st = scene->story;
    const auto* hatch = st.phase ? std::get_if<yova::HatchRun>(&*st.phase) : nullptr;
    if (!hatch || hatch->pieces.empty()) return {};
    std::vector<yova::Polygon> polygons;
    for (const yova::EggPiece& piece : hatch->pieces) {
        // Taken by value, because the vertices are moved below while the story's own polygons must
        // stay relative to their piece's centre.
        for (yova::Polygon p : piece.polygons) {
            for (auto& v : p.vertices) {
                // The centre is in 1/4096 units: a value of 6144 shifts the vertex by 1.5. The
                // shift is baked in here because all pieces share one mesh and one root, leaving
                // no transform per piece.
                for (std::size_t k = 0; k < 3; ++k) v[k] += static_cast<float>(piece.centre[k]) / 4096.0f;
            }
            polygons.push_back(std::move(p));
        }
    }
    PieceTextures& textures = *world.resource_mut<PieceTextures>();
    const Result<engine::Entity> root = build_piece_mesh(world, polygons, map->vram, textures.eggs);
    if (!root) {
        scene_view::print_error(fmt::format("kq-game: YOVA egg pieces: {}\n", root.error().message));
        return {};
    }
    world.commands().insert(*root, YovaEgg{}, scene_view::SceneEntity{});
    return {};
}

}  // namespace kq::yova_view
