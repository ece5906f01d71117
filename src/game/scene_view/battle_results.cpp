#include "game/scene_view/battle_results.hpp"

#include <algorithm>
#include <cstdio>
#include <fmt/format.h>

#include "formats/battle/field_setup.hpp"
#include "formats/battle/result_window.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

// A window box opens from its marker, or from the screen's centre when the
// marker is not visible.
BoxRect box_from(const FighterMarker& m) {
    if (m.visible == 0) return BoxRect{155, 115, 10, 10};
    return BoxRect{m.x, m.y, m.width, m.height};
}

// The pad's confirm as the window takes it: Cross, else Circle.
std::int16_t confirm_button(std::uint16_t pressed) {
    if ((pressed & 0x40u) != 0) return 64;
    if ((pressed & 0x10u) != 0) return 16;
    return 0;
}

}  // namespace

FighterMarker fighter_marker(ActorQuery& actors, const MapScene& map, std::uint64_t key) {
    const auto row = find_actor(actors, key);
    if (!row) return {};
    const auto bone = zendrak::bone_position(actor_puppet(std::as_const(*row)).model, 1);
    if (!bone) return {};
    const auto point = screen_point(map, *bone);
    if (!point) return {};
    return FighterMarker{1, (*point)[0] - 5, (*point)[1] - 5};
}

Bytes kind_name_bytes(std::span<const Bytes> names, const battle::Fighter& fighter) {
    return fighter.creature_type < names.size() ? names[fighter.creature_type] : Bytes{};
}

// The field tables hold the message's texts in their reading order; which
// table is which piece is a reading, to be checked on a real disc:
// - a drop line: the executable's head text, the opponent's kind, the
//   first overlay label, the item, the second overlay label;
// - the learnt-move line: the head text, the partner's kind, the third
//   overlay label;
// - the command tier's line: the five valued texts, keyed by their first
//   value in hundreds (5 for 500 .. 1 for 100), their second value the
//   lines they take, ended by the first of the executable's texts;
// - the MP bonus: the seven overlay lines, then the tagged text of the
//   bonus (20, 15, 10, 5), ended by the overlay's tail text;
// - the injury: the head text, the partner's kind, the executable's
//   second text.
arena::EntryTexts entry_texts(const map::FieldTables& t) {
    arena::EntryTexts out;
    out.pieces.lead = t.exe_head;
    out.pieces.middle = t.overlay_labels[0];
    out.pieces.closing = t.overlay_labels[1];
    out.pieces.move = t.overlay_labels[2];
    out.pieces.line_end = t.exe_texts[0];
    out.pieces.item = t.overlay_tail;
    out.pieces.last_lead = t.exe_head;
    out.pieces.last_tail = t.exe_texts[1];
    for (const map::ValuedText& v : t.valued_texts) {
        out.keyed_lines.push_back({static_cast<std::uint8_t>(v.first / 100), v.text, v.second});
    }
    for (const map::TaggedText& tagged : t.tagged_texts) out.keyed_texts.push_back({tagged.tag, tagged.text});
    out.item_lines.assign(t.overlay_lines.begin(), t.overlay_lines.end());
    return out;
}

arena::EntryResults entry_results(const battle_result::GainResult& g, std::size_t opponents) {
    arena::EntryResults r;
    for (std::size_t i = 0; i < g.drops.size() && i < opponents; ++i) {
        r.gains.push_back({static_cast<std::uint8_t>(g.drops[i].dropped ? 1 : 0), g.drops[i].item});
    }
    r.learned = g.learned;
    r.keyed_line = g.hundred_crossed;
    r.line_key = static_cast<std::uint8_t>(g.hundred_mark / 100);
    r.item = g.top_crossed;
    r.item_key = g.top_bonus;
    r.last = g.flag_roll != 0;
    return r;
}

std::string results_line(const battle_result::GainResult& g, std::uint16_t bits) {
    std::vector<std::string> drops;
    for (const battle_result::Drop& d : g.drops) {
        if (d.dropped) drops.push_back(fmt::format("0x{:02x}", d.item));
    }
    return fmt::format(
        "Battle: results: gains [{}], {} bits, drops [{}], injured {}, command tier {}, MP bonus {}, learned {}\n",
        fmt::join(g.gains, ", "), bits, fmt::join(drops, ", "), g.flag_roll, g.hundred_crossed ? g.hundred_mark : 0,
        g.top_crossed ? g.top_bonus : 0, g.learned ? fmt::format("{}", g.learned_move) : std::string("none"));
}

Status take_results(Overworld& scene, SceneBattle& b, const main::GameData& data, const MapScene& map,
                    ActorQuery& actors) {
    if (b.results_taken || b.opponent_codes || !b.battle || b.battle->fighters.empty()) return {};
    b.results_taken = true;
    const battle::Battle& fight = *b.battle;
    game_state::GameState& game = scene.script_machine.state.game;
    game_state::Partner& p = game.partner;
    const battle::Fighter& partner = fight.fighters[0];

    // The partner's own stats, then each opponent's from the map's NPCs.
    battle_result::GainInput in;
    in.stats.push_back(b.battle_stats_start);
    std::uint16_t bits = 0;
    for (std::size_t i = 1; i < b.fighter_list.size(); ++i) {
        const std::uint8_t key = b.fighter_list[i];
        if (key < 2 || key - 2u >= map.npc_records.size()) continue;
        const battle::NpcBattleStats s = battle::npc_battle_stats(map.npc_records[key - 2u]);
        in.stats.push_back({s.max_hp, s.max_mp, s.offense, s.defense, s.speed, s.brains});
        bits = static_cast<std::uint16_t>(bits + s.reward);
        if (i < fight.fighters.size()) in.opponent_types.push_back(fight.fighters[i].creature_type);
    }
    // The HP lost over the fight, the moves the partner made and the heavy
    // hits it took; no counter of the fight gives the third tally.
    in.span_start = b.partner_start_hp;
    in.span_end = partner.hp;
    in.span_max = partner.max_hp;
    in.tally_a = static_cast<std::int16_t>(fight.partner_move_count);
    in.tally_b = fight.heavy_hits_taken;
    in.tally_c = 0;
    in.partner_type = partner.creature_type;
    in.bonus_roll = true;
    in.seen_moves = fight.seen_moves;
    in.opponent_sum = static_cast<std::int16_t>(bits);

    const moves::MoveTable* table = fight.tables ? fight.tables.get() : data.moves.get();
    if (table == nullptr) return invalid_data("battle results: no move table");
    battle_result::GainPartner growth;
    growth.learned = p.learned;
    growth.flags = p.condition;
    growth.flag_value = p.tiredness;
    KQ_TRY(const battle_result::GainResult g,
           battle_result::stat_gains(in, *table, data.battle_result_tables, growth, game.rng));
    p.learned = growth.learned;
    p.condition = growth.flags;
    const StatVector stats = add_stats_capped(b.battle_stats_start, g.gains);
    p.max_hp = stats[0];
    p.max_mp = stats[1];
    p.offense = stats[2];
    p.defense = stats[3];
    p.speed = stats[4];
    p.brains = stats[5];
    print_out(results_line(g, bits));

    // The window, with the message of the roll.
    const std::size_t opponents = in.stats.size() - 1;
    std::vector<std::uint8_t> kinds;
    for (std::size_t i = 1; i < fight.fighters.size(); ++i)
        kinds.push_back(static_cast<std::uint8_t>(fight.fighters[i].creature_type));
    const arena::EntryNames names{data.font.creature_names, data.font.item_names};
    const arena::EntryMessage message =
        arena::compose_entry_texts(entry_texts(data.field_tables), entry_results(g, opponents), kinds, opponents,
                                   static_cast<std::uint8_t>(partner.creature_type), names);
    dialogue::TypedText typed;
    typed.text = message.text;
    typed.pen_y = 96;
    static const ResultTemplate kLabels;  // the field holds no labels of its own
    b.result_window = new_result_window(kLabels, data.font, ResultGains{g.gains, bits}, b.battle_stats_start,
                                        std::move(typed), kBoxOpen, box_from(fighter_marker(actors, map, 1)), kBoxOpen,
                                        box_from(fighter_marker(actors, map, 0)));
    return {};
}

bool step_results(Overworld& scene, SceneBattle& b, const main::GameData& data) {
    if (!b.result_window) return true;
    ResultWindow& w = *b.result_window;
    game_state::GameState& game = scene.script_machine.state.game;
    const bool done =
        update_result_window(w, data.font, confirm_button(scene.pad_pressed), scene.pad_pressed, game.money);
    b.sound_ids.insert(b.sound_ids.end(), w.cues.begin(), w.cues.end());
    w.cues.clear();
    if (fighters_all_done(w)) {
        b.result_window.reset();
        b.result_box.reset();
    }
    return done;
}

std::vector<CodePlace> code_places(const SceneBattle& b) {
    std::vector<CodePlace> out;
    if (!b.opponent_codes || !b.battle) return out;
    for (std::size_t i = 0; i < b.opponent_codes->size(); ++i) {
        const OpponentCode& c = (*b.opponent_codes)[i];
        if (c.flag == 0 || i + 1 >= b.battle->fighters.size()) continue;
        out.push_back({c.code, b.battle->fighters[i + 1].position});
    }
    return out;
}

}  // namespace kq::scene_view
