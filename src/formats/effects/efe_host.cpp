/*
 * Answers the effect scripts' questions about the battle by deriving random numbers, actor poses,
 * fighter sizes, box hits and hit points from a few basic host queries such as `actor`, `fighter`
 * and `map_view`. A missing actor, fighter or map gives zeros, an identity matrix or -1 instead of
 * an error. Random draws advance state reached through the host, so the number and order of calls
 * decide later results.
 */
#include "formats/effects/efe_host.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "formats/psx/vecmath.hpp"
#include "formats/script/overworld.hpp"
#include "formats/state/game_state.hpp"

namespace kq::efe_engine {

namespace {

constexpr std::uint32_t kPairMultiplier = 1103515821u;

// The limits are tested before the cast because converting an out-of-range double to an integer is
// undefined. Halves round away from zero.
std::int32_t round_saturate(double v) {
    if (std::isnan(v)) return 0;
    const double r = std::round(v);
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(r);
}

}  // namespace

std::uint32_t pair_draw(std::array<std::uint32_t, 2>& states) {
    for (std::uint32_t& s : states) s = s * kPairMultiplier + 12345u;
    // The low half of the result is the first state's high half; the high half is the second
    // state's low half.
    return (states[1] << 16) | (states[0] >> 16);
}

// Both ends are included and may come in either order. For a = 5, b = 2 the count is 4, so draw %
// 4 adds 0..3 to 2, giving 2..5. Equal ends consume no draw.
std::int32_t random_between(std::array<std::uint32_t, 2>& states, std::int32_t a, std::int32_t b) {
    if (a == b) return a;
    const std::uint32_t draw = pair_draw(states);
    const std::int64_t span = std::abs(std::int64_t{a} - b) + 1;
    const auto count = static_cast<std::uint32_t>(span);  // wraps to 0 only for the whole 32-bit range
    const std::uint32_t offset = count == 0 ? draw : draw % count;
    // Added as unsigned so that a negative lower end wraps to the right value without signed
    // overflow.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(std::min(a, b)) + offset);
}

// The rows are scaled so that 4096 is 1.0, but the translation, the world origin in view space,
// stays in whole units.
gte::FixedMatrix camera_matrix_fixed(const map::MapCamera& camera) {
    gte::FixedMatrix m;
    const std::array<const map::Vec3d*, 3> rows = {&camera.right, &camera.up, &camera.forward};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) m.m[r][c] = round_saturate((*rows[r])[c] * 4096.0);
    }
    const map::Vec3d origin = camera.to_view_space({0, 0, 0});
    for (int i = 0; i < 3; ++i) m.t[i] = round_saturate(origin[i]);
    return m;
}

std::uint16_t EfeHost::rand15() { return game_state::psx_rand(random_cell()); }

std::uint32_t EfeHost::pair_draw() { return efe_engine::pair_draw(pair_states()); }

std::int32_t EfeHost::random_between(std::int32_t a, std::int32_t b) {
    // Returns before `pair_states` is asked for.
    if (a == b) return a;
    return efe_engine::random_between(pair_states(), a, b);
}

// Hidden actors fail here, yet the position, pose and box queries below still answer for them.
bool EfeHost::has_actor(std::uint32_t key) {
    const auto a = actor(key);
    return a && !a->hidden;
}

gte::Vec3 EfeHost::actor_position(std::uint32_t key) {
    const auto a = actor(key);
    if (!a || a->poses.empty()) return {};
    return a->poses[0].translation;
}

gte::AngleTriple EfeHost::actor_rotation(std::uint32_t key) {
    const auto a = actor(key);
    if (!a || a->poses.empty()) return {};
    return a->poses[0].rotation;
}

gte::FixedMatrix EfeHost::actor_pose(std::uint32_t key, std::int32_t bone) {
    const auto a = actor(key);
    if (!a) return gte::FixedMatrix::identity();
    const std::size_t n =
        bone < 1 || static_cast<std::size_t>(bone) >= a->skeleton.size() ? 0 : static_cast<std::size_t>(bone);
    auto m = model::bone_matrix_fixed(a->skeleton, a->poses, n);
    return m ? *m : gte::FixedMatrix::identity();
}

gte::FixedMatrix EfeHost::camera_matrix_fixed() {
    const auto view = map_view();
    return view ? efe_engine::camera_matrix_fixed(view->camera) : gte::FixedMatrix::identity();
}

KindSize EfeHost::fighter_size(std::uint32_t key) {
    if (key >= kFighterCount) return {};
    const EfeFighter f = fighter(key);
    if (!f.present) return {};
    return kind_size(f.kind).value_or(KindSize{});
}

// Returns the lowest matching key from `start` to 9, so a caller can continue with the found key
// plus one.
std::int32_t EfeHost::first_fighter_in_box(const Point16& centre, const Point16& half, bool exclude,
                                           std::int32_t excluded, std::int32_t start) {
    if (start > 9) return -1;
    for (std::int32_t i = std::max(start, 0); i <= 9; ++i) {
        const auto key = static_cast<std::uint32_t>(i);
        if (exclude && i == excluded) continue;
        if (!actor(key)) continue;
        const KindSize size = fighter_size(key);
        const std::int64_t r = size.radius / 2;
        const std::int64_t h = size.height / 2;
        const gte::Vec3 p = actor_position(key);
        // The actor's position is the bottom of its box, with up being negative y: at y 0 and
        // height 200, h is 100 and the box spans -200..0.
        const std::array<std::int64_t, 3> box_centre = {p[0], std::int64_t{p[1]} - h, p[2]};
        const std::array<std::int64_t, 3> box_half = {r, h, r};
        bool overlaps = true;
        for (int axis = 0; axis < 3; ++axis) {
            const std::int64_t reach = std::abs(std::int64_t{half[axis]}) + box_half[axis];
            // Boxes that merely touch count as overlapping. An actor without a known size is
            // tested as a point.
            if (std::abs(centre[axis] - box_centre[axis]) > reach) overlaps = false;
        }
        if (overlaps) return i;
    }
    return -1;
}

Point16 EfeHost::hit_point(std::uint32_t key, std::uint32_t other, std::int32_t distance) {
    const gte::Vec3 from = actor_position(key);
    const gte::Vec3 to = actor_position(other);
    const std::int32_t heading = overworld::heading_between(to, from);
    const gte::FixedMatrix turn = vecmath::rot_matrix_zyx(gte::AngleTriple::of(0, heading + 2048, 0));
    const gte::Vec3 v = vecmath::apply_matrix_translate(turn, {0, -fighter_size(key).height, distance});
    // Only x and z are offset from the fighter's position; y is the turned vector's own.
    return {static_cast<std::int16_t>(std::int64_t{from[0]} + v[0]), static_cast<std::int16_t>(v[1]),
            static_cast<std::int16_t>(std::int64_t{from[2]} + v[2])};
}

}  // namespace kq::efe_engine
