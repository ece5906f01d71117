#pragma once
// The open and close animation of a window box: the box grows from one shape
// to another in four steps and shrinks back when it closes. Field menus, the
// message window, the slot machine and the minigame panels share it.

#include <cstdint>
#include <optional>

namespace kq::scene_view {

struct BoxRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;

    bool operator==(const BoxRect&) const = default;
};

inline constexpr std::uint32_t kBoxStill = 0;
inline constexpr std::uint32_t kBoxAnimating = 1;
inline constexpr std::uint32_t kBoxNone = 2;

struct WindowBox {
    std::uint32_t state = kBoxNone;  // 0 still, 1 animating (the open flag), 2 none
    BoxRect from;
    BoxRect to;
    bool closing = false;
    std::uint8_t step = 0;  // 0..4, and 5 once an opening box has taken its last step

    bool operator==(const WindowBox&) const = default;
};

// One step of an animating box: opening counts the step up while it is
// below 5, closing counts it down to 0. The rectangle lies between the two
// shapes at min(step, 4) / 4, per value, rounded toward zero. None for a box
// that is not animating, a closing box already at step 0, and an opening
// box past its last step.
std::optional<BoxRect> step_box_animation(WindowBox& box);

}  // namespace kq::scene_view
