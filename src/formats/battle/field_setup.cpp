/*
 * Settles who and what goes into a field battle: it sorts the candidate NPCs into fighters,
 * bystanders and those taken off the map, and classes the opponents. It also carries battle values
 * between an NPC record's words and a struct, and derives the per-fighter numbers. Nothing is kept
 * between calls; the generator, the partner and the NPC record change through references the
 * caller passes.
 */
#include "formats/battle/field_setup.hpp"

#include <algorithm>

namespace kq::battle {

namespace {

constexpr std::uint32_t kAlwaysJoins = 0x599A;  // of 0x8000: 70 %

std::uint8_t group_of(const BattleTables& tables, std::uint8_t kind) {
    return kind < tables.type_bytes.size() ? tables.type_bytes[kind] : kNoGroup;
}

// One candidate's draw: true when it joins the fight.
bool joins(const BattleTables& tables, const ChoiceFlags& flags, std::uint8_t kind, std::uint32_t& rng) {
    // Drawn before the group check, so a candidate advances the generator twice when the partner
    // has no group and once otherwise.
    const std::uint16_t first = game_state::psx_rand(rng);
    const std::uint8_t partner_group = group_of(tables, flags.partner_kind);
    if (partner_group == kNoGroup) return game_state::psx_rand(rng) < kAlwaysJoins;
    // Scales the draw to 0..99; a draw of 16384 gives 50. Lower values join more readily.
    std::int32_t f = static_cast<std::int32_t>((std::uint32_t{first} * 100) >> 15);
    // The first flag that is set wins: the ban overrides both items, and item 36 overrides item
    // 35.
    if (flags.flee_ban != 0) {
        f = 0;
    } else if (flags.item_36 != 0) {
        f -= 50;
    } else if (flags.item_35 != 0) {
        f += 20;
    }
    const std::uint8_t group = group_of(tables, kind);
    // Groups count from 1, with three entries for each partner group: partner group 2 against
    // group 3 reads entry 5.
    const std::int32_t index = (std::int32_t{partner_group} - 1) * 3 + (std::int32_t{group} - 1);
    // With no table entry to compare against, only a negative f joins, which takes item 36 and a
    // scaled draw below 50.
    if (group == kNoGroup || index < 0 || index > 11) return f < 0;
    return f < tables.table_12[static_cast<std::size_t>(index)];
}

std::int16_t word(const npc::NpcRecord& r, std::size_t i) { return r.words[i]; }
// Without the cast a word of 0x8000 or more would be sign-extended, and its ones would fill the
// upper bits when words are joined into 32 or 64 bits.
std::uint16_t uword(const npc::NpcRecord& r, std::size_t i) { return static_cast<std::uint16_t>(r.words[i]); }

}  // namespace

FighterChoice choose_fighters(const BattleTables& tables, const ChoiceFlags& flags,
                              std::span<const SetupCandidate> candidates, std::uint32_t& rng) {
    FighterChoice out;
    out.fighters.push_back(1);
    if (flags.scripted != 0) {
        for (std::uint8_t key : flags.scripted_keys) {
            if (key != kNoKey) out.fighters.push_back(key);
        }
        for (const SetupCandidate& c : candidates) {
            // The search starts after the partner's entry, so only opponents' keys count as
            // already chosen.
            if (std::find(out.fighters.begin() + 1, out.fighters.end(), c.key) != out.fighters.end()) continue;
            out.bystanders.push_back(c.key);
            if (c.on_screen == 0) out.off_map.push_back(c.key);
        }
        return out;
    }
    // Takes one of the three opponent places before the loop, so at most two more can join by
    // draw.
    out.fighters.push_back(flags.talking_key);
    for (const SetupCandidate& c : candidates) {
        if (c.key == flags.talking_key) continue;
        if (c.on_screen == 0) {
            out.off_map.push_back(c.key);
            continue;
        }
        const bool room = out.fighters.size() - 1 < kMaxOpponents;
        // The draw comes last, so a candidate turned down for room or by the concave rule leaves
        // the generator untouched. The order of the candidates therefore affects both who joins
        // and the later random numbers.
        if (room && (flags.concave == 0 || c.blocked != 0) && joins(tables, flags, c.kind, rng)) {
            out.fighters.push_back(c.key);
        } else {
            out.bystanders.push_back(c.key);
        }
    }
    return out;
}

std::uint8_t opponent_class(bool scripted, std::uint8_t first_kind, std::uint8_t talking_key,
                            std::uint8_t talking_kind) {
    constexpr std::uint8_t kBoss = 115;
    // Kind 115 gives 3 whether scripted or not; a scripted fight with another first kind gives 0,
    // and the talking NPC decides between 1 and 2 for the rest.
    if (scripted || first_kind == kBoss) return first_kind == kBoss ? 3 : 0;
    if (talking_key < 2 || talking_key > 9 || talking_kind < 67 || talking_kind > 111) return 1;
    constexpr std::array<std::uint8_t, 13> kFirstClass = {72, 76, 85, 88, 89, 90, 91, 92, 100, 104, 105, 106, 108};
    return std::find(kFirstClass.begin(), kFirstClass.end(), talking_kind) != kFirstClass.end() ? 1 : 2;
}

std::uint64_t command_layout(std::uint64_t count) {
    constexpr std::array<std::uint64_t, 6> kLayouts = {1, 2, 0, 3, 4, 5};
    return count >= 4 && count <= 9 ? kLayouts[count - 4] : 0;
}

NpcBattleStats npc_battle_stats(const npc::NpcRecord& r) {
    NpcBattleStats s;
    s.hp = word(r, 11);
    s.max_hp = word(r, 12);
    s.mp = word(r, 13);
    s.max_mp = word(r, 14);
    s.offense = word(r, 15);
    s.defense = word(r, 16);
    s.speed = word(r, 17);
    s.brains = word(r, 18);
    s.reward = std::uint32_t{uword(r, 19)} | std::uint32_t{uword(r, 20)} << 16;
    s.battle_bytes = {static_cast<std::uint8_t>(uword(r, 21)), static_cast<std::uint8_t>(uword(r, 21) >> 8)};
    for (std::size_t i = 0; i < 4; ++i) s.moves[i] = static_cast<std::uint8_t>(uword(r, 22 + i));
    for (std::size_t i = 0; i < 4; ++i) s.battle_word |= std::uint64_t{uword(r, 26 + i)} << (16 * i);
    return s;
}

// Writes words 11..29 and no others. The high bytes of the four move words become zero, so what
// they held before is lost.
void set_npc_battle_stats(npc::NpcRecord& r, const NpcBattleStats& s) {
    const std::array<std::int16_t, 8> stats = {s.hp, s.max_hp, s.mp, s.max_mp, s.offense, s.defense, s.speed, s.brains};
    std::copy(stats.begin(), stats.end(), r.words.begin() + 11);
    r.words[19] = static_cast<std::int16_t>(s.reward & 0xffff);
    r.words[20] = static_cast<std::int16_t>(s.reward >> 16);
    r.words[21] = static_cast<std::int16_t>(s.battle_bytes[0] | s.battle_bytes[1] << 8);
    for (std::size_t i = 0; i < 4; ++i) r.words[22 + i] = s.moves[i];
    for (std::size_t i = 0; i < 4; ++i) r.words[26 + i] = static_cast<std::int16_t>(s.battle_word >> (16 * i));
}

}  // namespace kq::battle

namespace kq::scene_view {

SetupRecord new_setup_record(std::int16_t brains, std::int16_t speed, std::uint8_t key) {
    SetupRecord r;
    if (brains <= 399) {
        // Brains of 250 give 3 buffs and a timer of 30.
        r.buffs = static_cast<std::int16_t>(brains / 100 + 1);
    } else {
        r.buffs = brains <= 599 ? 4 : 5;
    }
    r.timer = static_cast<std::int16_t>(brains / 10 + 5);
    r.finisher_goal = static_cast<std::int16_t>(3000 - speed);
    r.key = key;
    return r;
}

StatVector partner_battle_stats(game_state::Partner& p) {
    // Copied before the cut, so the caller can put the old values back. Each call cuts the stats
    // again: with the condition set, 100 becomes 80, then 64.
    const StatVector start = {p.max_hp, p.max_mp, p.offense, p.defense, p.speed, p.brains};
    if ((p.condition & 0x60u) != 0) {
        for (std::int16_t* v : {&p.offense, &p.defense, &p.speed, &p.brains}) {
            *v = static_cast<std::int16_t>(*v - *v / 5);
        }
    }
    return start;
}

bool bag_has_item(const game_state::Inventory& bag, std::uint8_t type) {
    const std::size_t n = bag.usable_slots();
    return std::find(bag.types.begin(), bag.types.begin() + static_cast<std::ptrdiff_t>(n), type) !=
           bag.types.begin() + static_cast<std::ptrdiff_t>(n);
}

}  // namespace kq::scene_view
