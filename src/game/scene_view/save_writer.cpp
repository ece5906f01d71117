/*
 * Takes a save request from the field scene, gathers what the save needs from the world and writes
 * it to a numbered file. save_writer_system returns early when nothing is asked, then fills
 * SaveParts from the scene's models and resources; write_scene_save decides whether to write,
 * builds the save with scene_save and picks the number. Overworld carries the request, an optional
 * slot number and the clear-data flag, while SaveSlot remembers the last number written.
 */
#include "game/scene_view/save_writer.hpp"

#include <cstdio>
#include <fmt/format.h>

#include "formats/script/entity_text.hpp"
#include "formats/script/vm.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"

namespace kq::scene_view {

namespace {

constexpr std::uint8_t kMainState = 1;
constexpr std::uint8_t kClearDataState = 2;
constexpr std::uint8_t kClearDataMap = 168;

save::Place place_of(const puppet::Puppet& puppet) {
    const auto& poses = puppet.model.player.poses;
    // The heading is the y rotation of pose 0; a model without poses gets 0.
    const std::int16_t heading = poses.empty() ? std::int16_t{0} : poses[0].rotation.y();
    return {model_position(puppet), heading};
}

}  // namespace

bool save_asked(const Overworld& scene) {
    // A quick save needs a field frame's press (not the stale word of a
    // frozen scene) while no field script runs.
    const bool quick =
        (scene.pad_pressed & entity_text::kPadSave) != 0 && scene.script_machine.stopped && !scene.frozen;
    return quick || scene.save_request != 0;
}

std::uint8_t clear_data_map(const save::State& state) {
    std::uint8_t map = kClearDataMap;
    // The additions stack, so 220, 214, 221 and 225 together give 168 + 6 + 3 + 2 = 179; 246
    // counts only while 225 is unset.
    if (vm::trigger(state, 220) && vm::trigger(state, 214)) map += 6;
    if (vm::trigger(state, 221)) map += 3;
    if (vm::trigger(state, 225))
        map += 2;
    else if (vm::trigger(state, 246))
        map += 1;
    return map;
}

std::optional<ScenePlaces> scene_places(engine::World& world) {
    std::optional<save::Place> tamer, partner;
    for (auto [puppet, tag] : world.query<const puppet::Puppet, const SceneModelTag>()) {
        // The first model found with each tag gives the place; later ones with the same tag are
        // passed over.
        if (tag.slot == kTamerSlot && !tamer) tamer = place_of(puppet);
        if (tag.slot == kPartnerSlot && !partner) partner = place_of(puppet);
    }
    if (!tamer || !partner) return std::nullopt;
    return ScenePlaces{*tamer, *partner};
}

save::Save scene_save(const Overworld& scene, const SaveParts& parts, const ScenePlaces& places) {
    save::Save save;
    save.version = save::kVersion;
    save.tamer_name = parts.tamer_name.value_or(save::Bytes{});
    save.partner_name = parts.partner_name.value_or(save::Bytes{});
    save.tamer = places.tamer;
    save.partner = places.partner;
    // This is a copy, so write_scene_save can change the map in it without moving the running
    // scene.
    save.state = scene.script_machine.state;
    save.tamer_path = parts.tamer_path;
    save.main_state = kMainState;
    return save;
}

Result<std::optional<std::filesystem::path>> write_scene_save(Overworld& scene, const SaveParts& parts, SaveSlot* slot,
                                                              save_file::FileSystem& files) {
    using Written = std::optional<std::filesystem::path>;
    // 1. The request is used up here.
    const bool asked = save_asked(scene);
    // The answer is taken before the clearing, because save_asked reads this same field.
    scene.save_request = 0;
    if (!asked) return Written{};
    // A Battle Mode scene holds player 1's save on another map with the
    // fighters' stats: it is never written.
    if (scene.battle_mode) return Written{};
    // 2, 3.
    if (!slot) return Written{};
    if (!parts.places) {
        // Both are dropped with the save, or they would steer the next one to this slot and mark
        // it as clear data.
        scene.save_slot_request.reset();
        scene.clear_data_save = 0;
        return invalid_data("save dropped: no tamer or partner in the scene");
    }
    // 4, 5.
    save::Save save = scene_save(scene, parts, *parts.places);
    // This must follow scene_save, which sets the main state to 1. The map is worked out from the
    // triggers in the copied state.
    if (scene.clear_data_save != 0) {
        scene.clear_data_save = 0;
        save.main_state = kClearDataState;
        save.state.game.trail.screen = clear_data_map(save.state);
    }
    // 6, 7.
    std::uint64_t n = 0;
    if (scene.save_slot_request) {
        n = *scene.save_slot_request;
        // The number is used up before the write, so after a failed write a new request has to
        // name its slot again.
        scene.save_slot_request.reset();
    } else {
        const std::optional<unsigned> cached =
            slot->cached ? std::optional<unsigned>(static_cast<unsigned>(slot->slot)) : std::nullopt;
        n = save_file::first_free_slot(slot->base, cached, files);
    }
    const std::filesystem::path path = save::numbered_json_path(slot->base, static_cast<unsigned>(n));
    // 8..12.
    KQ_CHECK(save_file::write_save(path, save, files));
    // 13.
    slot->cached = true;
    // The number is remembered only after a successful write; a failure leaves the earlier one for
    // the next search.
    slot->slot = n;
    const game_state::Clock& clock = save.state.game.clock;
    const std::string line = fmt::format("Saved {}: map {}, day {} {:02}:{:02}\n", path.string(),
                                         save.state.game.trail.screen, clock.day, clock.hour, clock.minute);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    return Written{path};
}

Status save_writer_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    if (!scene || !save_asked(scene.get())) return {};
    SaveParts parts;
    parts.places = scene_places(world);
    if (const auto data = world.resource<main::GameData>()) {
        parts.tamer_name = data->tamer_name;
        parts.partner_name = data->partner_name;
    }
    if (const auto map = world.resource<MapScene>()) parts.tamer_path = map->tamer_path;
    auto slot = world.resource_mut<SaveSlot>();
    // The call is made even without a SaveSlot, since write_scene_save is where the request gets
    // cleared.
    KQ_TRY(const auto written, write_scene_save(*scene, parts, slot ? &*slot : nullptr));
    (void)written;
    return {};
}

void SaveWriterPlugin::build(engine::App& app) const { app.add_system(engine::FixedPostUpdate, save_writer_system); }

}  // namespace kq::scene_view
