/*
 * Turns the mouse into a pad word, so that the game can be played with it through the same input
 * as a controller. read_real_mouse gathers cursor, buttons and wheel into MouseState on display
 * frames; mouse_system then runs tick in the fixed step, which uses up that input and returns the
 * word stored in Pads. What a button means depends on a MouseScene, a summary of the field, battle
 * and menu made anew for each tick. Walks and presses that need several ticks live on in
 * MouseState, as a walk state and a queue of pad words, and scripted steps write to the same
 * fields as the real mouse.
 */
#include "game/mouse/mouse.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fmt/format.h>
#include <limits>

#include "engine/input.hpp"
#include "formats/menus/game_menu.hpp"
#include "formats/script/map_camera.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/pads.hpp"

namespace kq::mouse {

namespace {

// One bit for each button of the pad word, so a word can hold several at once: kRight | kL1 is
// 0x2004.
constexpr std::uint16_t kCross = 0x0040;
constexpr std::uint16_t kTriangle = 0x0010;
constexpr std::uint16_t kCircle = 0x0020;
constexpr std::uint16_t kSquare = 0x0080;
constexpr std::uint16_t kStart = 0x0800;
constexpr std::uint16_t kR1 = 0x0008;
constexpr std::uint16_t kUp = 0x1000;
constexpr std::uint16_t kRight = 0x2000;
constexpr std::uint16_t kDown = 0x4000;
constexpr std::uint16_t kLeft = 0x8000;
constexpr std::uint16_t kL1 = 0x0004;

constexpr std::uint32_t kLongHold = 6;     // held frames beyond which the target follows the cursor
constexpr std::uint32_t kStallLimit = 10;  // stalled frames beyond which the walk is stuck
constexpr double kArrived = 5.0;           // pixels
constexpr double kCloser = 0.5;            // pixels a frame that count as progress
constexpr std::int32_t kWindowScale = 3;   // window pixels a picture pixel
// Notches queued at once at most: a scripted wheel of two thousand million
// notches would otherwise queue twice as many pad words.
constexpr std::int64_t kMostNotches = 1000;

std::string point_text(PointD p) { return fmt::format("[{:.1f}, {:.1f}]", p.x, p.y); }

// The buttons' pad bits in one context.
struct ContextBits {
    // These defaults hold where neither a battle nor free field control applies, such as in a menu
    // or a text box.
    std::uint16_t left = kCross;
    std::uint16_t right = kTriangle;
    std::uint16_t middle = kStart;
    std::uint16_t wheel_up = kUp;
    std::uint16_t wheel_down = kDown;
    std::uint16_t tilt_right = kRight;
    std::uint16_t tilt_left = kLeft;
};

// The battle is tested before the free field. Fields that a branch leaves alone keep their
// defaults, so the middle button is still Start on the free field and the tilt is still Right and
// Left in battle.
ContextBits context_bits(const MouseScene& scene) {
    ContextBits bits;
    if (scene.scene && scene.battle) {
        bits.left = scene.battle_left_r1 ? kR1 : kCross;
        bits.right = scene.battle_item_box ? kTriangle : kCircle;
        bits.middle = kSquare;
        // Both bits go into one word, so a notch reads as L1 and the direction pressed together.
        bits.wheel_up = kRight | kL1;
        bits.wheel_down = kLeft | kL1;
    } else if (scene.scene && scene.free_field) {
        bits.left = 0;  // the walk
        bits.right = kCircle;
        bits.wheel_up = bits.wheel_down = bits.tilt_right = bits.tilt_left = 0;
    }
    return bits;
}

// Left, Right and Middle mark a press for a single tick, while Hold also sets held, which lasts
// until a Release step. Wheel and Tilt add up, so two steps in one tick count together.
void apply(MouseState& s, const MouseStep& step) {
    switch (step.kind) {
        case MouseStepKind::At:
            s.cursor_x = step.x;
            s.cursor_y = step.y;
            s.cursor_known = true;
            s.cursor_moved = true;
            break;
        case MouseStepKind::Left: s.left.pressed = true; break;
        case MouseStepKind::Hold:
            s.left.pressed = true;
            s.left.held = true;
            break;
        case MouseStepKind::Release: s.left.held = false; break;
        case MouseStepKind::Right: s.right.pressed = true; break;
        case MouseStepKind::Middle: s.middle.pressed = true; break;
        case MouseStepKind::Wheel: s.wheel += static_cast<float>(step.n); break;
        case MouseStepKind::Tilt: s.tilt += static_cast<float>(step.n); break;
    }
}

// The whole notches of an accumulator as presses, each followed by a
// released word; the fraction stays. Where the wheel means nothing its
// notches are dropped.
void queue_notches(MouseState& s, float& accumulator, std::uint16_t positive, std::uint16_t negative) {
    // Truncation goes toward zero, so both directions keep their fraction: 2.75 queues two presses
    // and leaves 0.75, and -1.5 queues one the other way and leaves -0.5.
    const float whole = std::trunc(accumulator);
    accumulator -= whole;
    const auto n = static_cast<std::int64_t>(whole);
    const std::uint16_t bits = n > 0 ? positive : negative;
    // The whole notches are already subtracted here, so they are lost and do not turn up later in
    // a context where the wheel has a meaning.
    if (bits == 0) return;
    for (std::int64_t i = 0; i < std::min<std::int64_t>(std::abs(n), kMostNotches); ++i) {
        s.pad_queue.push_back(bits);
        // The released word parts the presses; without it two notches would read as one longer
        // press.
        s.pad_queue.push_back(0);
    }
}

}  // namespace

// True when nothing is left to play out: no scripted step, no queued word and no walk. A script
// that was not given and one that has run out count the same.
bool MouseState::idle() const { return (!steps || steps->empty()) && pad_queue.empty() && walk == kNoWalk; }

// Advances the mouse by one fixed step. The order matters: scripted steps come before the input is
// read, an open menu may claim the click before the walk sees it, and the queue is read before the
// wheel adds to it. Messages go into lines, which the caller prints.
std::uint16_t tick(MouseState& s, const MouseScene& scene, std::string& lines) {
    // 1. The scripted steps due.
    ++s.tick;
    // Takes all the steps that are due, in order, before any input is read. An At and a Left of
    // the same tick therefore make one click at the new place.
    while (s.steps && !s.steps->empty() && s.steps->front().tick <= s.tick) {
        const ScriptedStep due = s.steps->front();
        s.steps->pop_front();
        lines += fmt::format("Mouse: tick {}: {}\n", due.tick, step_text(due.step));
        apply(s, due.step);
    }

    // 2. This tick's input.
    const bool moved = s.cursor_moved;
    const bool left_pressed = s.left.pressed;
    // A button pressed and let go between two ticks is no longer held, but its pressed flag still
    // makes it count for this tick.
    const bool left_active = s.left.held || left_pressed;
    const bool right_active = s.right.held || s.right.pressed;
    const bool middle_active = s.middle.held || s.middle.pressed;
    std::uint16_t extra = 0;
    if (s.extra1.held || s.extra1.pressed) extra |= kSquare;
    if (s.extra2.held || s.extra2.pressed) extra |= kStart;
    // The one-shot flags are cleared once they are copied, so a press counts for one tick even
    // when the next display frame comes later. The held flags stay.
    s.cursor_moved = false;
    s.left.pressed = s.right.pressed = s.middle.pressed = s.extra1.pressed = s.extra2.pressed = false;
    s.left_taken = false;

    // 3. The buttons' meaning here.
    const ContextBits bits = context_bits(scene);
    const PointD cursor{static_cast<double>(s.cursor_x), static_cast<double>(s.cursor_y)};
    // The cursor is a point in the picture, while the tamer and the walk use the background. With
    // the cursor at (100, 80) and an offset of (40, 16) the click lies at (140, 96).
    const PointD click{cursor.x + scene.offset[0], cursor.y + scene.offset[1]};

    // 4. A new click (or a move) goes to whatever screen is open.
    bool suppress_left = false;
    if ((left_pressed || moved) && s.cursor_known && scene.pick) {
        switch (scene.pick(cursor)) {
            // An entry keeps the left button's bit, so the press acts on the entry that was just
            // picked. A miss drops the bit for this tick, or a click beside the entries would
            // confirm the one selected before.
            case PickResult::Entry: s.left_taken = true; break;
            case PickResult::Missed:
                s.left_taken = true;
                suppress_left = true;
                break;
            case PickResult::NoScreen: break;
        }
    }

    // 5. The walk needs free field control and the tamer.
    std::uint16_t walk_bits = 0;
    const bool can_walk = scene.scene && scene.free_field && scene.tamer;
    // A walk that is broken off here queues no Cross, unlike one that ends by itself.
    if (!can_walk) {
        if (s.walk != kNoWalk) lines += "Mouse: walk given up: the tamer is busy\n";
        s.walk = kNoWalk;
    } else {
        const PointD tamer = *scene.tamer;
        // 6. A click on the ground walks; a click on the tamer is Cross.
        if (left_pressed && s.cursor_known && !s.left_taken) {
            // The box is 28 wide and 50 high and reaches further up than down: for a tamer at
            // (100, 100) it takes x from 86 up to but not including 114, and y from 56 up to but
            // not including 106.
            if (click.x >= tamer.x - 14 && click.x < tamer.x + 14 && click.y >= tamer.y - 44 && click.y < tamer.y + 6) {
                s.walk = kNoWalk;
                s.pad_queue.push_back(kCross);
                s.pad_queue.push_back(0);
            } else {
                lines += fmt::format("Mouse: walking from {} to {}\n", point_text(tamer), point_text(click));
                s.target = click;
                // With the largest double as the best distance, the first walking frame counts as
                // progress.
                s.best = std::numeric_limits<double>::max();
                s.hold_frames = 0;
                s.stalled_frames = 0;
                s.direction = 0;
                s.walk = kWalkBegun;
            }
        }
        // 7. A held button drags the target; a long hold let go ends the walk.
        if (s.walk == kWalkBegun) {
            // Frames 1 to 6 of a hold leave the target at the clicked point; from the seventh it
            // follows the cursor. Letting go by the sixth walks on to that point, letting go later
            // ends the walk there. A short click that is already up passes to kWalking in this
            // same tick.
            if (s.left.held) {
                ++s.hold_frames;
                if (s.hold_frames > kLongHold) s.target = click;
            } else {
                s.walk = s.hold_frames > kLongHold ? kNoWalk : kWalking;
            }
        }
        // 8. A walking frame.
        if (s.walk != kNoWalk) {
            const double d = std::hypot(s.target.x - tamer.x, s.target.y - tamer.y);
            // With a best of 40, a distance of 39.7 counts as stalled and 39.4 as progress. The
            // best distance stays put on a stalled frame, so a slow approach still adds up to
            // progress over several frames.
            if (d >= s.best - kCloser) {
                ++s.stalled_frames;
            } else {
                s.best = d;
                s.stalled_frames = 0;
            }
            // The eleventh frame without progress ends the walk, for instance against a wall.
            const bool stuck = s.stalled_frames > kStallLimit;
            if (d >= kArrived && !stuck) {
                // The previous direction is passed in along with the two points, which is why a
                // new walk sets it to zero.
                s.direction = direction_pad(tamer, s.target, s.direction);
                if (s.steps) lines += fmt::format("Mouse: at {} pad {:#06x}\n", point_text(tamer), s.direction);
                walk_bits = s.direction;
            } else if (s.walk == kWalkBegun && s.left.held && s.hold_frames > kLongHold) {
                // A long hold stays alive on arrival or when stuck. The best distance is forgotten
                // because the cursor may move the target further away, which would otherwise count
                // as stalling.
                s.stalled_frames = 0;
                s.best = std::numeric_limits<double>::max();
            } else {
                lines += fmt::format("Mouse: stopped at {}, {:.1f} short\n", point_text(tamer), d);
                s.walk = kNoWalk;
                // Presses Cross together with the last direction, so that a walk ends with an
                // action toward what was clicked: after walking up the word is 0x1040. A walk that
                // was already at its target has no direction and gives a plain Cross.
                s.pad_queue.push_back(static_cast<std::uint16_t>(s.direction | kCross));
                s.pad_queue.push_back(0);
            }
        }
    }

    // 9. The pad word: the extra buttons, the context's buttons, the walk,
    // one queued word; then the wheels' notches queue their presses.
    std::uint16_t pad = static_cast<std::uint16_t>(extra | walk_bits);
    if (left_active && !suppress_left) pad |= bits.left;
    if (right_active) pad |= bits.right;
    if (middle_active) pad |= bits.middle;
    // One queued word goes out per tick, on top of the buttons. A Cross queued above can leave in
    // this same tick, while the notches below are queued afterwards and start with the next one.
    if (!s.pad_queue.empty()) {
        pad |= s.pad_queue.front();
        s.pad_queue.pop_front();
    }
    // The wheel's turns move over to the tilt and the wheel is emptied, so that they are not
    // queued twice.
    if (s.wheel_horizontal) {
        s.tilt += s.wheel;
        s.wheel = 0;
    }
    queue_notches(s, s.wheel, bits.wheel_up, bits.wheel_down);
    queue_notches(s, s.tilt, bits.tilt_right, bits.tilt_left);
    return pad;
}

// Display frames and fixed steps do not keep the same pace, so this adds to the state and leaves
// the clearing of presses and notches to tick. A press or a notch is then kept until a tick has
// seen it.
void read_real_mouse(engine::World& world) {
    auto state = world.resource_mut<MouseState>();
    if (!state) return;
    MouseState& s = state.bypass_change_detection();
    if (const auto cursor = world.resource<engine::CursorPosition>(); cursor && cursor->position) {
        // Window pixel 302 is picture pixel 100. floor keeps points left of or above the window
        // negative, where a bare cast would bring -1 to 0.
        const auto x = static_cast<std::int32_t>(std::floor(cursor->position->x / kWindowScale));
        const auto y = static_cast<std::int32_t>(std::floor(cursor->position->y / kWindowScale));
        // A move counts when the picture pixel changes, so small movements inside one pixel do not
        // pick menu entries again.
        if (!s.cursor_known || x != s.cursor_x || y != s.cursor_y) s.cursor_moved = true;
        s.cursor_known = true;
        s.cursor_x = x;
        s.cursor_y = y;
    }
    if (const auto buttons = world.resource<engine::ButtonInput<engine::MouseButton>>()) {
        const auto take = [&](MouseButtonState& b, engine::MouseButton button) {
            b.held = buttons->pressed(button);
            // pressed is only ever set here; writing false would lose a click when two display
            // frames come before a tick.
            if (buttons->just_pressed(button)) b.pressed = true;
        };
        take(s.left, engine::MouseButton::Left);
        take(s.right, engine::MouseButton::Right);
        take(s.middle, engine::MouseButton::Middle);
        take(s.extra1, engine::MouseButton::Back);
        take(s.extra2, engine::MouseButton::Forward);
    }
    if (const auto scroll = world.resource<engine::AccumulatedMouseScroll>()) {
        s.wheel += scroll->delta.y;
        s.tilt += scroll->delta.x;
    }
}

namespace {

// The tamer's point in the background: his model's place through the map's
// camera.
std::optional<PointD> tamer_point(engine::World& world, const scene_view::MapScene& map) {
    // Uses the first tamer found. Without one, or when his place cannot be projected, the scene
    // has no tamer and tick allows no walk.
    for (auto [model, tag] : world.query<const puppet::Puppet, const scene_view::TamerModel>()) {
        (void)tag;
        const gte::Vec3 p = scene_view::model_position(model);
        const auto seen = map::project_to_image(
            map.camera, {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])});
        if (!seen) return std::nullopt;
        return PointD{(*seen)[0], (*seen)[1]};
    }
    return std::nullopt;
}

// The field game menu takes a click while it is open and not growing or
// closing: an entry under the point becomes its cursor; a point on its
// window but on no entry is a miss.
PickResult pick_game_menu(engine::World& world, PointD point) {
    auto field = world.resource_mut<scene_view::Overworld>();
    const auto data = world.resource<main::GameData>();
    if (!field || !data || !field->game_menu) return PickResult::NoScreen;
    game_menu::GameMenu& menu = *field->game_menu;
    if (menu.closing || game_menu::animating(menu)) return PickResult::NoScreen;
    const auto x = static_cast<std::int32_t>(std::floor(point.x));
    const auto y = static_cast<std::int32_t>(std::floor(point.y));
    if (game_menu::pick_at_cursor(menu, data->game_menu_tables, x, y).hit) return PickResult::Entry;
    // A point off the window gives NoScreen, so a click there keeps its ordinary left button.
    const dialogue::PixelRect w = menu.count == 8 ? game_menu::kWindowEight : game_menu::kWindowSeven;
    const bool on_window = x >= w.x && x < w.x + w.width && y >= w.y && y < w.y + w.height;
    return on_window ? PickResult::Missed : PickResult::NoScreen;
}

// Without an Overworld the summary stays at its defaults, and context_bits then gives the default
// buttons. A missing map leaves out the tamer and the offset, which rules out walking.
MouseScene mouse_scene(engine::World& world) {
    MouseScene scene;
    const auto field = world.resource<scene_view::Overworld>();
    if (!field) return scene;
    scene.scene = true;
    scene.battle = field->battle && field->battle->running;
    const auto map = world.resource<scene_view::MapScene>();
    const bool text_box = map && map->text_box.mode != scene_view::kTextBoxNone;
    // All of these must hold at once; a single open menu, sub-screen, text box or battle takes the
    // walk away.
    scene.free_field = field->field_free != 0 && !scene.battle && field->menu_open == 0 &&
                       field->sub_screen == scene_view::kNone && !text_box && !field->frozen;
    if (map) {
        scene.offset = {static_cast<std::int32_t>(map->scroll[0]), static_cast<std::int32_t>(map->scroll[1])};
        scene.tamer = tamer_point(world, map.get());
    }
    // The function keeps a reference to the world, so the scene must not outlive the call of
    // mouse_system that made it.
    if (field->game_menu) scene.pick = [&world](PointD point) { return pick_game_menu(world, point); };
    return scene;
}

}  // namespace

void mouse_system(engine::World& world) {
    if (!world.has_resource<MouseState>()) return;
    const MouseScene scene = mouse_scene(world);
    std::string lines;
    const std::uint16_t pad = tick(*world.resource_mut<MouseState>(), scene, lines);
    if (!lines.empty()) {
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        std::fflush(stdout);
    }
    // The word is written when it differs from the stored one, so an idle mouse leaves Pads
    // untouched.
    if (auto pads = world.resource_mut<scene_view::Pads>(); pads && pads->pointer != pad) pads->pointer = pad;
}

void MousePlugin::build(engine::App& app) const {
    MouseState state;
    // The script stays present after its last step has run, and tick tests that presence, not the
    // steps left, to print the walk's position lines.
    if (steps) state.steps.emplace(steps->begin(), steps->end());
    app.insert_resource(std::move(state));
    app.add_system(engine::PreUpdate, read_real_mouse);
    app.add_system(engine::FixedPreUpdate, mouse_system);
}

}  // namespace kq::mouse
