/*
 * Applies a thrown battle item to fighter 0 and lays out the sparkle lines that go with a throw.
 * use_item validates the battle, notes whether the fighter is standing, then sends the item number
 * through one if-chain; its branches change the fighter through the small heal, revive and cure
 * helpers and record what happened in an ItemResult. load_table and throw_sparkles stand apart:
 * one reads values from the executable, the other depends on nothing but its line count and the
 * random cell.
 */
#include "formats/battle/battle_items.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/bytes.hpp"
#include "formats/battle/battle_status.hpp"
#include "formats/psx/exe.hpp"

namespace kq::battle_items {

using namespace battle;

Result<std::array<std::int16_t, 24>> load_table(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View v, exe::exe_address_range(exe, kValuesAddress, 48));
    std::array<std::int16_t, 24> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::int16_t>(bytes::le16(v.data() + 2 * i));
    return out;
}

namespace {

// The sum is clamped in 32 bits before narrowing, so a large raise cannot wrap round to a negative
// value. The cap holds even for a raise of 0: a value already above it comes down to it.
std::int16_t add_capped(std::int16_t value, std::int32_t raise, std::int32_t cap) {
    const std::int32_t sum = std::clamp<std::int32_t>(std::int32_t{value} + raise, -32768, 32767);
    return static_cast<std::int16_t>(std::min(sum, cap));
}

// The popup carries the amount asked for, not the amount gained: at 9800 of 9999 HP, a heal of 500
// stores 9999 and reports 500.
void heal_hp(Fighter& f, std::int32_t amount, ItemResult& out) {
    f.hp = add_capped(f.hp, amount, f.max_hp);
    out.hp = {true, static_cast<std::int16_t>(amount)};
}

void heal_mp(Fighter& f, std::int32_t amount, std::int16_t cap, ItemResult& out) {
    f.mp = add_capped(f.mp, amount, cap);
    out.mp = {true, static_cast<std::int16_t>(amount)};
}

// Runs after the heal, so the caller passes in the state from before it; by now hp alone cannot
// tell a revival from a plain heal.
void revive(Fighter& f, battle_hits::Ports& p, ItemResult& out, bool was_down) {
    if (!was_down || f.hp == 0) return;
    p.host.play_fighter_animation(0, kPoseVictory);
    out.revived = true;
}

Status cure_quietly(Battle& b, battle_hits::Ports& p) {
    const auto cured = battle_status::cure_all(b, false, p);
    if (!cured) return std::unexpected(cured.error());
    return {};
}

}  // namespace

Result<ItemResult> use_item(Battle& b, std::uint8_t item, std::int16_t mp_cap, std::array<std::int16_t, 3> base_stats,
                            battle_hits::Ports& p) {
    KQ_CHECK(battle_hits::check_battle(b, p.host));
    Fighter& f = b.fighters[0];
    ItemResult out;
    const bool alive = f.hp != 0;
    static constexpr std::int32_t kHp[] = {500, 1500, 5000, 9999};
    static constexpr std::uint8_t kHpStyle[] = {0, 0, 1, 1};
    static constexpr std::int32_t kMp[] = {500, 1500, 5000};
    static constexpr std::uint8_t kMpStyle[] = {0, 0, 1};
    std::array<std::int16_t*, 3> stats{&f.offense, &f.defense, &f.speed};
    auto raise = [&](std::size_t s, std::int32_t amount, bool ceiling) {
        std::int32_t r = amount;
        if (ceiling) {
            // With a base of 200 the ceiling is 260, so a stat of 250 raised by 20 gets only 10.
            const std::int32_t top = std::min<std::int32_t>(base_stats[s] * 13 / 10, 999);
            // A stat already past its ceiling is left as it is.
            if (*stats[s] + r >= top) r = std::max(0, top - *stats[s]);
        }
        *stats[s] = add_capped(*stats[s], r, 999);
        // Unlike the heal popups, this reports the raise after the ceiling has cut it, which can
        // be 0.
        out.stats[s] = {true, static_cast<std::int16_t>(r)};
        out.stats_raised = true;
    };
    if (item <= 3) {
        if (alive) {
            heal_hp(f, kHp[item], out);
            out.styled = true;
            out.style = kHpStyle[item];
        }
    } else if (item <= 6) {
        if (alive) {
            heal_mp(f, kMp[item - 4], mp_cap, out);
            out.styled = true;
            out.style = kMpStyle[item - 4];
        }
    } else if (item == 7 || item == 9) {
        if (item == 9 && alive) KQ_CHECK(cure_quietly(b, p));
        if (alive) {
            heal_hp(f, 1500, out);
            heal_mp(f, 1500, mp_cap, out);
            out.styled = true;
            out.style = 1;
        }
    } else if (item == 8) {
        if (alive) {
            KQ_TRY(const auto cured, battle_status::cure_all(b, true, p));
            out.status_cured = cured.first;
            out.cured_status = cured.second;
        }
    } else if (item == 10) {
        if (alive) f.flags |= kProtected;
    } else if (item == 11 || item == 12) {
        if (item == 12) KQ_CHECK(cure_quietly(b, p));
        // Not guarded by alive, because these two items also work on a fallen fighter.
        heal_hp(f, item == 11 ? f.max_hp / 2 : 9999, out);
        revive(f, p, out, !alive);
    } else if (item == 13 || item == 14) {
        out.second_flag = 1;
    } else if (item >= 15 && item <= 21 && alive) {
        // Items 15 to 17 raise one stat by 20, item 18 raises all three without the ceiling, and
        // items 19 to 21 raise one stat by 50; item 20 gives index 1, defense.
        if (item == 18) {
            for (std::size_t s = 0; s < 3; ++s) raise(s, 20, false);
        } else if (item < 18) {
            raise(item - 15, 20, true);
        } else {
            raise(item - 19, 50, true);
        }
    }
    return out;
}

std::vector<SparkleLine> throw_sparkles(std::uint8_t lines, RngCell& rng) {
    std::vector<SparkleLine> out;
    std::vector<std::int32_t> free{0, 1, 2, 3, 4, 5, 6, 7};
    const std::size_t count = std::min<std::size_t>(lines, 8);
    for (std::size_t k = 0; k < count; ++k) {
        // Each sector is removed once picked, so no two lines share one. The count stops at 8, so
        // the list is not empty when the modulo is taken.
        const std::size_t pick = rng.next() % free.size();
        const std::int32_t sector = free[pick];
        free.erase(free.begin() + static_cast<std::ptrdiff_t>(pick));
        const std::int32_t r = 160 + 2 * (rng.next() % 20);
        // A full turn is 4096 units and a sector 512. Sector 3 with a low part of 100 gives 1636,
        // about 144 degrees.
        const std::int32_t a = sector * 512 + (rng.next() & 511);
        // Fixed-point sine and cosine of a (4096 = 1.0).
        const double rad = a * 2.0 * std::numbers::pi / 4096.0;
        const auto s = static_cast<std::int32_t>(std::lround(std::sin(rad) * 4096));
        const auto c = static_cast<std::int32_t>(std::lround(std::cos(rad) * 4096));
        auto turn = [&](std::int32_t x, std::int32_t z) {
            return std::array<std::int16_t, 2>{static_cast<std::int16_t>((x * c + z * s) >> 12),
                                               static_cast<std::int16_t>((-x * s + z * c) >> 12)};
        };
        const auto e1 = turn(30, r);
        const auto e2 = turn(-30, r);
        out.push_back({e1[0], e1[1], e2[0], e2[1]});
    }
    return out;
}

}  // namespace kq::battle_items
