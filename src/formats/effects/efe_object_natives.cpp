// The effect-object and fighter natives: an instance moves one object, the
// block of its slot's memory at its base register (word 0 a frame counter,
// words 1..3 the position, 4..6 the rotation with word 5 the heading), and
// works on the two fighters bound to it, its source and its target. The
// linked object is the spawning code's block (the parent base; 0 = none).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "formats/effects/efe_arith.hpp"
#include "formats/effects/efe_engine.hpp"
#include "formats/psx/vecmath.hpp"
#include "formats/script/overworld.hpp"

namespace kq::efe_engine {

namespace {

using arith::saturate32;
using arith::u32;
using arith::wrap;

// Byte offsets from an object's base register: the position takes bytes 4..15 and the rotation
// bytes 16..27. kHeading and kPitch address the second and third rotation words, so storing a
// vector at kRotation overwrites both.
constexpr std::uint32_t kPosition = 4;
constexpr std::uint32_t kRotation = 16;
constexpr std::uint32_t kHeading = 20;
constexpr std::uint32_t kPitch = 24;

// Keeps the low 16 bits and does not saturate, so 40000 becomes -25536.
std::int16_t low16(std::int64_t v) { return static_cast<std::int16_t>(v); }
Point16 point16(const gte::Vec3& p) { return {low16(p[0]), low16(p[1]), low16(p[2])}; }
gte::AngleTriple angles_of(const gte::Vec3& v) { return gte::AngleTriple::of(v[0], v[1], v[2]); }
// The sums are formed in 64 bits so that extreme coordinates cannot cause signed overflow before
// wrap brings them back to 32 bits; sub does the same.
gte::Vec3 add(const gte::Vec3& a, const gte::Vec3& b) {
    return {wrap(std::int64_t{a[0]} + b[0]), wrap(std::int64_t{a[1]} + b[1]), wrap(std::int64_t{a[2]} + b[2])};
}
gte::Vec3 sub(const gte::Vec3& a, const gte::Vec3& b) {
    return {wrap(std::int64_t{a[0]} - b[0]), wrap(std::int64_t{a[1]} - b[1]), wrap(std::int64_t{a[2]} - b[2])};
}
// (1024 - h) mod 4096: the facing that the effects use for a heading.
std::int32_t facing(std::int32_t h) { return (1024 - h) & 4095; }
// An angle of 0..4095 folded to -2048..2048.
std::int32_t fold(std::int32_t a) { return a > 2048 ? a - 4096 : a; }
// Angles count 4096 to a full turn, which is why the callers fold and mask with 4095.
gte::Vec3 turn_y(std::int32_t angle, const gte::Vec3& v) {
    return gte::apply_matrix(vecmath::rot_matrix_zyx(gte::AngleTriple::of(0, angle, 0)), v);
}
gte::Vec3 turn_x(std::int32_t angle, const gte::Vec3& v) {
    return gte::apply_matrix(vecmath::rot_matrix_zyx(gte::AngleTriple::of(angle, 0, 0)), v);
}

// Element 0 is the value popped first, which is the one pushed last. The structured bindings in
// the natives therefore name the arguments in the reverse of the order in which they were pushed.
// An error part way returns at once and leaves the earlier pops done.
template <std::size_t N>
EfeResult<std::array<std::int32_t, N>> pop_n(EfeEngine& e) {
    std::array<std::int32_t, N> out{};
    for (std::int32_t& v : out) {
        KQ_TRY(v, e.pop());
    }
    return out;
}

struct Bound {
    FighterRef source;
    FighterRef target;
};
// Copies both refs, so a later set_target does not change a Bound already taken. With no current
// instance both refs are default ones, and callers test them before using an index.
Bound bound(EfeEngine& e) {
    const Instance* inst = e.current();
    return inst != nullptr ? Bound{inst->source, inst->target} : Bound{};
}
// Does nothing when there is no current instance.
void set_target(EfeEngine& e, FighterRef target) {
    if (Instance* inst = e.current()) inst->target = target;
}
// Must hold before an index goes to the host's pose, position or size queries: a ref can be
// present and still carry an index out of range.
bool is_fighter(FighterRef f) { return f.present && f.index < kFighterCount; }

// Places the current object: its position, and its rotation.
EfeStatus place(EfeEngine& e, const gte::Vec3& position, const gte::Vec3& rotation) {
    // The position is stored first, so an error here leaves the rotation as it was.
    KQ_CHECK(e.store_vector(e.base + kPosition, position));
    return e.store_vector(e.base + kRotation, rotation);
}

// A hit on fighter `key` at a point, when the list has room: the flag is set
// only for a hit that was recorded.
bool register_hit(EfeEngine& e, EfeHost& host, std::uint32_t key, FighterRef source, std::uint32_t instance,
                  const Point16& at) {
    const HitEvent event{
        key, clamp_actor(source.present, source.index), e.current_slot, instance, at[0], at[1], std::int32_t{at[2]}};
    // The push must come before the flag. A fighter flagged without a recorded event would be
    // skipped by later searches although no hit exists for it.
    if (!e.push_hit(event)) return false;
    host.set_hit_flag(key);
    return true;
}

// A fighter the sweeps may hit: 1..9, not the source, with an actor that is
// shown, not yet hit.
bool sweepable(EfeHost& host, std::uint32_t key, FighterRef source) {
    // The range 1..9 is not tested here; the loops that call this supply it.
    if (source.present && key == source.index) return false;
    return host.actor(key).has_value() && host.has_actor(key) && !host.hit_flag(key);
}

// The first fighter from 1 whose box overlaps the box of `half` around the
// object, skipping fighters already hit when `skip_hit` is set.
std::int32_t box_search(EfeHost& host, const Point16& centre, const Point16& half, FighterRef source, bool skip_hit) {
    // With skip_hit set, a fighter already hit moves the search on to the key after it: if 2 is
    // hit and 5 is not, the search from 1 finds 2, restarts at 3 and returns 5. A negative result
    // means that nobody is left. With skip_hit clear, the first match is returned whatever its
    // flag says.
    for (std::int32_t start = 1;;) {
        const std::int32_t found = host.first_fighter_in_box(centre, half, source.present, source.index, start);
        if (found < 0 || !skip_hit || !host.hit_flag(static_cast<std::uint32_t>(found))) return found;
        start = found + 1;
    }
}

// The instance parameters give the bone in p[0] and an offset in the bone's own space in p[1..3].
// Number 29 keeps just the fighter's heading as rotation, while 69 takes all three angles of the
// bone. Without a source fighter the object stays where it is and the call still succeeds.
EfeStatus at_source_bone(EfeEngine& e, EfeHost& host, std::uint8_t number) {
    const Bound b = bound(e);
    if (!is_fighter(b.source)) return {};
    KQ_TRY(const auto p, e.instance_params(e.current_instance));
    const gte::FixedMatrix pose = host.actor_pose(b.source.index, p[0]);
    // The offset is turned by the bone's matrix before the bone's translation is added; the other
    // order would turn the translation too.
    const gte::Vec3 position = add(gte::apply_matrix(pose, {p[1], p[2], p[3]}), pose.t);
    const gte::Vec3 rotation =
        number == 29 ? gte::Vec3{0, host.actor_heading(b.source.index), 0} : vecmath::matrix_angles_yxz(e.math, pose);
    return place(e, position, rotation);
}

// Natives 8 and 32: at a bone of the fighter, `distance` along its heading.
EfeStatus at_bone_ahead(EfeEngine& e, EfeHost& host, FighterRef who, std::int32_t bone, std::int32_t distance) {
    if (!is_fighter(who)) return {};
    const gte::FixedMatrix pose = host.actor_pose(who.index, bone);
    const std::int32_t heading = host.actor_heading(who.index);
    // The sine table has 512 steps to a turn against 4096 heading units, hence the division by 8.
    const std::int32_t h = heading / 8;
    // Forward is negative: with table values scaled so that 4096 is 1.0, heading 0 and distance 25
    // lower z by 25. The height stays that of the bone.
    const gte::Vec3 position = {wrap(pose.t[0] - std::int64_t{e.sin512(h)} * distance / 4096), pose.t[1],
                                wrap(pose.t[2] - std::int64_t{e.cos512(h)} * distance / 4096)};
    return place(e, position, {0, heading, 0});
}

EfeStatus n91_box_hit(EfeEngine& e, EfeHost& host, std::int32_t value, std::uint32_t flag, std::uint32_t half_at) {
    // Cleared before anything can return, so a miss, a full hit list or an error in a later load
    // leaves 0 in the flag.
    KQ_CHECK(e.store(flag, 4, 0));
    KQ_TRY(const gte::Vec3 half, e.load_vector(half_at));
    KQ_TRY(const gte::Vec3 position, e.load_vector(e.base + kPosition));
    const Bound b = bound(e);
    // A negative value means the running instance, which native 6 uses; otherwise the value itself
    // is recorded as the instance of the hit.
    const std::uint32_t instance = value < 0 ? e.current_instance : u32(value);
    const std::int32_t found = box_search(host, point16(position), point16(half), b.source, true);
    if (found < 0) return {};
    // The flag becomes 1 just when the event was recorded, so finding a fighter is not enough.
    if (register_hit(e, host, u32(found), b.source, instance, point16(position))) KQ_CHECK(e.store(flag, 4, 1));
    return {};
}

}  // namespace

// Tells whether a fighter can be chosen as target: an actor that is there, with hp above 0. With n
// == 0 the source is ruled out; with another n it may be chosen as well. Key 0 is not refused
// here, so callers begin at 1.
bool is_eligible_target(EfeHost& host, std::uint32_t key, std::int32_t n, FighterRef source) {
    if (key > 9 || !host.actor(key) || !host.has_actor(key)) return false;
    const EfeFighter f = host.fighter(key);
    if (!f.present || f.hp <= 0) return false;
    return !(n == 0 && source.present && key == source.index);
}

// Moves the current object one step towards a point, turning by at most |turn| in heading and in
// pitch. It then adjusts the speed held at speed_address by how sharp the turn was, and uses the
// new speed for this same step. The first rotation word is neither used nor changed.
EfeStatus steer_toward(EfeEngine& e, std::int32_t turn, std::uint32_t speed_address, std::int32_t max_speed,
                       std::int32_t min_speed, const gte::Vec3& target) {
    KQ_TRY(const gte::Vec3 position, e.load_vector(e.base + kPosition));
    KQ_TRY(const gte::Vec3 rotation, e.load_vector(e.base + kRotation));
    const std::int32_t heading = rotation[1];
    const std::int32_t rz = rotation[2];
    const gte::Vec3 d = sub(target, position);
    // Turning the offset back by the present heading makes the angle found next relative to where
    // the object already faces, so it can be clamped directly as a turn.
    const gte::Vec3 local = turn_y(wrap(-std::int64_t{heading}), d);
    const std::int32_t u = fold(facing(overworld::heading_to(local[2], local[0])));
    const std::int32_t v = std::clamp(u, -std::abs(turn), std::abs(turn));
    const std::int32_t w = overworld::heading_to(d[1], d[2]);
    // This is w - rz - 1024 folded into -2047..2048. With rz 0, w = 1024 gives 0 and w = 1124
    // gives 100.
    const std::int32_t a = ((w - rz + 1023) & 4095) - 2047;
    std::int32_t b = a;
    if (a > std::abs(turn) || a < -std::abs(turn)) {
        // The bit test gives the limited turn the sign of a. For rz 0, w 1324 and turn 50, a is
        // 300; -2348 mod 4096 is 1748, bit 0x800 is clear, and b becomes +50.
        b = ((rz - w - 1024) & 0x800) != 0 ? -std::abs(turn) : std::abs(turn);
    }
    const std::int32_t new_heading = wrap(std::int64_t{heading} + v);
    std::int32_t pitch = wrap(std::int64_t{rz} + b);
    // A pitch of 1024..3071 (mod 4096) would tip the object past the vertical, so it is mirrored
    // to 2048 minus itself: 1100 becomes 948. The result is back within a quarter turn of level.
    if ((wrap(std::int64_t{pitch} - 1024) & 0x800) == 0) pitch = wrap(2048 - std::int64_t{rz} - b);
    // The new angles are written before the speed is loaded, so an error from speed_address leaves
    // the object turned but not moved.
    KQ_CHECK(e.store(e.base + kHeading, 4, new_heading));
    KQ_CHECK(e.store(e.base + kPitch, 4, pitch));

    KQ_TRY(const std::int32_t speed, e.load(speed_address, 4));
    // A turn counts as hard when pitch and heading changes together exceed 40% of the limit: with
    // turn 100, a sum of 41 is hard and 40 is not.
    const bool hard_turn = std::int64_t{turn} * 40 / 100 < std::int64_t{std::abs(b)} + std::abs(v);
    // A hard turn brakes to 82% but not below min_speed; otherwise the speed grows to 130%, up to
    // max_speed. Speed 100 becomes 82 or 130. The division truncates, so speeds 1 to 3 do not
    // grow, and min_speed is not applied when speeding up.
    const std::int32_t next = hard_turn
                                  ? saturate32(std::max<std::int64_t>(std::int64_t{speed} * 82 / 100, min_speed))
                                  : saturate32(std::min<std::int64_t>(std::int64_t{speed} * 130 / 100, max_speed));
    KQ_CHECK(e.store(speed_address, 4, next));

    // The step runs along negative z, with pitch applied before heading so that the pitch acts in
    // the object's own frame. Scaling by 8 keeps three fraction bits through the fixed-point
    // turns, and the shifts below remove them, rounding down.
    const gte::Vec3 velocity = turn_y(new_heading, turn_x(pitch, {0, 0, wrap(-8 * std::int64_t{next})}));
    const gte::Vec3 moved = {wrap(std::int64_t{position[0]} + (velocity[0] >> 3)),
                             wrap(std::int64_t{position[1]} + (velocity[1] >> 3)),
                             wrap(std::int64_t{position[2]} + (velocity[2] >> 3))};
    return e.store_vector(e.base + kPosition, moved);
}

// Runs one native by number. Arguments come off the script stack, and results go to memory
// addresses that were themselves popped. Each case pops all its arguments before any early
// successful return, so a native that finds no fighter or no free slot still leaves the stack
// balanced.
EfeStatus EfeEngine::call_object_native(std::uint8_t number, EfeHost& host) {
    EfeEngine& e = *this;
    switch (number) {
        case 5: {
            // Without a parent block the object starts at the source's bone, exactly as native 29
            // does.
            if (e.parent_base == 0) return at_source_bone(e, host, 29);
            // Six words cover position and rotation; the frame counter in word 0 is left out, so
            // the object keeps its own count.
            for (std::uint32_t i = 0; i < 6; ++i) {
                KQ_TRY(const std::int32_t v, e.load(e.parent_base + kPosition + 4 * i, 4));
                KQ_CHECK(e.store(e.base + kPosition + 4 * i, 4, v));
            }
            return {};
        }
        case 6: {
            // The pushed -1 becomes the first argument that native 91 pops and selects the running
            // instance. The flag and box addresses already on the stack serve as the other two.
            KQ_CHECK(e.push(-1));
            return call_object_native(91, host);
        }
        case 7: {
            KQ_TRY(const auto a, pop_n<2>(e));
            KQ_TRY(const gte::Vec3 v, e.load_vector(u32(a[0])));
            KQ_TRY(const gte::Vec3 angles, e.load_vector(u32(a[1])));
            // The vector is transformed in place: the address it was read from also receives the
            // result.
            return e.store_vector(u32(a[0]),
                                  vecmath::apply_matrix_translate(vecmath::rot_matrix_zyx(angles_of(angles)), v));
        }
        case 8: {
            KQ_TRY(const auto a, pop_n<2>(e));
            return at_bone_ahead(e, host, bound(e).target, a[1], a[0]);
        }
        case 9: {
            const Bound b = bound(e);
            // A fighter already hit is not recorded a second time. The script gets no result from
            // this native, not even when the hit list is full.
            if (!is_fighter(b.target) || host.hit_flag(b.target.index)) return {};
            KQ_TRY(const gte::Vec3 position, e.load_vector(e.base + kPosition));
            (void)register_hit(e, host, b.target.index, b.source, e.current_instance, point16(position));
            return {};
        }
        case 10: {
            KQ_TRY(const auto a, pop_n<2>(e));
            const auto [spread, dest] = a;
            const Bound b = bound(e);
            // The point comes from the parent's position, else from the source's bone, else stays
            // at the origin. The spread below is applied in all three cases.
            gte::Vec3 point{};
            if (e.parent_base != 0) {
                KQ_TRY(point, e.load_vector(e.parent_base + kPosition));
            } else if (is_fighter(b.source)) {
                KQ_TRY(const auto p, e.instance_params(e.current_instance));
                point = host.actor_pose(b.source.index, p[0]).t;
            }
            if (spread > 0) {
                // Each coordinate gets its own draw: spread 10 adds -5..4. The test for a positive
                // spread avoids a remainder by zero and leaves the random sequence untouched when
                // there is no spread.
                for (std::int32_t& c : point) c = wrap(std::int64_t{c} + host.rand15() % spread - spread / 2);
            }
            return e.store_vector(u32(dest), point);
        }
        // A simpler pursuit than steer_toward: just the heading turns, by at most |turn|, and the
        // speed is an argument that is not written back. The other two angles still shape the
        // direction of travel.
        case 13: {
            KQ_TRY(const auto a, pop_n<3>(e));
            const auto [turn, speed, at] = a;
            KQ_TRY(const gte::Vec3 p, e.load_vector(u32(at)));
            KQ_TRY(const gte::Vec3 position, e.load_vector(e.base + kPosition));
            KQ_TRY(gte::Vec3 rotation, e.load_vector(e.base + kRotation));
            const gte::Vec3 local = turn_y(wrap(-std::int64_t{rotation[1]}), sub(p, position));
            const std::int32_t u = fold(facing(overworld::heading_to(local[2], local[0])));
            rotation[1] = wrap(std::int64_t{rotation[1]} + std::clamp(u, -std::abs(turn), std::abs(turn)));
            // Only the heading word changed, so the rest of the rotation is not rewritten.
            KQ_CHECK(e.store(e.base + kHeading, 4, rotation[1]));
            const gte::Vec3 velocity =
                gte::apply_matrix(vecmath::rot_matrix_zyx(angles_of(rotation)), {0, 0, wrap(-8 * std::int64_t{speed})});
            return e.store_vector(e.base + kPosition, {wrap(std::int64_t{position[0]} + (velocity[0] >> 3)),
                                                       wrap(std::int64_t{position[1]} + (velocity[1] >> 3)),
                                                       wrap(std::int64_t{position[2]} + (velocity[2] >> 3))});
        }
        case 14: {
            KQ_TRY(const std::int32_t dest, e.pop());
            const Bound b = bound(e);
            // A missing target yields the origin and no error.
            return e.store_vector(u32(dest), is_fighter(b.target) ? host.actor_position(b.target.index) : gte::Vec3{});
        }
        case 16: {
            KQ_TRY(const std::int32_t value, e.pop());
            KQ_TRY(const std::int32_t colour_at, e.pop());
            KQ_TRY(const auto a, pop_n<2>(e));
            const auto [width, mode] = a;
            KQ_TRY(const gte::Vec3 colour, e.load_vector(u32(colour_at)));
            const auto free = std::find_if(e.bursts.begin(), e.bursts.end(), [](const Burst& b) { return !b.in_use; });
            // With all burst slots in use the request is dropped and the script carries on.
            if (free == e.bursts.end()) return {};
            Burst burst;
            burst.in_use = true;
            // The burst keeps the address of the object's block, not a copy of its position.
            burst.address = e.base;
            burst.countdown = value;
            // The divisions come before the multiplications and truncate: width 320 gives length
            // 5120, speed 640 and deceleration 32, while a width below 160 gives deceleration 0.
            // The largest width whose length still fits 16 bits is 2047.
            burst.start_length = static_cast<std::int16_t>(width * 16);
            burst.start_speed = static_cast<std::int16_t>(width / 8 * 16);
            burst.deceleration = static_cast<std::int16_t>(width / 160 * 16);
            burst.colour = {static_cast<std::uint8_t>(colour[0]), static_cast<std::uint8_t>(colour[1]),
                            static_cast<std::uint8_t>(colour[2])};
            burst.mode = static_cast<std::uint8_t>(mode);
            *free = burst;
            return {};
        }
        case 17: {
            KQ_TRY(const std::int32_t dest, e.pop());
            const Bound b = bound(e);
            // Steps to the next eligible fighter on screen after the cursor, without wrapping
            // round. Once 9 is passed the script gets -1, and both the cursor and the bound target
            // keep their last values. A negative cursor counts as 0.
            for (std::int32_t i = std::max(e.target_cursor, 0) + 1; i <= 9; ++i) {
                const auto key = u32(i);
                if (!is_eligible_target(host, key, 0, b.source) || !host.actor_on_screen(key)) continue;
                set_target(e, FighterRef::of(static_cast<std::uint8_t>(i)));
                e.target_cursor = i;
                return e.store(u32(dest), 4, i);
            }
            return e.store(u32(dest), 4, -1);
        }
        case 21: {
            KQ_TRY(const auto a, pop_n<4>(e));
            // z, y and x are addresses for the three results, and at is the address of the point
            // to project.
            const auto [z, y, x, at] = a;
            KQ_TRY(const gte::Vec3 p, e.load_vector(u32(at)));
            const ScreenPoint s = project_point(e.fixed_projection != 0, host.map_view(), p);
            KQ_CHECK(e.store(u32(x), 4, s.x));
            KQ_CHECK(e.store(u32(y), 4, s.y));
            return e.store(u32(z), 4, s.depth / 16);
        }
        case 23:
        case 37: {
            KQ_TRY(const std::int32_t dest, e.pop());
            const Bound b = bound(e);
            const FighterRef who = number == 23 ? b.target : b.source;
            const KindSize size = is_fighter(who) ? host.fighter_size(who.index) : KindSize{};
            // The size is laid out as an x, y, z vector, with the radius standing for both
            // horizontal axes.
            return e.store_vector(u32(dest), {size.radius, size.height, size.radius});
        }
        case 27: {
            KQ_TRY(const std::int32_t count, e.pop());
            const Bound b = bound(e);
            if (!is_fighter(b.source)) return {};
            const auto free =
                std::find_if(e.particles.begin(), e.particles.end(), [](const Particle& p) { return !p.in_use; });
            if (free == e.particles.end()) return {};
            const auto a = host.actor(b.source.index);
            const std::int32_t n = a ? a->object_count : 1;
            *free = {true, b.source.index, 0, count, 1 + script_remainder(host.rand15(), n - 1)};
            return {};
        }
        case 29:
        case 69: return at_source_bone(e, host, number);
        case 32: {
            KQ_TRY(const std::int32_t bone, e.pop());
            // Same placement as native 8, but at the source and with a fixed distance of 25.
            return at_bone_ahead(e, host, bound(e).source, bone, 25);
        }
        case 33: {
            KQ_TRY(const std::int32_t at, e.pop());
            KQ_TRY(const gte::Vec3 p, e.load_vector(u32(at)));
            KQ_TRY(const gte::Vec3 position, e.load_vector(e.base + kPosition));
            const gte::Vec3 d = sub(p, position);
            // Turns the object to the point at once, with no limit on the turn and no movement.
            return e.store(e.base + kHeading, 4, facing(overworld::heading_to(d[2], d[0])));
        }
        case 34: {
            KQ_TRY(const auto a, pop_n<4>(e));
            const auto [r, f, h, v] = a;
            KQ_TRY(const gte::Vec3 position, e.load_vector(e.base + kPosition));
            const Bound b = bound(e);
            const gte::Vec3 root = is_fighter(b.target) ? host.actor_position(b.target.index) : gte::Vec3{};
            const std::int64_t dx = std::int64_t{position[0]} - root[0];
            const std::int64_t dz = std::int64_t{position[2]} - root[2];
            // The test is a circle of radius r in the x/z plane, with its edge counted as inside.
            // Outside it the flag alone is written, and h and v keep their old contents. The
            // squares need 64 bits: 50000 squared is already beyond 32.
            if (dx * dx + dz * dz > std::int64_t{r} * r) return e.store(u32(f), 4, 0);
            KQ_CHECK(e.store(u32(f), 4, 1));
            // The half turn is added after the mask, so the stored heading lies in 2048..6143 and
            // is not reduced to one turn.
            const std::int32_t heading =
                facing(overworld::heading_to(static_cast<std::int32_t>(dz), static_cast<std::int32_t>(dx))) + 2048;
            KQ_CHECK(e.store(u32(h), 4, heading));
            // Converts to the 512-step table, where 128 is a quarter turn. The result is negative
            // here: heading 2048 gives -128.
            const std::int32_t angle = 128 - heading / 8;
            // The z part goes to the third word of v and the x part to the first; the middle word
            // is not written, so a height kept there survives.
            KQ_CHECK(e.store(u32(v) + 8, 4, wrap(std::int64_t{e.sin512(angle)} * r) >> 12));
            return e.store(u32(v), 4, wrap(std::int64_t{e.cos512(angle)} * r) >> 12);
        }
        case 36: {
            KQ_TRY(const auto a, pop_n<6>(e));
            const auto [turn, speed_at, ignored, max_speed, min_speed, target_at] = a;
            (void)ignored;
            KQ_TRY(const gte::Vec3 target, e.load_vector(u32(target_at)));
            return steer_toward(e, turn, u32(speed_at), max_speed, min_speed, target);
        }
        case 43: {
            KQ_TRY(const auto a, pop_n<2>(e));
            KQ_TRY(const gte::Vec3 p, e.load_vector(u32(a[0])));
            return e.store_vector(u32(a[1]), vecmath::angle_length_2d(e.math, p[0], p[1], p[2]));
        }
        case 44: {
            KQ_TRY(const std::int32_t half_at, e.pop());
            KQ_TRY(const auto a, pop_n<2>(e));
            const auto [mode, flag] = a;
            KQ_TRY(const gte::Vec3 half, e.load_vector(u32(half_at)));
            KQ_CHECK(e.store(u32(flag), 4, 0));
            KQ_TRY(const gte::Vec3 position, e.load_vector(e.base + kPosition));
            // Mode 0 passes over fighters already hit; other modes accept them too. This native
            // searches without recording a hit.
            const std::int32_t found = box_search(host, point16(position), point16(half), bound(e).source, mode == 0);
            // Kept for native 46, which binds it as target. It is updated even for modes other
            // than 0 and 1, where the flag stays 0.
            e.found_fighter = found;
            if ((mode == 0 || mode == 1) && found >= 0) KQ_CHECK(e.store(u32(flag), 4, 1));
            return {};
        }
        case 45:
        case 58: {
            KQ_TRY(const auto a, pop_n<2>(e));
            KQ_TRY(const gte::Vec3 r, e.load_vector(u32(a[0])));
            return e.store_vector(u32(a[1]), vecmath::matrix_angles(e.math, vecmath::rot_matrix_yxz(angles_of(r))));
        }
        case 46: {
            // An index out of range, such as the -1 of an empty search, clears the target instead
            // of keeping the old one.
            const bool present = e.found_fighter >= 0 && e.found_fighter < static_cast<std::int32_t>(kFighterCount);
            set_target(e, present ? FighterRef::of(static_cast<std::uint8_t>(e.found_fighter)) : FighterRef::none());
            return {};
        }
        case 47: {
            KQ_TRY(const auto a, pop_n<2>(e));
            KQ_TRY(const gte::Vec3 p, e.load_vector(u32(a[0])));
            return e.store(u32(a[1]), 4, vecmath::length3(e.math, p[0], p[1], p[2]));
        }
        // Puts the object at the average position of the fighters that have an actor, apart from
        // the source. Neither hp nor hit flags matter here, and the rotation is reset to zero.
        case 55: {
            const Bound b = bound(e);
            std::array<std::int64_t, 3> sum{};
            std::int32_t count = 0;
            for (std::uint32_t i = 1; i <= 9; ++i) {
                if (b.source.present && i == b.source.index) continue;
                if (!host.has_actor(i)) continue;
                const gte::Vec3 p = host.actor_position(i);
                for (int k = 0; k < 3; ++k) sum[k] += p[k];
                ++count;
            }
            gte::Vec3 centre{};
            // count is 0 when nobody qualified, so the division goes through mips_div and not the
            // plain operator.
            for (int k = 0; k < 3; ++k) centre[k] = vecmath::mips_div(wrap(sum[k]), count);
            return place(e, centre, {0, 0, 0});
        }
        case 56:
        case 62: {
            KQ_TRY(const auto a, pop_n<3>(e));
            const auto [angles_at, translation_at, bone] = a;
            const Bound b = bound(e);
            const FighterRef who = number == 56 ? b.target : b.source;
            // Without a bound fighter the camera matrix takes the place of the bone's pose, so
            // both results are still written.
            const gte::FixedMatrix m = is_fighter(who) ? host.actor_pose(who.index, bone) : host.camera_matrix_fixed();
            KQ_CHECK(e.store_vector(u32(angles_at), vecmath::matrix_angles_yxz(e.math, m)));
            return e.store_vector(u32(translation_at), m.t);
        }
        case 57: {
            KQ_TRY(const auto a, pop_n<2>(e));
            KQ_TRY(const gte::Vec3 v, e.load_vector(u32(a[0])));
            KQ_TRY(const gte::Vec3 r, e.load_vector(u32(a[1])));
            // Rotates the vector in place in yxz order and adds no translation, unlike native 7,
            // which builds its matrix in zyx order.
            return e.store_vector(u32(a[0]), gte::apply_matrix(vecmath::rot_matrix_yxz(angles_of(r)), v));
        }
        case 59: {
            KQ_TRY(const auto a, pop_n<2>(e));
            KQ_TRY(const gte::Vec3 r, e.load_vector(u32(a[0])));
            KQ_TRY(const gte::Vec3 current, e.load_vector(u32(a[1])));
            // The result replaces the second rotation, so repeated calls build up the turn.
            return e.store_vector(u32(a[1]), vecmath::compose_rotation(e.math, angles_of(r), angles_of(current)));
        }
        case 74: {
            KQ_TRY(const auto a, pop_n<4>(e));
            const auto [r_at, p_at, angles_at, translation_at] = a;
            KQ_TRY(const gte::Vec3 r, e.load_vector(u32(r_at)));
            KQ_TRY(const gte::Vec3 p, e.load_vector(u32(p_at)));
            gte::FixedMatrix pose = vecmath::rot_matrix_yxz(angles_of(r));
            pose.t = p;
            // Expresses the pose in the camera's frame; the angles and the translation returned
            // are relative to the camera, not the world.
            const gte::FixedMatrix in_camera = gte::transform_record(host.camera_matrix_fixed(), pose);
            KQ_CHECK(e.store_vector(u32(angles_at), vecmath::matrix_angles_yxz(e.math, in_camera)));
            return e.store_vector(u32(translation_at), in_camera.t);
        }
        case 75: {
            KQ_TRY(const std::int32_t n, e.pop());
            // Drawn before the search for candidates, so the random sequence moves on by one even
            // when the native fails.
            const std::uint16_t r = host.rand15();
            const Bound b = bound(e);
            bool any = false;
            for (std::uint32_t i = 1; i <= 9 && !any; ++i) any = is_eligible_target(host, i, n, b.source);
            // The loop below ends only by meeting eligible fighters, so with none it would run for
            // ever.
            if (!any) return std::unexpected(EfeError::decode("no entity to target"));
            // Counts 1 to 8 eligible fighters onward from the cursor, wrapping from 9 to 1 and
            // counting the same one again if need be. With 2 and 5 eligible, cursor 0 and r = 2,
            // three are wanted: 2, 5, then 2 again, which becomes the target.
            const std::int32_t wanted = r % 8 + 1;
            std::int32_t cursor = e.target_cursor;
            for (std::int32_t seen = 0; seen < wanted;) {
                cursor = cursor < 1 || cursor >= 9 ? 1 : cursor + 1;
                if (is_eligible_target(host, u32(cursor), n, b.source)) ++seen;
            }
            e.target_cursor = cursor;
            set_target(e, FighterRef::of(static_cast<std::uint8_t>(cursor)));
            return {};
        }
        case 76: {
            KQ_TRY(const std::int32_t dest, e.pop());
            // The transpose of a rotation is its inverse, so an object given these angles cancels
            // the camera's turn and faces the view.
            return e.store_vector(u32(dest),
                                  vecmath::matrix_angles_yxz(e.math, vecmath::transpose(host.camera_matrix_fixed())));
        }
        case 81:
        case 94: {
            KQ_TRY(const std::int32_t dest, e.pop());
            const auto map = host.map_view();
            std::int32_t focal = 0;
            if (map && std::isfinite(map->camera.focal)) {
                // The clamp keeps the conversion to an integer defined for huge values, and
                // saturate32 then limits the result to 32 bits: 5e9 ends as 2147483647. A missing
                // map or a focal that is not finite gives 0.
                focal = saturate32(static_cast<std::int64_t>(std::clamp(map->camera.focal, -3e9, 3e9)));
            }
            return e.store(u32(dest), 4, focal);
        }
        case 83: {
            KQ_TRY(const std::int32_t at, e.pop());
            // Fills ten records of four 16-bit values: x evenly spaced from -1800 to 1800, y
            // random in -150..150, z 0, and a drift in -30..30 that native 84 applies. Both draws
            // are made before the stores, y first.
            for (std::uint32_t k = 0; k < 10; ++k) {
                const std::uint32_t v = host.pair_draw();
                const std::uint32_t w = host.pair_draw();
                const std::uint32_t record = u32(at) + 8 * k;
                KQ_CHECK(e.store(record, 2, -1800 + 400 * static_cast<std::int32_t>(k)));
                KQ_CHECK(e.store(record + 2, 2, static_cast<std::int32_t>(v % 301) - 150));
                KQ_CHECK(e.store(record + 4, 2, 0));
                KQ_CHECK(e.store(record + 6, 2, static_cast<std::int32_t>(w % 61) - 30));
            }
            return {};
        }
        case 84: {
            KQ_TRY(const std::int32_t at, e.pop());
            KQ_TRY(const std::int32_t frame, e.load(e.base, 4));
            for (std::uint32_t k = 0; k < 10; ++k) {
                const std::uint32_t record = u32(at) + 8 * k;
                KQ_TRY(std::int32_t w, e.load(record + 6, 2));
                // Each record gets a new drift in -15..15 every tenth frame, staggered by its
                // index: record 0 at frames 0 and 10, record 1 at frames 2 and 12. Other frames
                // make no draw and reuse the stored drift.
                if ((std::int64_t{frame} + 8 * k) % 10 == 0) {
                    w = static_cast<std::int32_t>(host.pair_draw() % 31) - 15;
                    KQ_CHECK(e.store(record + 6, 2, w));
                }
                KQ_TRY(const std::int32_t y, e.load(record + 2, 2));
                KQ_TRY(const std::int32_t z, e.load(record + 4, 2));
                // The one drift moves y and z alike, and the limits hold both within the range
                // that native 83 starts from.
                KQ_CHECK(e.store(record + 2, 2, std::clamp(y + w, -150, 150)));
                KQ_CHECK(e.store(record + 4, 2, std::clamp(z + w, -150, 150)));
            }
            return {};
        }
        case 88: {
            const Bound b = bound(e);
            if (!is_fighter(b.source) || !is_fighter(b.target)) return {};
            const std::int32_t heading =
                overworld::heading_between(host.actor_position(b.target.index), host.actor_position(b.source.index));
            // This turns the source fighter itself towards the target's side of the pair; the
            // effect object is not touched.
            host.set_actor_heading(b.source.index, static_cast<std::int16_t>(heading));
            return {};
        }
        case 89: {
            KQ_TRY(const auto a, pop_n<3>(e));
            const auto [ignored, flag, reach_at] = a;
            (void)ignored;
            KQ_CHECK(e.store(u32(flag), 4, 0));
            const Bound b = bound(e);
            if (!is_fighter(b.source)) return {};
            KQ_TRY(const std::int32_t reach, e.load(u32(reach_at) + 4, 4));
            KQ_TRY(const gte::Vec3 position, e.load_vector(e.base + kPosition));
            const gte::Vec3 end = host.actor_position(b.source.index);
            for (std::uint32_t i = 1; i <= 9; ++i) {
                // Set before the tests, so on a hit it already names the fighter struck and native
                // 46 can bind it.
                e.found_fighter = static_cast<std::int32_t>(i);
                if (!sweepable(host, i, b.source)) continue;
                const KindSize size = host.fighter_size(i);
                const gte::Vec3 p = host.actor_position(i);
                // The line from the object to the source is tested in the x/z plane against a
                // square of the fighter's radius around its position.
                const bool crosses =
                    segment_hits_rect(low16(std::int64_t{p[0]} - size.radius), low16(std::int64_t{p[2]} - size.radius),
                                      low16(std::int64_t{p[0]} + size.radius), low16(std::int64_t{p[2]} + size.radius),
                                      low16(position[0]), low16(position[2]), low16(end[0]), low16(end[2]));
                // Up is negative y, measured from 0 and not from the fighter's own y. With height
                // 200 and reach 20 an object at -250 passes over, because -220 > -250, while one
                // at -200 can hit.
                if (!crosses || -(std::int64_t{size.height} + reach) > position[1]) continue;
                // The sweep stops at the first recorded hit. If the list has no room, it goes on
                // to the next fighter and the flag stays 0.
                if (register_hit(e, host, i, b.source, e.current_instance,
                                 host.hit_point(i, b.source.index, size.radius))) {
                    KQ_CHECK(e.store(u32(flag), 4, 1));
                    return {};
                }
            }
            // One past the last key swept, marking that nobody was hit.
            e.found_fighter = 10;
            return {};
        }
        case 90: {
            KQ_TRY(const auto a, pop_n<2>(e));
            const auto [flag, reach] = a;
            KQ_CHECK(e.store(u32(flag), 4, 0));
            KQ_TRY(const gte::Vec3 position, e.load_vector(e.base + kPosition));
            const Bound b = bound(e);
            // Unlike native 89 this does not stop at the first hit: all fighters in reach are
            // recorded while the list has room, and one recorded hit is enough to set the flag.
            for (std::uint32_t i = 1; i <= 9; ++i) {
                if (!sweepable(host, i, b.source)) continue;
                const KindSize size = host.fighter_size(i);
                const gte::Vec3 p = host.actor_position(i);
                const std::int64_t dx = std::int64_t{p[0]} - position[0];
                const std::int64_t dz = std::int64_t{p[2]} - position[2];
                const std::int64_t r = size.radius;
                // The limit is the root of the summed squares, not the sum of the lengths: radius
                // 30 and reach 40 hit up to distance 50, not 70. Height plays no part.
                if (dx * dx + dz * dz > r * r + std::int64_t{reach} * reach) continue;
                Point16 at{};
                if (is_fighter(b.source)) at = host.hit_point(i, b.source.index, size.radius);
                // Puts the hit at half the fighter's height, whatever y the host's hit point had;
                // without a source x and z stay 0.
                at[1] = static_cast<std::int16_t>(-size.height / 2);
                if (register_hit(e, host, i, b.source, e.current_instance, at)) KQ_CHECK(e.store(u32(flag), 4, 1));
            }
            return {};
        }
        case 91: {
            KQ_TRY(const auto a, pop_n<3>(e));
            return n91_box_hit(e, host, a[0], u32(a[1]), u32(a[2]));
        }
        case 96: {
            KQ_TRY(const std::int32_t dest, e.pop());
            const Bound b = bound(e);
            // Says whether the target can still be hit. An index beyond the fighters counts as
            // open without asking the host for a flag, and a missing target gives 0.
            const bool open = b.target.present && (b.target.index >= kFighterCount || !host.hit_flag(b.target.index));
            return e.store(u32(dest), 4, open ? 1 : 0);
        }
        // An unknown number is an error that carries the number, not a silent no-op.
        default: return std::unexpected(EfeError::unimplemented(number));
    }
}

}  // namespace kq::efe_engine
