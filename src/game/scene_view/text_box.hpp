#pragma once
// The text box on screen: the anchor system points the box's small pointer
// box at its speaker and hands a queued text over to the box, the
// message-box system shows the open box as an image of the picture's
// overlay, and the result-box system shows the result box of a battle or a
// training there. The text-box state they work on is MapScene's; the script
// host fills it.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::scene_view {

struct SceneTextBox;

// What a field frame of the anchor reads besides the text-box state: the map
// camera and the scroll, where a figure's bone 1 stands (none when the scene
// has no such figure), and the scene's two flags that a settled box waits
// for: no field menu open, and the scene's head-event byte at 1 (no
// map-head event has taken the scene over).
struct AnchorInputs {
    map::MapCamera camera;
    std::array<std::uint32_t, 2> scroll{};
    std::function<Result<std::optional<map::Vec3d>>(std::uint8_t)> figure;
    bool menu_open = false;
    std::uint8_t head_event_flag = 1;
};

// One field frame of the anchor: a pending anchor request becomes the
// pointer box's place (a world point 5 pixels up and left of where it
// shows, a figure's bone 1 where it shows; not visible when it does not
// show), the pointer's animation takes a step, a queued text replaces the
// current one once its delay is over and the pointer is neither opening nor
// shown for fewer than 5 frames, and the settled flag is worked out. Nothing
// happens while the box's mode is 2 (no text box). A figure whose bone
// cannot be placed ends the frame with that error.
Status step_anchor(SceneTextBox& box, const AnchorInputs& inputs);

// The anchor system (fixed step): step_anchor on MapScene's text box, with
// the scene models' bone 1 for the figures; nothing while the scene is
// frozen or without the scene state.
Status anchor_system(engine::World& world);

// What the message-box image is drawn from; a new image is drawn only when
// it changes.
struct MessageBoxKey {
    std::uint8_t mode = 0;
    std::array<std::uint64_t, 3> line_tints{};  // mode 1 only
    bool outline = false;
    std::array<std::int32_t, 4> outline_rect{};
    std::int32_t revision = 0;
    bool visible = false;

    bool operator==(const MessageBoxKey&) const = default;
};

// The component of the message box's sprite.
struct MessageBox {
    MessageBoxKey key;
};

// The component of the result box's sprite.
struct ResultBoxLayer {};

inline constexpr float kMessageBoxDepth = -0.9f;
inline constexpr float kResultBoxDepth = -0.8f;

// Whether the window shows: not hidden, and not opening or open 5 frames.
bool message_box_visible(const SceneTextBox& box);
MessageBoxKey message_box_key(const SceneTextBox& box);

// The 320 x 240 RGBA8 picture of the text box: the outline alone when it
// has one; else, without a list of text boxes, the speech window of the
// box's size at its place (cut at the screen's edges), with the line tints
// in mode 1; else the window with its text boxes; a transparent picture
// while the window does not show.
std::vector<std::uint8_t> render_text_box(const SceneTextBox& box, const font::Font& font,
                                          const std::optional<dialogue::WindowCorners>& corners);

// The message-box system (every frame, after the systems that change the
// text box): mode 2 removes the sprite; otherwise a new picture is drawn
// when the key changed, and the one sprite takes it (or is spawned).
// Nothing happens without MapScene or the data set.
Status message_box_system(engine::World& world);

// The result box shown: the running battle's, else the training's.
const dialogue::ResultBox* shown_result_box(const engine::World& world);

// The result-box system (every frame): without a result box, or without the
// result window's colours, no sprite; else the box is drawn when the sprite
// is new or the scene state changed.
Status result_box_system(engine::World& world);

}  // namespace kq::scene_view
