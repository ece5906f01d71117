/*
 * Draws the message window and the item box into full-screen RGBA pictures and keeps one overlay
 * sprite for each. Every frame the two systems read the scene's resources, remove their layer when
 * its box is gone, and otherwise hand a picture to `show_layer`. The message window carries a
 * `DialogueKey` on its sprite, so an unchanged window costs a comparison and no drawing. The item
 * box has no such key and is drawn anew each time.
 */
#include "game/scene_view/overlay_views.hpp"

#include <algorithm>
#include <fmt/format.h>

#include "formats/menus/item_box.hpp"
#include "formats/text/dialogue.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::scene_view {

namespace {

// Four bytes a pixel: 320 x 240 x 4 = 307200.
constexpr std::size_t kFrameBytes = std::size_t{dialogue::kScreenWidth} * dialogue::kScreenHeight * 4;

std::optional<dialogue::WindowCorners> corners_of(const main::GameData& data) { return data.icons_4x4; }

// The one entity of a marker, or none when there are none or several.
template <typename Marker>
std::optional<engine::Entity> single(engine::World& world) {
    std::optional<engine::Entity> found;
    std::size_t count = 0;
    for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) {
        found = e;
        ++count;
    }
    // Several sprites count as none, so the caller finds no key to match and goes on to
    // `show_layer`, which replaces them all with one.
    return count == 1 ? found : std::nullopt;
}

// Pastes a w x h picture at (x, y); rows and columns off the screen are left out.
void paste(std::vector<std::uint8_t>& frame, const std::vector<std::uint8_t>& box, std::int32_t x, std::int32_t y,
           std::int32_t w, std::int32_t h) {
    // The copy below trusts w and h for its offsets, so a picture whose byte count does not match
    // them is not drawn at all.
    if (w <= 0 || h <= 0 || box.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) return;
    for (std::int64_t row = 0; row < h; ++row) {
        const std::int64_t to_row = std::int64_t{y} + row;
        if (to_row < 0 || to_row >= dialogue::kScreenHeight) continue;
        // `first` and `last` bound the visible columns of the box. With w = 50, x = -10 gives 10
        // to 50, landing at screen column 0, and x = 300 gives 0 to 20. The 64-bit sums keep
        // extreme positions from overflowing.
        const std::int64_t first = std::max<std::int64_t>(0, -std::int64_t{x});
        const std::int64_t last = std::min<std::int64_t>(w, std::int64_t{dialogue::kScreenWidth} - x);
        if (first >= last) continue;
        const std::uint8_t* from = box.data() + (row * w + first) * 4;
        std::uint8_t* to = frame.data() + (to_row * dialogue::kScreenWidth + x + first) * 4;
        std::copy(from, from + (last - first) * 4, to);
    }
}

}  // namespace

std::vector<std::uint8_t> new_overlay_frame() { return std::vector<std::uint8_t>(kFrameBytes, 0); }

bool window_settled(const MessageWindow& window) {
    // A box that is animating but not closing counts as settled from step 5. A closing one stays
    // unsettled for as long as it animates.
    return window.box.state != kBoxAnimating || (!window.box.closing && window.box.step >= 5);
}

DialogueKey dialogue_key(const MessageWindow& window) {
    // A settled window leaves `shown` out of the key, because its picture no longer depends on it;
    // a change there then causes no redraw.
    return DialogueKey{window.layer, window.rect, window_settled(window) ? std::nullopt : window.shown,
                       window_settled(window)};
}

std::vector<std::uint8_t> render_overlay_frame(const MessageWindow& window, const main::GameData& data) {
    if (!window_settled(window)) {
        if (!window.shown) return new_overlay_frame();
        const BoxRect& r = *window.shown;
        // The outline takes inclusive corners, hence the - 1: x = 10 with w = 100 ends at column
        // 109.
        return dialogue::render_frame_rect(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1);
    }
    std::vector<std::uint8_t> frame = new_overlay_frame();
    const BoxRect& r = window.rect;
    if (r.w <= 0 || r.h <= 0) return frame;
    dialogue::MessageBoxLayout layout;
    layout.width = r.w;
    layout.height = r.h;
    layout.line_count = 4;
    layout.layer = window.layer;
    paste(frame, dialogue::render_message_box(data.font, corners_of(data), layout), r.x, r.y, r.w, r.h);
    return frame;
}

Status dialogue_box_system(engine::World& world) {
    const auto map = world.resource<MapScene>();
    const auto data = world.resource<main::GameData>();
    if (!map || !data) return {};
    if (!map->message_window) {
        remove_layers<DialogueBox>(world);
        return {};
    }
    DialogueKey key = dialogue_key(*map->message_window);
    // The key is compared before anything is rendered, so the cost of drawing falls only on frames
    // where the window differs.
    if (const auto one = single<DialogueBox>(world)) {
        if (const auto* shown = world.get<DialogueBox>(*one); shown && shown->key == key) return {};
    }
    const Status shown = show_layer(world, render_overlay_frame(*map->message_window, *data), kDialogueBoxDepth,
                                    DialogueBox{std::move(key)});
    // The failure is printed and the system still succeeds. The old sprite keeps its old key, so
    // the next frame finds a mismatch and tries again.
    if (!shown) print_error(fmt::format("kq-game: message window: {}\n", shown.error().message));
    return {};
}

Status item_box_layer_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const auto map = world.resource<MapScene>();
    if (!scene || !data) return {};
    // The layer also goes when there is no map, since the box is drawn with the map's VRAM.
    if (!scene->item_box || !map) {
        remove_layers<ItemBoxLayer>(world);
        return {};
    }
    // A rendering error is returned to the caller, whereas a failure of `show_layer` below is only
    // printed.
    KQ_TRY(std::vector<std::uint8_t> picture,
           item_box::render(*scene->item_box, scene->script_machine.state.game.inventory, data->item_box_tables,
                            data->font, map->vram));
    const Status shown = show_layer(world, std::move(picture), kItemBoxDepth, ItemBoxLayer{});
    if (!shown) print_error(fmt::format("kq-game: item box: {}\n", shown.error().message));
    return {};
}

}  // namespace kq::scene_view
