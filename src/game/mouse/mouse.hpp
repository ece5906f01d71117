#pragma once
// The mouse as pad buttons. Once a field frame (in the fixed step, before
// the field reads its pads) the mouse system turns the mouse into the mouse
// pad word that the scene's pad reader ORs in: a left click on an entry of
// an open screen picks it, a left click on the field ground walks the tamer
// there by holding the direction bits until he arrives, a click on the tamer
// presses Cross, and the other buttons, the wheel and the tilt wheel stand
// for fixed pad buttons. The same system replays the `--mouse` steps and
// prints what it does ("Mouse: ...").
//
// The real mouse fills the state every rendered frame: the window cursor
// divided by 3 (the window shows the 320 x 240 picture three times its size),
// the buttons (Back and Forward are the two extra buttons) and the wheels.

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/script/mouse.hpp"

namespace kq::mouse {

struct MouseButtonState {
    bool held = false;
    bool pressed = false;  // since the last tick
};

inline constexpr std::uint8_t kWalking = 0;
inline constexpr std::uint8_t kWalkBegun = 1;
inline constexpr std::uint8_t kNoWalk = 2;

// The mouse system's state (a resource).
struct MouseState {
    std::deque<std::uint16_t> pad_queue;            // one word a tick, ORed into its pad word
    std::optional<std::deque<ScriptedStep>> steps;  // the `--mouse` steps left; none without it
    PointD target;                                  // background pixels
    double best = 0;                                // the nearest the tamer came
    std::uint32_t hold_frames = 0;
    std::uint32_t stalled_frames = 0;
    std::uint16_t direction = 0;  // the walk's direction bits
    std::uint8_t walk = kNoWalk;
    float tilt = 0;
    float wheel = 0;
    bool cursor_known = false;
    std::int32_t cursor_x = 0;  // picture pixels
    std::int32_t cursor_y = 0;
    bool cursor_moved = false;
    std::uint32_t tick = 0;
    MouseButtonState left, right, middle, extra1, extra2;
    bool wheel_horizontal = false;  // the wheel turns as the tilt wheel
    bool left_taken = false;        // this tick's click went to an open screen

    // No scripted step, queued word or walk is left.
    bool idle() const;
};

// What a click on an open screen did: no screen takes it, it landed on an
// entry (whose cursor moved there), or it fell inside the screen on none.
enum class PickResult : std::uint8_t { NoScreen, Entry, Missed };

// The scene as one tick sees it.
struct MouseScene {
    bool scene = false;                      // a field scene runs
    bool battle = false;                     // a battle runs in it
    bool battle_left_r1 = false;             // in the battle input states where left is R1
    bool battle_item_box = false;            // the battle's item box is open
    bool free_field = false;                 // free field control: the tamer may walk
    std::optional<PointD> tamer;             // his point in the background, when he is there and seen
    std::array<std::int32_t, 2> offset{};    // the picture's place in the background
    std::function<PickResult(PointD)> pick;  // the open screens' picks; none counts as no screen
};

// One tick: the scripted steps due, the buttons by the context, the click
// offered to the open screens, the walk, the wheels; returns this tick's
// mouse pad word and appends the trace lines to `lines`.
std::uint16_t tick(MouseState& state, const MouseScene& scene, std::string& lines);

// The engine systems: the real mouse into the state (PreUpdate, every
// rendered frame) and the tick (FixedPreUpdate), which writes the pad word
// into `Pads::pointer` when it changes and prints the lines.
void read_real_mouse(engine::World& world);
void mouse_system(engine::World& world);

// Inserts the state with the scripted steps and adds both systems.
struct MousePlugin {
    std::optional<std::vector<ScriptedStep>> steps;
    void build(engine::App& app) const;
};

}  // namespace kq::mouse
