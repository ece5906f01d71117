#pragma once
// The fighters' entrances before a match: where both stand and where the
// mover walks to, its name growing letter by letter and its six stat bars
// counting up on the fight-intro panel, and the camera's eye swinging round
// the walking mover.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "formats/psx/gte.hpp"

namespace kq::arena {

inline constexpr std::uint16_t kBarSound = 5632;
inline constexpr std::uint8_t kAnimationStand = 33;
inline constexpr std::uint8_t kAnimationWalk = 35;
inline constexpr std::uint8_t kNoAnimation = 255;
inline constexpr std::size_t kMaxNameLetters = 10;

struct IntroWalk {
    gte::Vec3 pos{};  // the camera's eye this frame
    gte::Vec3 start{};
    gte::Vec3 target{};
    std::int32_t steps = 0;  // -1 once arrived
    std::uint8_t second_leg = 0;
    std::uint8_t follow = 1;  // 1: the eye looks at the mover, 0: at `look`
    std::uint8_t side = 0;
    gte::Vec3 look{};  // the point stored when the second leg began

    bool operator==(const IntroWalk&) const = default;
};

struct MatchIntro {
    std::uint32_t phase = 2;  // 0 name, 1 stat bars, 2 none
    std::array<std::int32_t, 6> bars{};
    std::uint32_t frame = 4;
    std::int32_t name_x = 0;
    std::int32_t name_y = 36;
    std::uint8_t letters = 0;
    std::uint8_t shown = 0;
    std::uint8_t grow = 0;
    std::uint8_t tint = 0;
    IntroWalk walk;
    std::int32_t hold = 0;  // 20 down to -1 once the name is complete
    gte::Vec3 walk_end{};
    std::uint16_t walk_end_heading = 0;
    std::array<std::int32_t, 6> targets{};
    std::uint8_t side = 0;  // 0 partner, 1 opponent
    std::uint8_t kind = 0;

    bool operator==(const MatchIntro&) const = default;
};

// Where both fighters stand before the entrances: (x, 0, 0) for the partner
// and (-x, 0, 0) for the opponent (x 2500, 1800, 2500 by arena); none above
// arena 2.
struct FighterStarts {
    gte::Vec3 partner{};
    gte::Vec3 opponent{};
    std::uint16_t partner_heading = 1024;
    std::uint16_t opponent_heading = 3072;
};
std::optional<FighterStarts> fighter_starts(std::uint8_t arena);

// Letters of a kind's name: 10 for kinds 60 and 78, else half the bytes up
// to the first zero, at most 10.
std::uint8_t name_letters(std::uint8_t kind, std::span<const std::uint8_t> name);
// The font tint of a kind's class byte: 0..6 -> 3, 1, 6, 2, 4, 0, 5, else 0.
std::uint8_t class_tint(std::uint8_t kind_class);

// The mover's placement as the walk sees it.
struct WalkMover {
    gte::Vec3 position{};
    std::uint16_t heading = 0;
    std::int32_t size_a = 0;
    std::int32_t size_b = 0;
    std::int32_t height = 0;
    std::array<std::uint8_t, 4> arrival{kNoAnimation, kNoAnimation, kNoAnimation, kNoAnimation};
};

// The mover's entrance from where it stands: its walk toward the centre
// (2000, 1300, 2000 by arena) so that both stop 500 off it, its first eye
// point placed. None above arena 2.
struct IntroStart {
    std::uint8_t side = 0;
    std::uint8_t kind = 0;
    std::uint8_t letters = 0;
    std::uint8_t tint = 0;
    std::uint8_t arena = 0;
    WalkMover mover;
    std::array<std::int32_t, 6> targets{};
};
std::optional<MatchIntro> new_intro(const IntroStart& start);

// What one frame of the name and bars asks of the scene.
struct IntroFrame {
    bool complete = false;      // all letters shown at full size
    bool hold_started = false;  // the name completed this frame: start the mover's pose
    bool sound = false;         // queue the bars' counting sound
};

// One frame of the name and the bars: the bars rise by 200 (HP, MP) or 20
// to their targets while the bars show; once the name is complete it rises
// off by 28 a frame until above -103, then the name turns into the bars
// (from -100, -100, -10 x 4); a letter every 4 frames, the newest growing
// in three steps.
IntroFrame step_name(MatchIntro& intro);

// What a walk frame reports: the mover's animation (the walk, or its arrival
// pose) or nothing while it waits.
struct WalkFrame {
    std::optional<std::uint8_t> animation;
    bool arrived = false;
};

// The eye's place for the walk's current leg and progress.
gte::Vec3 walk_eye(const IntroWalk& walk, const WalkMover& mover);

// One frame of the walk: 20 frames of waiting, then the walk (animation 35)
// with the eye swinging on the first leg up to 35 % of the way and on the
// second after it, until the mover is within 50 of its target; arriving
// reports its first arrival pose, or 35 without one.
WalkFrame step_walk(IntroWalk& walk, const WalkMover& mover);

// The point the eye looks at: the mover at two thirds of its height while
// `follow` is 1, else the stored point.
gte::Vec3 walk_look(const IntroWalk& walk, const WalkMover& mover);

}  // namespace kq::arena
