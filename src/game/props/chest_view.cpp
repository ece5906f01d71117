/*
 * Turns the prop state in MapScene into spawned models, one system per kind of prop. A pass first
 * returns if the game data, the map, the model's objects or the visibility is missing, and then
 * leaves the existing entities as they are. Next it compares the marker on each entity with the
 * map state, despawns what no longer fits, and builds what is lacking through spawn. The pose goes
 * into the mesh triangles themselves, so a prop that moves is rebuilt, and its marker records the
 * values that decide this. The toy box and pedestal systems also advance their state, and do so
 * before comparing, so the new pose shows in the same pass.
 */
#include "game/props/chest_view.hpp"

#include <algorithm>
#include <fmt/format.h>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/props/prop_visibility.hpp"
#include "formats/script/prop_rules.hpp"
#include "game/main/game_data.hpp"
#include "game/props/prop_gate.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::chest_view {

bool phase_active(std::uint8_t phase) { return props::sequence_phase_active(phase); }

namespace {

using engine::Entity;

// The visibility the props take this frame; none without an Overworld.
std::optional<engine::Visibility> prop_visibility(const engine::World& world) {
    const std::optional<props::PropGate> gate = props::prop_gate(world);
    // The callers return on an empty result before they despawn or build, so without a gate the
    // props of the last pass stay as they were.
    if (!gate) return std::nullopt;
    return props::props_shown(*gate) ? engine::Visibility::Inherited : engine::Visibility::Hidden;
}

// Writes the component only when the value differs, so a steady prop is not marked as changed on
// each pass. An entity without a Visibility is left alone.
void show(engine::World& world, Entity e, engine::Visibility visibility) {
    if (auto held = world.get_mut<engine::Visibility>(e)) held.set_if_neq(visibility);
}

// Copies the matches out before returning, because the callers despawn entities while they walk
// the list, which must not happen under a live query.
template <typename Prop>
std::vector<std::pair<Entity, Prop>> props_of(engine::World& world) {
    std::vector<std::pair<Entity, Prop>> out;
    for (auto [e, prop] : world.query<Entity, const Prop>()) out.emplace_back(e, prop);
    return out;
}

// Poses the model on its skeleton and spawns it as a prop with the marker.
template <typename Prop>
Status spawn(engine::World& world, const model::TmdModel& model, std::span<const model::BoneLink> skeleton,
             std::span<const model::BonePose> poses, const vram::Vram& vram, puppet::TextureCache& cache, Prop prop,
             engine::Visibility visibility) {
    // Posing can fail, and it runs before any entity is requested, so a model that does not fit
    // its skeleton leaves nothing half built behind.
    KQ_TRY(const model::PosedMesh mesh, model::build_posed_mesh(model, skeleton, poses));
    engine::Commands commands = world.commands();
    KQ_TRY(const Entity root,
           puppet::build_prop(commands, engine::assets<engine::Mesh>(world), engine::assets<engine::Material>(world),
                              engine::assets<engine::Image>(world), mesh.triangles, vram, cache, glm::vec3(1.0f),
                              std::nullopt));
    // The marker is what props_of finds on the next pass; without it the prop would never be
    // matched and another would be built each time. The visibility goes in with it, so a prop
    // built while the props are hidden does not show for a frame.
    commands.insert(root, std::move(prop), scene_view::SceneEntity{}, visibility);
    return {};
}

// A model of one object on one bone.
Status spawn_single(engine::World& world, const model::TmdModel& model, const model::BonePose& pose,
                    const vram::Vram& vram, puppet::TextureCache& cache, auto prop, engine::Visibility visibility) {
    // The bone and the pose are passed as spans of length one over this local and the caller's
    // reference; both outlive the call to spawn.
    const model::BoneLink bone{1, 0, 0, 0};
    return spawn(world, model, std::span(&bone, 1), std::span(&pose, 1), vram, cache, std::move(prop), visibility);
}

// A model of two objects, the second hung on the first.
constexpr std::array<model::BoneLink, 2> kBodyAndLid = {{{1, 0, 0, 0}, {1, 1, 1, 0}}};

}  // namespace

Status ChestSystem::operator()(engine::World& world) {
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<scene_view::MapScene>();
    // The skeleton has a bone for the body and one for the lid, so a model with fewer than two
    // objects cannot be posed on it.
    if (!data || !map || data->taka_model.objects.size() < kBodyAndLid.size()) return {};
    const std::optional<engine::Visibility> visibility = prop_visibility(world);
    if (!visibility) return {};
    std::array<bool, scene::kChestSlots> seen{};
    for (const auto& [e, prop] : props_of<ChestProp>(world)) {
        // The slot indexes both the map's chests and the seen flags below, so this check has to
        // come first.
        if (prop.slot >= scene::kChestSlots) {
            scene_view::print_error(
                fmt::format("kq-game: chest prop of slot {} past the {} slots: dropped\n", prop.slot, seen.size()));
            puppet::despawn_prop(world, e);
            continue;
        }
        const scene::ChestSlot& slot = map->chests[prop.slot];
        // A chest goes when its slot is free, when its lid has moved since the mesh was built, or
        // when an earlier entity already stands for the slot. With lid 0 in the marker and 40 in
        // the slot, the old mesh is dropped here and the loop below builds one with lid 40.
        if (slot.state == scene::kChestFree || slot.lid != prop.lid || seen[prop.slot]) {
            puppet::despawn_prop(world, e);
            continue;
        }
        seen[prop.slot] = true;
        show(world, e, *visibility);
    }
    for (std::size_t i = 0; i < scene::kChestSlots; ++i) {
        const scene::ChestSlot& slot = map->chests[i];
        // A slot marked above still has a fitting chest, so only the occupied slots left without
        // one are built.
        if (seen[i] || slot.state == scene::kChestFree) continue;
        std::array<model::BonePose, 2> poses{};
        poses[0].translation = {slot.x, slot.y, slot.z};
        poses[0].rotation = gte::AngleTriple::of(0, slot.facing, 0);
        // The lid hangs on the body, so its offset is in the body's own space: it slides along the
        // chest's z axis whichever way the chest faces.
        poses[1].translation = {0, 0, slot.lid};
        KQ_CHECK(
            spawn(world, data->taka_model, kBodyAndLid, poses, data->vram, cache, ChestProp{i, slot.lid}, *visibility));
    }
    return {};
}

// Keeps at most one boulder, the first whose position and roll both equal the map's. While it
// rolls one of them differs on each step, so the mesh is replaced each time; at rest it is reused.
Status BoulderSystem::operator()(engine::World& world) {
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<scene_view::MapScene>();
    if (!data || !map || data->iwa_model.model.objects.empty()) return {};
    const std::optional<engine::Visibility> visibility = prop_visibility(world);
    if (!visibility) return {};
    const scene::Boulder& boulder = map->boulder;
    bool seen = false;
    for (const auto& [e, prop] : props_of<BoulderProp>(world)) {
        if (!boulder.present || prop.position != boulder.position || prop.roll != boulder.roll || seen) {
            puppet::despawn_prop(world, e);
            continue;
        }
        seen = true;
        show(world, e, *visibility);
    }
    // Reached after the loop, so an absent boulder has already lost its entities here.
    if (seen || !boulder.present) return {};
    model::BonePose pose;
    pose.translation = boulder.position;
    pose.rotation = gte::AngleTriple::of(boulder.roll, 0, 0);
    return spawn_single(world, data->iwa_model.model, pose, data->iwa_model.vram, cache,
                        BoulderProp{boulder.position, boulder.roll}, *visibility);
}

Status ToyBoxSystem::operator()(engine::World& world) {
    const auto data = world.resource<main::GameData>();
    auto map = world.resource_mut<scene_view::MapScene>();
    if (!data || !map) return {};
    // Both models are checked before either box is touched, so one unusable model leaves the pair
    // as it is.
    if (std::any_of(data->box_models.begin(), data->box_models.end(),
                    [](const model::TmdModel& m) { return m.objects.size() < kBodyAndLid.size(); })) {
        return {};
    }
    const std::optional<engine::Visibility> visibility = prop_visibility(world);
    if (!visibility) return {};
    // Only the value 1 counts as present; any other non-zero value is treated like 0.
    const bool present = map->toy_boxes.present == 1;
    // Opening waits while the props are hidden, so a lid does not swing open unseen. The step
    // comes before the comparison below, which then sees the new angle and replaces the box at
    // once.
    if (present && *visibility == engine::Visibility::Inherited && map->toy_boxes.selector != 0) {
        open_toy_box_lid(map->toy_boxes);
    }
    const ToyBoxes& boxes = map->toy_boxes;
    std::array<bool, 2> seen{};
    for (const auto& [e, prop] : props_of<ToyBoxProp>(world)) {
        if (prop.box >= seen.size()) {
            scene_view::print_error(fmt::format("kq-game: toy box prop {} past the two boxes: dropped\n", prop.box));
            puppet::despawn_prop(world, e);
            continue;
        }
        // Lids are compared box by box, so while one is opening the other keeps its mesh.
        if (!present || prop.lid != boxes.lids[prop.box] || seen[prop.box]) {
            puppet::despawn_prop(world, e);
            continue;
        }
        seen[prop.box] = true;
        show(world, e, *visibility);
    }
    // Must follow the loop: absent boxes are despawned there, and only then is there nothing more
    // to do.
    if (!present) return {};
    for (std::size_t i = 0; i < 2; ++i) {
        if (seen[i]) continue;
        std::array<model::BonePose, 2> poses{};
        poses[0].translation = kToyBoxPlaces[i];
        // This lid turns about x, unlike the chest's, which slides.
        poses[1].rotation = gte::AngleTriple::of(boxes.lids[i], 0, 0);
        KQ_CHECK(spawn(world, data->box_models[i], kBodyAndLid, poses, map->vram, cache, ToyBoxProp{i, boxes.lids[i]},
                       *visibility));
    }
    return {};
}

// The gearbox has a fixed place and no moving part, so its marker is empty and an existing prop is
// only shown or hidden, never rebuilt.
Status GearboxSystem::operator()(engine::World& world) {
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<scene_view::MapScene>();
    if (!data || !map || data->gand_model.objects.empty()) return {};
    const std::optional<engine::Visibility> visibility = prop_visibility(world);
    if (!visibility) return {};
    const auto existing = props_of<GearboxProp>(world);
    if (map->gearbox == 0) {
        for (const auto& [e, prop] : existing) puppet::despawn_prop(world, e);
        return {};
    }
    for (const auto& [e, prop] : existing) show(world, e, *visibility);
    if (!existing.empty()) return {};
    model::BonePose pose;
    pose.translation = kGearboxPlace;
    return spawn_single(world, data->gand_model, pose, map->vram, cache, GearboxProp{}, *visibility);
}

Status PedestalSystem::operator()(engine::World& world) {
    const auto data = world.resource<main::GameData>();
    auto map = world.resource_mut<scene_view::MapScene>();
    if (!data || !map || data->abox_model.objects.empty()) return {};
    const std::optional<engine::Visibility> visibility = prop_visibility(world);
    if (!visibility) return {};
    // Taken before the step, which is fine because the list holds only entities and the keys they
    // were built with, not the map's state.
    const auto existing = props_of<PedestalProp>(world);
    if (!map->pedestal) {
        for (const auto& [e, prop] : existing) puppet::despawn_prop(world, e);
        return {};
    }
    // Unlike the toy box lid, the pedestal keeps climbing while the props are hidden, so a script
    // waiting for it is not held up by the visibility.
    if (map->pedestal_rising != 0 && step_pedestal(*map->pedestal, map->pedestal_rising)) {
        // The Overworld is used without a check because prop_visibility gives no value without
        // one, and that case has already returned.
        vm::ScriptMachine& machine = world.resource_mut<scene_view::Overworld>()->script_machine;
        // Only a script waiting on this very event is resumed; a machine that is running or waits
        // for something else keeps its state.
        if (machine.wait == vm::WaitState::HostRoutine && machine.wait_arg == kPedestalEvent) {
            machine.wait = vm::WaitState::Running;
        }
    }
    const Pedestal pedestal = *map->pedestal;
    // Made from the state after the step, so a prop built before the step stops matching once the
    // rise or the wobble changes.
    const std::uint32_t key = pedestal_key(pedestal);
    bool seen = false;
    for (const auto& [e, prop] : existing) {
        if (prop.key != key || seen) {
            puppet::despawn_prop(world, e);
            continue;
        }
        seen = true;
        show(world, e, *visibility);
    }
    if (seen) return {};
    model::BonePose pose;
    pose.translation = {pedestal.wobble, 0, pedestal.rise};
    return spawn_single(world, data->abox_model, pose, map->vram, cache, PedestalProp{key}, *visibility);
}

Status DirtSystem::operator()(engine::World& world) {
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<scene_view::MapScene>();
    if (!data || !map) return {};
    // Covers the clump models and the pile model together, since each is posed on a single bone
    // and needs an object for it.
    if (std::any_of(data->listed_models.begin(), data->listed_models.end(),
                    [](const model::TmdModel& m) { return m.objects.empty(); })) {
        return {};
    }
    const std::optional<engine::Visibility> visibility = prop_visibility(world);
    if (!visibility) return {};
    const Dirt& dirt = map->dirt;

    // The clump ahead of the partner's root.
    std::optional<model::BonePose> clump;
    // The upper bound also guards the use of dig_part as an index into listed_models further down.
    if (dirt.dig_enabled != 0 && dirt.dig_part < kNoDigPart) {
        for (auto [puppet, tag] : world.query<const puppet::Puppet, const scene_view::SceneModelTag>()) {
            // The root pose is read just below, so a partner without poses is passed over; no
            // clump is then built in this pass.
            if (tag.slot != scene_view::kPartnerSlot || puppet.model.player.poses.empty()) continue;
            const model::BonePose& root = puppet.model.player.poses[0];
            // A partner type past the end of the table gives a radius of 0 instead of reading
            // outside it.
            const std::uint16_t radius = data->partner_type < data->creature_types.size()
                                             ? data->creature_types[data->partner_type].radius
                                             : std::uint16_t{0};
            clump = placement_ahead(root.translation, root.rotation, radius);
        }
    }
    // Narrowed to the width of the marker's stage field, so that the comparison in the loop is
    // between equal types and a kept pile matches again.
    const auto stage = static_cast<std::uint8_t>(data->dirt_piles);
    std::int32_t scale = 0;  // 0: no pile
    // A stage without a scale ends up as 0 too, so the code below has a single test for no pile,
    // whether it is switched off or has no size.
    if (dirt.pile_shown != 0) scale = pile_scale(stage).value_or(0);

    bool pile_seen = false;
    for (const auto& [e, prop] : props_of<DirtProp>(world)) {
        // The scale is derived from the stage, so an equal stage means the mesh still has the
        // right size. A changed stage, a hidden pile or a second pile falls through to the
        // despawn.
        if (prop.kind == kPile && scale != 0 && prop.stage == stage && !pile_seen) {
            pile_seen = true;
            show(world, e, *visibility);
            continue;
        }
        // Every clump goes: the one wanted is built again where the partner now is.
        puppet::despawn_prop(world, e);
    }
    if (clump) {
        // The clump takes its textures from the data set's VRAM and the pile from the map's;
        // separate caches keep the pages of one from being used for the other.
        KQ_CHECK(spawn_single(world, data->listed_models[dirt.dig_part], *clump, data->vram, clump_cache,
                              DirtProp{kDugClump, dirt.dig_part}, *visibility));
    }
    if (scale != 0 && !pile_seen) {
        model::BonePose pose;
        pose.scale = {scale, scale, scale};
        pose.translation = kPilePlace;
        KQ_CHECK(spawn_single(world, data->listed_models[2], pose, map->vram, pile_cache, DirtProp{kPile, stage},
                              *visibility));
    }
    return {};
}

// No order is requested among the six systems, and none is needed: each queries only its own
// marker type and reads its own part of the map state.
void ChestViewPlugin::build(engine::App& app) const {
    app.add_system(engine::FixedUpdate, ChestSystem{}).in_set(scene_view::kFieldSet);
    app.add_system(engine::FixedUpdate, BoulderSystem{}).in_set(scene_view::kFieldSet);
    app.add_system(engine::FixedUpdate, ToyBoxSystem{}).in_set(scene_view::kFieldSet);
    app.add_system(engine::FixedUpdate, GearboxSystem{}).in_set(scene_view::kFieldSet);
    app.add_system(engine::FixedUpdate, PedestalSystem{}).in_set(scene_view::kFieldSet);
    app.add_system(engine::FixedUpdate, DirtSystem{}).in_set(scene_view::kFieldSet);
}

}  // namespace kq::chest_view
