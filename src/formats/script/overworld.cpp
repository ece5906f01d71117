/*
 * Moves models about the overworld: headings of 4096 units a turn, the test of a step against
 * walls and colliders, the slide along what blocks it, and the tile underfoot; it also loads
 * tables from the executable. step_collides predicts the next root position through motion_delta
 * without moving the model, and reports what is in the way. It resets root_motion and root_clamp
 * on each call, so callers set their own values after it. step_entity joins these for the tamer in
 * slot 0, while NPC code calls step_collides and move_with_slide directly.
 */
#include "formats/script/overworld.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/script/collision.hpp"
#include "formats/text/font.hpp"

namespace kq::overworld {

namespace {

// T[i] = round(atan(i / 512) * 4096 / 2pi), halves away from zero.
struct AtanTable {
    std::array<std::int32_t, 512> t{};
    AtanTable() {
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<std::int32_t>(
                std::round(std::atan(static_cast<double>(i) / 512.0) * 4096.0 / (2.0 * std::numbers::pi)));
    }
};

const AtanTable& atan_table() {
    static const AtanTable table;
    return table;
}

// Keeps the low 16 bits as a signed value, so 40000 becomes -25536; positions are compared in this
// wrapped range.
std::int32_t low16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }

}  // namespace

// Folds the direction into one eighth of a turn for the table, then unfolds it by quadrant q. The
// final XOR adds half a turn, so +z is 2048 and -z is 0; equal points also give 2048.
std::uint16_t heading_to(std::int32_t dz, std::int32_t dx) {
    const std::int64_t a = dz;
    const std::int64_t b = dx;
    const int q = a >= 0 ? (b >= 0 ? 0 : 3) : (b >= 0 ? 1 : 2);
    const std::int64_t aa = std::abs(a);
    const std::int64_t ab = std::abs(b);
    const auto& t = atan_table().t;
    std::int32_t d = 0;
    if (aa < ab) {
        d = 1023 - t[static_cast<std::size_t>(std::min<std::int64_t>(aa * 512 / ab, 511))];
    } else if (a != 0) {
        // Equal lengths give index 512, one past the table, hence the cap: dz = dx = 100 reads
        // t[511] = 511 and yields 2559.
        d = t[static_cast<std::size_t>(std::min<std::int64_t>(ab * 512 / aa, 511))];
    }
    const std::int32_t e = (q == 1 || q == 2) ? 2048 - d : d;
    return static_cast<std::uint16_t>(((q < 2 ? e : -e) & 0xFFF) ^ 0x800);
}

// The heading points from b toward a, which is why turn_toward passes its target first.
std::uint16_t heading_between(const Position& a, const Position& b) {
    return heading_to(low16(std::int64_t{a[2]} - b[2]), low16(std::int64_t{a[0]} - b[0]));
}

// Turns the shorter way by at most step and returns true once the target is reached. At exactly
// half a turn both ways measure 2048 and the heading is left as it is.
bool turn_toward(std::int16_t& heading, const Position& from, const Position& to, std::int16_t step) {
    const std::int32_t t = heading_between(to, from);
    const std::int32_t c = heading;
    const std::int32_t e = c >= t ? c - t : c - t + 4096;
    const std::int32_t f = c >= t ? t + 4096 - c : t - c;
    if (e == f) return false;
    if (c == t) return true;
    const std::int32_t s = e > f ? step : -step;
    const std::int32_t n = low16(c + s);
    bool overshoot = false;
    // The target is compared one turn lower or higher when the way crosses 0. From 100 to 4000
    // with step 113 the heading becomes -13; the next call gets -126, past 4000 - 4096 = -96, and
    // lands on 4000. The heading can thus leave 0..4095 on the way.
    if (c < t)
        overshoot = (s < 0 && n < t - 4096) || (s >= 0 && n > t);
    else
        overshoot = (s < 0 && n < t) || (s >= 0 && n > t + 4096);
    if (overshoot) {
        heading = static_cast<std::int16_t>(t);
        return true;
    }
    heading = static_cast<std::int16_t>(n);
    return false;
}

std::int16_t heading_of(const Mover& mover) { return mover.poses[0].rotation.y(); }

void set_heading(Mover& mover, std::int32_t heading) {
    gte::AngleTriple& r = mover.poses[0].rotation;
    r = gte::AngleTriple::of(r.x(), heading, r.z());
}

MotionDelta motion_delta(const Mover& mover) {
    const Position& root = mover.poses[0].translation;
    const Position next = anim::root_motion(mover);
    MotionDelta out{next, gte::wrap32(std::int64_t{next[0]} - root[0]), gte::wrap32(std::int64_t{next[2]} - root[2])};
    const std::int16_t h = heading_of(mover);
    // On an exact axis heading the sideways part is dropped, so that a small remainder of the
    // animation's motion does not set off the tests for that axis. The next position itself is not
    // adjusted.
    if (h == 0 || h == 2048) out.dx = 0;
    if (h == 1024 || h == 3072) out.dz = 0;
    return out;
}

namespace {

struct Range {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    // Both ends are inclusive, so boxes that only touch overlap.
    bool overlaps(const Range& o) const { return lo <= o.hi && o.lo <= hi; }
    bool holds(std::int64_t v) const { return lo <= v && v <= hi; }
};

Range around(std::int32_t centre, std::int32_t radius) {
    const std::int64_t c = low16(centre);
    return {c - radius, c + radius};
}

// The tamer is blocked by any overlap of the boxes. Other movers are blocked only where their
// leading edge enters the collider, so they can walk out of an overlap: with radius 50 at x 100, a
// collider spanning 140 to 220 stops a move to +x (edge 150) but not one to -x (edge 50).
bool collider_blocks(const ColliderSlot& slot, const MotionDelta& d, std::int16_t radius, bool tamer) {
    const Range mx = around(d.next[0], radius);
    const Range mz = around(d.next[2], radius);
    const Range cx = around(slot.x, slot.radius);
    const Range cz = around(slot.z, slot.radius);
    if (tamer) return mx.overlaps(cx) && mz.overlaps(cz);
    if (d.dx != 0 && mz.overlaps(cz) && cx.holds(d.dx > 0 ? mx.hi : mx.lo)) return true;
    if (d.dz != 0 && mx.overlaps(cx) && cz.holds(d.dz > 0 ? mz.hi : mz.lo)) return true;
    return false;
}

}  // namespace

StepResult step_collides(const StepWorld& world, Mover& mover, std::size_t own_slot, std::int16_t radius, bool skip,
                         std::size_t second_slot, const StepBlocker* extra) {
    mover.root_motion = 1;
    mover.root_clamp = 0;
    const MotionDelta d = motion_delta(mover);
    if (extra != nullptr && extra->blocks(mover.poses[0].translation, d.next)) return StepResult::blocker();
    if (collision::edge_blocked(world.grid, d.next, radius, d.dx, d.dz)) return StepResult::wall();
    // Slots are tried in order and the first hit is reported, so a mover that touches the tamer
    // and another collider gets slot 0, which the NPC bump test relies on.
    for (std::size_t i = 0; i < world.colliders.size(); ++i) {
        const ColliderSlot& slot = world.colliders[i];
        if (!slot.active() || i == own_slot || (skip && i == second_slot)) continue;
        if (collider_blocks(slot, d, radius, own_slot == 0)) return StepResult::entity(i);
    }
    return StepResult::free();
}

StepResult try_move(const StepWorld& world, Mover& mover, std::size_t own_slot, std::int16_t radius, bool skip,
                    std::size_t second_slot) {
    return step_collides(world, mover, own_slot, radius, skip, second_slot, nullptr);
}

// Probes the alternative headings of the current octant in order and turns toward the first free
// one. The result holds a bit for each quarter that failed before it; 0 comes back both for a free
// step and when the first alternative works, so it does not tell whether the heading changed.
std::uint8_t move_with_slide(const StepWorld& world, Mover& mover, std::size_t own_slot, std::int16_t radius, bool skip,
                             std::size_t second_slot, const StepBlocker* extra) {
    if (step_collides(world, mover, own_slot, radius, skip, second_slot, extra).kind == StepKind::Free) return 0;
    const std::int32_t h0 = heading_of(mover);
    const std::size_t octant = h0 < 0 ? 0 : static_cast<std::size_t>(std::min(h0 / 512, 7));
    std::uint8_t bits = 0;
    for (const std::int16_t alt : SLIDE_HEADINGS[octant]) {
        set_heading(mover, alt);
        if (step_collides(world, mover, own_slot, radius, skip, second_slot, extra).kind == StepKind::Free) {
            const std::int32_t cw = (alt - h0) & 0xFFF;
            const std::int32_t ccw = (h0 - alt) & 0xFFF;
            // The probe put the model on the alternative itself; this replaces it with a turn of
            // at most 80 from the old heading. From 600 toward 1024 the ways are 424 and 3672, so
            // the heading becomes 680.
            const std::int32_t turn = ccw < cw ? -std::min(ccw, 80) : std::min(cw, 80);
            set_heading(mover, (h0 + turn) & 0xFFF);
            // Must follow the last step_collides call, which clears root_clamp.
            mover.root_clamp = bits;
            return bits;
        }
        // The quarter of the failed heading picks the bit: 0 gives 8, 1024 gives 16, 2048 gives 32
        // and 3072 gives 64.
        bits = static_cast<std::uint8_t>(bits | (8u << (alt / 1024)));
    }
    // With no way free the model stops but still turns by 32, so within 16 such frames it enters
    // another octant and tries that row of headings.
    set_heading(mover, (h0 + 32) & 0xFFF);
    mover.root_motion = 0;
    mover.root_clamp = bits;
    return bits;
}

namespace {

// Up wins over down and left over right when both are held. Without any direction bit this returns
// 3072, so callers check for one first.
std::int32_t pad_heading(std::uint16_t pad) {
    const bool up = (pad & kPadUp) != 0;
    const bool down = (pad & kPadDown) != 0;
    const bool left = (pad & kPadLeft) != 0;
    const bool right = (pad & kPadRight) != 0;
    if (up) return left ? 1536 : right ? 2560 : 2048;
    if (down) return left ? 512 : right ? 3584 : 0;
    return left ? 1024 : 3072;
}

StepOutcome classify(const StepWorld& world, const Mover& mover) {
    const Position& root = mover.poses[0].translation;
    const collision::CellPos cell = collision::trail_cell(root[0], root[2]);
    // Stays -1 for a cell outside the grid, which is then treated like the values 128 and 255.
    std::int32_t v = -1;
    if (cell.col >= 0 && cell.col < collision::kSide && cell.row >= 0 && cell.row < collision::kSide) {
        const auto index = static_cast<std::size_t>(cell.row * collision::kSide + cell.col);
        if (index < world.grid.size()) v = world.grid[index];
    }
    StepOutcome out;
    if (v < 0 || v == 128 || v == 255) {
        out.tile_kind = kTilePlain;
        out.tile_value = 255;
    } else if (v == 0) {
        out.tile_kind = kTilePlain;
    } else if (v >= 110 && v <= 119) {
        out.tile_kind = kTileExit;
        out.tile_value = static_cast<std::uint8_t>(v);
        // The value 113 is exit 3.
        out.exit = static_cast<std::uint8_t>(v - 110);
    } else if (v == 120 || (v >= 51 && v <= 109)) {
        out.tile_kind = kTileScript;
        out.tile_value = static_cast<std::uint8_t>(v);
    } else {
        out.tile_kind = kTileMarked;
        out.tile_value = static_cast<std::uint8_t>(v);
    }
    return out;
}

}  // namespace

Result<StepOutcome> step_entity(const StepView& view, Mover& mover, std::uint16_t pad, const StepWorld& world) {
    const bool moving = (pad & kPadDirections) != 0;
    const std::uint8_t wanted = !moving ? 0 : (pad & kPadSlow) != 0 ? 2 : 3;
    if (mover.state == anim::kStateIdle || mover.animation != wanted) {
        // Started only on a change or when idle, so a held direction does not restart the walk
        // each frame. A failed start returns before the heading is touched.
        KQ_TRY(const bool started, anim::start_animation(mover, wanted));
        (void)started;
    }
    if (moving) {
        const std::int32_t vh = view.view_heading;
        // Rounds the view heading to the nearest eighth of a turn, so pad directions stay on the
        // eight headings: 700 gives 512 and 800 gives 1024, and up at 800 walks along 3072. One
        // subtraction is enough for a view heading within 0..4095.
        const std::int32_t s = vh / 512 * 512 + (vh % 512 >= 256 ? 512 : 0);
        std::int32_t h = s + pad_heading(pad);
        if (h >= 4096) h -= 4096;
        set_heading(mover, h);
    }
    const auto radius = static_cast<std::int16_t>(view.radius);
    StepOutcome out;
    // Slot 1 is passed over here, but it counts again when a wall makes move_with_slide probe
    // other headings.
    const StepResult r = step_collides(world, mover, 0, radius, true, 1, nullptr);
    if (r.kind == StepKind::Wall) {
        move_with_slide(world, mover, 0, radius, false, 0, nullptr);
    } else if (r.kind == StepKind::Entity && r.slot >= 2) {
        mover.root_motion = 0;
        out.blocked_by_npc = true;
        out.blocking_slot = r.slot;
    }
    // The step tests leave the root in place, so this reads the cell under the mover before the
    // step is applied.
    const StepOutcome tile = classify(world, mover);
    out.tile_kind = tile.tile_kind;
    out.tile_value = tile.tile_value;
    out.exit = tile.exit;
    return out;
}

// Each table has its own address, and the first one that cannot be read fails the whole load.
Result<OverworldTables> load_tables(std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe header, exe::parse_psx_exe(exe_bytes));
    OverworldTables t;
    KQ_TRY(const exe::View records, exe::exe_address_range(header, kRecordsAddress, kRecordsSize));
    // Each record takes 12 bytes: two i32 and an i16, with the last two bytes unread.
    for (std::size_t at = 0; at + 12 <= records.size(); at += 12)
        t.records.push_back({static_cast<std::int32_t>(bytes::le32(&records[at])),
                             static_cast<std::int32_t>(bytes::le32(&records[at + 4])),
                             static_cast<std::int16_t>(bytes::le16(&records[at + 8]))});
    KQ_TRY(t.names, font::exe_string_table(exe_bytes, header, kNamesAddress, kNameCount));
    KQ_TRY(t.bytes, exe::read_bytes(header, kBytesAddress, kByteCount));
    KQ_TRY(t.labels, font::exe_string_table(exe_bytes, header, kLabelsAddress, kLabelCount));
    // The byte lengths here and below must agree with the array sizes that bound the loops: 18
    // bytes are 9 words, 264 are 66 pairs and 20 are 5 longs.
    KQ_TRY(const exe::View words, exe::exe_address_range(header, kWordsAddress, 18));
    for (std::size_t i = 0; i < t.words.size(); ++i) t.words[i] = static_cast<std::int16_t>(bytes::le16(&words[2 * i]));
    t.record_list.assign(t.words.begin(), t.words.end());
    KQ_TRY(t.text1, font::exe_string(exe_bytes, header, kText1Address));
    KQ_TRY(t.text2, font::exe_string(exe_bytes, header, kText2Address));
    KQ_TRY(t.text3, font::exe_string(exe_bytes, header, kText3Address));
    KQ_TRY(const exe::View pairs, exe::exe_address_range(header, kPairsAddress, 264));
    for (std::size_t i = 0; i < t.pairs.size(); ++i)
        t.pairs[i] = {static_cast<std::int16_t>(bytes::le16(&pairs[4 * i])),
                      static_cast<std::int16_t>(bytes::le16(&pairs[4 * i + 2]))};
    KQ_TRY(const exe::View longs, exe::exe_address_range(header, kLongsAddress, 20));
    for (std::size_t i = 0; i < t.longs.size(); ++i) t.longs[i] = static_cast<std::int32_t>(bytes::le32(&longs[4 * i]));
    return t;
}

}  // namespace kq::overworld
