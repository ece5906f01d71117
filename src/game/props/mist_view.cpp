/*
 * Advances the mist once a frame and shows it as a single textured quad added over the background.
 * Each run first steps the palette's fade-in, even while the mist is hidden, then asks the prop
 * gate and the map whether mist is due, moves the layers by the scroll's change and renders them.
 * The picture and a fresh quad replace those of the one MistLayer entity, or a new entity is
 * spawned; when no mist is due, the entity goes together with its assets.
 */
#include "game/props/mist_view.hpp"

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/effects/mist.hpp"
#include "game/props/prop_gate.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::mist_view {

namespace {

// Collects the entities before touching them, as despawning inside the query would change what it
// walks over.
void remove_mist(engine::World& world) {
    std::vector<engine::Entity> old;
    for (auto [e] : world.query<engine::Entity, engine::With<MistLayer>>()) old.push_back(e);
    for (const engine::Entity e : old) {
        if (const auto* mesh = world.get<engine::Mesh3d>(e)) engine::assets<engine::Mesh>(world).remove(mesh->mesh);
        if (const auto* material = world.get<engine::MeshMaterial>(e)) {
            engine::Assets<engine::Material>& materials = engine::assets<engine::Material>(world);
            // The image is found through the material, so its handle has to be read before the
            // material is removed.
            if (const engine::Material* m = materials.get(material->material); m && m->base_color_texture) {
                engine::assets<engine::Image>(world).remove(*m->base_color_texture);
            }
            materials.remove(material->material);
        }
        world.despawn(e);
    }
}

engine::Mesh mist_quad(const scene_view::MapScene& map) {
    const double x = static_cast<std::int32_t>(map.scroll[0]);
    const double y = static_cast<std::int32_t>(map.scroll[1]);
    engine::Mesh mesh;
    // Corners run left to right, then down, which fits the uvs and the two triangles below that
    // share the edge from 1 to 2.
    for (const map::Vec2d corner : {map::Vec2d{x, y}, map::Vec2d{x + mist::kWidth, y}, map::Vec2d{x, y + mist::kHeight},
                                    map::Vec2d{x + mist::kWidth, y + mist::kHeight}}) {
        mesh.positions.push_back(scene_view::to_engine(map.camera.screen_to_world(corner, kMistDepth)));
    }
    mesh.normals.assign(4, -glm::normalize(scene_view::to_engine(map.camera.forward)));
    mesh.uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    mesh.indices = {0, 1, 2, 2, 1, 3};
    return mesh;
}

// Keeps the low 16 bits as a signed value: a step of 40000 becomes -25536. The caller subtracts in
// 64 bits, so two far-apart offsets can't overflow first.
std::int16_t wrap16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v & 0xffff)); }

}  // namespace

std::vector<std::uint8_t> mist_rgba(const mist::MistPicture& picture) {
    std::vector<std::uint8_t> out(picture.pixels.size() * 4, 0);
    const auto widen = [](std::uint16_t c) {
        // Clamped so the widened value fits a byte: 31 gives 248 | 7 = 255, 16 gives 128 | 4 =
        // 132.
        const std::uint32_t v = std::min<std::uint32_t>(c, 31);
        return static_cast<std::uint8_t>(v << 3 | v >> 2);
    };
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const auto& p = picture.pixels[i];
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
        out[4 * i] = widen(p[0]);
        out[4 * i + 1] = widen(p[1]);
        out[4 * i + 2] = widen(p[2]);
        out[4 * i + 3] = 255;
    }
    return out;
}

Status MistSystem::operator()(engine::World& world) {
    auto map = world.resource_mut<scene_view::MapScene>();
    const auto scene = world.resource<scene_view::Overworld>();
    if (!map || !scene) return {};
    // The flag is tested first, so the palette steps only during a fade. Only a wait for this very
    // event is released; a script waiting for something else stays as it is.
    if (map->mist_fade_in != 0 && mist::step_fade_in(map->mist)) {
        map->mist_fade_in = 0;
        vm::ScriptMachine& machine = world.resource_mut<scene_view::Overworld>()->script_machine;
        if (machine.wait == vm::WaitState::HostRoutine && machine.wait_arg == kMistEvent) {
            machine.wait = vm::WaitState::Running;
        }
    }
    const std::optional<props::PropGate> gate = props::prop_gate(world);
    const std::int32_t map_id = map->map_id;
    if (!gate || !props::props_shown(*gate) || !mist::mist_for_map(map_id) ||
        !mist::mist_shown(map_id, (scene->mist_status & kMistClearedBit) != 0)) {
        remove_mist(world);
        return {};
    }
    const std::array<std::int32_t, 2> now = {static_cast<std::int32_t>(map->scroll[0]),
                                             static_cast<std::int32_t>(map->scroll[1])};
    // The first run has no earlier offset and moves the layers by nothing.
    const std::array<std::int16_t, 2> delta =
        scroll ? std::array{wrap16(std::int64_t{now[0]} - (*scroll)[0]), wrap16(std::int64_t{now[1]} - (*scroll)[1])}
               : std::array<std::int16_t, 2>{};
    scroll = now;
    ++frames;
    mist::step_layers(map->mist, map_id, (scene->mist_status_2 & kMistSettledBit) != 0, delta, (frames & 1) != 0);

    // Picture and mesh are made and checked before any asset is swapped, so an error here leaves
    // the last quad standing.
    KQ_TRY(engine::Image picture,
           engine::Image::from_rgba8(mist::kWidth, mist::kHeight,
                                     mist_rgba(mist::render_mist(map->mist, map_id, map->vram))));
    engine::Mesh mesh = mist_quad(*map);
    KQ_CHECK(mesh.validate());
    engine::Assets<engine::Mesh>& meshes = engine::assets<engine::Mesh>(world);
    engine::Assets<engine::Material>& materials = engine::assets<engine::Material>(world);
    engine::Assets<engine::Image>& images = engine::assets<engine::Image>(world);
    std::vector<engine::Entity> shown;
    for (auto [e] : world.query<engine::Entity, engine::With<MistLayer>>()) shown.push_back(e);
    if (shown.size() == 1) {
        auto quad = world.get_mut<engine::Mesh3d>(shown[0]);
        const auto* held = world.get<engine::MeshMaterial>(shown[0]);
        engine::Material* material = held ? materials.get_mut(held->material) : nullptr;
        if (quad && material) {
            // The old mesh and image are dropped as the new ones come in; otherwise each frame
            // would leave a pair behind.
            meshes.remove(quad->mesh);
            quad->mesh = meshes.add(std::move(mesh));
            if (material->base_color_texture) images.remove(*material->base_color_texture);
            material->base_color_texture = images.add(std::move(picture));
            return {};
        }
    }
    // No quad yet, more than one, or one that lost its mesh or material: start over with a new
    // entity.
    remove_mist(world);
    engine::Material material;
    material.base_color_texture = images.add(std::move(picture));
    material.alpha_mode = engine::AlphaMode::Add;
    material.cull_back_faces = false;
    world.spawn(engine::Mesh3d{meshes.add(std::move(mesh))}, engine::MeshMaterial{materials.add(std::move(material))},
                engine::Transform{}, MistLayer{}, scene_view::SceneEntity{});
    return {};
}

}  // namespace kq::mist_view
