/*
 * Runs the partner's care on the field, one step a frame: toilet, ground poop, evolution, sleep,
 * feeding, praise and scolding, or else the follow of the tamer. care_system gathers the scene,
 * the map, the game data and both animation players into a Care and hands it to the first routine
 * that is under way, so at most one routine acts in a frame. Each routine is a switch on a step
 * number kept in the Overworld, which carries it from frame to frame. Some steps only wait for the
 * tamer's pose, and the tamer is mostly moved by requests left in the Overworld.
 */
#include "game/scene_view/care.hpp"

#include <fmt/format.h>

#include "formats/battle/move_techniques.hpp"
#include "formats/script/collision.hpp"
#include "formats/script/scene_helpers.hpp"
#include "formats/state/field_helpers.hpp"
#include "formats/state/partner.hpp"
#include "formats/state/poop.hpp"
#include "game/main/game_data.hpp"
#include "game/main/save_slots.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/care_systems.hpp"
#include "game/scene_view/evolution_scene.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_change.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/save_slots.hpp"
#include "game/scene_view/trace.hpp"
#include "game/world/world.hpp"

namespace kq::scene_view {

namespace {

constexpr std::uint8_t kStand = 0;
// The care walks play the walk of the partner's follow: the animation the
// care rules name for it (2) is the follow's stop on arrival.
constexpr std::uint8_t kWalk = partner::kAnimWalk;
constexpr std::uint8_t kEat = 8;
constexpr std::uint8_t kSleep = 9;
constexpr std::uint8_t kSquat = 10;
constexpr std::uint8_t kHappy = 11;
constexpr std::uint8_t kAfterPoop = 12;
constexpr std::uint8_t kRefuse = 13;
constexpr std::uint8_t kScolded = 25;

constexpr std::uint8_t kTamerStand = 0;
constexpr std::uint8_t kTamerBag = 4;
constexpr std::uint8_t kTamerHoldOut = 5;

constexpr std::uint16_t kCueHoldOut = 0x0C00;
constexpr std::uint16_t kCuePraise = 0x0E00;
constexpr std::uint16_t kCueSleep = 0x0F00;

constexpr std::uint16_t kSleepFadeSteps = 40;
constexpr std::uint16_t kWakeFadeSteps = 34;

constexpr std::uint8_t kBandClose = 2;

// Animations 2 and 3 count as walking too, so walk_to_tamer leaves them running and the places
// that stop a walking partner stop these as well.
bool walking(const anim::AnimPlayer& p) {
    return p.state == anim::kStatePlaying &&
           (p.animation == partner::kAnimWalk || p.animation == 2 || p.animation == 3);
}

// Whether `animation` has run out on the player (or never started there).
bool finished(const anim::AnimPlayer& p, std::uint8_t animation) {
    // Another animation on the player counts as finished, so a step that waits here cannot hang
    // when its animation was replaced.
    return p.animation != animation || p.state != anim::kStatePlaying;
}

// Only a real error is passed up; an animation that did not start is no failure, and the routine
// goes on.
Status play(anim::AnimPlayer& p, std::uint8_t animation) {
    KQ_TRY(const bool started, anim::start_animation(p, animation));
    (void)started;  // an empty slot plays nothing
    return {};
}

// What one care frame works on.
struct Care {
    // These are references into the world's resources and players, so a Care lasts for one frame
    // and is built anew in the next.
    engine::World& world;
    Overworld& s;
    MapScene& map;
    main::GameData& data;
    Actors actors;
    anim::AnimPlayer& partner;
    anim::AnimPlayer& tamer;

    save::State& state() { return s.script_machine.state; }
    game_state::GameState& game() { return s.script_machine.state.game; }
    game_state::Partner& p() { return s.script_machine.state.game.partner; }
    std::uint16_t radius() const { return s.follow.radius; }
    // Ground points hold x and z; the height plays no part in the distance bands.
    partner::GroundPoint partner_at() const { return {actor_position(partner)[0], actor_position(partner)[2]}; }
    partner::GroundPoint tamer_at() const { return {actor_position(tamer)[0], actor_position(tamer)[2]}; }
    std::uint8_t band() const { return partner::distance_band(partner_at(), tamer_at(), radius()); }
    bool close() const { return band() == kBandClose; }
    // Bands 1 and 2 are both near, so a partner that is close is also near.
    bool near() const { return band() > 0; }
};

void face_tamer(Care& c) {
    const gte::Vec3& p = actor_position(c.partner);
    const gte::Vec3& t = actor_position(c.tamer);
    // heading_to takes the z difference first, then the x difference.
    overworld::set_heading(c.partner, overworld::heading_to(t[2] - p[2], t[0] - p[0]));
}

// The walk's step test: a wall or a figure in the way is slid along.
void slide(Care& c) {
    const Circles circles = npc_circles(c.actors, c.data, c.map);
    const overworld::StepWorld world{c.s.map_field.collision, circles};
    const auto radius = static_cast<std::int16_t>(c.radius());
    // Only a blocked step is handled here; when the test finds the way free, the position is left
    // alone.
    if (overworld::step_collides(world, c.partner, kPartnerSlot, radius, true, kTamerSlot).kind !=
        overworld::StepKind::Free) {
        overworld::move_with_slide(world, c.partner, kPartnerSlot, radius, true, kTamerSlot);
    }
}

// Walks toward the tamer (the walk started when it is not playing).
Status walk_to_tamer(Care& c) {
    // The heading is set again every frame so that the partner keeps up with a tamer who moves,
    // while the walk is started only when none is playing, since a restart each frame would hold
    // it at its beginning.
    face_tamer(c);
    if (!walking(c.partner)) KQ_CHECK(play(c.partner, kWalk));
    slide(c);
    return {};
}

// Leaves a request instead of playing the animation on the tamer's player; feed step 8 watches the
// flag to see when the request has been taken up.
void request_tamer(Overworld& s, std::uint8_t animation) {
    s.tamer_anim_request = 1;
    s.tamer_anim = animation;
}

// ---- Toilet

// The toilet walk of the toilet script (the map's toilet record): to its
// approach point, on to its seat, the squat, and back to the approach point,
// each walk a script motion at speed 1 (the walk, animation 4). A toilet step
// with no walk asked for squats where the partner stands.
constexpr std::uint8_t kToiletWalkSpeed = 1;

void order_walk(Care& c, std::int16_t x, std::int16_t z) {
    // The assignment replaces whatever motion the partner's slot still held.
    c.map.motions[kPartnerSlot] =
        MotionRecord{{.kind = vm::ActorCommandKind::WalkToPoint, .speed = kToiletWalkSpeed, .x = x, .z = z}};
}

// A walk is over once its motion is; the script motions stand still while no
// script runs, so a walk left by a stopped script counts as over too.
bool walk_over(const Care& c) { return !c.map.motions.contains(kPartnerSlot) || c.s.script_machine.stopped; }

// The toilet step is over: the script waiting for the walk goes on.
void end_toilet(Care& c) {
    c.s.toilet_step = kNone;
    // A record left behind would be taken for a requested walk the next time the partner uses the
    // toilet.
    c.map.script_requests.toilet_walk.reset();
    c.s.script_machine.routine_done = true;
}

Status toilet_step(Care& c) {
    Overworld& s = c.s;
    const std::optional<scene::ToiletRecord> walk = c.map.script_requests.toilet_walk;
    // While the partner walks, its current place is posted again each frame as the point to turn
    // to; during the squat in step 3 nothing is posted.
    if (s.toilet_step == 1 || s.toilet_step == 2 || s.toilet_step == 4) {
        s.turn_request = 1;
        s.turn_x = actor_position(c.partner)[0];
        s.turn_z = actor_position(c.partner)[2];
    }
    // With a toilet record the steps run 0, 1, 2, 3, 4: approach, seat, squat, way back, end.
    // Without one they run 0, 3 and end, with the squat on the spot.
    switch (s.toilet_step) {
        case 0:
            if (walk) {
                order_walk(c, walk->x1, walk->z1);
                s.toilet_step = 1;
            } else {
                KQ_CHECK(play(c.partner, kSquat));
                s.toilet_step = 3;
            }
            break;
        case 1:
            if (!walk_over(c)) break;
            // If the record has gone by now, no second walk is ordered and step 2 has nothing new
            // to wait for.
            if (walk) order_walk(c, walk->x2, walk->z2);
            s.toilet_step = 2;
            break;
        case 2:
            if (!walk_over(c)) break;
            KQ_CHECK(play(c.partner, kSquat));
            s.toilet_step = 3;
            break;
        case 3:
            if (!finished(c.partner, kSquat)) break;
            // Applied once, as both branches below leave step 3 in this same frame.
            poop::after_toilet(c.game(), c.data.needs_tables);
            print_out(fmt::format("Toilet: used (happiness {}, discipline {}, weight {})\n", c.p().happiness,
                                  c.p().discipline, c.p().weight));
            if (walk) {
                order_walk(c, walk->x1, walk->z1);
                s.toilet_step = 4;
            } else {
                KQ_CHECK(play(c.partner, kStand));
                end_toilet(c);
            }
            break;
        case 4:
            if (walk_over(c)) end_toilet(c);
            break;
        // An unknown step also ends through end_toilet, so the script waiting for the routine is
        // released.
        default: end_toilet(c); break;
    }
    return {};
}

// ---- Ground poop

Status poop_step(Care& c) {
    Overworld& s = c.s;
    switch (s.poop_step) {
        case 0:
            KQ_CHECK(play(c.partner, partner::kAnimWalk));
            s.poop_step = 1;
            break;
        case 1:
            face_tamer(c);
            // Near is enough here (band 1 or 2), while sleep and praise walk on until the partner
            // is close (band 2).
            if (c.near()) {
                KQ_CHECK(play(c.partner, kSquat));
                s.poop_step = 2;
            }
            break;
        case 2: {
            if (!finished(c.partner, kSquat)) break;
            const gte::Vec3& at = actor_position(c.partner);
            const collision::CellPos tile = collision::field_tile(at[0], at[2]);
            // A full turn is 4096, so the mask brings any heading into 0 to 4095: 0x1400 becomes
            // 0x400. The pile takes over the partner's tile and heading.
            const auto heading = static_cast<std::uint16_t>(overworld::heading_of(c.partner) & 0xFFF);
            const std::uint64_t pile =
                poop::drop_pile(c.game(), c.data.needs_tables, static_cast<std::uint8_t>(c.map.map_id),
                                static_cast<std::uint8_t>(tile.col), static_cast<std::uint8_t>(tile.row), heading);
            poop::after_ground_poop(c.game(), c.data.needs_tables);
            print_out(fmt::format("Partner: pooped at tile ({}, {}) (pile {}, happiness {}, discipline {})\n", tile.col,
                                  tile.row, pile, c.p().happiness, c.p().discipline));
            KQ_CHECK(play(c.partner, kAfterPoop));
            s.poop_step = 3;
            break;
        }
        case 3:
            if (!finished(c.partner, kAfterPoop)) break;
            KQ_CHECK(play(c.partner, kStand));
            game_state::chance_adjust_bounded(c.game(), 1, -1);
            s.poop_step = kNone;
            break;
        default: s.poop_step = kNone; break;
    }
    return {};
}

// ---- Evolution

void evolution_reaction(Care& c, std::uint8_t event) {
    // This only records the order; care_system starts the walk up when it next finds
    // evolution_step set.
    const partner::Reaction r = partner::event_reaction(c.game(), c.data.needs_tables, event, true, c.map.flags());
    if (!r.changes) return;
    c.s.evolution_step = 0;
    c.s.evolution_kind = r.kind;
}

Status evolution_step(Care& c) {
    Overworld& s = c.s;
    // The step differs from kNone during the cut-scene, so care_system still ends up here, and
    // this return keeps the other routines and the follow off the partner.
    if (s.evolution_step == kEvolutionRunning) return {};
    if (s.evolution_step == 0) {
        // The clock stands still from the walk up on, before the cut-scene has begun.
        c.game().clock.running = false;
        request_tamer(s, kTamerStand);
        KQ_CHECK(play(c.partner, kWalk));
        print_out(fmt::format("Evolution: to type {}, the partner walks up\n", s.evolution_kind));
        s.evolution_step = 1;
        return {};
    }
    KQ_CHECK(walk_to_tamer(c));
    if (!c.near()) return {};
    const std::uint8_t target = s.evolution_kind;
    // The target is checked against both tables before the cut-scene takes over, as a type needs a
    // row in each.
    if (target >= c.data.creature_types.size() || target >= c.data.needs_tables.kinds.records.size()) {
        return invalid_data("evolution to {}: unknown type", target);
    }
    // The cut-scene takes over: the evolution system swaps the model and
    // ends the evolution.
    KQ_CHECK(play(c.partner, kStand));
    for (auto [puppet, tag] : c.world.query<const puppet::Puppet, const SceneModelTag>()) {
        if (tag.slot == kPartnerSlot) return start_evolution(s, c.map, c.data, puppet, target);
    }
    return invalid_data("evolution to {}: no partner model", target);
}

// ---- Sleep

Status sleep_step(Care& c) {
    Overworld& s = c.s;
    game_state::Clock& clock = c.game().clock;
    // The fade may be missing: its level then counts as 0, and the steps still advance by their
    // own counters, so the night passes all the same.
    auto fade = c.world.resource_mut<Fade>();
    switch (s.sleep_step) {
        case 0:
            // The clock stays stopped through the whole routine; step 8 starts it again.
            clock.running = false;
            if (!c.close()) KQ_CHECK(play(c.partner, kWalk));
            s.sleep_step = 1;
            break;
        case 1:
            if (c.close()) {
                KQ_CHECK(play(c.partner, kStand));
                s.sleep_step = 2;
                s.sound_cues.push_back(kCueSleep);
            } else {
                KQ_CHECK(walk_to_tamer(c));
            }
            break;
        case 2: break;  // the tamer lies down
        case 3:
            KQ_CHECK(play(c.partner, kHappy));
            s.sleep_step = 4;
            break;
        case 4:
            if (!finished(c.partner, kHappy)) break;
            KQ_CHECK(play(c.partner, kSleep));
            s.sleep_step = 5;
            break;
        case 5:
            // Goes on a little before the animation ends: with 30 frames, the wait is over from
            // frame 25 on. The finished test covers an animation that has stopped or been
            // replaced.
            if (!finished(c.partner, kSleep) && c.partner.frame + 5 < c.partner.frame_count) break;
            s.sleep_fade = title::FadeRamp::darkening(fade ? fade->level : 0);
            s.sleep_fade_steps = 0;
            s.sleep_step = 6;
            break;
        case 6: {
            const title::FadeStep f = title::step_fade(s.sleep_fade, fade ? fade->level : 0);
            if (fade) fade->level = f.level;
            // Counts 1 to 39 leave here and the 40th goes on, so recovery, the clock's advance and
            // the report all fall into that one frame, at the end of the darkening.
            if (++s.sleep_fade_steps < kSleepFadeSteps) break;
            // clock refers to the live game state, so the bedtime is copied before
            // advance_partner_clock changes it; the report shows both times.
            const std::int16_t hour = clock.hour;
            const std::int16_t minute = clock.minute;
            recover_after_rest(c.game(), c.data.needs_tables, sleep_class(c.map, c.data));
            const gte::Vec3& at = actor_position(c.partner);
            const collision::CellPos tile = collision::field_tile(at[0], at[2]);
            // The partner's map, tile and heading go along because the night can produce a pile,
            // which the report names when night.handled is set.
            const NightResult night =
                advance_partner_clock(c.state(), c.data.needs_tables,
                                      {static_cast<std::uint8_t>(c.map.map_id), static_cast<std::uint8_t>(tile.col),
                                       static_cast<std::uint8_t>(tile.row),
                                       static_cast<std::uint16_t>(overworld::heading_of(c.partner) & 0xFFF)});
            const game_state::Partner& p = c.p();
            print_out(
                fmt::format("Sleep: {:02}:{:02} -> day {} {:02}:{:02} (HP {}/{}, MP {}/{}, tiredness {}, "
                            "weight {}, pile {})\n",
                            hour, minute, clock.day, clock.hour, clock.minute, p.hp, p.max_hp, p.mp, p.max_mp,
                            p.tiredness, p.weight, night.handled ? std::to_string(night.value) : "none"));
            s.sleep_step = 7;
            break;
        }
        case 7: {
            // The save screen is built on the first frame of this step and kept in the Overworld;
            // later frames only update it until it closes.
            if (!s.save_screen) {
                main_menu::MainMenu menu = main_menu::MainMenu::new_field_save(c.data.main_menu_tables.cursor_lists);
                if (const auto slot = c.world.resource<SaveSlot>()) {
                    const main::SaveSlots slots = main::scan_save_slots(slot->base, 0, 14);
                    rebuild_entry_lists(menu, slots, c.data.font.creature_names);
                    menu.chosen_slots[2] = static_cast<std::uint8_t>(first_free_save_slot(*slot));
                }
                s.save_screen = std::move(menu);
            }
            main_menu::MainMenu& menu = *s.save_screen;
            const bool closed = menu.update(c.data.main_menu_tables, c.data.font, s.pad_pressed);
            for (const std::uint8_t cue : menu.cues) s.sound_cues.push_back(cue);
            // The cues have been handed to the scene; left in the menu, they would be queued again
            // next frame.
            menu.cues.clear();
            if (!closed) return {};
            s.save_answer = menu.save_request ? 1 : 0;
            if (menu.save_request) {
                s.save_request = 1;
                s.save_slot_request = *menu.save_request;
            }
            // menu refers into save_screen, so its answer and the chosen slot must be read before
            // this reset.
            s.save_screen.reset();
            KQ_CHECK(play(c.partner, kStand));
            const std::uint8_t day_class = map_kind(static_cast<std::uint16_t>(clock.hour));
            (void)day_class;
            // The clock already shows the waking hour here, so the map gets the palette for the
            // time of waking while the screen is still dark. An index past the palettes leaves the
            // current one in place.
            const std::uint32_t palette = kind_limit(static_cast<std::uint16_t>(clock.hour), c.map.flags(),
                                                     static_cast<std::uint32_t>(c.map.palettes.size()));
            if (palette < c.map.palettes.size()) {
                c.map.palette = palette;
                c.map.pending_palette = c.map.palettes[palette];
            }
            // The same ramp is turned round for the waking, and the counter it shares with the
            // darkening starts again from 0.
            s.sleep_fade.brighten();
            s.sleep_fade_steps = 0;
            s.sleep_step = 8;
            break;
        }
        case 8: {
            const title::FadeStep f = title::step_fade(s.sleep_fade, 0);
            if (fade) fade->level = f.level;
            if (++s.sleep_fade_steps < kWakeFadeSteps) break;
            // Sets the level to exactly 0 after the 34th step, so no rest of the fade stays on the
            // screen.
            if (fade) fade->level = 0;
            clock.running = true;
            s.sleep_step = kNone;
            // If waking brings on an evolution, it is ordered after the sleep has ended and starts
            // in a later frame, which stops the clock again.
            evolution_reaction(c, partner::kSleepEvent);
            break;
        }
        default: s.sleep_step = kNone; break;
    }
    return {};
}

// ---- Feeding

bool far(Care& c) {
    const std::uint8_t kind = c.p().kind;
    std::int64_t d = 160;
    // Kinds count from 1, so kind 1 reads entry 0; kind 0 and kinds past the table keep the base
    // distance of 160.
    if (kind >= 1 && kind <= c.data.kind_size_table.size())
        d = std::int64_t{c.data.kind_size_table[kind - 1]} * 20 + 160;
    const auto dx = static_cast<std::int16_t>(c.partner_at()[0] - c.tamer_at()[0]);
    const auto dz = static_cast<std::int16_t>(c.partner_at()[1] - c.tamer_at()[1]);
    // Compares squares and so needs no root. A table entry of 10 gives d = 360 and d * d = 129600:
    // offsets of 300 and 200 add up to 130000, which is far. The 64-bit products cannot overflow.
    return std::int64_t{dx} * dx + std::int64_t{dz} * dz > d * d;
}

Status feed_step(Care& c) {
    Overworld& s = c.s;
    game_state::Partner& p = c.p();
    const std::uint8_t item = s.feed_item;
    switch (s.feed_step) {
        case 0:
            KQ_CHECK(play(c.partner, kWalk));
            // Flipping bit 0x800 turns the partner by half of the 4096 turn, for example from
            // 0x200 to 0xA00.
            overworld::set_heading(c.partner, overworld::heading_of(c.partner) ^ 0x800);
            // A partner that stands too near walks on along the flipped heading in step 1 until it
            // is far; one that is far walks up in step 2 until it no longer is. Both reach step 3
            // at about the same distance from the tamer.
            s.feed_step = far(c) ? 2 : 1;
            break;
        case 1:
            slide(c);
            if (far(c)) s.feed_step = 3;
            break;
        case 2:
            KQ_CHECK(walk_to_tamer(c));
            if (!far(c)) s.feed_step = 3;
            break;
        case 3:
            // Needed after step 1, which leaves the partner with its heading turned away.
            face_tamer(c);
            KQ_CHECK(play(c.partner, kStand));
            request_tamer(s, kTamerHoldOut);
            s.feed_step = 4;
            s.sound_cues.push_back(kCueHoldOut);
            break;
        case 4:
            // Waits only while the hold-out plays at frames 0 to 7; at frame 8, or once the tamer
            // plays something else, the partner reacts.
            if (c.tamer.animation == kTamerHoldOut && c.tamer.state == anim::kStatePlaying && c.tamer.frame < 8) break;
            // A refused item stays in the inventory, as it is taken out only in step 6 after the
            // eating.
            if (partner::item_reaction(c.game(), c.data.needs_tables, item)) {
                print_out(fmt::format("Feed: item 0x{:02x} refused (scold flag {})\n", item, c.game().scold_flag));
                KQ_CHECK(play(c.partner, kRefuse));
                s.feed_step = 7;
            } else {
                KQ_CHECK(play(c.partner, kEat));
                s.feed_step = 5;
            }
            break;
        case 5:
            // The tamer's arm goes down at frame 15 of the eating, or at its end if that comes
            // sooner. Once the tamer stands, the last test fails, so this happens once.
            if ((finished(c.partner, kEat) || c.partner.frame >= 15) && c.tamer.animation == kTamerHoldOut) {
                KQ_CHECK(play(c.tamer, kTamerStand));
            }
            if (finished(c.partner, kEat)) s.feed_step = 6;
            break;
        case 6: {
            // Read before the item is used, so that the message below appears only for a sickness
            // this meal brought, not for one the partner already had.
            const bool was_sick = (p.condition & partner::kSick) != 0;
            const partner::ItemUseOutcome out = partner::use_item(c.game(), c.data.needs_tables, item);
            c.game().inventory.remove_item(item, 1);
            if (partner::food_effect(c.game(), c.data.needs_tables, item)) KQ_CHECK(play(c.partner, kHappy));
            print_out(
                fmt::format("Feed: ate 0x{:02x} (energy {}, hungry {}, happiness {}, discipline {}, weight {}{})\n",
                            item, p.energy, (p.condition & partner::kHungry) != 0 ? 1 : 0, p.happiness, p.discipline,
                            p.weight, out.fell_sick ? ", fell sick" : ""));
            s.feed_step = kNone;
            // A sparkle that is still running is kept and no second one is started over it.
            const bool sparkle = out.healed != 0 && !s.healing_sparkle;
            print_out(
                fmt::format("Item 0x{:02x}: HP {}/{}, MP {}/{}, off {}, def {}, speed {}, brains {}, lifetime "
                            "{}{}{}\n",
                            item, p.hp, p.max_hp, p.mp, p.max_mp, p.offense, p.defense, p.speed, p.brains, p.lifetime,
                            sparkle ? ", healing sparkle" : "", out.evolves ? ", evolution" : ""));
            // Collected with an or, so an item without the special effect does not cancel one
            // still pending.
            s.pending_autopilot |= out.special;
            if (sparkle) {
                healing::SparkleEffect e;
                const gte::Vec3& at = actor_position(c.partner);
                e.origin = static_cast<std::uint16_t>(at[0]);
                e.base_z = static_cast<std::int16_t>(at[2]);
                e.radius = static_cast<std::int16_t>(c.radius());
                s.healing_sparkle = e;
            }
            // care_system looks at the evolution before the message, so if one meal sets both, the
            // evolution goes first and the message waits.
            if (out.evolves) {
                s.evolution_step = 0;
                s.evolution_kind = out.value;
            }
            if (!was_sick && (p.condition & partner::kSick) != 0) {
                s.field_message = sickness_message(c.data);
                s.message_step = 0;
            }
            break;
        }
        case 7:
            if (!finished(c.partner, kRefuse)) break;
            KQ_CHECK(play(c.partner, kStand));
            request_tamer(s, kTamerBag);
            s.feed_step = 8;
            break;
        case 8:
            // Until the request is taken up the tamer still plays another animation, which
            // finished would count as the bag animation being over, and the routine would end too
            // early.
            if (s.tamer_anim_request) break;
            if (finished(c.tamer, kTamerBag)) s.feed_step = kNone;
            break;
        default: s.feed_step = kNone; break;
    }
    return {};
}

// ---- Praise and scold

Status praise_step(Care& c) {
    Overworld& s = c.s;
    game_state::GameState& g = c.game();
    game_state::Partner& p = c.p();
    // praise_kind 1 is a scolding and 2 means nothing is under way; other values are praise.
    const bool scold = s.praise_kind == 1;
    switch (s.praise_step) {
        case 0:
            if (!c.close()) KQ_CHECK(play(c.partner, kWalk));
            s.praise_step = 1;
            break;
        case 1:
            if (!c.close()) {
                KQ_CHECK(walk_to_tamer(c));
                break;
            }
            face_tamer(c);
            KQ_CHECK(play(c.partner, kStand));
            if (!scold) s.sound_cues.push_back(kCuePraise);
            s.praise_step = 2;
            break;
        case 3:
            // The flag read here must still be the one from before the scolding; step 5 changes it
            // from 1 to 2 only after the animation has been chosen.
            KQ_CHECK(play(c.partner, scold ? (g.scold_flag == 1 ? kScolded : kAfterPoop) : kHappy));
            s.praise_step = 4;
            break;
        case 5: {
            const std::int16_t discipline = p.discipline;
            const std::int16_t happiness = p.happiness;
            if (!scold) {
                // The gain uses the discipline from before the loss below: at 50 it is 5 + 2 = 7,
                // while after the loss, at 45, it would be only 6.
                p.happiness = static_cast<std::int16_t>(p.happiness + p.discipline / 10 + 2);
                p.discipline = static_cast<std::int16_t>(p.discipline - 5);
            } else {
                p.condition &= ~partner::kUnhappy;
                p.refused_fav_food = 0;
                // With the flag at 1 a scolding adds 8 discipline and costs no happiness. The flag
                // then becomes 2, so scolding again adds only 2 and takes 10 happiness.
                if (g.scold_flag == 1) {
                    g.scold_flag = 2;
                    p.discipline = static_cast<std::int16_t>(p.discipline + 8);
                } else {
                    p.happiness = static_cast<std::int16_t>(p.happiness - 10);
                    p.discipline = static_cast<std::int16_t>(p.discipline + 2);
                }
                // Tests the values saved before the scolding. From discipline 0 and happiness -100
                // the live values have by now moved to 2 and -110, or to 8 and -100, and would not
                // match.
                g.skavit_trigger =
                    discipline == 0 && happiness == -100 && partner::kind_attribute(c.data.needs_tables, p.kind) == 3;
            }
            print_out(fmt::format("{}: discipline {} -> {}, happiness {} -> {}\n", scold ? "Scold" : "Praise",
                                  discipline, p.discipline, happiness, p.happiness));
            s.praise_step = 6;
            break;
        }
        case 6:
            if (c.partner.state == anim::kStatePlaying && c.partner.frame < c.partner.frame_count) break;
            // This value ends the routine, since care_system goes by praise_kind; praise_step
            // stays at 6.
            s.praise_kind = 2;
            evolution_reaction(c, partner::kPraiseOrScoldEvent);
            break;
        default: break;  // 2 and 4: the tamer's pose
    }
    return {};
}

}  // namespace

Status care_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    auto map = world.resource_mut<MapScene>();
    auto data = world.resource_mut<main::GameData>();
    if (!scene || !map || !data || scene->frozen || scene->death_scene != -1) return {};
    // A tournament places the partner itself.
    if (scene->cup_held != 0) return {};
    // The partner is a fighter from the battle's setup to its end.
    if (scene->battle && (scene->battle->running || scene->battle->battle_state != BattleState::None)) return {};
    // In the Battle Mode scene it is the run's fighter between battles too.
    if (scene->battle_mode) return {};
    const Actors actors = find_actors(world);
    anim::AnimPlayer* partner = actors.player(kPartnerSlot);
    anim::AnimPlayer* tamer = actors.player(kTamerSlot);
    if (!partner || !tamer) return {};
    Overworld& s = *scene;
    const vm::ScriptMachine& m = s.script_machine;
    partner::FollowState& follow = s.follow;
    // Refreshed every frame before the Care is built, because an evolution can change the
    // creature; without a row the last radius and height stay.
    if (const zendrak::CreatureType* row = actor_kind_row(*data, *map, kPartnerSlot)) {
        follow.radius = row->radius;
        follow.height = static_cast<std::int16_t>(row->second_size);
    }
    Care c{world, s, *map, *data, actors, *partner, *tamer};

    // Comes before the script check: a script that waits for the toilet walk holds the scene, and
    // below that check the routine would not advance.
    if (s.toilet_step != kNone) return toilet_step(c);
    // A training session walks and poses the partner itself.
    if (map->training_order.session) return {};

    // A script holding the scene: the partner stands, unless the script moves it.
    if (!m.stopped && m.script_control && s.evolution_step == kNone) {
        if (!map->motions.contains(kPartnerSlot) && walking(*partner)) KQ_CHECK(play(*partner, kStand));
        return {};
    }
    // An open menu pauses the routines below without losing their steps, so they go on where they
    // were once it closes.
    if (s.game_menu || s.menu_open) {
        if (s.menu_reopened) {
            s.menu_reopened = 0;
            KQ_CHECK(play(*partner, kStand));
        }
        return {};
    }
    if (s.evolution_step != kNone) return evolution_step(c);
    if (!s.field_message.empty() || s.message_step != kNone) {
        if (walking(*partner)) KQ_CHECK(play(*partner, kStand));
        return {};
    }
    // The order decides which routine goes first when several are pending; the others keep their
    // step and wait until it has ended.
    if (s.feed_step != kNone) return feed_step(c);
    if (s.praise_kind != 2) return praise_step(c);
    if (s.sleep_step != kNone) return sleep_step(c);
    if (s.poop_step != kNone) return poop_step(c);

    // Nothing else holds the partner: it follows the tamer.
    const Circles circles = npc_circles(actors, *data, *map);
    const partner::ScreenView view{
        &map->camera, {static_cast<std::int32_t>(map->scroll[0]), static_cast<std::int32_t>(map->scroll[1])}};
    KQ_TRY(const std::uint8_t band, partner::step_movement(follow, {s.map_field.collision, circles}, *partner, view));
    (void)band;
    return {};
}

}  // namespace kq::scene_view
