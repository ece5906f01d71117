/*
 * Runs the arena's result animation, results message, file cache, fighter camera and champion
 * texture shift. A slide record is started by reset_slide or reset_field_slide, then advanced one
 * frame per step_slide call through fly_in and settle until its phase is kNotShown. fill_cache
 * loads an arena's textures, models and collision bytes into one cache, from which arena_grid
 * takes the grid. arena_view picks the fixed camera or the one from camera_between, which rests on
 * ground_distance. All state lives in the records the caller passes in.
 */
#include "formats/tournament/arena.hpp"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/tim.hpp"
#include "formats/script/overworld.hpp"

namespace kq::arena {

Result<ArenaTables> load_tables(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    KQ_TRY(const exe::View b, exe::exe_address_range(exe, kTablesAddress, 8));
    ArenaTables out;
    // The cast to a signed 16-bit value carries the sign into the wider field: bytes 38 FF are
    // read as -200, not 65336.
    for (std::size_t i = 0; i < 4; ++i) out.values[i] = static_cast<std::int16_t>(bytes::le16(b.data() + 2 * i));
    return out;
}

void reset_slide(ArenaSlide& slide, std::uint8_t winner) {
    // A fresh record clears the glow, cursors and frame of an earlier run. Its phase starts as
    // kNotShown, so kFlyIn has to be set afterwards or step_slide would do nothing.
    slide = ArenaSlide{};
    for (std::size_t i = 0; i < slide.order.size(); ++i) slide.order[i] = i;
    for (std::size_t k = 0; k < slide.slides.size(); ++k) {
        slide.slides[k].x = kArenaStartX[k];
        slide.slides[k].z = kArenaStartZ;
    }
    slide.kind = 1;
    slide.winner = winner;
    slide.phase = kFlyIn;
}

void reset_field_slide(ArenaSlide& slide, std::uint8_t winner) {
    // This call comes first because it writes the arena's start points and kind 1, which the lines
    // below replace.
    reset_slide(slide, winner);
    for (std::size_t k = 0; k < slide.slides.size(); ++k) {
        slide.slides[k].x = kFieldStartX[k];
        slide.slides[k].z = kFieldStartZ;
    }
    slide.kind = 0;
}

namespace {

template <std::size_t N>
std::int16_t at(const std::array<std::uint16_t, N>& list, std::uint64_t i) {
    // The lists hold unsigned values that stand for signed ones: 65535 is read as -1.
    return i < N ? static_cast<std::int16_t>(list[i]) : std::int16_t{0};
}

constexpr std::int16_t kFlyInFrames = 160;
constexpr std::int16_t kSettleFrames = 140;
constexpr std::int32_t kFlyInStop = 220;

void fly_in(ArenaSlide& s, const tournament::Ring& ring) {
    if (s.frame <= kFlyInFrames - 1) ++s.frame;
    // Both forms land exactly on z 220: the arena's in 22 steps of 66 from -1232, the field's in
    // 20 steps of 50 from -780. A changed start or step would overshoot, since z is not clamped.
    const std::int32_t step = 16 * s.kind + 50;
    const bool arena = s.kind == 1;
    const auto move = [&](std::size_t k) {
        SlideEntry& e = s.slides[k];
        if (e.z < kFlyInStop) e.z += step;
        // The cursor moves before it is read, so a slide uses list entries 1 to 20 and then stays
        // on entry 20.
        if (s.cursor[k] < 20) ++s.cursor[k];
        e.a = at(ring.ring_angle, s.cursor[k]);
        e.b = at(ring.ring_tilt, s.cursor[k]);
    };
    if (s.frame > 60) {
        move(0);
        s.slides[0].x =
            arena ? at(ring.ring_height, s.cursor[0]) + (s.winner == 0 ? 12 : 0) - 320 : at(ring.ring_low, s.cursor[0]);
    }
    if (s.frame > 66) move(1);
    if (s.frame > 72) move(2);
    if (s.frame > 78) {
        move(3);
        if (!arena) s.slides[3].x = at(ring.ring_high, s.cursor[3]);
    }
    if (arena && s.frame > 84) {
        move(4);
        s.slides[4].x = 273 - at(ring.ring_height, s.cursor[4]);
    }
    // The pieces have landed well before this: slide 4, the last to start, moves first on frame 85
    // and reaches its place on frame 106.
    if (s.frame >= kFlyInFrames) {
        // The bounce runs its cursors from the start again.
        s.phase = kSettle;
        s.frame = 0;
        s.cursor.fill(0);
    }
}

void settle(ArenaSlide& s, const tournament::Ring& ring) {
    if (s.frame < kSettleFrames) ++s.frame;
    if (s.frame > 60) {
        for (std::size_t k = 0; k < 4; ++k) {
            // Cursor k first moves on frame 61 + 3 k and stops at 22, so all four rest by frame
            // 91.
            if (s.frame > 60 + 3 * static_cast<std::int32_t>(k) && s.cursor[k] <= 21) ++s.cursor[k];
        }
    }
    for (std::size_t k = 0; k < 4; ++k) {
        // Row k lights up from cursor 11 on, each piece gaining 60 a frame and reaching 240 in
        // four frames. `order` tells which pieces make up the row.
        if (s.cursor[k] <= 10) continue;
        for (std::size_t j = 0; j < 8; ++j) {
            const std::uint64_t piece = s.order[8 * k + j];
            if (piece < s.glow.size() && s.glow[piece] < 240)
                s.glow[piece] = static_cast<std::int16_t>(s.glow[piece] + 60);
        }
    }
    if (s.frame > 115) {
        if (s.frame <= 129) {
            for (SlideEntry& e : s.slides) e.a = at(ring.ring_extra, static_cast<std::uint64_t>(s.frame - 116));
        }
        // Cursor 0 is used a second time, now for all five slides together: cleared here, it is 1
        // on frame 128 and 13 on frame 140. From frame 116 to 127 each y keeps its last value. Row
        // 0 has its full glow by now, so the restart does not dim it.
        if (s.frame == 127) s.cursor[0] = 0;
        if (s.frame >= 128) {
            for (SlideEntry& e : s.slides) e.y = at(ring.ring_base, s.cursor[0]) + 800;
        }
    } else {
        for (std::size_t k = 0; k < 4; ++k) s.slides[k].y = at(ring.ring_base, s.cursor[k]);
    }
    if (s.frame >= kSettleFrames) s.phase = kNotShown;
}

}  // namespace

void step_slide(ArenaSlide& slide, const tournament::Ring& ring) {
    if (slide.phase == kFlyIn) {
        fly_in(slide, ring);
    } else if (slide.phase == kSettle) {
        settle(slide, ring);
    }
}

std::int32_t slide_step(SlideRow& row) {
    // The count stops at the largest value instead of overflowing; by then all four values have
    // long been released.
    if (row.frame < std::numeric_limits<std::int32_t>::max()) ++row.frame;
    for (std::size_t k = 0; k < row.pos.size(); ++k) {
        // Later values start later still, so the first one that has to wait ends the loop. Value 3
        // first moves on frame 16.
        if (k > 0 && row.frame <= 5 * static_cast<std::int32_t>(k)) break;
        if (row.pos[k] == row.target[k]) continue;
        // From 500 toward 50 the values are 300, 100 and 50. The subtraction is done in 64 bits so
        // that a position near the lowest 32-bit value cannot wrap.
        row.pos[k] =
            static_cast<std::int32_t>(std::max<std::int64_t>(std::int64_t{row.pos[k]} - kSlideSpeed, row.target[k]));
    }
    return row.frame;
}

namespace {

// `piece` must not view `out` itself, because the insertion may move the bytes it points to.
void append(Bytes& out, std::span<const std::uint8_t> piece) { out.insert(out.end(), piece.begin(), piece.end()); }

std::span<const std::uint8_t> name(std::span<const Bytes> table, std::size_t index) {
    if (index >= table.size()) return {};
    return table[index];
}

}  // namespace

EntryMessage compose_entry_texts(const EntryTexts& texts, const EntryResults& results,
                                 std::span<const std::uint8_t> values, std::size_t count, std::uint8_t move,
                                 const EntryNames& names) {
    const EntryPieces& p = texts.pieces;
    EntryMessage m;
    for (std::size_t i = 0; i < results.gains.size() && i < count; ++i) {
        const EntryGain& g = results.gains[i];
        if (g.flag == 0) continue;
        append(m.text, p.lead);
        append(m.text, i < values.size() ? name(names.first, values[i]) : std::span<const std::uint8_t>{});
        append(m.text, p.middle);
        append(m.text, name(names.second, g.value));
        append(m.text, p.closing);
        // Line counts are added by hand and not measured from the text, so a piece that gains or
        // loses a line needs its number changed too.
        m.lines += 2;
    }
    if (results.learned) {
        append(m.text, p.lead);
        append(m.text, name(names.first, move));
        append(m.text, p.move);
        m.lines += 2;
    }
    if (results.keyed_line) {
        const auto it = std::find_if(texts.keyed_lines.begin(), texts.keyed_lines.end(),
                                     [&](const KeyedLine& l) { return l.key == results.line_key; });
        // A key without a match adds neither text nor lines.
        if (it != texts.keyed_lines.end()) {
            append(m.text, it->text);
            append(m.text, p.line_end);
            m.lines += it->lines;
        }
    }
    if (results.item) {
        const auto it = std::find_if(texts.keyed_texts.begin(), texts.keyed_texts.end(),
                                     [&](const KeyedText& t) { return t.key == results.item_key; });
        if (it != texts.keyed_texts.end()) {
            for (const Bytes& line : texts.item_lines) append(m.text, line);
            append(m.text, it->text);
            append(m.text, p.item);
            m.lines += 7;
        }
    }
    if (results.last) {
        append(m.text, p.last_lead);
        append(m.text, name(names.first, move));
        append(m.text, p.last_tail);
        m.lines += 2;
    }
    return m;
}

Result<CacheFill> fill_cache(std::optional<ArenaCache>& cache, const std::optional<vram::Vram>& base,
                             const ReadFile& read, std::uint64_t arena) {
    if (arena >= kArenaFiles.size()) return invalid_data("no arena {}", arena);
    // A hit returns before `base` or `read` is looked at, so a different `base` has no effect
    // while the arena stays the same.
    if (cache && cache->arena == arena) return CacheFill{};
    const ArenaFiles& files = kArenaFiles[arena];
    // The initialisers follow the member order of ArenaCache: five empty models, the VRAM, the
    // collision bytes and the arena number. Everything is loaded into `next`, so an early return
    // leaves `cache` untouched.
    ArenaCache next{{}, {}, {}, {}, {}, base ? *base : vram::new_vram(), {}, arena};
    CacheFill fill;
    fill.read = true;
    KQ_TRY(const Bytes texture, read(files.texture));
    KQ_TRY(const std::size_t images, tim::upload_all(next.vram, texture));
    for (const char* path : {kStdTimFile, kTimeTimFile}) {
        KQ_TRY(const Bytes more, read(path));
        KQ_CHECK(tim::upload_all(next.vram, more));
    }
    // An unexpected count is only reported; loading goes on.
    if (images != files.images) {
        fill.image_line =
            fmt::format("Tournament: {} has {} images, the arena reads {}", files.texture, images, files.images);
    }
    const auto model = [&](const char* path, model::TmdModel& out, bool shift) -> Status {
        KQ_TRY(Bytes bytes, read(path));
        // The shift edits the raw TMD bytes, so it has to come before the parse.
        if (shift) KQ_CHECK(shift_champ_uvs(bytes));
        KQ_TRY(out, model::parse_tmd(bytes));
        return {};
    };
    KQ_CHECK(model(kWinLoseFile, next.win_lose, false));
    KQ_CHECK(model(kDrawFile, next.draw, false));
    KQ_CHECK(model(kChampFile, next.champ, true));
    KQ_CHECK(model(files.platform, next.platform, false));
    KQ_CHECK(model(files.ring, next.ring, false));
    KQ_TRY(next.atr, read(files.collision));
    cache = std::move(next);
    return fill;
}

Result<collision::CollisionGrid> arena_grid(const ArenaCache& cache) {
    if (cache.atr.size() < collision::kCells) return invalid_data("short ATR");
    return collision::grid_from_bytes(std::span<const std::uint8_t>(cache.atr).first(collision::kCells));
}

std::int64_t ground_distance(const gte::Vec3& a, const gte::Vec3& b) {
    const std::int64_t dx = std::int64_t{a[0]} - b[0];
    const std::int64_t dz = std::int64_t{a[2]} - b[2];
    // The floating-point root can be off by one after rounding, so the loops below correct it with
    // whole numbers: for dx 2 and dz 2 the sum is 8 and the result 2. Distances too large for
    // exact squares keep this first root.
    const auto root = static_cast<std::int64_t>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dz) * dz));
    constexpr std::int64_t kExact = std::int64_t{1} << 31;  // the squares' sum stays below 2^63
    if (std::abs(dx) >= kExact || std::abs(dz) >= kExact) return root;
    const std::int64_t sq = dx * dx + dz * dz;
    std::int64_t r = root;
    while (r > 0 && r * r > sq) --r;
    while ((r + 1) * (r + 1) <= sq) ++r;
    return r;
}

CameraBetween camera_between(const gte::Vec3& p, const gte::Vec3& q) {
    const std::int64_t dx = std::int64_t{q[0]} - p[0];
    const std::int64_t dz = std::int64_t{q[2]} - p[2];
    std::int64_t d = ground_distance(p, q);
    // Fighters on the same spot would otherwise divide by zero below; with dx and dz both 0 the
    // eye then stands right above the middle.
    if (d < 2) d = 1;
    // 500 d first passes the limit at d 400, where 200000 / 200 is again 1000, so the reach grows
    // without a jump. At d 1000 it is 2500, and from d 1680 it stays at 4200.
    const std::int64_t m = 500 * d < 199997 ? 1000 : std::min<std::int64_t>(500 * d / 200, 4200);
    CameraBetween c;
    c.distance = static_cast<std::int32_t>(d);
    c.reach = static_cast<std::int32_t>(m);
    const std::int64_t mid_x = p[0] + dx / 2;
    const std::int64_t mid_z = p[2] + dz / 2;
    // (dz, -dx) is the line between the fighters turned by a right angle. For p at the origin and
    // q at x 1000 the eye is (500, -1000, -2500) and the look point (500, -300, 0).
    c.eye = {static_cast<std::int32_t>(mid_x + m * dz / d), -1000, static_cast<std::int32_t>(mid_z - m * dx / d)};
    c.look = {static_cast<std::int32_t>(mid_x), -300, static_cast<std::int32_t>(mid_z)};
    c.yaw = static_cast<std::uint16_t>(0x1800 - overworld::heading_between(q, p));
    // -700 is the eye's height less the look point's, -1000 + 300, and must change with either of
    // them.
    c.pitch = static_cast<std::uint16_t>(overworld::heading_to(-700, static_cast<std::int32_t>(m)) + 0x800);
    return c;
}

ArenaView arena_view(const std::optional<gte::Vec3>& partner, const std::optional<gte::Vec3>& opponent) {
    if (!partner || !opponent) return {kArenaEye, kArenaLook};
    const CameraBetween c = camera_between(*partner, *opponent);
    return {c.eye, c.look};
}

Status shift_object_uvs(std::span<std::uint8_t> tmd, std::uint32_t object, std::int32_t du, std::int32_t dv) {
    const auto word = [&](std::uint64_t offset) -> Result<std::uint32_t> {
        if (!bytes::in_range(tmd.size(), offset, 4)) {
            return invalid_data("TMD word at {} is past the file", offset);
        }
        return bytes::le32(tmd.data() + offset);
    };
    // A TMD has a 12-byte header and 28 bytes per object; an object's primitive offset lies 16
    // bytes into its entry and the primitive count 20 bytes in. The offset counts from the end of
    // the header, hence the 12 added below.
    KQ_TRY(const std::uint32_t first, word(28 + 28 * std::uint64_t{object}));
    KQ_TRY(const std::uint32_t count, word(32 + 28 * std::uint64_t{object}));
    const auto shift = static_cast<std::uint32_t>(du + 256 * dv);
    std::uint64_t at_prim = 12 + std::uint64_t{first};
    for (std::uint32_t i = 0; i < count; ++i) {
        KQ_TRY(const std::uint32_t head, word(at_prim));
        const std::uint32_t length = (head >> 8) & 0xff;
        const std::uint32_t mode = head >> 24;
        // An untextured primitive holds other data in these words, which the shift would spoil.
        if ((mode & 0x04) == 0) break;
        const std::uint64_t corners = (mode & 0x08) != 0 ? 4 : 3;
        for (std::uint64_t w = 1; w <= corners; ++w) {
            KQ_TRY(const std::uint32_t v, word(at_prim + 4 * w));
            // With du -192 and dv 48 the shift is 0x2F40: U 200, V 10 (0x0AC8) becomes 0x3A08, U 8
            // and V 58. The read just above has already checked the range for this store.
            bytes::store_le32(tmd.data() + at_prim + 4 * w, v + shift);
        }
        // `length` counts the words after the head, so 5 moves on by 24 bytes.
        at_prim += 4 * std::uint64_t{length} + 4;
    }
    return {};
}

Status shift_champ_uvs(std::span<std::uint8_t> tmd) {
    for (std::int32_t k = 0; k < 9; ++k) {
        // du runs from -192 for object 0 up to 0 for object 8.
        KQ_CHECK(shift_object_uvs(tmd, static_cast<std::uint32_t>(k), -192 + 24 * k, 48));
    }
    return {};
}

}  // namespace kq::arena
