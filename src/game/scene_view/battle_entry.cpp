/*
 * Steps the battle driver once a frame and turns what changed over that step into sound and screen
 * work. The battle's phase is captured before the driver runs and compared with the battle
 * afterwards, so a cue or a bank load belongs to the frame of the change. battle_entry returns a
 * fade level instead of writing it; battle_entry_system fetches the resources, stores that level
 * and hides the actors the battle has listed. A failure of the driver or of a sound bank is
 * printed and the frame goes on.
 */
#include "game/scene_view/battle_entry.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

#include "formats/audio/type_sound_bank.hpp"
#include "formats/menus/title.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_driver.hpp"
#include "game/scene_view/sound_banks.hpp"

namespace kq::scene_view {

namespace {

// Equals the default of BattlePhase::intro, so phase_change can tell that no battle was on before
// the step.
constexpr std::uint8_t kNoPhase = 255;
constexpr std::uint8_t kNoIntro = 2;
constexpr std::uint8_t kNoEnd = 255;
constexpr std::int32_t kAnchorLimit = 100;

void print_sound_error(const Status& s) {
    if (s) return;
    const std::string line = fmt::format("kq-game: battle sounds: {}\n", s.error().message);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// The battle's own map bank, then its enemies' banks from slot 5 on, until
// the first failure.
Status load_battle_banks(main::GameData& data, const SceneBattle& b, const MapScene& map) {
    const std::vector<std::uint8_t> types = enemy_sound_types(b.fighter_list, map);
    KQ_CHECK(load_battle_map_bank(data));
    // The slot follows the position in the list: with three types they go to slots 5, 6 and 7.
    // Banks loaded before a failure stay loaded.
    for (std::size_t i = 0; i < types.size(); ++i) {
        KQ_CHECK(load_type_sound_bank(data.sound, static_cast<std::uint8_t>(kFirstEnemyBankSlot + i), types[i]));
    }
    return {};
}

}  // namespace

// The fallback (-23, -20) is what the formula gives for the screen's centre (160, 120). A point at
// (200, 100) gives 200 - 160 - 23 = 17 and 100 - 120 - 20 = -40.
std::array<std::int32_t, 2> hud_anchor(ActorQuery& actors, const MapScene& map, const main::GameData& data) {
    const auto row = find_actor(actors, 1);
    if (!row) return {-23, -20};
    const puppet::Puppet& puppet = actor_puppet(std::as_const(*row));
    const battle::Position at = root_position(puppet.model.player);
    const std::uint16_t kind = static_cast<std::uint16_t>(actor_tag(*row).kind);
    // A kind past the table counts as height 0, which leaves the bare 100 units above the actor's
    // root.
    const std::int32_t height = kind < data.creature_types.size() ? data.creature_types[kind].second_size : 0;
    const auto point = screen_point(map, model::Vec3d{double(at[0]), double(-100 - height), double(at[2])});
    if (!point) return {-23, -20};
    return {std::clamp((*point)[0] - 160 - 23, -kAnchorLimit, kAnchorLimit),
            std::clamp((*point)[1] - 120 - 20, -kAnchorLimit, kAnchorLimit)};
}

// Has to be taken before the driver runs, because the driver may build, decide or drop the battle
// in that same step.
BattlePhase battle_phase(const Overworld& scene) {
    if (!scene.battle) return {};
    const SceneBattle& b = *scene.battle;
    return {b.intro ? b.intro->intro_stage : kNoIntro, b.outcome ? static_cast<std::uint8_t>(b.outcome->step) : kNoEnd,
            b.start_countdown != 0};
}

PhaseChange phase_change(const BattlePhase& before, const SceneBattle& now) {
    PhaseChange out;
    if (before.intro == kNoPhase) return out;
    const std::uint8_t end = now.outcome ? static_cast<std::uint8_t>(now.outcome->step) : kNoEnd;
    // True in the one step that brings the countdown from a running value to 0.
    out.started = before.counting && now.start_countdown == 0;
    out.decided = before.end == kNoEnd && end == 0;
    if (out.started) out.cues.push_back({0, kCueStart});
    // A missing intro counts like stage 0, so an intro that is first seen past stage 0 still gets
    // its cue.
    if (now.intro && now.intro->intro_stage != 0 && (before.intro == 0 || before.intro == kNoIntro)) {
        out.cues.push_back({0, kCueIntro});
    }
    if (out.decided) {
        out.cues.push_back({0, kCueDecided});
    } else if (before.end == 0 && end == 1) {
        out.cues.push_back({0, kCueClosing});
    }
    return out;
}

std::optional<std::uint8_t> battle_entry(Overworld& scene, main::GameData& data, MapScene& map, ActorQuery& actors,
                                         std::uint8_t fade_level) {
    if (scene.frozen) return std::nullopt;
    const BattlePhase before = battle_phase(scene);
    std::vector<vm::SoundRequest> cues;
    // An error does not end the frame: the driver reports it after its other steps ran, so the
    // phase work below still has something to compare.
    if (Status s = battle_driver(scene, data, map, actors); !s) {
        const std::string line = fmt::format("kq-game: battle: {}\n", s.error().message);
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    std::optional<std::uint8_t> level;
    // Tested after the driver, which may have closed the battle; then neither a level nor a cue
    // comes out.
    if (scene.battle) {
        SceneBattle& b = *scene.battle;
        // The HUD anchor, once a battle.
        if (!b.battle || b.fighter_list.empty()) {
            // Cleared while the fighters are not built, so the anchor is taken in the first frame
            // that has both the battle and its fighter list.
            b.hud_anchor_taken = 0;
        } else if (b.hud_anchor_taken == 0) {
            b.hud_anchor = hud_anchor(actors, map, data);
            b.hud_anchor_taken = 1;
            // A cursor at 0 moves to the last command: with 4 commands it becomes 3, and with none
            // it stays 0.
            if (b.command_cursor == 0) b.command_cursor = b.command_count == 0 ? 0 : b.command_count - 1;
        }
        if (b.scene_fade) {
            const title::FadeStep step = title::step_fade(*b.scene_fade, fade_level);
            if (step.active) level = step.level;
        }
        const PhaseChange change = phase_change(before, b);
        cues = change.cues;
        if (change.started) {
            print_sound_error(load_battle_banks(data, b, map));
        } else if (change.decided) {
            print_sound_error(load_map_sound_bank_by_id(data, map.map_id));
        }
        // The battle code's sound requests go to the audio side.
        if (b.battle_state != BattleState::None) {
            // The ids join the phase cues, behind them. The three lists are emptied once handed
            // over, or the next frame would request the same sounds again.
            for (std::uint32_t id : b.sound_ids) cues.push_back({8, static_cast<std::uint8_t>(id)});
            b.sound_ids.clear();
            data.kept_sound_requests.insert(data.kept_sound_requests.end(), b.slot_starts.begin(), b.slot_starts.end());
            b.slot_starts.clear();
            data.stop_kept_requests.insert(data.stop_kept_requests.end(), b.slot_stops.begin(), b.slot_stops.end());
            b.slot_stops.clear();
        }
    }
    data.sound_requests.insert(data.sound_requests.end(), cues.begin(), cues.end());
    return level;
}

void battle_entry_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto data = world.resource_mut<main::GameData>();
    auto map = world.resource_mut<MapScene>();
    // Returning here while frozen also leaves the hide list alone, so it is worked off in the
    // first frame that runs again.
    if (!scene || !data || !map || scene->frozen) return;
    auto fade = world.resource_mut<Fade>();
    const std::uint8_t now = fade ? fade.ptr()->level : 0;
    ActorQuery actors = world.query<engine::Entity, engine::Mut<puppet::Puppet>, const SceneModelTag,
                                    engine::Maybe<const engine::Visibility>>();
    const auto level = battle_entry(*scene, *data, *map, actors, now);
    // Without a fade resource the step ran from level 0 and its result is dropped.
    if (level && fade) fade->level = *level;
    // The actors the intro took off the screen.
    if (scene->battle && !scene->battle->hide_keys.empty()) {
        std::vector<std::uint8_t>& keys = scene->battle->hide_keys;
        engine::Commands commands = world.commands();
        for (auto row : actors) {
            if (std::find(keys.begin(), keys.end(), actor_tag(row).slot) != keys.end()) {
                commands.insert(std::get<0>(row), engine::Visibility::Hidden);
            }
        }
        // Cleared whether or not an actor matched, so a key without an actor is not tried again
        // next frame.
        keys.clear();
    }
}

}  // namespace kq::scene_view
