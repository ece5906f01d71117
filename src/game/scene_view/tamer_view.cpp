/*
 * Builds the tamer's summary from the saved state and shows the turning 3D medal of the player
 * view's medal page. Each run of the medal system works out which medal should show and compares
 * it with the medal and camera entities in the world. When they agree, only the vertices of the
 * existing meshes are rewritten for the new angle; otherwise all of them are removed and, if a
 * medal is due, built anew. The mesh, material and image assets are removed by hand along with the
 * entities.
 */
#include "game/scene_view/tamer_view.hpp"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>
#include <optional>

#include "engine/transform.hpp"
#include "formats/psx/model.hpp"
#include "formats/script/vm.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

using engine::Entity;

player_view::TamerSummary tamer_record(const save::State& state, const main::GameData& data) {
    player_view::TamerSummary t;
    // A name in the game data comes first, then the font's first creature name; with neither, the
    // name stays as the summary starts it.
    if (data.tamer_name) {
        t.name = *data.tamer_name;
    } else if (!data.font.creature_names.empty()) {
        t.name = data.font.creature_names[0];
    }
    const game_state::GameState& g = state.game;
    t.tamer_level = g.tamer_level;
    t.raised_count = g.raised_count;
    t.money = g.money;
    t.hours = g.clock.play_hours;
    t.minutes = static_cast<std::uint8_t>(g.clock.play_minutes);
    for (std::uint32_t i = 0; i < t.badges.size(); ++i) t.badges[i] = vm::trigger(state, 45 + i);
    for (std::uint32_t i = 0; i < t.raised.size(); ++i) t.raised[i] = vm::trigger(state, 512 + i);
    // Medal i is trigger 364 + i, so medal 3 reads trigger 367; the count grows with each one set.
    for (std::uint32_t i = 0; i < t.medals.size(); ++i) {
        t.medals[i] = vm::trigger(state, 364 + i);
        if (t.medals[i]) ++t.medal_count;
    }
    for (std::size_t i = 0; i < t.cards.size(); ++i) {
        // Two cards share a byte, the even one in the low half. A first byte of 0x3a gives card 0
        // the value 10 and card 1 the value 3.
        const std::uint8_t b = state.cards[i / 2];
        t.cards[i] = (i % 2 == 0) ? (b & 0x0fu) : (b >> 4);
    }
    return t;
}

namespace {

// Scales field units by 1/100 and turns y and z round for the engine's axes: (100, -200, 300)
// becomes (1, 2, -3).
glm::vec3 field_point(std::int32_t x, std::int32_t y, std::int32_t z) {
    return {static_cast<float>(x) / 100.0f, static_cast<float>(-y) / 100.0f, static_cast<float>(-z) / 100.0f};
}

// The medal to show and its angle, when the view shows one.
struct Shown {
    std::uint8_t medal = 0;
    std::uint16_t angle = 0;
};

std::optional<Shown> shown_medal(const Overworld& scene, const main::GameData& data) {
    if (!scene.player_view) return std::nullopt;
    const player_view::PlayerView& v = *scene.player_view;
    // The view's window is the scene's window box: closed to input while it
    // closes or grows.
    if (v.window.closing) return std::nullopt;
    // A window that is still moving counts as open from step 5 on; before that no medal is shown.
    if (v.window.state != kBoxStill && v.window.step < 5) return std::nullopt;
    if (v.page != player_view::kPageMedals || v.stage == player_view::kStageBuild) return std::nullopt;
    const player_view::TamerSummary tamer = tamer_record(scene.script_machine.state, data);
    const std::uint8_t b = v.list_index;
    // The range test guards the lookup, and a medal the tamer does not have shows nothing.
    if (b >= tamer.medals.size() || !tamer.medals[b]) return std::nullopt;
    return Shown{b, v.spin};
}

// Has to run while the part list can still be read, because its handles are what finds the assets.
// The image is optional.
void remove_parts(engine::World& world, const std::vector<puppet::PuppetPart>& parts) {
    auto& meshes = engine::assets<engine::Mesh>(world);
    auto& materials = engine::assets<engine::Material>(world);
    auto& images = engine::assets<engine::Image>(world);
    for (const puppet::PuppetPart& p : parts) {
        meshes.remove(p.mesh);
        materials.remove(p.material);
        if (p.image) images.remove(*p.image);
    }
}

Result<model::PosedMesh> medal_mesh(const main::GameData& data, std::uint16_t angle) {
    return model::build_static_mesh(data.medal_model, gte::Vec3{0, 0, 0}, gte::AngleTriple::of(0, angle, 0));
}

// Rewrites each part's positions and normals from the turned model.
void turn_in_place(engine::World& world, WindowMedal& medal, const model::PosedMesh& posed) {
    auto& meshes = engine::assets<engine::Mesh>(world);
    for (const puppet::PuppetPart& part : medal.parts) {
        engine::Mesh* mesh = meshes.get_mut(part.mesh);
        if (!mesh) continue;
        const std::size_t vertices = part.triangles.size() * 3;
        // The buffers are rewritten in place, so a mesh that does not hold exactly three vertices
        // for each listed triangle is skipped.
        if (mesh->positions.size() != vertices || mesh->normals.size() != vertices) continue;
        std::size_t at = 0;
        for (const std::uint32_t i : part.triangles) {
            // The part's numbers index the posed model's triangles, so the turned model must list
            // them in the same order as the one the parts were built from.
            if (i >= posed.triangles.size()) return;
            const model::MeshTriangle& t = posed.triangles[i];
            // The corners have to go in the order in which the mesh was first filled, or positions
            // would land on vertices that carry another corner's texture place.
            for (const std::size_t c : puppet::kEmitOrder) {
                mesh->positions[at] = puppet::position_to_engine(t.positions[c]);
                mesh->normals[at] = puppet::normal_to_engine(t.normals[c]);
                ++at;
            }
        }
    }
}

void spawn_medal(engine::World& world, const main::GameData& data, const Shown& shown) {
    // The medal's picture is moved to its texture place in a copy, so the shared video memory in
    // the game data stays unchanged.
    vram::Vram copy = data.vram;
    if (!vram::move_rect(copy, medal_picture(shown.medal), kMedalPictureSize, kMedalTexture)) return;
    const auto posed = medal_mesh(data, shown.angle);
    if (!posed) return;
    const engine::RenderLayers layers = engine::RenderLayers::layer(kMedalLayer);
    engine::Commands commands = world.commands();
    const Entity root = commands.spawn(engine::Transform{}, SceneEntity{});
    auto parts =
        puppet::build_puppet(commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                             engine::assets<engine::Image>(world), posed->triangles, copy, root, layers);
    // The root was already asked for, so a failed build has to take it back. As no medal then
    // exists, the system tries again on its next run.
    if (!parts) {
        commands.despawn(root);
        return;
    }
    commands.insert(root, WindowMedal{shown.medal, std::move(*parts)});

    // Dereferenced without a test here: the caller must have checked that the view points are
    // present. The first three numbers are the eye, the last three the target.
    const std::array<std::int32_t, 6>& p = *data.medal_view_points;
    const glm::vec3 eye = field_point(p[0], p[1], p[2]);
    const glm::vec3 target = field_point(p[3], p[4], p[5]);
    const glm::vec3 look = target - eye;
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    // When eye and target coincide there is no direction to normalize, so the rotation stays the
    // identity.
    if (glm::dot(look, look) > 0.0f) rotation = glm::quatLookAt(glm::normalize(look), glm::vec3(0, 1, 0));
    engine::Perspective perspective;
    perspective.fov_y = 0.23331088f;
    perspective.aspect = 1.0f;
    perspective.near = 0.1f;
    perspective.far = 1000.0f;
    engine::Camera camera;
    camera.order = kMedalCameraOrder;
    // Nothing is cleared, so the medal is drawn over the picture already there. The camera carries
    // the same layers as the medal's parts.
    camera.clear = engine::ClearColorConfig::none();
    commands.spawn(camera, engine::Projection::perspective(perspective),
                   engine::Transform::from_translation(eye).with_rotation(rotation), layers, MedalCamera{},
                   SceneEntity{});
}

}  // namespace

void medal_model_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !data) return;
    const std::optional<Shown> shown = shown_medal(*scene, *data);

    std::optional<Entity> medal;
    std::optional<std::uint8_t> medal_index;
    std::vector<Entity> medals;
    for (auto [e, m] : world.query<Entity, const WindowMedal>()) {
        // The first medal found is the one compared and turned; all of them are listed so that a
        // rebuild leaves none behind.
        if (!medal) {
            medal = e;
            medal_index = m.medal;
        }
        medals.push_back(e);
    }
    std::vector<Entity> cameras;
    for (auto [e, c] : world.query<Entity, const MedalCamera>()) {
        (void)c;
        cameras.push_back(e);
    }
    // Without the model or its view points nothing is touched, not even entities that already
    // exist.
    if (data->medal_model.objects.empty() || !data->medal_view_points) return;

    // The model and its camera come and go together: a missing camera
    // rebuilds both.
    const bool rebuild = !medal || !shown || cameras.empty() || *medal_index != shown->medal;
    if (!rebuild) {
        const auto posed = medal_mesh(*data, shown->angle);
        // If the turned model cannot be built, the medal keeps the pose of the last frame.
        if (!posed) return;
        auto m = world.get_mut<WindowMedal>(*medal);
        if (m) turn_in_place(world, *m, *posed);
        return;
    }
    for (const Entity e : medals) {
        // The assets go first, since the handles are lost with the entity's component.
        if (const WindowMedal* m = world.get<WindowMedal>(e)) remove_parts(world, m->parts);
        world.despawn(e);
    }
    for (const Entity e : cameras) world.despawn(e);
    if (!shown) return;
    spawn_medal(world, *data, *shown);
}

}  // namespace kq::scene_view
