/*
 * Runs a scene battle frame by frame: a countdown, then the setup and the intro, then the fight
 * with its item box and commands. battle_driver picks the stage from start_countdown and b.intro,
 * and everything that lasts between frames sits in SceneBattle. start_battle packs each fighter's
 * moves into fighter_moves, and build_battle later unpacks them into the fight's fighters, so the
 * setup has to come first. The command window steps in each frame after the countdown, during the
 * intro too. Random draws pass through the saved game state, so their order matters.
 */
#include "game/scene_view/battle_driver.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <utility>

#include "formats/battle/driver_helpers.hpp"
#include "formats/battle/effect_placement.hpp"
#include "formats/battle/field_setup.hpp"
#include "formats/battle/moves.hpp"
#include "formats/psx/pad.hpp"
#include "formats/script/overworld.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_commands.hpp"
#include "game/scene_view/battle_frame.hpp"
#include "game/scene_view/battle_intro.hpp"
#include "game/scene_view/battle_start.hpp"

namespace kq::scene_view {

namespace {

constexpr std::uint8_t kScriptedPstat = 250;
constexpr std::uint16_t kTamerOpening = 3;
constexpr std::uint16_t kPartnerOpening = 33;
constexpr std::uint16_t kPartnerWeakOpening = 34;  // at a fifth of its max HP or less
constexpr std::uint16_t kBystanderOpening = 36;
constexpr std::uint16_t kIdlePose = 1;

bool contains(const std::vector<std::uint8_t>& list, std::uint64_t key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

// Both steps saturate, at 7 and at 0, so they can be called every frame without wrapping.
std::uint8_t step_up(std::uint64_t& v) { return static_cast<std::uint8_t>(v = std::min<std::uint64_t>(v + 1, 7)); }
std::uint8_t step_down(std::uint64_t& v) { return static_cast<std::uint8_t>(v = v > 0 ? v - 1 : 0); }

std::optional<battle::Position> actor_position(ActorQuery& actors, std::uint64_t key) {
    const auto row = find_actor(actors, key);
    if (!row) return std::nullopt;
    return root_position(actor_puppet(std::as_const(*row)).model.player);
}

// Slot 0 goes into the low byte: moves 1, 2, 3, 4 pack to 0x04030201. unpack_moves relies on the
// same order.
std::uint32_t pack_moves(const std::array<std::uint8_t, 4>& m) {
    return std::uint32_t{m[0]} | std::uint32_t{m[1]} << 8 | std::uint32_t{m[2]} << 16 | std::uint32_t{m[3]} << 24;
}

std::array<std::uint8_t, 4> unpack_moves(std::uint32_t w) {
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
            static_cast<std::uint8_t>(w >> 24)};
}

// The tamer's idle: pose 1 starts again after 170 frames in it.
void tamer_idle(SceneBattle& b, ActorQuery& actors) {
    auto row = find_actor(actors, 0);
    if (!row) return;
    puppet::Puppet& puppet = actor_puppet(*row);
    // Another pose clears the count, so only an unbroken stretch of idling leads to a restart.
    if (puppet.model.player.animation != kIdlePose) {
        b.idle_frames = 0;
        return;
    }
    if (b.idle_frames >= kIdleRestart) {
        start_actor_pose(puppet, b.host, 0, kIdlePose);
        b.idle_frames = 0;
    } else {
        ++b.idle_frames;
    }
}

}  // namespace

// The three tables draw from one random state in this order. Swapping the calls would change each
// table's contents. The spark pairs stay with the engine, the other two with the battle.
void make_shapes(SceneBattle& b, efe_engine::EfeEngine& engine, std::uint32_t& rng) {
    ShapeTables t;
    spark_burst(rng, kShapeBursts, t.bursts);
    const auto pairs = spark_list(rng);
    t.pairs.assign(pairs.begin(), pairs.end());
    engine.random_pairs = spark_pairs(rng);
    b.shape_tables = std::move(t);
}

// A pose that fails to start changes neither the loop nor the follow-up, so the puppet keeps its
// earlier ones. Keys from kActorKeys up have no entry in follow_up.
void start_looping_pose(puppet::Puppet& puppet, BattleHostState& host, std::uint64_t key, std::uint16_t pose) {
    const auto started = anim::start_animation(puppet.model.player, pose);
    if (!started || !*started) return;
    puppet.looped_animation = static_cast<std::uint8_t>(pose);
    if (key < kActorKeys) host.follow_up[key] = static_cast<std::uint8_t>(pose);
}

// Unlike start_looping_pose, this sets the follow-up to pose 1 even when the start fails, and
// clears the loop unless pose 1 itself has started. A one-off pose thus leaves no old loop behind.
void start_actor_pose(puppet::Puppet& puppet, BattleHostState& host, std::uint64_t key, std::uint16_t pose) {
    const auto started = anim::start_animation(puppet.model.player, pose);
    const bool ok = started && *started;
    puppet.looped_animation = ok && pose == kIdlePose ? std::optional<std::uint8_t>(std::uint8_t{1}) : std::nullopt;
    if (key < kActorKeys) host.follow_up[key] = 1;
}

// Only the x and z differences count, z being passed first. The height in point[1] is ignored.
void face_point(puppet::Puppet& puppet, const battle::Position& point) {
    const battle::Position at = root_position(puppet.model.player);
    overworld::set_heading(puppet.model.player, overworld::heading_to(point[2] - at[2], point[0] - at[0]));
}

// The first fighter is the partner, read from the game state; the others come from NPC records,
// where key 2 is record 0. A key without a record is skipped, so the result can be shorter than
// fighter_list. build_battle skips by the same test, which keeps its fighters in step with the
// moves packed from this list.
std::vector<FighterSummary> fighter_summaries(const SceneBattle& b, const game_state::GameState& game,
                                              const MapScene& map, const main::GameData& data) {
    std::vector<FighterSummary> out;
    for (std::size_t i = 0; i < b.fighter_list.size(); ++i) {
        const std::uint8_t key = b.fighter_list[i];
        FighterSummary s;
        s.key = key;
        if (i == 0) {
            s.moves = game.partner.moves;
            s.kind = game.partner.kind;
            s.hp = game.partner.hp;
        } else {
            if (key < 2 || key - 2u >= map.npc_records.size()) continue;
            const npc::NpcRecord& record = map.npc_records[key - 2u];
            const battle::NpcBattleStats stats = battle::npc_battle_stats(record);
            s.moves = stats.moves;
            s.kind = static_cast<std::uint16_t>(record.type());
            s.hp = stats.hp;
        }
        // A move without an effect cannot be used.
        for (std::uint8_t& m : s.moves) {
            if (effect_number(data.moves.get(), s.kind, m) == moves::kNoMove) m = battle::kEmptySlot;
        }
        out.push_back(s);
    }
    return out;
}

void countdown_step(SceneBattle& b, const save::State& state, ActorQuery& actors) {
    // With this pstat at 1 the opponents keep their headings during the countdown; otherwise they
    // turn to the partner in each frame of it.
    if (state.pstats[kScriptedPstat] != 1) {
        if (const auto partner = actor_position(actors, 1)) {
            for (std::size_t i = 1; i < b.fighter_list.size(); ++i) {
                if (auto row = find_actor(actors, b.fighter_list[i])) face_point(actor_puppet(*row), *partner);
            }
        }
    }
    // The sum is an int and is capped at 255 before the cast, so an age can't wrap to 0 and bring
    // a bubble back to its start.
    for (StartBubble& bubble : b.start_bubbles) bubble.age = static_cast<std::uint8_t>(std::min(bubble.age + 1, 255));
    std::erase_if(b.start_bubbles, [](const StartBubble& bubble) { return bubble.age >= kBubbleFrames; });
    // battle_driver calls this only with a count above 0, so the decrement can't pass below it.
    --b.start_countdown;
}

// Runs once, in the frame the countdown reaches 0. The fighters' summaries come first, since the
// packed moves, the host's kinds and the effect loading all use them.
void start_battle(Overworld& scene, SceneBattle& b, const main::GameData& data, MapScene& map, ActorQuery& actors) {
    game_state::GameState& game = scene.script_machine.state.game;
    // From here to its close the battle runs as the scene's lights and
    // result box see it.
    b.running = true;
    const std::vector<FighterSummary> summaries = fighter_summaries(b, game, map, data);
    b.effects = efe_engine::EfeEngine::create(data.sine_table);
    make_shapes(b, *b.effects, game.rng);
    b.fighter_moves.clear();
    for (const FighterSummary& s : summaries) b.fighter_moves.push_back(pack_moves(s.moves));
    {
        // The effects start on a host of the fighters; the random states it
        // draws from go back to the game state.
        battle::RngCell cell{game.rng};
        std::array<std::uint32_t, 2> pair{game.custom_rng.a, game.custom_rng.b};
        std::vector<std::uint32_t> kinds;
        for (const FighterSummary& s : summaries) kinds.push_back(s.kind);
        SceneBattleHost host(std::vector<std::uint64_t>(b.fighter_list.begin(), b.fighter_list.end()), std::move(kinds),
                             actors, scene.map_field, map, data, cell, pair, b.host);
        host.lend_effects(&*b.effects);
        load_move_effects(b, summaries, effect_sources(data), host);
        // The host drew from copies taken after make_shapes had advanced the state. A draw made
        // directly on game.rng while the copy was in use would be lost here.
        game.rng = cell.state;
        game.custom_rng.a = pair[0];
        game.custom_rng.b = pair[1];
    }

    // The opening poses; the partner faces the first opponent.
    map.tamer_path.active = 0;
    for (auto row : actors) {
        const std::uint64_t key = actor_tag(row).slot;
        // Hidden actors get no opening pose, and the key bound matches the range of follow_up.
        if (key >= kActorKeys || actor_hidden(row)) continue;
        puppet::Puppet& puppet = actor_puppet(row);
        if (key == 0) {
            start_looping_pose(puppet, b.host, key, kTamerOpening);
        } else if (key == 1) {
            const game_state::Partner& p = game.partner;
            // The division drops the remainder: with 99 max HP the limit is 19, so 19 HP gives the
            // weak opening and 20 the normal one.
            start_looping_pose(puppet, b.host, key, p.hp <= p.max_hp / 5 ? kPartnerWeakOpening : kPartnerOpening);
        } else if (contains(b.bystander_list, key)) {
            start_looping_pose(puppet, b.host, key, kBystanderOpening);
        }
    }
    // A fighter list without an opponent leaves the partner's heading as it is.
    if (b.fighter_list.size() >= 2) {
        if (const auto opponent = actor_position(actors, b.fighter_list[1])) {
            if (auto partner = find_actor(actors, 1)) face_point(actor_puppet(*partner), *opponent);
        }
    }
    // The bystanders turn toward the place they run to: read as the home
    // point of their NPC record (its x and z), to be checked on a real disc.
    for (const std::uint8_t key : b.bystander_list) {
        if (key < 2 || key - 2u >= map.npc_records.size()) continue;
        const auto home = map.npc_records[key - 2u].home();
        if (auto row = find_actor(actors, key)) face_point(actor_puppet(*row), {home[0], 0, home[2]});
    }
    // While the intro is set, battle_driver returns before the fight, so the frame that starts the
    // battle never runs a fight frame.
    b.intro = BattleIntro{};
    b.intro->walk_index = first_walk_index(map.tamer_path);
    b.intro->offscreen_list = b.bystander_list;
    // This cell starts from the state written back after the effects were loaded, and its own
    // draws are written back in turn.
    battle::RngCell title_rng{game.rng};
    b.intro->pieces = battle_text::scatter_pieces(data.battle_texts, title_rng);
    game.rng = title_rng.state;
}

// Builds the fight from the partner's saved stats and the opponents' NPC records. Setup records
// are looked up by the place in fighter_list, but effect slots and moves by the place in the
// fight.
battle::Battle build_battle(const SceneBattle& b, const game_state::GameState& game, const MapScene& map,
                            const main::GameData& data) {
    battle::Battle fight;
    fight.tables = data.moves;
    fight.combat_weights = data.combat_table;
    for (std::size_t i = 0; i < b.fighter_list.size(); ++i) {
        const std::uint8_t key = b.fighter_list[i];
        battle::Fighter f;
        if (i == 0) {
            const game_state::Partner& p = game.partner;
            f.creature_type = p.kind;
            f.hp = p.hp;
            f.max_hp = p.max_hp;
            f.mp = p.mp;
            f.offense = p.offense;
            f.defense = p.defense;
            f.brains = p.brains;
            f.speed = p.speed;
        } else {
            if (key < 2 || key - 2u >= map.npc_records.size()) continue;
            const npc::NpcRecord& record = map.npc_records[key - 2u];
            const battle::NpcBattleStats s = battle::npc_battle_stats(record);
            // Each weight is 16 bits of the word, lowest first: w = 1 takes bits 16 to 31. The
            // cast makes them signed, so 0xffff becomes -1.
            for (std::size_t w = 0; w < 4; ++w)
                f.move_weights[w] = static_cast<std::int16_t>(s.battle_word >> (16 * w));
            f.creature_type = static_cast<std::uint16_t>(record.type());
            f.hp = s.hp;
            f.max_hp = s.max_hp;
            f.mp = s.mp;
            f.offense = s.offense;
            f.defense = s.defense;
            f.brains = s.brains;
            f.speed = s.speed;
            f.approach = s.battle_bytes[0];
            f.enemy_flag = s.battle_bytes[1];
        }
        // n falls behind i once a key has been skipped: if place 1 has no record, the fighter at
        // place 2 reads setup record 2 but moves entry 1. Without a setup record the buffs, timer
        // and finisher goal are 0.
        const std::size_t n = fight.fighters.size();
        const SetupRecord setup = i < b.setup_records.size() ? b.setup_records[i] : SetupRecord{0, 0, 0, 0, 0, 0};
        f.reserve = setup.buffs;
        f.timer = setup.timer;
        f.finisher_charge_max = setup.finisher_goal;
        if (n < b.fighter_effect_slots.size() && n < b.fighter_moves.size()) {
            f.slot_effects = b.fighter_effect_slots[n];
            f.move_codes = unpack_moves(b.fighter_moves[n]);
        }
        // A creature type past the end of the table gets radius 0 instead of an out-of-range read.
        f.radius = f.creature_type < data.creature_types.size()
                       ? static_cast<std::int16_t>(data.creature_types[f.creature_type].radius)
                       : std::int16_t{0};
        fight.fighters.push_back(f);
    }
    // Sized after the loop so that it has one entry per fighter added, not per key listed.
    fight.hit_registry.resize(fight.fighters.size());
    take_two_players(b, fight);
    return fight;
}

// Steps the window's opening or closing counters, the title pulse, the versus window and the enemy
// gauges.
void step_window(SceneBattle& b, std::uint16_t pad_pressed) {
    ++b.frame_tick;
    CommandWindow& w = b.command_window;
    auto& [a, bb, c, d, e] = w.menu_steps;
    const bool outcome_over = b.outcome && b.outcome->flag == 1;
    if (w.open == 1) {
        step_up(e);
        // d waits for e to be full, and since e has just been stepped, d's first step falls in the
        // same frame as e's last.
        if (e == kMenuSteps) step_up(d);
        // The blink flips on every eighth tick, and holds still during the intro and once an
        // outcome has flag 1.
        if ((b.frame_tick & 7) == 0 && !b.intro && !outcome_over) b.menu_blink ^= 1;
        const std::uint64_t a_before = a;
        step_up(a);
        step_up(bb);
        // Testing the value from before the step keeps c two steps behind a: from 0, a is 1, 2, 3
        // after three frames and c first moves in the third.
        if (a_before >= 2) step_up(c);
    } else {
        step_down(d);
        // Closing reverses the order: d must reach 0 before e begins to fall.
        if (d == 0) step_down(e);
        step_down(a);
        step_down(c);
        // bb holds until a is below 5. From 7, a goes to 6, 5, 4, so bb starts down in the third
        // frame.
        if (a < 5) step_down(bb);
    }
    if (!b.battle) {
        const bool goal = !b.setup_records.empty() && b.setup_records[0].finisher_goal != 0;
        if (a == kMenuSteps && goal) {
            // A reset shows entry 0 in this frame and leaves the index at 1 for the next. After
            // that the index climbs and stays on the last entry, so the pulse plays once per
            // reset.
            if (w.title_pulse_reset != 0) {
                w.title_pulse_reset = 0;
                w.title_pulse = kTitlePulse[0];
                w.title_pulse_index = 1;
            } else {
                w.title_pulse = kTitlePulse[std::min<std::uint64_t>(w.title_pulse_index, kTitlePulse.size() - 1)];
                w.title_pulse_index = std::min<std::uint64_t>(w.title_pulse_index + 1, kTitlePulse.size() - 1);
            }
        }
    }
    if (b.versus && b.versus->active == 1) versus_window_step(b, *b.versus);
    if ((pad_pressed & pad::kPadSelect) != 0 && !b.intro && !b.outcome) b.show_all_gauges ^= 1;
    if (!b.battle) {
        for (std::size_t i = 0; i < b.enemy_show_count.size() && i < b.enemy_show_flag.size(); ++i) {
            // From a count of 0 a gauge shows for 21 frames, counts 0 to 20, and is then hidden
            // with the count resting at 21. show_all_gauges overrides the limit.
            if (b.show_all_gauges != 0 || b.enemy_show_count[i] < 21) {
                ++b.enemy_show_count[i];
                b.enemy_show_flag[i] = 1;
            } else {
                b.enemy_show_flag[i] = 0;
            }
        }
    }
}

void versus_window_step(SceneBattle& b, Versus& v) {
    ++v.frame_tick;
    auto& [a, bb, c, d, e] = v.menu_steps;
    if (v.window_open == 1) {
        step_up(e);
        if (e == kMenuSteps) step_up(d);
        if ((v.frame_tick & 7) == 0 && !b.intro && !(b.outcome && b.outcome->flag == 1)) v.menu_blink ^= 1;
    } else {
        step_down(d);
        if (d == 0) step_down(e);
    }
    // These three rise whether or not the window is open, unlike d and e, which follow
    // window_open.
    const std::uint64_t a_before = a;
    step_up(a);
    step_up(bb);
    if (a_before >= 2) step_up(c);
}

Status battle_driver(Overworld& scene, const main::GameData& data, MapScene& map, ActorQuery& actors) {
    if (!scene.battle || scene.battle->battle_state == BattleState::None) return {};
    SceneBattle& b = *scene.battle;
    if (b.start_countdown > 0) {
        countdown_step(b, scene.script_machine.state, actors);
        // The countdown's last frame falls through: the battle starts and its window takes a first
        // step in the same call.
        if (b.start_countdown > 0) return {};
        start_battle(scene, b, data, map, actors);
    } else if (b.intro) {
        intro_step(scene, b, data, map, actors);
    }
    step_window(b, scene.pad_pressed);
    // Tested again after intro_step: if that has cleared the intro, the first fight frame follows
    // at once.
    if (b.intro) return {};

    Status fight = battle_frame(scene, data, map, actors);
    // battle_frame may leave the scene without a battle, and b would then dangle. The battle is
    // therefore checked and fetched anew before the steps below.
    if (!scene.battle) return fight;
    SceneBattle& after = *scene.battle;
    const bool box_open = item_box_step(scene, after, data, map, actors);
    // The shout ages before fight_commands runs, so one taken in this frame isn't aged until the
    // next.
    if (after.shout && ++after.shout->frame >= kShoutFrames) after.shout.reset();
    fight_commands(scene, after, data, map, actors, box_open);
    // The idle count stands still while an item box is open, including the frame that closes it.
    if (!box_open) tamer_idle(after, actors);
    return fight;
}

}  // namespace kq::scene_view
