/*
 * Builds SDL events by hand, passes them straight to handle_sdl_event and reads the resulting
 * input resources from a World. A frame starts with begin_input_frame, which clears what belongs
 * to one frame, such as just_pressed, just_released and the scroll total, but keeps held buttons.
 * Events must follow that call and checks must follow the events, or the per-frame state is lost.
 * Nothing goes through SDL's event queue and no window is created, so the tests need neither a
 * display nor real devices.
 */
#include "engine/input.hpp"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace kq::engine {
namespace {

// Only the scancode is filled in and the rest stays zero, so the handler has to work from the
// key's position and not from its layout-dependent symbol.
SDL_Event key_event(SDL_Scancode scancode, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = scancode;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event button_event(Uint8 button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Sets only the precise fields. The whole-number ones stay 0, so a handler that read those would
// see no scrolling at all.
SDL_Event wheel_event(float x, float y, bool flipped = false) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.preciseX = x;
    e.wheel.preciseY = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// Both accessors expect the resource to exist. In these tests begin_input_frame has run on the new
// World before either is called.
const ButtonInput<KeyCode>& keys(World& w) { return w.expect_resource<ButtonInput<KeyCode>>(); }
const ButtonInput<MouseButton>& buttons(World& w) { return w.expect_resource<ButtonInput<MouseButton>>(); }

TEST(Input, KeysArePressedJustPressedAndJustReleasedFrameByFrame) {
    World world;
    // All rows share one World, so each builds on the state the row before it left, and their
    // order matters. In the last row press and release arrive in one frame: the key is no longer
    // held, but both edges are reported, so code that looks once a frame still notices the tap.
    struct Expect {
        std::vector<SDL_Event> events;
        bool pressed, just_pressed, just_released;
    };
    // One row a frame, all about the Z key.
    const std::vector<Expect> frames = {
        {{key_event(SDL_SCANCODE_Z, true)}, true, true, false},
        {{}, true, false, false},                                       // held
        {{key_event(SDL_SCANCODE_Z, true, true)}, true, false, false},  // key repeat is no new press
        {{key_event(SDL_SCANCODE_Z, false)}, false, false, true},
        {{}, false, false, false},
        {{key_event(SDL_SCANCODE_Z, true), key_event(SDL_SCANCODE_Z, false)}, false, true, true},  // a tap
    };
    for (std::size_t i = 0; i < frames.size(); ++i) {
        begin_input_frame(world);
        for (const SDL_Event& e : frames[i].events) handle_sdl_event(world, e);
        SCOPED_TRACE(i);
        EXPECT_EQ(keys(world).pressed(KeyCode::Z), frames[i].pressed);
        EXPECT_EQ(keys(world).just_pressed(KeyCode::Z), frames[i].just_pressed);
        EXPECT_EQ(keys(world).just_released(KeyCode::Z), frames[i].just_released);
        // X is never sent, so this catches a press of Z that leaks to another key.
        EXPECT_FALSE(keys(world).pressed(KeyCode::X));
    }
}

TEST(Input, ScancodesMapToKeyCodes) {
    // SDL numbers the digit 0 after 9, both in the top row and on the keypad, so a plain offset
    // from 0 would map digits wrongly; hence the rows at both ends of the range. A key without a
    // counterpart gives Unknown.
    const std::pair<SDL_Scancode, KeyCode> table[] = {
        {SDL_SCANCODE_A, KeyCode::A},
        {SDL_SCANCODE_W, KeyCode::W},
        {SDL_SCANCODE_Z, KeyCode::Z},
        {SDL_SCANCODE_0, KeyCode::Digit0},
        {SDL_SCANCODE_1, KeyCode::Digit1},
        {SDL_SCANCODE_9, KeyCode::Digit9},
        {SDL_SCANCODE_RETURN, KeyCode::Enter},
        {SDL_SCANCODE_ESCAPE, KeyCode::Escape},
        {SDL_SCANCODE_SPACE, KeyCode::Space},
        {SDL_SCANCODE_UP, KeyCode::ArrowUp},
        {SDL_SCANCODE_LEFT, KeyCode::ArrowLeft},
        {SDL_SCANCODE_F1, KeyCode::F1},
        {SDL_SCANCODE_F12, KeyCode::F12},
        {SDL_SCANCODE_KP_1, KeyCode::Numpad1},
        {SDL_SCANCODE_KP_0, KeyCode::Numpad0},
        {SDL_SCANCODE_RSHIFT, KeyCode::ShiftRight},
        {SDL_SCANCODE_APPLICATION, KeyCode::Unknown},
    };
    for (const auto& [sc, key] : table) EXPECT_EQ(key_from_scancode(sc), key) << SDL_GetScancodeName(sc);
}

TEST(Input, MouseButtonsCursorAndKeyMessages) {
    World world;
    MessageReader<MouseButtonInput> button_reader;
    MessageReader<KeyboardInput> key_reader;
    begin_input_frame(world);
    handle_sdl_event(world, button_event(SDL_BUTTON_LEFT, true, 30, 40));
    handle_sdl_event(world, button_event(SDL_BUTTON_X2, true, 31, 41));
    handle_sdl_event(world, key_event(SDL_SCANCODE_ESCAPE, true));
    EXPECT_TRUE(buttons(world).just_pressed(MouseButton::Left));
    EXPECT_TRUE(buttons(world).pressed(MouseButton::Forward));
    EXPECT_FALSE(buttons(world).pressed(MouseButton::Right));
    ASSERT_TRUE(world.resource<CursorPosition>()->position.has_value());
    // No motion event was sent yet: the button events carry the position themselves, and the last
    // one wins.
    EXPECT_EQ(*world.resource<CursorPosition>()->position, glm::vec2(31, 41));
    // Messages come in event order, so index 1 is the X2 button, which maps to Forward.
    const auto presses = button_reader.read(world);
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_EQ(presses[1].button, MouseButton::Forward);
    const auto key_messages = key_reader.read(world);
    ASSERT_EQ(key_messages.size(), 1u);
    EXPECT_EQ(key_messages[0].key, KeyCode::Escape);
    EXPECT_TRUE(key_messages[0].pressed);

    begin_input_frame(world);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 500;
    motion.motion.y = 7;
    handle_sdl_event(world, motion);
    handle_sdl_event(world, button_event(SDL_BUTTON_LEFT, false, 500, 7));
    EXPECT_FALSE(buttons(world).just_pressed(MouseButton::Left));
    EXPECT_TRUE(buttons(world).just_released(MouseButton::Left));
    // Forward was never released, so it stays held into the second frame while its just_pressed
    // state is gone.
    EXPECT_TRUE(buttons(world).pressed(MouseButton::Forward));
    EXPECT_EQ(*world.resource<CursorPosition>()->position, glm::vec2(500, 7));

    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    handle_sdl_event(world, leave);
    // Leaving the window empties the position, so code that uses the cursor must handle having
    // none and does not act on the last spot.
    EXPECT_FALSE(world.resource<CursorPosition>()->position.has_value());
}

TEST(Input, WheelAccumulatesFractionsWithinAFrameAndRestartsEachFrame) {
    World world;
    MessageReader<MouseWheel> reader;
    struct Frame {
        std::vector<SDL_Event> events;
        glm::vec2 total;
    };
    // The first row adds up 0.25 + 0.5 + 0.5 = 1.25. A flipped wheel reports reversed signs, so
    // (0.5, 2) counts as (-0.5, -2). All the values are exact binary fractions, which allows
    // comparing with ==.
    const std::vector<Frame> frames = {
        {{wheel_event(0, 0.25f), wheel_event(0, 0.5f), wheel_event(0, 0.5f)}, {0, 1.25f}},
        {{}, {0, 0}},
        {{wheel_event(-0.5f, 0), wheel_event(0.125f, -1)}, {-0.375f, -1}},
        {{wheel_event(0.5f, 2, /*flipped=*/true)}, {-0.5f, -2}},
    };
    std::size_t messages = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        begin_input_frame(world);
        for (const SDL_Event& e : frames[i].events) handle_sdl_event(world, e);
        SCOPED_TRACE(i);
        EXPECT_EQ(world.resource<AccumulatedMouseScroll>()->delta, frames[i].total);
        // Read in every frame, because messages do not last. The total is 3 + 0 + 2 + 1 = 6: one
        // message for each event, not for each frame.
        messages += reader.read(world).size();
    }
    EXPECT_EQ(messages, 6u);
}

TEST(Input, FocusLossReleasesEverythingWithoutReleaseEvents) {
    World world;
    begin_input_frame(world);
    handle_sdl_event(world, key_event(SDL_SCANCODE_UP, true));
    // A second frame separates the press from the focus loss, so the key is plainly held when the
    // loss arrives.
    begin_input_frame(world);
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    handle_sdl_event(world, lost);
    EXPECT_FALSE(keys(world).pressed(KeyCode::ArrowUp));
    // The release is silent: anything that acts on just_released must not fire merely because the
    // player switched windows.
    EXPECT_FALSE(keys(world).just_released(KeyCode::ArrowUp));
}

SDL_Event pad_button(SDL_JoystickID id, Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.which = id;
    e.cbutton.button = button;
    return e;
}

// `value` is SDL's raw range, -32768 to 32767; the scaling to a unit range is left to the handler
// under test.
SDL_Event pad_axis(SDL_JoystickID id, Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = id;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

TEST(Input, GamepadsKeepTheirOrderButtonsAndAxes) {
    World world;
    begin_input_frame(world);
    EXPECT_TRUE(world.expect_resource<Gamepads>().pads.empty()) << "no gamepad until one connects";
    // Id 7 comes before id 3, so the list is shown to follow the order of connecting and not the
    // ids.
    connect_gamepad(world, 7, "first");
    connect_gamepad(world, 3, "second");
    connect_gamepad(world, 7, "again");  // a known id stays as it is
    const auto& pads = world.expect_resource<Gamepads>().pads;
    ASSERT_EQ(pads.size(), 2u);
    EXPECT_EQ(pads[0].name, "first");
    EXPECT_EQ(pads[1].id, 3);

    handle_sdl_event(world, pad_button(3, SDL_CONTROLLER_BUTTON_A, true));
    // An event with an unknown id is ignored and does not add a gamepad.
    handle_sdl_event(world, pad_button(9, SDL_CONTROLLER_BUTTON_B, true));  // no such gamepad
    // The raw range is lopsided by one, yet both ends have to give exactly 1. The sign of the y
    // axis is turned round on the way. The trigger's 16384 of 32767 is about 0.50002, hence the
    // tolerance.
    handle_sdl_event(world, pad_axis(7, SDL_CONTROLLER_AXIS_LEFTY, -32768));
    handle_sdl_event(world, pad_axis(7, SDL_CONTROLLER_AXIS_LEFTX, 32767));
    handle_sdl_event(world, pad_axis(7, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384));
    const Gamepad& second = world.expect_resource<Gamepads>().pads[1];
    EXPECT_TRUE(second.buttons.pressed(GamepadButton::South));
    EXPECT_TRUE(second.buttons.just_pressed(GamepadButton::South));
    EXPECT_FALSE(world.expect_resource<Gamepads>().pads[0].buttons.any_pressed());
    const Gamepad& first = world.expect_resource<Gamepads>().pads[0];
    EXPECT_FLOAT_EQ(first.axis(GamepadAxis::LeftY), 1.0f) << "stick up (SDL's negative y) is positive";
    EXPECT_FLOAT_EQ(first.axis(GamepadAxis::LeftX), 1.0f);
    EXPECT_NEAR(first.axis(GamepadAxis::LeftTrigger), 0.5f, 1e-4);

    begin_input_frame(world);
    EXPECT_TRUE(world.expect_resource<Gamepads>().pads[1].buttons.pressed(GamepadButton::South));
    EXPECT_FALSE(world.expect_resource<Gamepads>().pads[1].buttons.just_pressed(GamepadButton::South));
    handle_sdl_event(world, pad_button(3, SDL_CONTROLLER_BUTTON_A, false));
    EXPECT_TRUE(world.expect_resource<Gamepads>().pads[1].buttons.just_released(GamepadButton::South));

    disconnect_gamepad(world, 7);
    ASSERT_EQ(world.expect_resource<Gamepads>().pads.size(), 1u);
    // The list closes up after a disconnect, so id 3 moves from index 1 to 0. Identify a gamepad
    // by its id and not by its place.
    EXPECT_EQ(world.expect_resource<Gamepads>().pads[0].id, 3);
}

}  // namespace
}  // namespace kq::engine
