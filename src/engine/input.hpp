#pragma once
// Keyboard and mouse input, as resources and messages of the world.
//
// Once a frame the window back end calls begin_input_frame (which forgets the
// previous frame's presses, releases and wheel motion) and then hands every
// pending SDL event to handle_sdl_event. Systems read:
//   ButtonInput<KeyCode>      keys by physical position (held, just pressed,
//                             just released this frame)
//   ButtonInput<MouseButton>  the five mouse buttons, the same way
//   CursorPosition            the cursor in window pixels (top-left origin),
//                             empty while the cursor is outside the window
//   AccumulatedMouseScroll    the wheel motion of this frame, in notches, with
//                             fractions (precise wheels report parts of one)
//   Gamepads                  the connected gamepads in the order they came,
//                             each with its buttons (held, just pressed,
//                             just released) and axes; always empty under
//                             the null back end
// and the messages KeyboardInput, MouseButtonInput, MouseWheel and
// WindowCloseRequested (a close request of the window or the system).

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/world.hpp"

union SDL_Event;

namespace kq::engine {

class App;

enum class KeyCode : std::uint8_t {
    Unknown,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Enter,
    Escape,
    Backspace,
    Tab,
    Space,
    Minus,
    Equal,
    BracketLeft,
    BracketRight,
    Backslash,
    Semicolon,
    Quote,
    Backquote,
    Comma,
    Period,
    Slash,
    CapsLock,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    PrintScreen,
    ScrollLock,
    Pause,
    Insert,
    Home,
    PageUp,
    Delete,
    End,
    PageDown,
    ArrowRight,
    ArrowLeft,
    ArrowDown,
    ArrowUp,
    NumLock,
    NumpadDivide,
    NumpadMultiply,
    NumpadSubtract,
    NumpadAdd,
    NumpadEnter,
    Numpad1,
    Numpad2,
    Numpad3,
    Numpad4,
    Numpad5,
    Numpad6,
    Numpad7,
    Numpad8,
    Numpad9,
    Numpad0,
    NumpadDecimal,
    ControlLeft,
    ShiftLeft,
    AltLeft,
    SuperLeft,
    ControlRight,
    ShiftRight,
    AltRight,
    SuperRight,
    Count
};

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Count };

// The key at an SDL scancode (KeyCode::Unknown for keys not listed above).
KeyCode key_from_scancode(int scancode);

// Held / just-pressed / just-released state of one kind of button.
template <typename T>
class ButtonInput {
public:
    static constexpr std::size_t kCount = static_cast<std::size_t>(T::Count);

    void press(T button) {
        const std::size_t i = index(button);
        if (!pressed_[i]) just_pressed_[i] = true;
        pressed_[i] = true;
    }
    void release(T button) {
        const std::size_t i = index(button);
        if (pressed_[i]) just_released_[i] = true;
        pressed_[i] = false;
    }
    bool pressed(T button) const { return pressed_[index(button)]; }
    bool just_pressed(T button) const { return just_pressed_[index(button)]; }
    bool just_released(T button) const { return just_released_[index(button)]; }
    bool any_pressed() const { return pressed_.any(); }
    bool any_just_pressed() const { return just_pressed_.any(); }
    bool any_just_changed() const { return just_pressed_.any() || just_released_.any(); }
    // Forgets this frame's presses and releases; held buttons stay held.
    void clear() {
        just_pressed_.reset();
        just_released_.reset();
    }
    // Releases everything without reporting releases (focus lost).
    void reset_all() {
        pressed_.reset();
        clear();
    }

private:
    static std::size_t index(T button) {
        const auto i = static_cast<std::size_t>(button);
        return i < kCount ? i : 0;
    }
    std::bitset<kCount> pressed_;
    std::bitset<kCount> just_pressed_;
    std::bitset<kCount> just_released_;
};

// The buttons of a gamepad by position (South is the lowest face button).
enum class GamepadButton : std::uint8_t {
    South,
    East,
    West,
    North,
    LeftShoulder,
    RightShoulder,
    Select,
    Start,
    Guide,
    LeftStick,
    RightStick,
    DPadUp,
    DPadDown,
    DPadLeft,
    DPadRight,
    Count
};

// Sticks run from -1 to 1 with x to the right and y up; triggers from 0 to 1.
enum class GamepadAxis : std::uint8_t { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };
inline constexpr std::size_t kGamepadAxes = static_cast<std::size_t>(GamepadAxis::Count);

struct Gamepad {
    std::int32_t id = -1;  // the back end's number for the device while it is connected
    std::string name;
    ButtonInput<GamepadButton> buttons;
    std::array<float, kGamepadAxes> axes{};

    float axis(GamepadAxis a) const {
        const auto i = static_cast<std::size_t>(a);
        return i < axes.size() ? axes[i] : 0.0f;
    }
    void set_axis(GamepadAxis a, float value) {
        const auto i = static_cast<std::size_t>(a);
        if (i < axes.size()) axes[i] = value;
    }
};

// The connected gamepads, oldest first.
struct Gamepads {
    std::vector<Gamepad> pads;

    Gamepad* find(std::int32_t id);
    const Gamepad* find(std::int32_t id) const;
};

// A gamepad came (a known id is left as it is) or went.
void connect_gamepad(World& world, std::int32_t id, std::string name);
void disconnect_gamepad(World& world, std::int32_t id);

struct CursorPosition {
    std::optional<glm::vec2> position;  // window pixels, origin top-left, y down
};

struct AccumulatedMouseScroll {
    glm::vec2 delta{0.0f};  // x: right positive, y: away from the user positive
};

struct KeyboardInput {
    KeyCode key = KeyCode::Unknown;
    bool pressed = false;
    bool repeat = false;
};
struct MouseButtonInput {
    MouseButton button = MouseButton::Left;
    bool pressed = false;
};
struct MouseWheel {
    glm::vec2 delta{0.0f};
};
struct WindowCloseRequested {};

// Inserts the input resources (when absent) and forgets this frame's
// just-pressed and just-released states and wheel motion.
void begin_input_frame(World& world);
// Applies one SDL event to the input resources and writes its message.
void handle_sdl_event(World& world, const SDL_Event& event);

// Inserts the input resources; the back end feeds them.
struct InputPlugin {
    void build(App& app) const;
};

}  // namespace kq::engine
