/*
 * Advances the field one step at a time by changing the shared Overworld, the game state inside
 * its script machine and the MapScene. The clock system moves time on, runs the partner's needs
 * and turns the resulting events into step fields such as poop_step and message_step, where other
 * code picks them up. The remaining systems serve work left in that shared state: waiting pile
 * positions, a running sparkle, a reload request or an open message window. They return quietly
 * when a resource they need is absent, so among the systems defined here only the model reload can
 * report an error.
 */
#include "game/scene_view/care_systems.hpp"

#include <fmt/format.h>

#include "formats/script/vm.hpp"
#include "formats/state/field_helpers.hpp"
#include "formats/state/partner.hpp"
#include "formats/text/dialogue.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/creatures.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/save_screen_view.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/map_entry.hpp"
#include "game/world/world.hpp"

namespace kq::scene_view {

namespace {

// Index i must be 0 to 3, as the block holds four words. Each byte is widened to 32 unsigned bits
// before its shift, so a high top byte never shifts into a sign bit. Bytes 34 12 00 00 (hex) give
// 0x1234, which is 4660.
std::int32_t word_at(const std::array<std::uint8_t, 16>& block, std::size_t i) {
    return static_cast<std::int32_t>(std::uint32_t{block[4 * i]} | (std::uint32_t{block[4 * i + 1]} << 8) |
                                     (std::uint32_t{block[4 * i + 2]} << 16) | (std::uint32_t{block[4 * i + 3]} << 24));
}

}  // namespace

const char* care_event_name(std::uint8_t code) {
    switch (code) {
        case partner::CareEvent::BecameHungry: return "Hungry";
        case partner::CareEvent::MissedSleep: return "MissedSleep";
        case partner::CareEvent::FellSick: return "Sick";
        case partner::CareEvent::MustPoop: return "Poop";
        case partner::CareEvent::NoLongerUnhappy: return "Cheered";
        case partner::CareEvent::Died: return "Death";
        case partner::CareEvent::Evolves: return "Evolve";
        // Unlisted codes still get a printable name, so callers may format the result without a
        // null check.
        default: return "Event";
    }
}

std::uint8_t sleep_class(const MapScene& map, const main::GameData& data) {
    std::array<std::int32_t, 8> day{};
    for (std::size_t i = 0; i < 4; ++i) {
        // Block a must fill places 0 to 3 and block b places 4 to 7, because the place of the
        // match decides between class 1 and class 2.
        day[i] = word_at(map.setup.scene_block_a, i);
        day[i + 4] = word_at(map.setup.scene_block_b, i);
    }
    const std::uint8_t kind = data.needs_tables.kinds.get(data.partner_type & 0xFF).field_value;
    return group_of(day, kind);
}

std::vector<std::uint8_t> sickness_message(const main::GameData& data) {
    const std::vector<std::uint8_t> name = world::partner_display_name(data);
    return dialogue::render_label_layer(data.font, name, data.partner_label_text).bytes;
}

Status clock_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    if (!scene || scene->frozen) return {};
    vm::ScriptMachine& m = scene->script_machine;
    save::State& state = m.state;
    game_state::Clock& clock = state.game.clock;
    // This reads clock.running before the holds below change it, so the panel answers a hold or a
    // restart made here one frame later.
    scene->hud_slide = slide_panel(scene->hud_slide, clock.running);
    // Play time is counted ahead of the early returns, so it also runs during fishing, battle mode
    // and map changes; only a frozen or absent scene stops it.
    clock.tick_play_time();
    if (scene->fishing && scene->fishing->rod_out != 0) return {};
    // The Battle Mode scene keeps no time and no care: its partner is player
    // 1's fighter of the battle, and nothing of the scene is saved.
    if (scene->battle_mode) {
        clock.running = false;
        return {};
    }
    // A map change holds the clock, and so do the death and rebirth, the
    // lives box and a tournament; it runs again after them as after a map
    // change.
    if (scene->map_change != kMapIdle || scene->death_scene != -1 || scene->story.lives_box.state != -1 ||
        scene->cup_held != 0) {
        clock.running = false;
        // Remembers that the stop came from this hold. Without it, the restart below could not
        // tell this from a clock stopped for another reason.
        scene->clock_held = 1;
        return {};
    }
    if (scene->clock_held) {
        // The change is over: the player has control again unless a script took it.
        scene->clock_held = 0;
        // The restart is tried on this one frame only. If a script is running with control, the
        // clock stays stopped and this system leaves it so until another hold has come and gone.
        if (m.stopped || !m.script_control) clock.running = true;
    }
    // Taken before the needs run, so a poop or sickness that starts this frame makes the partner
    // busy from the next frame on.
    const bool idle = m.stopped && scene->poop_step == kNone && scene->sleep_step == kNone &&
                      scene->feed_step == kNone && scene->message_step == kNone;
    // Copies, because the tick changes the same clock object; comparing afterwards tells whether
    // time really moved and whether the hour line is due.
    const std::int16_t hour = clock.hour;
    const std::uint16_t frame = clock.frame;
    const std::int16_t minute = clock.minute;
    vm::tick_clock_pstats(state);
    const bool ticked = clock.frame != frame || clock.minute != minute || clock.hour != hour;
    if (clock.hour != hour) {
        print_out(fmt::format("Clock: year {} day {} {:02}:00\n", clock.year, clock.day, clock.hour));
    }

    const auto map = world.resource<MapScene>();
    const auto data = world.resource<main::GameData>();
    // By now the clock has already ticked, so a missing map or data set skips only the needs and
    // the mood bubble.
    if (!map || !data) return {};
    partner::CareTickFlags flags =
        partner::area_kind_flags(sleep_class(*map, *data)) | partner::evolution_word_flags(map->flags());
    if (ticked) flags |= partner::kClockStepping;
    if (idle) flags |= partner::kCareActive;
    if (m.stopped) flags |= partner::kSicknessAndPoop;
    // No death while one is asked for or under way: a partner whose lifetime
    // is over would otherwise die again on every frame the script is stopped.
    const bool dying = scene->pending_death != 0 || map->routine_request != 0 || scene->death_scene != -1 ||
                       scene->story.lives_box.state != -1;
    if ((map->flags() & kNoTimeOfDay) == 0 && !dying) flags |= partner::kDeathsEnabled;
    const std::vector<partner::CareEvent> events = partner::care_tick(state, data->needs_tables, flags);
    game_state::Partner& p = state.game.partner;
    for (const partner::CareEvent& e : events) {
        // Printed before the clamp, so the trace shows the stats exactly as the care tick left
        // them.
        print_out(fmt::format("Partner: {} at {:02}:{:02} (condition 0x{:02x}, happiness {}, discipline {})\n",
                              care_event_name(e.code), clock.hour, clock.minute, p.condition, p.happiness,
                              p.discipline));
    }
    clamp_partner_stats(p, data->needs_tables);
    // Several events in one frame all take effect, as each kind writes its own fields. Step 0
    // starts a sequence from its beginning, while kNone means that none is running. Events without
    // a case, such as hunger, leave only their trace line.
    for (const partner::CareEvent& e : events) {
        switch (e.code) {
            case partner::CareEvent::Evolves:
                scene->evolution_step = 0;
                scene->evolution_kind = e.argument;
                break;
            case partner::CareEvent::MustPoop: scene->poop_step = 0; break;
            case partner::CareEvent::Died: scene->pending_death = 1; break;
            case partner::CareEvent::FellSick:
                scene->field_message = sickness_message(*data);
                scene->message_step = 0;
                break;
            default: break;
        }
    }
    // The mood bubble: asked for on idle frames (no evolution under way
    // either) with the kind's height, its second size; stepped every frame.
    if (idle && scene->evolution_step == kNone) {
        scene->mood_bubble.request(p.condition, static_cast<std::uint8_t>(world::partner_kind_second_size(*data)));
    }
    scene->mood_bubble.tick(data->bubble);
    return {};
}

Status effect_slot_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    if (!scene) return {};
    auto& waiting = scene->script_machine.state.game.piles.pending_pile_positions;
    if (slots_all_free(scene->partner_slots) && waiting.empty()) return {};
    // Ageing comes before claiming, so a slot freed now can be reused at once and a new mark is
    // not aged on the frame it appears.
    age_mark_slots(scene->partner_slots);
    for (const std::array<std::int32_t, 2>& at : waiting) {
        // The first coordinate goes in the low 32 bits and the second in the high 32. Passing
        // through uint32 first stops sign extension: {-1, 2} packs to 0x00000002FFFFFFFF, whereas
        // a directly widened -1 would fill the high half with ones.
        const std::uint64_t packed =
            std::uint64_t{static_cast<std::uint32_t>(at[0])} | (std::uint64_t{static_cast<std::uint32_t>(at[1])} << 32);
        claim_free_slot(scene->partner_slots, packed);
    }
    waiting.clear();
    return {};
}

Status scripted_effects_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!scene || scene->frozen || !data || !world.resource<MapScene>()) return {};
    // The step runs only while a sparkle exists, and its false result means the effect is over. A
    // pause or a missing map leaves the sparkle where it was, to go on later.
    if (scene->healing_sparkle &&
        !healing::step_effect(*scene->healing_sparkle, scene->script_machine.state.game.rng, data->sine_table)) {
        scene->healing_sparkle.reset();
    }
    return {};
}

Status partner_reload_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto data = world.resource_mut<main::GameData>();
    if (!scene || scene->refresh_partner != 1 || !data) return {};
    // Cleared before loading, so a model that fails to load is not tried again every frame. When
    // the data set is missing, the return above keeps the request pending instead.
    scene->refresh_partner = 0;
    std::optional<engine::Entity> old;
    gte::Vec3 position{};
    std::int16_t heading = 0;
    for (auto [entity, puppet, tag] : world.query<engine::Entity, const puppet::Puppet, const SceneModelTag>()) {
        // Only the first puppet in the partner's slot is taken. With none, the new model stands at
        // the origin with heading 0.
        if (tag.slot != kPartnerSlot || old) continue;
        old = entity;
        position = model_position(puppet);
        const auto& poses = puppet.model.player.poses;
        heading = poses.empty() ? std::int16_t{0} : poses[0].rotation.y();
    }
    // Despawned after the loop, so the query is not altered while it is being walked.
    if (old) world.despawn(*old);
    const std::uint8_t kind = scene->script_machine.state.game.partner.kind;
    // Kept in step with the saved kind, since sleep_class looks up the partner's needs through
    // partner_type.
    data->partner_type = kind;
    KQ_TRY(zendrak::CreatureModel model, load_creature_model(*data, kind, world::kPartnerPlacement));
    KQ_CHECK(zendrak::place_and_idle(model, position, heading));
    KQ_TRY(const engine::Entity spawned, spawn_scene_model(world, kPartnerSlot, std::move(model), heading, kind));
    (void)spawned;
    return {};
}

Status message_window_system(engine::World& world) {
    auto map = world.resource_mut<MapScene>();
    if (!map || !map->message_window) return {};
    MessageWindow& w = *map->message_window;
    // A step that yields no rectangle keeps the last one shown.
    if (const auto rect = step_box_animation(w.box)) w.shown = rect;
    // Must stay the last use of w, because the reset destroys the window it refers to.
    if (w.box.closing && (w.box.step == 0 || w.box.state != kBoxAnimating)) map->message_window.reset();
    return {};
}

void CarePlugin::build(engine::App& app) const {
    app.add_system(engine::FixedUpdate, clock_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, effect_slot_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, scripted_effects_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, partner_reload_system).in_set(kFieldSet);
    app.add_system(engine::FixedUpdate, message_window_system).in_set(kFieldSet);
    app.add_system(engine::Update, save_screen_layer);
}

}  // namespace kq::scene_view
