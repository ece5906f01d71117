/*
 * Runs a fighter's entrance frame by frame on state that the caller keeps. new_intro fills it
 * once; afterwards step_name drives the name and stat bars and step_walk drives the camera,
 * neither touching the other's fields. step_walk reads the mover's position but does not change
 * it, so the walk goes on only if the caller advances the mover. walk_eye turns the share of the
 * way covered into an angle, a distance and a height around the mover.
 */
#include "formats/tournament/match_intro.hpp"

#include <algorithm>

#include "formats/tournament/arena.hpp"
#include "formats/tournament/flight.hpp"

namespace kq::arena {

namespace {

constexpr std::array<std::int32_t, 3> kStartX = {2500, 1800, 2500};
// Runs parallel to kStartX by arena: 2500 - 2000 and 1800 - 1300 both leave 500, so a change to
// one table needs the same change in the other.
constexpr std::array<std::int32_t, 3> kWalkLength = {2000, 1300, 2000};
constexpr std::array<std::int32_t, 6> kBarStep = {200, 200, 20, 20, 20, 20};
constexpr std::array<std::int32_t, 6> kBarFloor = {-100, -100, -10, -10, -10, -10};
constexpr std::array<std::uint8_t, 7> kClassTint = {3, 1, 6, 2, 4, 0, 5};

constexpr std::int32_t kWaitFrames = 20;
constexpr std::int64_t kLegSplit = 35;  // percent of the way where the second leg begins
constexpr std::int32_t kArrivalReach = 50;
constexpr std::int64_t kFirstTurn = 933;
constexpr std::int64_t kSecondTurn = 1137;
constexpr std::int64_t kSecondTurnHalf = 569;
constexpr std::array<std::int64_t, 2> kFirstOffset = {-1592, 659};  // partner, opponent

std::int32_t cut(std::int64_t v) { return gte::wrap32(v); }

// Percent of the way from the start to the target.
std::int64_t progress(const IntroWalk& walk, const gte::Vec3& at) {
    const std::int64_t whole = std::max<std::int64_t>(1, ground_distance(walk.start, walk.target));
    return 100 * ground_distance(walk.start, at) / whole;
}

std::int64_t half_size(const WalkMover& m) { return (std::int64_t{m.size_a} + m.size_b) / 2; }

}  // namespace

std::optional<FighterStarts> fighter_starts(std::uint8_t arena) {
    if (arena >= kStartX.size()) return std::nullopt;
    FighterStarts s;
    s.partner = {kStartX[arena], 0, 0};
    s.opponent = {-kStartX[arena], 0, 0};
    return s;
}

std::uint8_t name_letters(std::uint8_t kind, std::span<const std::uint8_t> name) {
    if (kind == 60 || kind == 78) return kMaxNameLetters;
    // A letter takes two bytes and an odd one is dropped: 9 bytes before the zero give 4 letters.
    // Without a zero the whole span counts.
    const auto end = std::find(name.begin(), name.end(), std::uint8_t{0});
    const auto bytes = static_cast<std::size_t>(end - name.begin());
    return static_cast<std::uint8_t>(std::min(bytes / 2, kMaxNameLetters));
}

std::uint8_t class_tint(std::uint8_t kind_class) { return kind_class < kClassTint.size() ? kClassTint[kind_class] : 0; }

std::optional<MatchIntro> new_intro(const IntroStart& start) {
    if (start.arena >= kWalkLength.size()) return std::nullopt;
    MatchIntro in;
    in.phase = 0;
    in.side = start.side;
    in.kind = start.kind;
    in.letters = std::min<std::uint8_t>(start.letters, kMaxNameLetters);
    in.name_x = -16 * std::int32_t{in.letters};
    in.name_y = 36;
    in.frame = 4;
    in.tint = start.tint;
    in.targets = start.targets;
    const std::int32_t d = kWalkLength[start.arena];
    in.walk.side = start.side;
    in.walk.start = start.mover.position;
    in.walk.target = start.mover.position;
    in.walk.target[0] = cut(std::int64_t{start.mover.position[0]} + (start.side == 0 ? -d : d));
    in.walk.steps = 0;
    in.walk.follow = 1;
    in.walk.pos = walk_eye(in.walk, start.mover);
    in.walk_end = in.walk.target;
    in.walk_end_heading = start.mover.heading;
    return in;
}

IntroFrame step_name(MatchIntro& in) {
    IntroFrame out;
    // Runs before the switch to phase 1 below, so the bars stand at their floor for one frame. A
    // target of 950 is then reached over 100, 300, 500, 700, 900, 950.
    if (in.phase == 1) {
        for (std::size_t i = 0; i < in.bars.size(); ++i) {
            if (in.bars[i] < in.targets[i])
                in.bars[i] = cut(std::min<std::int64_t>(std::int64_t{in.bars[i]} + kBarStep[i], in.targets[i]));
        }
    }
    ++in.frame;
    // Tested before the letters advance, so the last growth step counts one call later: a name of
    // 10 letters completes on call 44, 4 x 10 + 4.
    out.complete = in.shown >= in.letters && in.grow >= 3;
    if (out.complete) {
        if (in.name_y >= -103) in.name_y -= 28;
        // From 36 the name passes 8, -20, -48 and -76 and reaches -104 on the fifth complete
        // frame, which also switches the phase. The test for phase 0 keeps the bars from being
        // reset later.
        if (in.name_y < -103 && in.phase == 0) {
            in.phase = 1;
            in.bars = kBarFloor;
        }
        // 0 is "not started": the countdown runs 20 .. 1, then -1.
        if (in.hold == 0) {
            in.hold = 20;
            out.hold_started = true;
        } else if (in.hold > 1) {
            --in.hold;
        } else {
            // -1 lands here again on later frames and stays, as a return to 0 would start the hold
            // a second time.
            in.hold = -1;
        }
    }
    if (in.frame % 4 != 0) {
        if (in.grow < 3) ++in.grow;
    } else if (in.shown < in.letters) {
        ++in.shown;
        in.grow = 0;
    }
    out.sound = in.phase == 1 && in.bars != in.targets;
    return out;
}

gte::Vec3 walk_eye(const IntroWalk& walk, const WalkMover& mover) {
    const std::int64_t p = std::clamp<std::int64_t>(progress(walk, mover.position), 0, 100);
    const std::int64_t near = half_size(mover) * 1450 / 450;
    const std::int64_t far = half_size(mover) * 1580 / 450;
    const std::int64_t h = mover.height;
    const std::int64_t first = kFirstOffset[walk.side ? 1 : 0];
    std::int64_t offset = 0;
    std::int64_t reach = near;
    std::int64_t y = -7 * h / 10;
    if (walk.second_leg == 0) {
        offset = first + kFirstTurn * std::min(p, kLegSplit) / kLegSplit;
    } else {
        // The second leg measures its way from where it began: it carries the
        // first leg's turn on by 1137 steps, standing off further up to the
        // middle of that turn and coming back in over its second half, its
        // height easing from 7/10 to 2/3 of the mover's.
        const std::int64_t turn = kSecondTurn * p / 100;
        // Progress restarts at 0 with this leg, so the angle goes on from first + 933, where the
        // first leg ends, without a jump.
        offset = first + kFirstTurn + turn;
        const std::int64_t out = std::min(turn, kSecondTurnHalf);
        const std::int64_t back = std::max<std::int64_t>(0, turn - kSecondTurnHalf);
        reach = near + (far - near) * (out - back) / kSecondTurnHalf;
        y = -7 * h / 10 + (7 * h / 10 - 2 * h / 3) * std::min(turn, kSecondTurnHalf) / kSecondTurnHalf;
    }
    // The mask wraps negative angles as well: 1024 - 1592 = -568 becomes 3528 of 4096.
    const auto heading = static_cast<std::uint16_t>((std::int64_t{mover.heading} + offset) & 0xFFF);
    gte::Vec3 eye = point_along(mover.position, heading, cut(reach));
    // Up is negative, so the smaller value keeps the eye at least 180 high: a mover's height of
    // 200 would give -140 and gets -180.
    eye[1] = cut(std::min<std::int64_t>(y, -180));
    return eye;
}

gte::Vec3 walk_look(const IntroWalk& walk, const WalkMover& mover) {
    if (walk.follow == 0) return walk.look;
    return {mover.position[0], cut(-2 * std::int64_t{mover.height} / 3), mover.position[2]};
}

WalkFrame step_walk(IntroWalk& walk, const WalkMover& mover) {
    WalkFrame out;
    if (walk.steps < 0) return out;
    if (walk.steps < kWaitFrames) {
        ++walk.steps;
        return out;
    }
    // Stops at the largest value, because an overflow into negative numbers would read as arrived.
    if (walk.steps < 0x7fffffff) ++walk.steps;
    if (walk.second_leg == 0 && progress(walk, mover.position) >= kLegSplit) {
        walk.second_leg = 1;
        walk.start = mover.position;
        // Has to come before follow is cleared: with follow at 0 walk_look would hand back the old
        // stored point.
        walk.look = walk_look(walk, mover);
        walk.follow = 0;
    }
    walk.pos = walk_eye(walk, mover);
    const std::int64_t dx = std::int64_t{mover.position[0]} - walk.target[0];
    const std::int64_t dz = std::int64_t{mover.position[2]} - walk.target[2];
    // Tested per axis, so the mover may be 50 off in both x and z. Setting steps to -1 makes later
    // calls return early, so the arrival is reported once.
    if (std::abs(dx) <= kArrivalReach && std::abs(dz) <= kArrivalReach) {
        walk.steps = -1;
        out.arrived = true;
        out.animation = kAnimationWalk;
        for (const std::uint8_t a : mover.arrival) {
            if (a != kNoAnimation) {
                out.animation = a;
                break;
            }
        }
        return out;
    }
    out.animation = kAnimationWalk;
    return out;
}

}  // namespace kq::arena
