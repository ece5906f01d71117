/*
 * Turns the tournament overlay and a map script into plain values. load_tables copies
 * fixed-address ranges into arrays and derives the ring lists through make_ring, failing as a
 * whole at the first range that is not there. For the schedule, cup_context gathers the parsed
 * cups, the trigger bytes and the extra ids once, check_cup decides from them whether a cup is
 * open, and schedule_days runs that check over five days of ids. schedule_row_entries stands
 * apart: it works on one raw row of ids and needs no context.
 */
#include "formats/tournament/tournament.hpp"

#include <algorithm>
#include <optional>

#include "base/bytes.hpp"
#include "formats/script/script.hpp"

namespace kq::tournament {

namespace {

// The bytes at `address`, or nothing when they do not lie wholly in the file.
std::optional<std::span<const std::uint8_t>> at(std::span<const std::uint8_t> image, std::uint32_t address,
                                                std::uint64_t n) {
    // The error text is dropped here, so a caller has to supply its own message, as load_tables
    // does for the ring and the cameras.
    const auto b = std_rel::range(image, address, n);
    if (!b) return std::nullopt;
    return *b;
}

// Reads N little-endian words without a length check, so b must hold at least 2 * N bytes. A
// signed T takes the same 16 bits, 0xffff becoming -1.
template <typename T, std::size_t N>
std::array<T, N> values16(std::span<const std::uint8_t> b) {
    std::array<T, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = static_cast<T>(bytes::le16(b.data() + 2 * i));
    return out;
}

// Needs 3 * N bytes in b, which it does not check.
template <std::size_t N>
std::array<Triplet, N> triplets(std::span<const std::uint8_t> b) {
    std::array<Triplet, N> out{};
    for (std::size_t i = 0; i < N; ++i) out[i] = {b[3 * i], b[3 * i + 1], b[3 * i + 2]};
    return out;
}

// Without a zero byte the whole of b becomes the label, so the range passed in sets the longest
// label.
Bytes label(std::span<const std::uint8_t> b) { return Bytes(b.begin(), std::find(b.begin(), b.end(), 0)); }

}  // namespace

Ring make_ring(std::span<const std::uint16_t, 24> base, std::span<const std::uint16_t, 14> extra,
               std::span<const std::uint16_t, 18> heights) {
    Ring r;
    std::copy(base.begin(), base.end(), r.ring_base.begin());
    std::copy(extra.begin(), extra.end(), r.ring_extra.begin());
    for (std::uint32_t i = 20; i <= 40; ++i) {
        const std::size_t k = i - 20;
        // The heights mirror around step 36: the index runs from 16 down to 0 and then from 1 up
        // to 4, so heights[17] is not read.
        const std::uint16_t h = i <= 36 ? heights[36 - i] : heights[i - 36];
        // The 20 steps make one full turn: i = 20 gives 4096, masked to 0, i = 30 gives 2048 and i
        // = 40 is back at 0.
        r.ring_angle[k] = static_cast<std::uint16_t>((i * 8192 / 40) & 0xfff);
        // Flipping 0x800 adds 2048 up to the last step, where it clears the value: i = 20 gives
        // 1024 ^ 0x800 = 3072, i = 40 gives 2048 ^ 0x800 = 0.
        r.ring_tilt[k] = static_cast<std::uint16_t>((i * 2048 / 40) ^ 0x800);
        // Both differences wrap to 16 bits when negative: a height of 200 gives a low of 65506,
        // the bits of -30, and a high of 80.
        r.ring_low[k] = static_cast<std::uint16_t>(h - 230);
        r.ring_high[k] = static_cast<std::uint16_t>(280 - h);
        r.ring_height[k] = h;
    }
    return r;
}

Result<TournamentTables> load_tables(std::span<const std::uint8_t> image) {
    TournamentTables t;
    KQ_TRY(const auto head, std_rel::range(image, kHeadWordsAddress, 48));
    t.head_words = values16<std::uint16_t, 24>(head);
    KQ_TRY(const auto ta, std_rel::range(image, kTripletsAAddress, 12));
    t.triplets_a = triplets<4>(ta);
    KQ_TRY(const auto ls, std_rel::range(image, kLabelShortAddress, 9));
    t.label_short = label(ls);
    KQ_TRY(const auto ll, std_rel::range(image, kLabelLongAddress, 13));
    t.label_long = label(ll);
    KQ_TRY(const auto hs, std_rel::range(image, kHeaderShortsAddress, 12));
    t.header_shorts = values16<std::int16_t, 6>(hs);
    KQ_TRY(const auto tb, std_rel::range(image, kTripletsBAddress, 30));
    t.triplets_b = triplets<10>(tb);

    const auto base = at(image, kRingBaseAddress, 48);
    const auto extra = at(image, kRingExtraAddress, 28);
    const auto heights = at(image, kRingHeightsAddress, 36);
    // Whichever of the three ranges is missing, the message names the heights, which lie at the
    // highest of the three addresses.
    if (!base || !extra || !heights) return invalid_data("0x{:08x} is past STD_REL.BIN", kRingHeightsAddress);
    t.ring = make_ring(values16<std::uint16_t, 24>(*base), values16<std::uint16_t, 14>(*extra),
                       values16<std::uint16_t, 18>(*heights));

    const auto camera_y = at(image, kChampionCameraYAddress, 16);
    if (!camera_y) return invalid_data("STD_CHAMPION_CAMERA_Y is past STD_REL.BIN");
    t.champion_camera_y = values16<std::uint16_t, 8>(*camera_y);
    const auto block = at(image, kBlock88Address, 88);
    if (!block) return invalid_data("STD_D_8007A41C is past STD_REL.BIN");
    std::copy(block->begin(), block->end(), t.block_88.begin());

    const auto rows = at(image, kCamerasAddress, 108);
    const auto points = at(image, kCamerasAddress + 108, 30);
    if (!rows || !points) return invalid_data("the camera tables are past STD_REL.BIN");
    // The 108 bytes are 54 values: 6 rows of 8, then the 6 of the tail from index 48. The points
    // start right behind them.
    const auto row_values = values16<std::int16_t, 54>(*rows);
    for (std::size_t r = 0; r < 6; ++r) {
        for (std::size_t c = 0; c < 8; ++c) t.cameras.camera_rows[r][c] = row_values[8 * r + c];
    }
    for (std::size_t i = 0; i < 6; ++i) t.cameras.camera_tail[i] = row_values[48 + i];
    const auto point_values = values16<std::int16_t, 15>(*points);
    for (std::size_t p = 0; p < 5; ++p) {
        for (std::size_t c = 0; c < 3; ++c) t.cameras.camera_points[p][c] = point_values[3 * p + c];
    }
    return t;
}

bool trigger_set(std::span<const std::uint8_t> triggers, std::uint32_t n) {
    // The size test comes first so that no byte past the end is read. n = 18 looks at bit 2 of
    // byte 2.
    return n / 8 < triggers.size() && ((triggers[n / 8] >> (n % 8)) & 1) != 0;
}

namespace {

// The run of bytes from offset + 2 up to the first byte above 253 or the end.
Bytes id_list(std::span<const std::uint8_t> script, std::uint64_t offset) {
    Bytes out;
    // An offset past the end gives an empty list, and the 64-bit sum keeps a 16-bit offset near
    // 65535 from wrapping back into the script. 254 and 255 both end a list.
    for (std::uint64_t i = offset + 2; i < script.size() && script[i] <= 253; ++i) out.push_back(script[i]);
    return out;
}

bool bit(std::span<const std::uint8_t> triggers, std::uint32_t n) { return trigger_set(triggers, n); }

// Each list entry tests its own trigger, kind 7 testing trigger 207, so a kind listed twice counts
// twice.
std::size_t met(std::span<const std::uint8_t> triggers, std::span<const std::uint8_t> kinds) {
    return static_cast<std::size_t>(
        std::count_if(kinds.begin(), kinds.end(), [&](std::uint8_t k) { return bit(triggers, kMetKindTrigger + k); }));
}

bool holds(std::span<const std::uint8_t> list, std::uint8_t kind) {
    return std::find(list.begin(), list.end(), kind) != list.end();
}

// The three bytes of the cup's 5-byte block that decide who may enter. The
// block's first three bytes are taken, in the order of the record's fields:
// `required` (kinds met among the entrants, 0 = anyone), `threshold` (the
// count a rule of 2 or more asks for) and `rule`; its last two bytes are not
// read. This placement is a reading of the cup data still to be checked on a
// real disc.
void read_entry_rule(CupRecord& cup, std::span<const std::uint8_t, 5> block) {
    cup.required = block[0];
    cup.threshold = block[1];
    cup.rule = block[2];
}

}  // namespace

std::optional<CupRecord> read_cup(std::span<const std::uint8_t> script, std::uint8_t cup) {
    const std::optional<std::uint16_t> s = script::find_section(script, kCupSection);
    if (!s) return std::nullopt;
    // Entries are 4 bytes each behind the section's first 2 bytes, so cup 3 sits at section + 14.
    // The word there is an offset from the start of the script, not of the section.
    const std::uint64_t entry = std::uint64_t{*s} + 2 + 4 * std::uint64_t{cup};
    const std::optional<std::uint16_t> r = bytes::u16_at(script, entry);
    if (!r) return std::nullopt;
    // Twenty bytes reach to the end of the last field read below, the word at + 18, so the le16
    // reads of the record need no check of their own.
    if (!bytes::in_range(script.size(), *r, 20)) return std::nullopt;
    const std::uint16_t block = bytes::le16(script.data() + *r + 6);
    if (!bytes::in_range(script.size(), block, 5)) return std::nullopt;
    CupRecord out;
    out.value = bytes::le16(script.data() + *r + 2);
    read_entry_rule(out, script.subspan(block).first<5>());
    // Unlike the block, a list offset outside the script does not reject the cup; the list just
    // comes out empty.
    out.kinds_a = id_list(script, bytes::le16(script.data() + *r + 10));
    out.kinds_b = id_list(script, bytes::le16(script.data() + *r + 14));
    const std::uint64_t entrants = bytes::le16(script.data() + *r + 18);
    // tally_ids is set only when there is at least one id, so here a set list is never empty, and
    // check_cup falls back to its wider count when it is unset.
    if (entrants + 2 < script.size() && script[entrants + 2] <= 253) out.tally_ids = id_list(script, entrants);
    return out;
}

std::vector<std::optional<CupRecord>> read_cups(std::span<const std::uint8_t> script) {
    std::vector<std::optional<CupRecord>> out;
    // A missing cup still takes a slot, because check_cup uses the cup id as the index into this
    // vector.
    for (std::size_t c = 0; c < kScheduleCups; ++c) out.push_back(read_cup(script, static_cast<std::uint8_t>(c)));
    return out;
}

CupContext cup_context(std::span<const std::uint8_t> script, std::span<const std::uint8_t> triggers) {
    // The triggers are kept as a view, so the caller's bytes must outlive the context.
    return {read_cups(script), triggers, script::section_byte_list(script, kExtraSection)};
}

// Decides in two stages: the number of met kinds must reach `required`, then `rule` picks a
// further test. A `required` of 0 skips both.
std::optional<CheckedCup> check_cup(const CupContext& context, std::size_t id) {
    if (id >= context.cups.size() || !context.cups[id]) return std::nullopt;
    CheckedCup out{*context.cups[id], false};
    const CupRecord& cup = out.record;
    std::size_t count = 0;
    if (cup.tally_ids) {
        count = met(context.triggers, *cup.tally_ids);
    } else {
        // Without a list the count runs over triggers 200 to 311, that is kinds 0 to 111.
        for (std::uint32_t n = kMetKindTrigger; n <= 311; ++n) count += bit(context.triggers, n) ? 1 : 0;
    }
    if (cup.required == 0) {
        out.open = true;
    } else if (count < cup.required) {
        out.open = false;
    } else if (cup.rule == 0) {
        out.open = true;
    } else if (cup.rule == 1) {
        out.open = bit(context.triggers, 18);
    } else if (cup.rule == 2) {
        out.open = met(context.triggers, context.extra_ids) >= cup.threshold;
    } else {
        // A rule of 3 or more is itself the highest id that counts. The scan stops at the first id
        // above it, so smaller ids behind that one are left out: rule 5 with ids 2, 5, 9, 3 tests
        // just 2 and 5. Without a list nothing is met, and the cup opens only for a threshold of
        // 0.
        const Bytes empty;
        const Bytes& ids = cup.tally_ids ? *cup.tally_ids : empty;
        const auto end = std::find_if(ids.begin(), ids.end(), [&](std::uint8_t x) { return x > cup.rule; });
        out.open = met(context.triggers, std::span<const std::uint8_t>(ids.begin(), end)) >= cup.threshold;
    }
    return out;
}

std::array<std::uint8_t, kShownDays * kCupsADay> schedule_days(std::span<const std::uint8_t> schedule,
                                                               std::int16_t start, std::int32_t minute,
                                                               std::uint8_t partner, const CupContext& context) {
    std::array<std::uint8_t, kShownDays * kCupsADay> out;
    out.fill(kNoCup);
    constexpr auto days = static_cast<std::int32_t>(kScheduleDays);
    for (std::size_t c = 0; c < kShownDays; ++c) {
        // In C++ the remainder keeps the sign, so days is added and the remainder taken again:
        // start -1 gives 29 for the first day, and start 28 gives 28, 29, 0, 1, 2.
        const std::int32_t d = ((std::int32_t{start} + static_cast<std::int32_t>(c)) % days + days) % days;
        const std::uint64_t row = static_cast<std::uint64_t>(d) * kCupsADay;
        if (!bytes::in_range(schedule.size(), row, kCupsADay)) continue;
        std::size_t n = 0;
        for (std::size_t i = 0; i < kCupsADay && schedule[row + i] != kNoCup; ++i) {
            const auto cup = check_cup(context, schedule[row + i]);
            // n moves only for open cups, so closed ones leave no gap and the rest of the day
            // stays kNoCup, which is where the marking loop below stops.
            if (cup && cup->open) out[c * kCupsADay + n++] = schedule[row + i];
        }
    }
    for (std::size_t c = minute > 600 ? 1 : 0; c < 2; ++c) {
        for (std::size_t i = 0; i < kCupsADay && out[c * kCupsADay + i] != kNoCup; ++i) {
            std::uint8_t& e = out[c * kCupsADay + i];
            // The cup must be looked up before the marks go on, since they change the id byte. Ids
            // up to 22 leave both mark bits free: id 5 in both lists becomes 0xc5.
            const auto cup = check_cup(context, e);
            if (!cup) continue;
            std::uint8_t marks = 0;
            if (holds(cup->record.kinds_b, partner)) marks |= kKindsBMark;
            if (holds(cup->record.kinds_a, partner)) marks |= kKindsAMark;
            e |= marks;
        }
    }
    return out;
}

std::array<std::uint16_t, kCupsADay> schedule_row_entries(std::span<const std::uint8_t, kCupsADay> row,
                                                          std::span<const std::uint8_t> class_table,
                                                          std::span<const std::int32_t> thresholds,
                                                          std::span<const std::uint8_t> counters, std::int32_t value) {
    std::array<std::uint16_t, kCupsADay> out{};
    for (std::size_t i = 0; i < kCupsADay; ++i) {
        const std::uint8_t d = row[i];
        if (d == kNoCup) {
            out[i] = 0x00ff;
            continue;
        }
        const std::uint64_t record = std::uint64_t{d} * 4;
        // Cup 7 has its class in byte 31 of the table. A class above 4 is kept here, but gets
        // threshold 0 on the next line.
        const std::uint8_t cls = bytes::in_range(class_table.size(), record, 4) ? class_table[record + 3] : 4;
        const std::int32_t threshold = cls <= 4 && cls < thresholds.size() ? thresholds[cls] : 0;
        std::uint8_t g = 0;
        // Cup 7 uses the high half of byte 3, cup 6 the low half.
        if (d <= 65 && d / 2u < counters.size()) g = (counters[d / 2u] >> (d % 2 == 0 ? 0 : 4)) & 0x0f;
        std::uint16_t e = d;
        // Counter 0 passes both tests, so cup 7 with its threshold reached gives 0x307. From 9 up
        // neither flag is set.
        if (g < 9 && threshold <= value) e |= 0x100;
        if (g == 0) e |= 0x200;
        out[i] = e;
    }
    return out;
}

}  // namespace kq::tournament
