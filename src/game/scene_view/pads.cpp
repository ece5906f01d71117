/*
 * Turns held keys, gamepad buttons and sticks into one 16-bit word per player, then into held and
 * newly pressed words for the scene. read_gamepads stores the gamepads' part in Pads,
 * read_pad_buttons joins it with keys and pointer, and pad_step takes the joined word unless the
 * scene has a walk queue. Since pad_step compares with the words it stored last time, it must run
 * once per field frame.
 */
#include "game/scene_view/pads.hpp"

#include <array>
#include <limits>
#include <utility>

#include "formats/script/entity_text.hpp"
#include "game/scene_view/overworld.hpp"

namespace kq::scene_view {

namespace {

using engine::GamepadAxis;
using engine::GamepadButton;
using engine::KeyCode;
namespace et = entity_text;

struct KeyBit {
    std::uint16_t bit;
    std::array<KeyCode, 2> keys;
};

constexpr std::array<KeyBit, 14> kPlayer1Keys = {{
    {et::kPadUp, {KeyCode::ArrowUp, KeyCode::W}},
    {et::kPadDown, {KeyCode::ArrowDown, KeyCode::S}},
    {et::kPadLeft, {KeyCode::ArrowLeft, KeyCode::A}},
    {et::kPadRight, {KeyCode::ArrowRight, KeyCode::D}},
    {et::kPadL1, {KeyCode::ControlLeft, KeyCode::ControlRight}},
    {et::kPadR1, {KeyCode::ShiftLeft, KeyCode::ShiftRight}},
    {et::kPadCross, {KeyCode::Z, KeyCode::Space}},
    {et::kPadTriangle, {KeyCode::X, KeyCode::Backspace}},
    {et::kPadCircle, {KeyCode::C, KeyCode::C}},
    {et::kPadSquare, {KeyCode::V, KeyCode::V}},
    {et::kPadStart, {KeyCode::Enter, KeyCode::NumpadEnter}},
    {et::kPadSelect, {KeyCode::Q, KeyCode::Q}},
    {et::kPadFeed, {KeyCode::F, KeyCode::F}},
    {et::kPadSave, {KeyCode::F5, KeyCode::F5}},
}};

constexpr std::array<std::pair<std::uint16_t, KeyCode>, 11> kPlayer2Keys = {{
    {et::kPadUp, KeyCode::I},
    {et::kPadDown, KeyCode::K},
    {et::kPadLeft, KeyCode::J},
    {et::kPadRight, KeyCode::L},
    {et::kPadCross, KeyCode::U},
    {et::kPadTriangle, KeyCode::O},
    {et::kPadCircle, KeyCode::P},
    {et::kPadSquare, KeyCode::Y},
    {et::kPadL1, KeyCode::N},
    {et::kPadR1, KeyCode::M},
    {et::kPadStart, KeyCode::H},
}};

constexpr std::array<std::pair<GamepadButton, std::uint16_t>, 8> kPadButtons = {{
    {GamepadButton::South, et::kPadCross},
    {GamepadButton::East, et::kPadCircle},
    {GamepadButton::North, et::kPadTriangle},
    {GamepadButton::West, et::kPadSquare},
    {GamepadButton::LeftShoulder, et::kPadL1},
    {GamepadButton::RightShoulder, et::kPadR1},
    {GamepadButton::Start, et::kPadStart},
    {GamepadButton::Select, et::kPadSelect},
}};

constexpr float kStickThreshold = 0.5f;

}  // namespace

std::uint16_t pad_key_table(const engine::ButtonInput<KeyCode>& keys) {
    std::uint16_t word = 0;
    for (const KeyBit& k : kPlayer1Keys) {
        if (keys.pressed(k.keys[0]) || keys.pressed(k.keys[1])) word |= k.bit;
    }
    return word;
}

std::uint16_t player2_key_table(const engine::ButtonInput<KeyCode>& keys) {
    std::uint16_t word = 0;
    for (const auto& [bit, key] : kPlayer2Keys) {
        if (keys.pressed(key)) word |= bit;
    }
    return word;
}

std::uint32_t read_pad_buttons(const engine::ButtonInput<KeyCode>* keys, const Pads* pads) {
    const Pads none;
    const Pads& p = pads ? *pads : none;
    const std::uint16_t one =
        static_cast<std::uint16_t>((keys ? pad_key_table(*keys) : 0) | (p.gamepads & 0xffffu) | p.pointer);
    const std::uint16_t two = static_cast<std::uint16_t>((keys ? player2_key_table(*keys) : 0) | (p.gamepads >> 16));
    return std::uint32_t{one} | (std::uint32_t{two} << 16);
}

std::uint16_t gamepad_word(const engine::Gamepad& pad) {
    const float x = pad.axis(GamepadAxis::LeftX);
    const float y = pad.axis(GamepadAxis::LeftY);
    // Stick and D-pad are ORed, so stick left with D-pad right sets both opposite bits; y grows
    // upwards.
    const auto held = [&pad](GamepadButton b) { return pad.buttons.pressed(b); };
    std::uint16_t word = 0;
    if (y > kStickThreshold || held(GamepadButton::DPadUp)) word |= et::kPadUp;
    if (y < -kStickThreshold || held(GamepadButton::DPadDown)) word |= et::kPadDown;
    if (x < -kStickThreshold || held(GamepadButton::DPadLeft)) word |= et::kPadLeft;
    if (x > kStickThreshold || held(GamepadButton::DPadRight)) word |= et::kPadRight;
    for (const auto& [button, bit] : kPadButtons) {
        if (held(button)) word |= bit;
    }
    return word;
}

std::uint32_t gamepads_word(const engine::Gamepads& pads) {
    std::uint32_t word = 0;
    if (!pads.pads.empty()) word |= gamepad_word(pads.pads[0]);
    if (pads.pads.size() > 1) word |= std::uint32_t{gamepad_word(pads.pads[1])} << 16;
    return word;
}

void read_gamepads(engine::World& world) {
    const auto gamepads = world.resource<engine::Gamepads>();
    auto pads = world.resource_mut<Pads>();
    if (!pads) return;
    // Work on a copy so that the pointer word is kept. Without a Gamepads resource the gamepad
    // words go to 0, so no button stays held from before.
    Pads next = pads.get();
    next.gamepads = gamepads ? gamepads_word(*gamepads) : 0;
    pads.set_if_neq(next);
}

std::uint16_t take_walk_word(WalkQueue& queue) {
    if (queue.empty()) return 0;
    WalkEntry& front = queue.front();
    // Copy the word before the entry can be popped. With ticks 3 the counter goes 3, 2, 1 and the
    // third call pops it; testing for 1 or less first also keeps ticks 0 from wrapping below zero.
    const std::uint16_t word = front.pad;
    if (front.ticks <= 1)
        queue.pop_front();
    else
        --front.ticks;
    return word;
}

void pad_step(Overworld& scene, std::uint32_t live) {
    std::uint16_t one = 0;
    std::uint16_t two = 0;
    if (!scene.walk_queue) {
        one = static_cast<std::uint16_t>(live);
        two = static_cast<std::uint16_t>(live >> 16);
    } else {
        // A queue that is present but empty still shuts out live input: both words are then 0.
        one = two = take_walk_word(*scene.walk_queue);
    }

    if ((one & et::kPadCross) != 0) {
        // The hold counts the raw button, before masking, so a masked frame does not restart it.
        // At its maximum it stays put, as wrapping to 0 would start the delay again.
        if (scene.cross_hold < std::numeric_limits<std::uint32_t>::max()) ++scene.cross_hold;
        const vm::ScriptMachine& thread = scene.script_machine;
        const bool text_waits = !thread.stopped && thread.wait == vm::WaitState::TextBox;
        // The mask fakes a release on hold frame 18, so frame 19 sees a new press, 20 is masked
        // and 21 presses again: one press every two frames.
        if (text_waits && scene.cross_hold >= kCrossRepeatStart && scene.cross_hold % 2 == 0) {
            one = static_cast<std::uint16_t>(one & ~et::kPadCross);
        }
    } else {
        scene.cross_hold = 0;
    }

    // Take the new presses before pad_held is overwritten: with held 0b01 and one 0b11, only 0b10
    // is pressed. The masked word is stored, which lets the repeat show up as a new press.
    scene.pad_pressed = static_cast<std::uint16_t>(one & ~scene.pad_held);
    scene.pad_held = one;
    scene.pad2_pressed = static_cast<std::uint16_t>(two & ~scene.pad2_held);
    scene.pad2_held = two;
}

}  // namespace kq::scene_view
