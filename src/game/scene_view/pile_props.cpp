/*
 * Keeps the pile props in the world in step with the piles of the game state, and works out
 * positions and screen points for actors. Each fixed step pile_props_system lists the wanted
 * piles, removes props that no longer match and builds the ones not yet shown. The PileProp stored
 * on each built entity links one step to the next, so an unchanged pile keeps its entity.
 */
#include "game/scene_view/pile_props.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "engine/render.hpp"
#include "formats/state/poop.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_host.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

std::int32_t reference_height(engine::World& world) {
    for (auto [puppet, tag] : world.query<const puppet::Puppet, const SceneModelTag>()) {
        if (tag.slot == kTamerSlot && !puppet.model.player.poses.empty()) {
            return puppet.model.player.poses[0].translation[1];
        }
    }
    return 0;
}

}  // namespace

// Map, x, y and size are packed from the lowest byte up: map 3, x 10, y 20, size 2 give
// 0x02140A03. The size goes through an unsigned byte so that no sign can spread into the word.
std::uint32_t pile_word(const game_state::Pile& pile) {
    return std::uint32_t{pile.map} | (std::uint32_t{pile.x} << 8) | (std::uint32_t{pile.y} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(pile.size)} << 24);
}

std::vector<PileProp> wanted_piles(const game_state::Piles& piles, std::uint16_t map) {
    std::vector<PileProp> out;
    for (std::size_t i = 0; i < piles.piles.size(); ++i) {
        const std::uint32_t word = pile_word(piles.piles[i]);
        // Size 0 marks an empty slot. The map is compared with one byte, so a map id above 255
        // matches no pile. The index keeps equal piles in different slots apart.
        if ((word >> 24) != 0 && (word & 0xff) == map) out.push_back({i, word});
    }
    return out;
}

Result<model::PosedMesh> pile_mesh(const model::TmdModel& model, std::uint8_t size, const gte::Vec3& at) {
    // The factor and shift multiply by about 409.6 and round down: size 1 gives 409, 5 gives 2048,
    // 10 gives 4096. The product needs 64 bits.
    const auto scale = static_cast<std::int32_t>((std::uint64_t{size} * 7036874420224ull) >> 34);
    std::vector<model::BoneLink> skeleton;
    // Each object gets its own bone, and all bones share one pose, so the model scales and moves
    // as a whole.
    for (std::size_t i = 0; i < model.objects.size(); ++i) {
        skeleton.push_back({1, static_cast<std::uint8_t>(i), 0, 0});
    }
    model::BonePose pose;
    pose.scale = {scale, scale, scale};
    pose.translation = at;
    const std::vector<model::BonePose> poses(skeleton.size(), pose);
    return model::build_posed_mesh(model, skeleton, poses);
}

Status pile_props_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto map = world.resource<MapScene>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !map || !data || data->unti_model.objects.empty()) return {};

    std::vector<PileProp> wanted;
    // While a scripted sequence runs the list stays empty, so the loop below removes the props;
    // they are built again after it.
    if (scene->scripted_sequence == -1) wanted = wanted_piles(scene->script_machine.state.game.piles, map->map_id);

    // Collect first, so that despawning does not change the world under a running query.
    std::vector<std::pair<Entity, PileProp>> existing;
    for (auto [e, prop] : world.query<Entity, const PileProp>()) existing.emplace_back(e, prop);
    std::vector<PileProp> shown;
    for (const auto& [e, prop] : existing) {
        if (std::find(wanted.begin(), wanted.end(), prop) != wanted.end()) {
            shown.push_back(prop);
        } else {
            puppet::despawn_prop(world, e);
        }
    }

    // Read once per step and used for new props alone; a shown prop keeps the height it was built
    // with.
    const std::int32_t y = reference_height(world);
    if (!world.has_resource<PileTextures>()) world.insert_resource(PileTextures{});
    auto textures = world.resource_mut<PileTextures>();
    engine::Commands commands = world.commands();
    for (const PileProp& pile : wanted) {
        if (std::find(shown.begin(), shown.end(), pile) != shown.end()) continue;
        const auto tile =
            poop::tile_centre(static_cast<std::uint8_t>(pile.word >> 8), static_cast<std::uint8_t>(pile.word >> 16));
        const auto size = static_cast<std::uint8_t>(pile.word >> 24);
        KQ_TRY(const model::PosedMesh mesh, pile_mesh(data->unti_model, size, {tile[0], y, tile[1]}));
        print_out(fmt::format("Pile {}: at ({}, {}, {}), size {}, {} faces\n", pile.slot, tile[0], y, tile[1], size,
                              mesh.triangles.size()));
        KQ_TRY(const Entity root,
               puppet::build_prop(commands, engine::assets<engine::Mesh>(world),
                                  engine::assets<engine::Material>(world), engine::assets<engine::Image>(world),
                                  mesh.triangles, data->vram, textures->cache, glm::vec3(1.0f), std::nullopt));
        // The PileProp on the root is what the query finds in a later step; without it the same
        // pile would be built again and again.
        commands.insert(root, pile, SceneEntity{});
    }
    return {};
}

std::optional<std::array<std::int32_t, 3>> slot_position_for_code(
    const MapScene& map, const std::map<std::uint64_t, std::array<std::int32_t, 3>>& positions, std::uint8_t code) {
    const std::optional<std::uint8_t> slot = actor_slot_for_code(map, code);
    if (!slot) return std::nullopt;
    // A slot can be known and still have no position; both cases give none.
    const auto it = positions.find(*slot);
    if (it == positions.end()) return std::nullopt;
    return it->second;
}

std::optional<std::array<std::int32_t, 2>> partner_overhead_point(const main::GameData& data, const MapScene& map,
                                                                  const puppet::Puppet& partner) {
    const auto& poses = partner.model.player.poses;
    if (poses.empty()) return std::nullopt;
    const std::int32_t height =
        data.partner_type < data.creature_types.size() ? data.creature_types[data.partner_type].second_size : 0;
    const gte::Vec3& root = poses[0].translation;
    // The point takes x and z from the root but its y from the height alone: 150 gives -250. A
    // partner type outside the table counts as height 0.
    const auto point = screen_point(map, model::Vec3d{double(root[0]), -100.0 - double(height), double(root[2])});
    if (!point) return std::nullopt;
    // Measured from the middle of the screen, which is {0, 0}.
    return std::array<std::int32_t, 2>{(*point)[0] - map::kScreenWidth / 2, (*point)[1] - map::kScreenHeight / 2};
}

std::optional<map::Vec2d> project_actor_root(const MapScene& map, const puppet::Puppet& actor) {
    const auto& poses = actor.model.player.poses;
    if (poses.empty()) return std::nullopt;
    const gte::Vec3& root = poses[0].translation;
    return map::project_to_image(map.camera, map::Vec3d{double(root[0]), double(root[1]), double(root[2])});
}

void PilePropsPlugin::build(engine::App& app) const {
    app.add_system(engine::FixedUpdate, pile_props_system).in_set(kFieldSet);
}

}  // namespace kq::scene_view
