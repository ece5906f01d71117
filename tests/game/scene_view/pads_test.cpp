// Pad input: keys and gamepads as pad words, and the field frame's pad step.

#include "game/scene_view/pads.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {
namespace {

using engine::GamepadAxis;
using engine::GamepadButton;
using engine::KeyCode;

// Turns keys, sticks and buttons into pad words and follows those words through the field frame's
// pad step. Each player has 16 bits; where both travel together, player 1 is the low half and
// player 2 the high half. read_pad_buttons merges the keys with the Pads resource, which
// PadsPlugin fills from the gamepads. pad_step then takes either the walk queue or the live word
// and leaves held and pressed words on the Overworld. It compares with the state left by the call
// before, so the number and order of calls matter.
engine::ButtonInput<KeyCode> held(std::initializer_list<KeyCode> keys) {
    engine::ButtonInput<KeyCode> input;
    for (const KeyCode k : keys) input.press(k);
    return input;
}

TEST(PadKeys, EachKeyGivesItsBitForItsPlayer) {
    const struct {
        KeyCode key;
        std::uint16_t player1, player2;
    } cases[] = {
        {KeyCode::ArrowUp, 0x1000, 0},
        {KeyCode::W, 0x1000, 0},
        {KeyCode::S, 0x4000, 0},
        {KeyCode::A, 0x8000, 0},
        {KeyCode::ArrowRight, 0x2000, 0},
        {KeyCode::ControlRight, 0x0004, 0},
        {KeyCode::ShiftLeft, 0x0008, 0},
        {KeyCode::Space, 0x0040, 0},
        {KeyCode::Z, 0x0040, 0},
        {KeyCode::Backspace, 0x0010, 0},
        {KeyCode::C, 0x0020, 0},
        {KeyCode::V, 0x0080, 0},
        {KeyCode::Enter, 0x0800, 0},
        {KeyCode::NumpadEnter, 0x0800, 0},
        {KeyCode::Q, 0x0100, 0},
        {KeyCode::F, 0x0200, 0},
        {KeyCode::F5, 0x0400, 0},
        {KeyCode::I, 0, 0x1000},
        {KeyCode::K, 0, 0x4000},
        {KeyCode::J, 0, 0x8000},
        {KeyCode::L, 0, 0x2000},
        {KeyCode::U, 0, 0x0040},
        {KeyCode::O, 0, 0x0010},
        {KeyCode::P, 0, 0x0020},
        {KeyCode::Y, 0, 0x0080},
        {KeyCode::N, 0, 0x0004},
        {KeyCode::M, 0, 0x0008},
        {KeyCode::H, 0, 0x0800},
        {KeyCode::E, 0, 0},
        {KeyCode::F4, 0, 0},
    };
    // Each key is looked up in both tables, so a key that also acted for the other player would
    // fail here. The rows with 0 twice are keys that must do nothing.
    for (const auto& c : cases) {
        const auto keys = held({c.key});
        EXPECT_EQ(pad_key_table(keys), c.player1) << static_cast<int>(c.key);
        EXPECT_EQ(player2_key_table(keys), c.player2) << static_cast<int>(c.key);
    }
}

TEST(PadKeys, BothPlayersWithTheGamepadsAndThePointer) {
    const auto keys = held({KeyCode::ArrowUp, KeyCode::Z, KeyCode::J});
    // The first value holds both gamepads, 0x0020 for player 1 and 0x0040 for player 2; the second
    // is the pointer's word, which counts for player 1 only.
    const Pads pads{0x0020u | (0x0040u << 16), 0x0100};
    // All sources are joined by OR: the low half becomes 0x1160 and the high half 0x8040.
    EXPECT_EQ(read_pad_buttons(&keys, &pads), (0x1040u | 0x0020u | 0x0100u) | ((0x8000u | 0x0040u) << 16));
    // Either source may be null and then adds no bits.
    EXPECT_EQ(read_pad_buttons(&keys, nullptr), 0x1040u | (0x8000u << 16));
    EXPECT_EQ(read_pad_buttons(nullptr, &pads), 0x0120u | (0x0040u << 16));
    EXPECT_EQ(read_pad_buttons(nullptr, nullptr), 0u);
}

engine::Gamepad pad_with(float x, float y, std::initializer_list<GamepadButton> buttons = {}) {
    engine::Gamepad pad;
    pad.set_axis(GamepadAxis::LeftX, x);
    pad.set_axis(GamepadAxis::LeftY, y);
    for (const GamepadButton b : buttons) pad.buttons.press(b);
    return pad;
}

TEST(GamepadWord, SticksPastHalfWayTheDPadAndTheButtons) {
    const struct {
        float x, y;
        std::uint16_t word;
    } sticks[] = {
        {0.0f, 0.5f, 0},       {0.0f, -0.5f, 0},       {0.5f, 0.0f, 0},       {-0.5f, 0.0f, 0},
        {0.0f, 0.51f, 0x1000}, {0.0f, -0.51f, 0x4000}, {-0.6f, 0.0f, 0x8000}, {0.9f, 0.9f, 0x3000},
    };
    // The limit itself does not count: 0.5 gives 0 and 0.51 gives 0x1000. Positive y is up, and
    // the two axes are judged apart, so (0.9, 0.9) gives up and right, 0x1000 | 0x2000 = 0x3000.
    for (const auto& c : sticks) EXPECT_EQ(gamepad_word(pad_with(c.x, c.y)), c.word) << c.x << ", " << c.y;
    const struct {
        GamepadButton button;
        std::uint16_t word;
    } buttons[] = {
        {GamepadButton::DPadUp, 0x1000},
        {GamepadButton::DPadDown, 0x4000},
        {GamepadButton::DPadLeft, 0x8000},
        {GamepadButton::DPadRight, 0x2000},
        {GamepadButton::South, 0x0040},
        {GamepadButton::East, 0x0020},
        {GamepadButton::North, 0x0010},
        {GamepadButton::West, 0x0080},
        {GamepadButton::LeftShoulder, 0x0004},
        {GamepadButton::RightShoulder, 0x0008},
        {GamepadButton::Start, 0x0800},
        {GamepadButton::Select, 0x0100},
        {GamepadButton::Guide, 0},
        {GamepadButton::LeftStick, 0},
    };
    for (const auto& c : buttons) {
        EXPECT_EQ(gamepad_word(pad_with(0, 0, {c.button})), c.word) << static_cast<int>(c.button);
    }
}

TEST(GamepadWord, TheFirstTwoGamepadsInConnectionOrder) {
    engine::Gamepads pads;
    EXPECT_EQ(gamepads_word(pads), 0u);
    pads.pads.push_back(pad_with(0, 0, {GamepadButton::South}));
    EXPECT_EQ(gamepads_word(pads), 0x0040u) << "no second gamepad: the high half is 0";
    // The second gamepad pushes only its stick, which shows that the high half is built from
    // sticks as well as buttons.
    pads.pads.push_back(pad_with(0, 1, {}));
    pads.pads.push_back(pad_with(0, 0, {GamepadButton::Start}));  // a third is not read
    EXPECT_EQ(gamepads_word(pads), 0x0040u | (0x1000u << 16));
}

TEST(ReadGamepads, StoresTheWordOnlyWhenItChanges) {
    engine::App app;
    app.add_plugin(PadsPlugin{});
    engine::connect_gamepad(app.world(), 4, "pad");
    // The gamepad was connected with id 4 but is found at index 0: the list is in connection
    // order, not indexed by id.
    app.world().resource_mut<engine::Gamepads>()->pads[0].buttons.press(GamepadButton::East);
    // Each frame: whether Pads changed since the last frame, and its word.
    std::vector<std::pair<bool, std::uint32_t>> seen;
    // Records what an Update system sees. The first entry must already hold 0x0020, so the plugin
    // has to store the word earlier in the same update. The lambda refers to seen, which must stay
    // alive while the app is updated.
    app.add_system(engine::Update, [&seen](engine::World& w) {
        seen.emplace_back(w.resource<Pads>().is_changed(), w.resource<Pads>()->gamepads);
    });
    app.update();
    app.update();
    // Losing the gamepad counts as one change, to word 0; the update after it must report none.
    app.world().resource_mut<engine::Gamepads>()->pads.clear();
    app.update();
    app.update();
    const std::vector<std::pair<bool, std::uint32_t>> expected = {
        {true, 0x0020}, {false, 0x0020}, {true, 0}, {false, 0}};
    EXPECT_EQ(seen, expected);
}

// The pad step over a run of frames: the held and pressed words it leaves.
struct Frame {
    std::uint16_t held, pressed;
    // Lets whole runs be compared as vectors.
    bool operator==(const Frame&) const = default;
};
// Gives the same live word on every frame and carries the scene's state on, so a second call would
// continue where the first stopped.
std::vector<Frame> run(Overworld& scene, std::uint32_t live, int frames) {
    std::vector<Frame> out;
    for (int i = 0; i < frames; ++i) {
        pad_step(scene, live);
        out.push_back({scene.pad_held, scene.pad_pressed});
    }
    return out;
}

TEST(PadStep, QueueEntriesLastTheirTicksAndAnEmptyQueueFreezesEverything) {
    // The entries last 3 + 1 + 1 + 2 = 7 frames, so 9 frames leave two after the queue has run
    // out. Each entry has a different bit, which is why its first frame also counts as a press.
    Overworld scene = Overworld::create({}, WalkQueue{{0x1000, 3}, {0x0040, 1}, {0x8000, 0}, {0x2000, 2}});
    const std::uint32_t keys = 0x0800u | (0x0800u << 16);  // Start held by both players, ignored
    const std::vector<Frame> frames = run(scene, keys, 9);
    const std::vector<Frame> expected = {
        {0x1000, 0x1000}, {0x1000, 0}, {0x1000, 0},  // three ticks
        {0x0040, 0x0040},                            // one tick
        {0x8000, 0x8000},                            // zero ticks: one frame too
        {0x2000, 0x2000}, {0x2000, 0},               // then the queue is used up
        {0, 0},           {0, 0},
    };
    EXPECT_EQ(frames, expected);
    // Player 2 holds Start all the time, but a queue that is present shuts out the live input,
    // even once it is empty.
    EXPECT_EQ(scene.pad2_held, 0);
    EXPECT_TRUE(scene.walk_queue->empty());
    EXPECT_TRUE(scene.ready());
}

TEST(PadStep, WithoutAQueueTheLiveWordsOfBothPlayers) {
    Overworld scene = Overworld::create({}, std::nullopt);
    pad_step(scene, 0x1800u | (0x0040u << 16));
    EXPECT_EQ(scene.pad_held, 0x1800);
    EXPECT_EQ(scene.pad_pressed, 0x1800);
    EXPECT_EQ(scene.pad2_pressed, 0x0040);
    // Player 1 lets go of 0x0800 and presses nothing new, so pressed is 0. Player 2 goes from
    // 0x0040 to 0x0060, and only the added bit 0x0020 is a press.
    pad_step(scene, 0x1000u | (0x0060u << 16));
    EXPECT_EQ(scene.pad_pressed, 0);
    EXPECT_EQ(scene.pad_held, 0x1000);
    EXPECT_EQ(scene.pad2_pressed, 0x0020);
    EXPECT_EQ(scene.pad2_held, 0x0060);
}

// The frames of a Cross hold (counting the first as 1) on which Cross is pressed.
std::vector<int> cross_presses(bool text_box_waits, int frames) {
    Overworld scene = Overworld::create({}, std::nullopt);
    // A new scene's script machine is stopped, so it is set running as well as waiting on the text
    // box.
    if (text_box_waits) {
        scene.script_machine.stopped = false;
        scene.script_machine.wait = vm::WaitState::TextBox;
    }
    std::vector<int> presses;
    for (int frame = 1; frame <= frames; ++frame) {
        pad_step(scene, 0x0040);
        if (scene.pad_pressed & 0x0040) presses.push_back(frame);
    }
    return presses;
}

TEST(PadStep, HoldingCrossPagesThroughAWaitingTextBoxEverySecondFrame) {
    // From frame 18 on, Cross is taken out of the word on every second frame. Frame 19 then finds
    // it up on the frame before and counts a new press; 20 takes it out again and 21 presses, and
    // so on to 23.
    EXPECT_EQ(cross_presses(true, 24), (std::vector<int>{1, 19, 21, 23}));
    EXPECT_EQ(cross_presses(false, 24), (std::vector<int>{1})) << "no text box waits: no repeat";
}

TEST(PadStep, TheHoldCountsTheSourceWordAndEndsOnlyWithoutCross) {
    Overworld scene = Overworld::create({}, std::nullopt);
    scene.script_machine.stopped = false;
    scene.script_machine.wait = vm::WaitState::TextBox;
    // Eighteen frames reach the first one on which Cross is taken out.
    for (int i = 0; i < 18; ++i) pad_step(scene, 0x0040);
    EXPECT_EQ(scene.cross_hold, 18u);
    EXPECT_EQ(scene.pad_held, 0) << "frame 18: Cross taken out of the word";
    pad_step(scene, 0x0040 | 0x1000);
    EXPECT_EQ(scene.cross_hold, 19u) << "taking Cross out of frame 18 did not end the hold";
    // The direction is still held, but without Cross in the live word the count goes back to 0.
    pad_step(scene, 0x1000);
    EXPECT_EQ(scene.cross_hold, 0u);
    // One more step from here would wrap to 0, the value that means no hold.
    scene.cross_hold = 0xffffffffu;
    pad_step(scene, 0x0040);
    EXPECT_EQ(scene.cross_hold, 0xffffffffu) << "the count stays at its largest value";
}

}  // namespace
}  // namespace kq::scene_view
