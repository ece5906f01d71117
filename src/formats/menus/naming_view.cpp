/*
 * Carries a naming entry from frame to frame: it grows and shrinks two windows and turns the raw
 * held word into presses and repeats. open comes first, as it resets the whole state. take_pads
 * then keeps the held word, the re-arm bits and the repeat count between frames, while
 * step_windows advances the boxes that input_waits and windows_closed test. finish turns both
 * windows round and stops the repeats.
 */
#include "formats/menus/naming_view.hpp"

namespace kq::naming_view {

namespace {

NamingWindow opening(const scene_view::BoxRect& place) {
    NamingWindow w;
    w.box.state = scene_view::kBoxAnimating;
    w.box.from = {place.x + kAnchorOffset, place.y + kAnchorOffset, 0, 0};
    w.box.to = place;
    w.box.step = 0;
    w.shown = w.box.from;
    return w;
}

}  // namespace

void open(NamingState& state, std::span<const std::uint8_t> name, std::uint8_t flags) {
    const auto partner = static_cast<std::uint8_t>(flags & 1u);
    state = NamingState{};
    state.entry = naming::new_entry(name, partner);
    state.partner = partner;
    state.windows = {opening(kWindowA), opening(kWindowB)};
    state.repeat_mask = kRepeatButtons;
}

void take_pads(NamingState& state, std::uint16_t held) {
    const auto fresh = static_cast<std::uint16_t>(held & ~state.held);
    // open leaves this word at 0, so a button already down on the first frame is fresh but gives
    // no press until it has been released.
    state.rearm = static_cast<std::uint16_t>(state.rearm | ~held);
    std::uint16_t repeats = 0;
    if ((held & state.repeat_mask) != 0) {
        const std::uint8_t read = state.repeat_count;
        state.repeat_count = read < 8 ? static_cast<std::uint8_t>(read + 1) : std::uint8_t{7};
        // One counter serves the whole mask, so a button added to a held one repeats on the beat
        // already running.
        if (read == 6 || read == 8) repeats = static_cast<std::uint16_t>(held & state.repeat_mask);
    } else {
        state.repeat_count = 0;
    }
    state.pressed = static_cast<std::uint16_t>((fresh & state.rearm) | repeats);
    state.held = held;
}

void step_windows(NamingState& state) {
    for (NamingWindow& w : state.windows) {
        if (const auto r = scene_view::step_box_animation(w.box)) w.shown = *r;
        // A window that has opened stands still at its place.
        if (!w.box.closing && w.box.state == scene_view::kBoxAnimating && w.box.step >= 5) {
            w.box.state = scene_view::kBoxStill;
            w.shown = w.box.to;
        }
    }
}

bool input_waits(const NamingState& state) {
    for (const NamingWindow& w : state.windows) {
        if (w.box.closing) return true;
        if (w.box.state == scene_view::kBoxAnimating && w.box.step < 5) return true;
    }
    return false;
}

bool windows_closed(const NamingState& state) {
    for (const NamingWindow& w : state.windows) {
        if (!w.box.closing) return false;
        if (w.box.state == scene_view::kBoxAnimating && w.box.step != 0) return false;
    }
    return true;
}

void finish(NamingState& state) {
    for (NamingWindow& w : state.windows) {
        w.box.closing = true;
        // A window standing still must animate again, or windows_closed would count it as closed
        // at once.
        w.box.state = scene_view::kBoxAnimating;
    }
    state.repeat_mask = 0;
    state.finished = true;
}

}  // namespace kq::naming_view
