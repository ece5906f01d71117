/*
 * Decodes a match's number tables and sprite records out of two memory images, finds distances
 * with a table-driven square root, and lays out the stones of a new match. Both loaders turn
 * console addresses into checked byte ranges before decoding and hand back the first failure.
 * Their results are plain values that hold no reference to the input buffers. random_layout takes
 * kinds, weights, model bases and obstacle positions from the loaded tables and advances the
 * caller's generator state, so equal tables, pstat byte and seed give an equal layout.
 */
#include "formats/minigames/curling.hpp"

#include <bit>
#include <fmt/format.h>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::curling {

namespace {

// Sums of table values wrap in 32 bits, as the console's registers do.
std::int32_t wrap(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// The message carries the start address of the wanted range, not the point at which the range
// leaves the overlay.
Result<View> overlay_range(View overlay, std::uint32_t address, std::uint64_t n) {
    const auto range = exe::overlay_address_range({.load_address = kOverlayBase, .bytes = overlay}, address, n);
    if (!range) return invalid_data("0x{:08x} is past KAR_REL.BIN", address);
    return *range;
}

// Makes no length check: `bytes` must hold at least 2 * N bytes, which the callers ensure by
// asking for a range of that size.
template <std::size_t N>
void decode_i16(View bytes, std::array<std::int16_t, N>& out) {
    for (std::size_t i = 0; i < N; ++i) out[i] = bytes::le16s(bytes.data() + 2 * i);
}

template <std::size_t N>
void decode_i32(View bytes, std::array<std::int32_t, N>& out) {
    for (std::size_t i = 0; i < N; ++i) out[i] = bytes::le32s(bytes.data() + 4 * i);
}

Result<std::int16_t> overlay_i16(View overlay, std::uint32_t address) {
    KQ_TRY(const View v, overlay_range(overlay, address, 2));
    return bytes::le16s(v.data());
}

Result<SheetRecord> sheet_record(View overlay, std::uint32_t address) {
    std::array<std::int16_t, 8> v{};
    for (std::uint32_t i = 0; i < 8; ++i) {
        KQ_TRY(v[i], overlay_i16(overlay, address + 2 * i));
    }
    // The aggregate is filled by position, so the order of SheetRecord's fields must stay that of
    // the stored words.
    return SheetRecord{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

}  // namespace

Result<CurlingTables> load_tables(View overlay, View executable) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(executable));
    CurlingTables t;
    // All the views are taken first, so the unchecked decoders further down run only on ranges of
    // full length.
    KQ_TRY(const View weights, exe::exe_address_range(exe, kWeightsAddress, 8));
    KQ_TRY(const View points, exe::exe_address_range(exe, kRingPointsAddress, 4));
    KQ_TRY(const View zones, overlay_range(overlay, kZonesAddress, 24));
    KQ_TRY(const View curve, exe::exe_address_range(exe, kSqrtTableAddress, 384));
    KQ_TRY(const View bases, overlay_range(overlay, kModelBasesAddress, 12));
    KQ_TRY(const View kinds, overlay_range(overlay, kKindsAddress, 10));
    KQ_TRY(const View obstacle_x, overlay_range(overlay, kObstacleXAddress, 12));
    KQ_TRY(const View fixed, exe::exe_address_range(exe, kFixedModelsAddress, 3));
    KQ_TRY(const View preferences, overlay_range(overlay, kPreferencesAddress, 32));

    decode_i16(weights, t.weights);
    std::copy(points.begin(), points.end(), t.flags4.begin());
    // Three i16 per ring make a stride of 6 bytes: ring index 2 comes from bytes 12..17.
    for (std::size_t z = 0; z < 4; ++z) decode_i16(zones.subspan(6 * z, 6), t.zones[z]);
    decode_i16(curve, t.sqrt_table);
    decode_i32(bases, t.model_bases);
    std::copy(kinds.begin(), kinds.end(), t.kinds.begin());
    decode_i32(obstacle_x, t.obstacle_x);
    t.limit = bytes::le16(fixed.data());
    t.limit_byte = fixed[2];
    for (std::size_t l = 0; l < 2; ++l) decode_i32(preferences.subspan(16 * l, 16), t.preferences[l]);
    return t;
}

Result<CurlingSheetTables> load_sheet_tables(View overlay) {
    CurlingSheetTables s;
    for (std::uint32_t i = 0; i < s.pairs.size(); ++i) {
        KQ_TRY(s.pairs[i][0], overlay_i16(overlay, kDigitCellsAddress + 4 * i));
        KQ_TRY(s.pairs[i][1], overlay_i16(overlay, kDigitCellsAddress + 4 * i + 2));
    }
    // The records in the order of their addresses.
    const auto records = [&](auto& group, const auto& addresses) -> Status {
        // The group's size drives the loop, so its address list needs at least as many entries.
        for (std::size_t i = 0; i < group.size(); ++i) {
            KQ_TRY(group[i], sheet_record(overlay, addresses[i]));
        }
        return {};
    };
    KQ_CHECK(records(s.group_c, kGaugeRecords));
    KQ_CHECK(records(s.group_b, kDigitRecords));
    KQ_CHECK(records(s.group_a, kBoardRecords));
    KQ_CHECK(records(s.group_d, kBlinkRecords));
    return s;
}

std::int64_t table_root_scaled(std::span<const std::int16_t> curve, std::uint32_t n) {
    if (n == 0) return 0;
    // Rounding the leading zeros down to even makes the shift a power of four, whose root is a
    // whole power of two. For n = 400 there are 23 zeros: e = 22, i = 400 >> 2 = 100, and the
    // result is curve[36] << 4.
    const int e = std::countl_zero(n) & ~1;
    const std::uint32_t i = n < 256 ? n << (e - 24) : n >> (24 - e);
    // A nonzero n already gives an index in 64..255, so this catches a curve of fewer than 192
    // entries and yields 0 for it.
    if (i < 64 || i - 64 >= curve.size()) return 0;
    return std::int64_t{curve[i - 64]} << ((30 - e) / 2);
}

std::int32_t table_root(std::span<const std::int16_t> curve, std::uint32_t n) {
    return static_cast<std::int32_t>(table_root_scaled(curve, n) >> 12);
}

std::int32_t table_distance(std::span<const std::int16_t> curve, std::int64_t dx, std::int64_t dz) {
    // Coordinates are 32-bit, so each square fits in 63 bits; their sum is
    // held at the largest 32-bit value.
    const auto square = [](std::int64_t v) {
        const std::uint64_t m = static_cast<std::uint64_t>(v < 0 ? -v : v);
        return m > 0xffffffffull ? ~0ull : m * m;
    };
    const std::uint64_t a = square(dx);
    const std::uint64_t b = square(dz);
    // The test comes before the addition, since a + b could wrap in 64 bits and turn a huge
    // distance into a small one.
    const std::uint64_t sum = a > ~0ull - b ? ~0ull : a + b;
    return table_root(curve, sum > 0xffffffffull ? 0xffffffffu : static_cast<std::uint32_t>(sum));
}

std::uint16_t draw(std::uint32_t& rng) {
    rng = rng * 1103515245u + 12345u;
    return static_cast<std::uint16_t>((rng >> 16) & 0x7fff);
}

CurlingStone rack_stone(const CurlingTables& tables, std::uint32_t side, std::uint32_t slot, std::uint8_t kind) {
    CurlingStone s;
    s.state = kInRack;
    // The slot term is unsigned: slot 0 passes through 2^32 - 80 before the cast brings back -80,
    // and slot 4 gives 600.
    s.pos = {side == 0 ? -700 : 700, static_cast<std::int32_t>(-80 + 170 * slot), 0};
    s.model = wrap(std::int64_t{tables.model_bases[side]} + 3 * kind);
    // The mask folds larger kinds onto the four weights, so kind 5 takes entry 1, while the model
    // number above uses the full kind.
    s.weight = tables.weights[kind & 3];
    s.rack_size = kRackSize;
    s.kind = kind;
    return s;
}

// The order of the draws is part of the result: adding, dropping or moving one shifts the values
// that later draws receive.
CurlingLayout random_layout(const CurlingTables& tables, std::uint8_t pstat_7a, std::uint32_t& rng) {
    CurlingLayout layout;
    layout.opponent = static_cast<std::uint8_t>(pstat_7a + 2);
    const auto kind = [&] { return tables.kinds[draw(rng) % 10]; };
    const std::uint32_t placed = draw(rng) % 3;
    for (std::uint32_t side = 0; side < 2; ++side) {
        (void)draw(rng);  // a draw the game does not use
        for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
            layout.sides[side].stones[slot] = rack_stone(tables, side, slot, kind());
        }
    }
    (void)draw(rng);
    for (std::uint32_t slot = 0; slot < kSlots; ++slot) {
        CurlingStone& s = layout.sides[2].stones[slot];
        // Each of the five slots draws a kind, placed or not, which gives 1 + 12 + 1 + 5 = 19
        // draws without obstacles and two more per placed one.
        s.kind = kind();
        s.model = wrap(std::int64_t{tables.model_bases[2]} + 3 * s.kind);
        s.weight = tables.weights[s.kind & 3];
        s.state = kOutOfPlay;
        // With placed = 1 only slot 0 passes; with 2, slots 0 and 1 do. The others stay out of
        // play at the origin.
        if (slot < 2 && placed > slot) {
            // x falls 0..318 below the table's entry and is drawn before z, which falls in
            // -1999..-1000.
            const std::int32_t x = wrap(std::int64_t{tables.obstacle_x[slot]} - draw(rng) % 319);
            const std::int32_t z = -1000 - static_cast<std::int32_t>(draw(rng) % 1000);
            s.pos = {x, 0, z};
            s.state = kInPlay;
        }
    }
    return layout;
}

std::uint32_t obstacle_count(const CurlingLayout& layout) {
    std::uint32_t n = 0;
    // Only the exact state counts: a fixed, shaking or blinking stone is left out.
    for (const CurlingStone& s : layout.sides[2].stones) n += s.state == kInPlay ? 1 : 0;
    return n;
}

std::string setup_line(const CurlingLayout& layout) {
    const auto& t = layout.sides[0].stones;
    return fmt::format("Curling: against entity {} with {} obstacles, the player's stones [{}, {}, {}, {}, {}]",
                       layout.opponent, obstacle_count(layout), t[0].kind, t[1].kind, t[2].kind, t[3].kind, t[4].kind);
}

}  // namespace kq::curling
