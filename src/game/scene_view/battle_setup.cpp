/*
 * Turns the actors' recorded positions and the script state into an armed battle in one pass. NPCs
 * are first filtered into candidates, the flags are read from the script state and the bag, and
 * `battle::choose_fighters` gives the lists of fighters, bystanders and actors to take off the
 * map. The rest is derived from those lists and gathered in a local SceneBattle, which moves into
 * `scene.battle` as the last step. Actor keys tie the parts together: 0 is the tamer, 1 the
 * partner, and NPC slot j has key j + 2.
 */
#include "game/scene_view/battle_setup.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <utility>

#include "formats/battle/battle_aftermath.hpp"
#include "formats/script/collision.hpp"
#include "formats/script/overworld.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/battle_driver.hpp"

namespace kq::scene_view {

namespace {

// The battle counts as scripted only when this pstat is exactly 1; another value, 2 included,
// leaves it unscripted.
constexpr std::uint8_t kScriptedPstat = 250;
// First of three pstats in a row, 251 to 253, copied to the choice as the scripted keys.
constexpr std::size_t kScriptedKeyPstat = 251;
constexpr std::uint32_t kFleeBanTrigger = 1;
constexpr std::uint8_t kBagItemPlus = 35;
constexpr std::uint8_t kBagItemMinus = 36;
constexpr std::uint16_t kTamerPose = 1;
constexpr std::uint16_t kPartnerPose = 36;
constexpr std::uint16_t kNpcPose = 33;

bool contains(const std::vector<std::uint8_t>& list, std::uint8_t key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

std::string records_text(const std::vector<SetupRecord>& records) {
    std::vector<std::string> parts;
    parts.reserve(records.size());
    for (const SetupRecord& r : records) {
        parts.push_back(fmt::format("{}: buffs {} finisher {}", r.key, r.buffs, r.finisher_goal));
    }
    return fmt::format("{}", fmt::join(parts, ", "));
}

// Gives 0 for a key that is not among the candidates, so a caller cannot tell that from a
// candidate whose kind is 0.
std::uint8_t candidate_kind(const std::vector<battle::SetupCandidate>& candidates, std::uint8_t key) {
    for (const battle::SetupCandidate& c : candidates) {
        if (c.key == key) return c.kind;
    }
    return 0;
}

}  // namespace

// Integer division drops the fraction towards zero, so the extra step keeps the two sides of an
// axis in different tiles: x = 50 gives 50, x = -50 gives 49. An exact negative multiple steps on
// as well: x = -100 gives 50 - 1 - 1 = 48. For z the sign is turned round: z = 250 gives 50 - 2 -
// 1 = 47 and z = -250 gives 52.
collision::CellPos battle_tile(std::int32_t x, std::int32_t z) {
    const auto x16 = static_cast<std::int16_t>(x);
    const auto z16 = static_cast<std::int16_t>(z);
    return {50 + x16 / 100 - (x16 < 0 ? 1 : 0), 50 - z16 / 100 - (z16 > 0 ? 1 : 0)};
}

std::vector<battle::SetupCandidate> setup_candidates(const MapScene& map, const MapField& field,
                                                     const main::GameData& data,
                                                     const std::array<ActorSlot, kActorKeys>& actors) {
    std::vector<battle::SetupCandidate> out;
    const collision::CellPos tamer = battle_tile(actors[0].position[0], actors[0].position[2]);
    const collision::CellPos partner = battle_tile(actors[1].position[0], actors[1].position[2]);
    for (std::size_t j = 0; j < kNpcSlots && j + 2 < kActorKeys; ++j) {
        const ActorSlot& actor = actors[j + 2];
        const auto state = static_cast<std::uint8_t>(map.npc_slots[j].talk & 0xffu);
        // The record bound belongs in this test because the next line indexes npc_records with j.
        // Only the low byte of the talk word decides the state: 0x0102 is passed over, 0x0103 is
        // not.
        if (actor.present == 0 || state == 0 || state == 2 || j >= map.npc_records.size()) continue;
        const auto kind = static_cast<std::uint8_t>(map.npc_records[j].type());
        // A kind past the end of the creature table does not drop the NPC; it stays a candidate,
        // with radius and height 0 in the screen test.
        const zendrak::CreatureType* type = kind < data.creature_types.size() ? &data.creature_types[kind] : nullptr;
        const std::int32_t radius = type ? type->radius : 0;
        const std::int32_t height = type ? type->second_size : 0;
        const collision::CellPos tile = battle_tile(actor.position[0], actor.position[2]);
        // One clear line is enough, from the tamer or from the partner; the candidate is marked as
        // blocked (1) only when both are cut.
        const bool clear = collision::line_clear(field.collision, tamer.col, tamer.row, tile.col, tile.row) ||
                           collision::line_clear(field.collision, partner.col, partner.row, tile.col, tile.row);
        out.push_back({1, static_cast<std::uint8_t>(box_on_screen(map, actor.position, radius, height) ? 1 : 0), 0,
                       static_cast<std::uint8_t>(clear ? 0 : 1), static_cast<std::uint8_t>(j + 2), kind});
    }
    return out;
}

// No value means no battle was set up; an empty list means one was, with nobody to hide. Both
// early returns come before the random generator is used or an actor is posed, so a later frame
// can simply try again.
std::optional<std::vector<engine::Entity>> battle_setup(Overworld& scene, const MapScene& map,
                                                        const main::GameData& data, ActorQuery& actors) {
    // `--battle-result` answers every battle without a fight.
    if (scene.frozen || scene.battle || scene.battle_outcome != kNone || scene.debug_outcome != kNone ||
        scene.script_machine.wait != vm::WaitState::InBattle) {
        return std::nullopt;
    }
    const std::array<ActorSlot, kActorKeys> recorded = actor_positions(actors, false);
    if (recorded[0].present == 0 || recorded[1].present == 0) return std::nullopt;

    save::State& state = scene.script_machine.state;
    game_state::GameState& game = state.game;
    const std::vector<battle::SetupCandidate> candidates = setup_candidates(map, scene.map_field, data, recorded);
    battle::ChoiceFlags flags;
    flags.scripted = state.pstats[kScriptedPstat] == 1 ? 1 : 0;
    for (std::size_t i = 0; i < 3; ++i) flags.scripted_keys[i] = state.pstats[kScriptedKeyPstat + i];
    flags.concave =
        std::find(data.concave_maps.begin(), data.concave_maps.end(), map.map_id) != data.concave_maps.end() ? 1 : 0;
    flags.flee_ban = vm::trigger(state, kFleeBanTrigger) ? 1 : 0;
    flags.item_35 = bag_has_item(game.inventory, kBagItemPlus) ? 1 : 0;
    flags.item_36 = bag_has_item(game.inventory, kBagItemMinus) ? 1 : 0;
    flags.talking_key = scene.talk_slot;
    flags.partner_kind = game.partner.kind;
    const bool scripted = flags.scripted != 0;
    // The first entry of the fighter list is handled below as the partner, so opponents start at
    // index 1 and the list must not be empty.
    battle::FighterChoice choice = battle::choose_fighters(data.battle_tables, flags, candidates, game.rng);

    SceneBattle b;
    b.battle_state = BattleState::Idle;
    const std::uint8_t first_kind = choice.fighters.size() > 1 ? candidate_kind(candidates, choice.fighters[1]) : 0;
    b.opponent_class =
        battle::opponent_class(scripted, first_kind, flags.talking_key, candidate_kind(candidates, flags.talking_key));
    const game_state::Partner& p = game.partner;
    b.command_list = battle::command_list(data.battle_tables, p.brains, {p.moves[0], p.moves[1], p.moves[2]});
    // The partner's record comes first, under key 1 and from the live partner data; the opponents'
    // records follow in fighter order.
    b.setup_records.push_back(new_setup_record(p.brains, p.speed, 1));
    for (std::size_t i = 1; i < choice.fighters.size(); ++i) {
        const std::uint8_t key = choice.fighters[i];
        // Key 4 reads NPC record 2. A key without a record is skipped here but stays in the
        // fighter list, so there can be fewer setup records than fighters.
        if (key < 2 || key - 2u >= map.npc_records.size()) continue;
        const battle::NpcBattleStats s = battle::npc_battle_stats(map.npc_records[key - 2u]);
        b.setup_records.push_back(new_setup_record(s.brains, s.speed, key));
    }
    b.battle_stats_start = partner_battle_stats(game.partner);
    b.partner_start_hp = game.partner.hp;

    // The actors: off the map, or posed; the opponents turn to the partner.
    std::vector<engine::Entity> hidden;
    const battle::Position partner_at = recorded[1].position;
    for (auto row : actors) {
        const std::uint64_t key = actor_tag(row).slot;
        // The range test runs on the full 64-bit slot, before it is narrowed to an 8-bit key, so a
        // large slot number cannot wrap onto a low key. Actors already hidden get neither a pose
        // nor a bubble.
        if (key >= kActorKeys || actor_hidden(row)) continue;
        const auto k = static_cast<std::uint8_t>(key);
        if (contains(choice.off_map, k)) {
            // The entity is only noted while the query is being walked; `battle_setup_system` sets
            // its visibility afterwards.
            hidden.push_back(std::get<0>(row));
            continue;
        }
        // In a scripted battle the partner keeps the pose it has, and the opponents are posed
        // below but not turned to it.
        if (key == 1 && scripted) continue;
        puppet::Puppet& puppet = actor_puppet(row);
        start_looping_pose(puppet, b.host, key, key == 0 ? kTamerPose : key == 1 ? kPartnerPose : kNpcPose);
        // The search starts after entry 0, so the partner's own entry does not earn it a bubble.
        const bool fighter = std::find(choice.fighters.begin() + 1, choice.fighters.end(), k) != choice.fighters.end();
        if (fighter) {
            if (!scripted) face_point(puppet, partner_at);
            b.start_bubbles.push_back({k, 0, 0});
        } else if (contains(choice.bystanders, k)) {
            b.start_bubbles.push_back({k, 1, 0});
        }
    }
    // The bubbles were added in query order; sorting makes their order depend on the actor keys
    // instead.
    std::stable_sort(b.start_bubbles.begin(), b.start_bubbles.end(),
                     [](const StartBubble& x, const StartBubble& y) { return x.key < y.key; });

    // The line has to be built before the three lists are moved out of `choice` below.
    const std::string line =
        fmt::format("Battle: setup on map {}{}: fighters {}, running {}, off the map {}, commands {::02x}, {}\n",
                    map.map_id, flags.concave != 0 ? " (concave)" : "", choice.fighters, choice.bystanders,
                    choice.off_map, b.command_list, records_text(b.setup_records));
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);

    b.fighter_list = std::move(choice.fighters);
    b.bystander_list = std::move(choice.bystanders);
    b.offmap_list = std::move(choice.off_map);
    // Counted from the moved-to list, less the partner: three fighters give 2 opponents, with show
    // counts {255, 255} and flags {0, 0}.
    const std::size_t opponents = b.fighter_list.size() - 1;
    b.enemy_show_count.assign(opponents, 255);
    b.enemy_show_flag.assign(opponents, 0);
    b.command_count = b.command_list.size();
    // The cursor starts on the last command, index 4 of five; an empty list needs its own case
    // because 0 - 1 would wrap.
    b.command_cursor = b.command_count == 0 ? 0 : b.command_count - 1;
    b.command_layout = battle::command_layout(b.command_count);
    b.command_window.open = 1;
    b.start_countdown = kStartCountdown;
    // From here on the `scene.battle` test at the top turns further calls away, so one wait of the
    // script does not set up a second battle over this one.
    scene.battle = std::move(b);
    return hidden;
}

void battle_setup_system(engine::World& world) {
    auto scene = world.resource_mut<Overworld>();
    const auto map = world.resource<MapScene>();
    const auto data = world.resource<main::GameData>();
    if (!scene || !map || !data) return;
    ActorQuery actors = world.query<engine::Entity, engine::Mut<puppet::Puppet>, const SceneModelTag,
                                    engine::Maybe<const engine::Visibility>>();
    const auto hidden = battle_setup(*scene, *map, *data, actors);
    if (!hidden) return;
    engine::Commands commands = world.commands();
    for (engine::Entity e : *hidden) commands.insert(e, engine::Visibility::Hidden);
}

}  // namespace kq::scene_view
