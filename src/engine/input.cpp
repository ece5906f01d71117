/*
 * Translates SDL events into the engine's own key, button and axis values and keeps the world's
 * input resources up to date with them. In each frame begin_input_frame must run before the first
 * handle_sdl_event, since it wipes the per-frame edges and wheel motion that the events then set.
 * Gamepad events only reach pads that connect_gamepad has added under the same id. The functions
 * that take a World first insert whatever resources are absent, so the first call may be any of
 * them.
 */
#include "engine/input.hpp"

#include <SDL2/SDL.h>
#include <algorithm>
#include <array>

#include "engine/app.hpp"

namespace kq::engine {

namespace {

// Built at compile time: slots 0 to 25 hold the letters, 26 to 34 the digits 1 to 9, and 35 the
// digit 0. The offsets work only while A to Z and Digit1 to Digit9 stay consecutive in KeyCode, as
// they are in SDL; for i = 2 the first loop pairs SDL_SCANCODE_C with KeyCode::C.
constexpr std::array<std::pair<SDL_Scancode, KeyCode>, 26 + 10> kAlnum = [] {
    std::array<std::pair<SDL_Scancode, KeyCode>, 36> out{};
    for (int i = 0; i < 26; ++i)
        out[i] = {static_cast<SDL_Scancode>(SDL_SCANCODE_A + i),
                  static_cast<KeyCode>(static_cast<int>(KeyCode::A) + i)};
    // SDL lists 1..9 then 0.
    for (int i = 0; i < 9; ++i)
        out[26 + i] = {static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i),
                       static_cast<KeyCode>(static_cast<int>(KeyCode::Digit1) + i)};
    // KeyCode puts Digit0 before Digit1 while SDL puts 0 after 9, so one shared offset cannot
    // cover it.
    out[35] = {SDL_SCANCODE_0, KeyCode::Digit0};
    return out;
}();

}  // namespace

// Tries the letter and digit table, then the single keys, then the two consecutive ranges.
// Scancodes name physical positions, so the result does not depend on the user's keyboard layout.
KeyCode key_from_scancode(int scancode) {
    for (const auto& [sc, key] : kAlnum)
        if (sc == scancode) return key;
    switch (scancode) {
        case SDL_SCANCODE_RETURN: return KeyCode::Enter;
        case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
        case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
        case SDL_SCANCODE_TAB: return KeyCode::Tab;
        case SDL_SCANCODE_SPACE: return KeyCode::Space;
        case SDL_SCANCODE_MINUS: return KeyCode::Minus;
        case SDL_SCANCODE_EQUALS: return KeyCode::Equal;
        case SDL_SCANCODE_LEFTBRACKET: return KeyCode::BracketLeft;
        case SDL_SCANCODE_RIGHTBRACKET: return KeyCode::BracketRight;
        case SDL_SCANCODE_BACKSLASH: return KeyCode::Backslash;
        case SDL_SCANCODE_SEMICOLON: return KeyCode::Semicolon;
        case SDL_SCANCODE_APOSTROPHE: return KeyCode::Quote;
        case SDL_SCANCODE_GRAVE: return KeyCode::Backquote;
        case SDL_SCANCODE_COMMA: return KeyCode::Comma;
        case SDL_SCANCODE_PERIOD: return KeyCode::Period;
        case SDL_SCANCODE_SLASH: return KeyCode::Slash;
        case SDL_SCANCODE_CAPSLOCK: return KeyCode::CapsLock;
        case SDL_SCANCODE_PRINTSCREEN: return KeyCode::PrintScreen;
        case SDL_SCANCODE_SCROLLLOCK: return KeyCode::ScrollLock;
        case SDL_SCANCODE_PAUSE: return KeyCode::Pause;
        case SDL_SCANCODE_INSERT: return KeyCode::Insert;
        case SDL_SCANCODE_HOME: return KeyCode::Home;
        case SDL_SCANCODE_PAGEUP: return KeyCode::PageUp;
        case SDL_SCANCODE_DELETE: return KeyCode::Delete;
        case SDL_SCANCODE_END: return KeyCode::End;
        case SDL_SCANCODE_PAGEDOWN: return KeyCode::PageDown;
        case SDL_SCANCODE_RIGHT: return KeyCode::ArrowRight;
        case SDL_SCANCODE_LEFT: return KeyCode::ArrowLeft;
        case SDL_SCANCODE_DOWN: return KeyCode::ArrowDown;
        case SDL_SCANCODE_UP: return KeyCode::ArrowUp;
        case SDL_SCANCODE_NUMLOCKCLEAR: return KeyCode::NumLock;
        case SDL_SCANCODE_KP_DIVIDE: return KeyCode::NumpadDivide;
        case SDL_SCANCODE_KP_MULTIPLY: return KeyCode::NumpadMultiply;
        case SDL_SCANCODE_KP_MINUS: return KeyCode::NumpadSubtract;
        case SDL_SCANCODE_KP_PLUS: return KeyCode::NumpadAdd;
        case SDL_SCANCODE_KP_ENTER: return KeyCode::NumpadEnter;
        case SDL_SCANCODE_KP_0: return KeyCode::Numpad0;
        case SDL_SCANCODE_KP_PERIOD: return KeyCode::NumpadDecimal;
        case SDL_SCANCODE_LCTRL: return KeyCode::ControlLeft;
        case SDL_SCANCODE_LSHIFT: return KeyCode::ShiftLeft;
        case SDL_SCANCODE_LALT: return KeyCode::AltLeft;
        case SDL_SCANCODE_LGUI: return KeyCode::SuperLeft;
        case SDL_SCANCODE_RCTRL: return KeyCode::ControlRight;
        case SDL_SCANCODE_RSHIFT: return KeyCode::ShiftRight;
        case SDL_SCANCODE_RALT: return KeyCode::AltRight;
        case SDL_SCANCODE_RGUI: return KeyCode::SuperRight;
        default: break;
    }
    // Needs F1 to F12 consecutive in both enums: F5 is 4 past SDL_SCANCODE_F1 and so becomes
    // KeyCode::F1 + 4. F13 and above lie outside the range and end as Unknown.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (scancode - SDL_SCANCODE_F1));
    // The same offset scheme for keypad 1 to 9, so KP_7 gives Numpad1 + 6, which is Numpad7.
    // Keypad 0 has its own case above.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9)
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Numpad1) + (scancode - SDL_SCANCODE_KP_1));
    return KeyCode::Unknown;
}

namespace {

// Turns SDL's letter names into positions. A button without a case gives nullopt, and
// handle_sdl_event then drops the event.
std::optional<GamepadButton> gamepad_button_from_sdl(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return GamepadButton::South;
        case SDL_CONTROLLER_BUTTON_B: return GamepadButton::East;
        case SDL_CONTROLLER_BUTTON_X: return GamepadButton::West;
        case SDL_CONTROLLER_BUTTON_Y: return GamepadButton::North;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return GamepadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return GamepadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_BACK: return GamepadButton::Select;
        case SDL_CONTROLLER_BUTTON_START: return GamepadButton::Start;
        case SDL_CONTROLLER_BUTTON_GUIDE: return GamepadButton::Guide;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return GamepadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return GamepadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return GamepadButton::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return GamepadButton::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return GamepadButton::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return GamepadButton::DPadRight;
        default: return std::nullopt;
    }
}

// SDL's axis value as the engine gives it: sticks with y up, triggers 0..1.
std::optional<std::pair<GamepadAxis, float>> gamepad_axis_from_sdl(Uint8 axis, Sint16 value) {
    // A Sint16 reaches one step further down than up, hence two divisors: -32768 / 32768 is
    // exactly -1 and 32767 / 32767 exactly 1. A single divisor would miss one end or overshoot it.
    const float v = value < 0 ? static_cast<float>(value) / 32768.0f : static_cast<float>(value) / 32767.0f;
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return std::pair{GamepadAxis::LeftX, v};
        // SDL's stick y grows downward, so the sign is flipped: fully up arrives as -32768, makes
        // v = -1 and is returned as 1.
        case SDL_CONTROLLER_AXIS_LEFTY: return std::pair{GamepadAxis::LeftY, -v};
        case SDL_CONTROLLER_AXIS_RIGHTX: return std::pair{GamepadAxis::RightX, v};
        case SDL_CONTROLLER_AXIS_RIGHTY: return std::pair{GamepadAxis::RightY, -v};
        // A negative trigger value is raised to 0, which keeps the result within 0 to 1.
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return std::pair{GamepadAxis::LeftTrigger, v < 0 ? 0.0f : v};
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return std::pair{GamepadAxis::RightTrigger, v < 0 ? 0.0f : v};
        default: return std::nullopt;
    }
}

std::optional<MouseButton> mouse_button_from_sdl(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        case SDL_BUTTON_X1: return MouseButton::Back;
        case SDL_BUTTON_X2: return MouseButton::Forward;
        default: return std::nullopt;
    }
}

// Inserts only what is absent, so repeated calls leave held buttons, the cursor and connected pads
// as they are.
void ensure_resources(World& world) {
    if (!world.has_resource<ButtonInput<KeyCode>>()) world.insert_resource(ButtonInput<KeyCode>{});
    if (!world.has_resource<ButtonInput<MouseButton>>()) world.insert_resource(ButtonInput<MouseButton>{});
    if (!world.has_resource<CursorPosition>()) world.insert_resource(CursorPosition{});
    if (!world.has_resource<AccumulatedMouseScroll>()) world.insert_resource(AccumulatedMouseScroll{});
    if (!world.has_resource<Gamepads>()) world.insert_resource(Gamepads{});
    world.messages<KeyboardInput>();
    world.messages<MouseButtonInput>();
    world.messages<MouseWheel>();
    world.messages<WindowCloseRequested>();
}

}  // namespace

// The pointer refers into the vector, so adding or removing a pad can invalidate it; don't keep it
// across connect_gamepad or disconnect_gamepad. An unknown id gives nullptr.
Gamepad* Gamepads::find(std::int32_t id) {
    for (Gamepad& pad : pads)
        if (pad.id == id) return &pad;
    return nullptr;
}

// Lets the event code check an id through read-only access before it asks for the mutable
// resource.
const Gamepad* Gamepads::find(std::int32_t id) const {
    for (const Gamepad& pad : pads)
        if (pad.id == id) return &pad;
    return nullptr;
}

void connect_gamepad(World& world, std::int32_t id, std::string name) {
    ensure_resources(world);
    auto pads = world.resource_mut<Gamepads>();
    // Looks up through get(), so a repeated connect returns before the mutable access and the pad
    // keeps its name, buttons and axes.
    if (pads.get().find(id)) return;
    Gamepad pad;
    pad.id = id;
    pad.name = std::move(name);
    pads->pads.push_back(std::move(pad));
}

// Erases the pad together with its state, so buttons held at that moment never show up as just
// released. An unknown id changes nothing.
void disconnect_gamepad(World& world, std::int32_t id) {
    ensure_resources(world);
    auto pads = world.resource_mut<Gamepads>();
    if (!pads.get().find(id)) return;
    std::erase_if(pads->pads, [id](const Gamepad& pad) { return pad.id == id; });
}

void begin_input_frame(World& world) {
    ensure_resources(world);
    // Only touch what changed, so change detection stays meaningful.
    if (auto keys = world.resource_mut<ButtonInput<KeyCode>>(); keys.get().any_just_changed()) keys->clear();
    if (auto buttons = world.resource_mut<ButtonInput<MouseButton>>(); buttons.get().any_just_changed())
        buttons->clear();
    auto scroll = world.resource_mut<AccumulatedMouseScroll>();
    // The comparison spares frames without wheel motion a write to the resource.
    if (scroll.get().delta != glm::vec2(0.0f)) scroll->delta = glm::vec2(0.0f);
    auto pads = world.resource_mut<Gamepads>();
    // All pads live in one resource, so a single changed pad is enough to write it; clearing the
    // idle ones as well has no effect on them. Axes are not reset here: they keep their last value
    // until the next motion event.
    const bool changed =
        std::ranges::any_of(pads.get().pads, [](const Gamepad& p) { return p.buttons.any_just_changed(); });
    if (changed)
        for (Gamepad& pad : pads->pads) pad.buttons.clear();
}

void handle_sdl_event(World& world, const SDL_Event& event) {
    ensure_resources(world);
    switch (event.type) {
        case SDL_QUIT: world.write_message(WindowCloseRequested{}); break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                // SDL by default also sends SDL_QUIT when the last window closes, so one close can
                // write two of these messages; readers should accept more than one.
                world.write_message(WindowCloseRequested{});
            } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
                world.resource_mut<CursorPosition>()->position.reset();
            } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                // Releases made while another window has the focus may not arrive here, and
                // without the reset such a key would stay held. No messages are written for it,
                // and just_released stays false.
                world.resource_mut<ButtonInput<KeyCode>>()->reset_all();
                world.resource_mut<ButtonInput<MouseButton>>()->reset_all();
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = event.type == SDL_KEYDOWN;
            const KeyCode key = key_from_scancode(event.key.keysym.scancode);
            // Written before the filter below, so message readers also see repeats and unmapped
            // keys, the latter as KeyCode::Unknown.
            world.write_message(KeyboardInput{key, down, event.key.repeat != 0});
            // Unmapped keys would all share one slot and release each other. A repeat must not
            // press either: after reset_all has cleared a key that is still down, it would count
            // as a fresh press.
            if (key == KeyCode::Unknown || event.key.repeat) break;
            // A key that goes down and up within one frame ends with just_pressed and
            // just_released both set and pressed false, so a quick tap is still visible to
            // systems.
            auto keys = world.resource_mut<ButtonInput<KeyCode>>();
            if (down)
                keys->press(key);
            else
                keys->release(key);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const auto button = mouse_button_from_sdl(event.button.button);
            // An unmapped button leaves early, without a message and without moving the cursor.
            if (!button) break;
            const bool down = event.type == SDL_MOUSEBUTTONDOWN;
            world.write_message(MouseButtonInput{*button, down});
            auto buttons = world.resource_mut<ButtonInput<MouseButton>>();
            if (down)
                buttons->press(*button);
            else
                buttons->release(*button);
            // Takes the position from the click itself, so the cursor is right even if no motion
            // event came first, for example after a leave event emptied it.
            world.resource_mut<CursorPosition>()->position =
                glm::vec2(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
            break;
        }
        case SDL_MOUSEMOTION:
            world.resource_mut<CursorPosition>()->position =
                glm::vec2(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
            break;
        case SDL_MOUSEWHEEL: {
            glm::vec2 delta(event.wheel.preciseX, event.wheel.preciseY);
            // With flipped ("natural") scrolling SDL reports the opposite sign; negating it gives
            // one direction for all, so a flipped preciseY of -1.5 counts as 1.5.
            if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
            world.write_message(MouseWheel{delta});
            // Sums the frame's events, so 1.0 and then 0.5 make 1.5, while the messages keep them
            // apart.
            world.resource_mut<AccumulatedMouseScroll>()->delta += delta;
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const auto button = gamepad_button_from_sdl(event.cbutton.button);
            // The read-only lookup drops events of pads that are not connected and leaves the
            // resource untouched. It also guarantees that the mutable lookup below finds the pad,
            // so its pointer needs no null check.
            if (!button || !world.resource<Gamepads>()->find(event.cbutton.which)) break;
            Gamepad* pad = world.resource_mut<Gamepads>()->find(event.cbutton.which);
            if (event.type == SDL_CONTROLLERBUTTONDOWN)
                pad->buttons.press(*button);
            else
                pad->buttons.release(*button);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            const auto axis = gamepad_axis_from_sdl(event.caxis.axis, event.caxis.value);
            if (!axis || !world.resource<Gamepads>()->find(event.caxis.which)) break;
            // Stores the latest value as it is, with no dead zone, and writes no message; systems
            // read gamepads from the resource alone.
            world.resource_mut<Gamepads>()->find(event.caxis.which)->set_axis(axis->first, axis->second);
            break;
        }
        // Controller added and removed events end here too; pads come and go only through
        // connect_gamepad and disconnect_gamepad.
        default: break;
    }
}

// Inserts the resources at build time, so systems can read them even before the first input frame.
void InputPlugin::build(App& app) const { ensure_resources(app.world()); }

}  // namespace kq::engine
