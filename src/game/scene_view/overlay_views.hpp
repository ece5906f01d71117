#pragma once
// The field's software-drawn screens over the 3D view: the map's message
// window (pick-ups, chests, the partner's messages) and the item box. Each
// is one 320 x 240 sprite, spawned when its screen opens, given a new
// picture while it changes and despawned when the screen goes. (The game
// menu's layer is field_menu.hpp's, the save screen's save_screen_view.hpp's.)

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "formats/text/box_animation.hpp"
#include "formats/text/font.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {

struct MessageWindow;

inline constexpr float kDialogueBoxDepth = -1.0f;
inline constexpr float kItemBoxDepth = -0.85f;

// A blank screen: 320 x 240 RGBA8, every byte 0.
std::vector<std::uint8_t> new_overlay_frame();

// What the message window's picture is drawn from.
struct DialogueKey {
    font::TextLayer layer;
    BoxRect rect;
    std::optional<BoxRect> shown;
    bool settled = false;

    bool operator==(const DialogueKey&) const = default;
};

// The window is settled once its box has finished opening (and is not
// closing); until then it shows the outline of its rectangle of the frame.
bool window_settled(const MessageWindow& window);
DialogueKey dialogue_key(const MessageWindow& window);

// The message window's picture: an animating window as the grey outline of
// its rectangle of this frame (blank before its first step), a settled one
// as a message box of its layer at its rectangle, cut at the screen's edges.
std::vector<std::uint8_t> render_overlay_frame(const MessageWindow& window, const main::GameData& data);

struct DialogueBox {
    DialogueKey key;
};

// The message window's layer (every frame): drawn again only when its key
// changes; gone with the window.
Status dialogue_box_system(engine::World& world);

// The item box's layer (every frame while the box is open, a new picture
// each frame); gone with the box. A drawing error ends the frame with it and
// keeps the old picture.
struct ItemBoxLayer {};
Status item_box_layer_system(engine::World& world);

}  // namespace kq::scene_view
