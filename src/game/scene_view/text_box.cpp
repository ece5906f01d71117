/*
 * Turns the map scene's text-box record into pictures on the overlay. anchor_system collects the
 * camera, the scroll and the scene flags, and step_anchor then changes the record: the pointer
 * first, then the queued text, then the settled flag, so that later parts see what earlier ones
 * did in the same frame. message_box_system boils the record down to a key and calls
 * render_text_box when the key on the sprite differs. The result box takes a path of its own, from
 * the battle or training record in Overworld to a separate layer.
 */
#include "game/scene_view/text_box.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/psx/zendrak.hpp"
#include "formats/text/box_animation.hpp"
#include "game/main/game_data.hpp"
#include "game/props/puppet.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overlay_layer.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"

namespace kq::scene_view {

using engine::Entity;

namespace {

constexpr std::int32_t kPointerSide = 10;
constexpr std::int32_t kPointOffset = -5;

// Casting a double outside the target's range is undefined in C++, so both ends are clamped first;
// NaN has its own test because it fails both comparisons. The cut is toward zero: -3.7 gives -3.
std::int32_t truncate_saturated(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// An invisible pointer holds nothing up; a visible one lets the text through from open frame 5, so
// at 4 the text still waits.
bool pointer_ready(const PointerBox& p) { return p.opening == 0 && (p.visible == 0 || p.open_frames >= 5); }

}  // namespace

Status step_anchor(SceneTextBox& box, const AnchorInputs& in) {
    // This return comes before the counter at the end, so `frames` stands still without a text
    // box.
    if (box.mode == kTextBoxNone) return {};
    PointerBox& pointer = box.pointer;

    // 2. The pending anchor.
    if (box.anchor.kind != kAnchorNone) {
        // Copied and cleared before the point is looked up: the request is spent even when the
        // lookup fails, and the next frame does not try it again.
        const AnchorRequest request = box.anchor;
        box.anchor.kind = kAnchorNone;
        std::optional<map::Vec3d> point;
        double offset = 0;
        // The low bit of the kind picks the world point; without it the request names a figure,
        // and if that figure is not found `point` stays empty.
        if ((request.kind & 1u) != 0) {
            point = map::Vec3d{double(request.point[0]), double(request.point[1]), double(request.point[2])};
            offset = kPointOffset;
        } else if (in.figure) {
            KQ_TRY(point, in.figure(request.figure));
        }
        // From here a missing or unprojectable point leaves the pointer invisible with its old x
        // and y, though its size is still set.
        pointer.visible = 0;
        if (point) {
            if (const auto seen = map::project_to_image(in.camera, *point)) {
                pointer.visible = 1;
                // The scroll is stored unsigned but counts as signed: 0xFFFFFFF0 is -16, so a
                // figure projected to x 100 lands at 116.
                pointer.x = truncate_saturated(offset + (*seen)[0] - static_cast<std::int32_t>(in.scroll[0]));
                pointer.y = truncate_saturated(offset + (*seen)[1] - static_cast<std::int32_t>(in.scroll[1]));
            }
        }
        pointer.width = kPointerSide;
        pointer.height = kPointerSide;
    }

    // 3. The pointer's animation: while it opens, its steps are its open frames.
    if (const auto rect = step_box_animation(pointer.animation)) pointer.rect = rect;
    // Read after the animation took its step: step 4 leaves the pointer opening with 4 open
    // frames, while step 5 ends the opening and satisfies pointer_ready in this same frame. A
    // closing animation leaves open_frames as it was.
    if (pointer.animation.state == kBoxAnimating) {
        const bool opening = !pointer.animation.closing && pointer.animation.step < 5;
        pointer.opening = opening ? 1 : 0;
        if (!pointer.animation.closing) pointer.open_frames = pointer.animation.step;
    }

    // 4. The queued text.
    if (box.queued) {
        // A delay of 2 takes two frames to run down, so the text takes over in the third at the
        // earliest, later if the pointer is not ready.
        if (box.queued_delay > 0) {
            --box.queued_delay;
        } else if (pointer_ready(pointer)) {
            box.current = box.queued;
            box.queued.reset();
            box.mode = 0;
            box.frames = 0;
        }
    }

    // 5. Settled: nothing pending, the text shown, the scene free for it.
    const bool settled = box.anchor.kind == kAnchorNone && pointer_ready(pointer) && !box.queued && box.current &&
                         box.hidden == 0 && !in.menu_open && in.head_event_flag == 1;
    // Worked out anew in each frame, not latched: an opened menu or another queued text takes the
    // flag back.
    box.settled = settled ? 1 : 0;
    // A text swapped in above therefore ends its first frame at 1. The counter has 16 bits and
    // goes from 65535 back to 0.
    box.frames = static_cast<std::uint16_t>(box.frames + 1);
    return {};
}

Status anchor_system(engine::World& world) {
    if (scene_held(world)) return {};
    const auto scene = world.resource<Overworld>();
    auto map = world.resource_mut<MapScene>();
    if (!scene || !map || map.get().text_box.mode == kTextBoxNone) return {};
    AnchorInputs inputs;
    inputs.camera = map.get().camera;
    inputs.scroll = map.get().scroll;
    inputs.menu_open = scene->menu_open != 0;
    inputs.head_event_flag = scene->substate.head_event_flag;
    // The first model tagged with the slot answers. No match gives an empty result, which hides
    // the pointer, while a bone that cannot be placed is an error. The lambda holds `world` by
    // reference, so it must not be kept beyond this call.
    inputs.figure = [&world](std::uint8_t slot) -> Result<std::optional<map::Vec3d>> {
        for (auto [puppet, tag] : world.query<const puppet::Puppet, const SceneModelTag>()) {
            if (tag.slot != slot) continue;
            KQ_TRY(const model::Vec3d at, zendrak::bone_position(puppet.model, 1));
            return std::optional<map::Vec3d>(at);
        }
        return std::optional<map::Vec3d>();
    };
    return step_anchor(map->text_box, inputs);
}

bool message_box_visible(const SceneTextBox& box) { return box.hidden == 0 && (!box.opening || box.open_frames >= 5); }

// The box's place, size, layer and entries are not part of the key, so a change to them reaches
// the screen only when a key field such as `revision` changes too.
MessageBoxKey message_box_key(const SceneTextBox& box) {
    MessageBoxKey key;
    key.mode = box.mode;
    // Outside mode 1 the tints stay zero in the key, so changing them there causes no redraw.
    if (box.mode == 1) key.line_tints = box.line_tints;
    key.outline = box.outline;
    key.outline_rect = box.outline_rect;
    key.revision = box.revision;
    key.visible = message_box_visible(box);
    return key;
}

std::vector<std::uint8_t> render_text_box(const SceneTextBox& box, const font::Font& font,
                                          const std::optional<dialogue::WindowCorners>& corners) {
    constexpr std::size_t kBytes = std::size_t{dialogue::kScreenWidth} * dialogue::kScreenHeight * 4;
    // Tested before visibility, so an outline shows even for a hidden or still opening box.
    if (box.outline) {
        const auto& r = box.outline_rect;
        return dialogue::render_frame_rect(r[0], r[1], r[2], r[3]);
    }
    std::vector<std::uint8_t> screen(kBytes, 0);
    if (!message_box_visible(box)) return screen;
    if (box.entries && box.hidden == 0) {
        return dialogue::render_text_boxes(
            font, corners, dialogue::TextBoxes{{box.x, box.y, box.width, box.height}, box.layer, *box.entries});
    }
    dialogue::MessageBoxLayout layout;
    layout.width = box.width;
    layout.height = box.height;
    layout.line_count = 3;
    layout.layer = box.layer;
    if (box.mode == 1) layout.line_tints = std::vector<std::uint64_t>(box.line_tints.begin(), box.line_tints.end());
    const std::vector<std::uint8_t> window = dialogue::render_message_box(font, corners, layout);
    // Negative sizes count as 0, so the product below cannot go negative and turn into a huge
    // size. A window of any other byte count is not pasted, as the row copy relies on exactly w *
    // h pixels.
    const std::int64_t w = std::max(box.width, 0);
    const std::int64_t h = std::max(box.height, 0);
    if (window.size() != static_cast<std::size_t>(w * h * 4)) return screen;
    // Pasted at (x, y), cut at the screen's edges.
    for (std::int64_t row = 0; row < h; ++row) {
        const std::int64_t y = std::int64_t{box.y} + row;
        if (y < 0 || y >= dialogue::kScreenHeight) continue;
        // The part of the row inside the 320 columns: x -10 with width 100 copies window columns
        // 10 to 99 to the left edge, x 300 copies columns 0 to 19, and x 330 leaves nothing.
        const std::int64_t first = std::max<std::int64_t>(0, -std::int64_t{box.x});
        const std::int64_t last = std::min<std::int64_t>(w, std::int64_t{dialogue::kScreenWidth} - box.x);
        if (first >= last) continue;
        const std::uint8_t* from = window.data() + (row * w + first) * 4;
        std::uint8_t* to = screen.data() + (y * dialogue::kScreenWidth + box.x + first) * 4;
        std::copy(from, from + (last - first) * 4, to);
    }
    return screen;
}

namespace {

std::optional<dialogue::WindowCorners> corners_of(const main::GameData& data) { return data.icons_4x4; }

}  // namespace

Status message_box_system(engine::World& world) {
    const auto map = world.resource<MapScene>();
    const auto data = world.resource<main::GameData>();
    if (!map || !data) return {};
    const SceneTextBox& box = map->text_box;
    if (box.mode == kTextBoxNone) {
        remove_layers<MessageBox>(world);
        return {};
    }
    const MessageBoxKey key = message_box_key(box);
    std::size_t count = 0;
    bool same = false;
    for (auto [shown] : world.query<const MessageBox>()) {
        ++count;
        same = shown.key == key;
    }
    // `same` holds the last sprite's answer, so it counts only when there is exactly one sprite;
    // with several the layer is shown anew.
    if (count == 1 && same) return {};
    return show_layer(world, render_text_box(box, data->font, corners_of(*data)), kMessageBoxDepth, MessageBox{key});
}

// The pointer leads into the Overworld resource and is good only while that record stays in place.
// A battle that is not running is passed over, and the training gets its turn.
const dialogue::ResultBox* shown_result_box(const engine::World& world) {
    const auto scene = world.resource<Overworld>();
    if (!scene) return nullptr;
    if (scene->battle && scene->battle->running && scene->battle->result_box) return &*scene->battle->result_box;
    if (scene->training && scene->training->result_box) return &*scene->training->result_box;
    return nullptr;
}

Status result_box_system(engine::World& world) {
    const auto scene = world.resource<Overworld>();
    const auto data = world.resource<main::GameData>();
    const dialogue::ResultBox* record = shown_result_box(world);
    // A record can come only from an existing Overworld, so past this test `scene` can be used
    // without a check of its own.
    if (!record || !data || data->result_window_colours.empty()) {
        remove_layers<ResultBoxLayer>(world);
        return {};
    }
    bool shown = false;
    for (auto [e] : world.query<Entity, engine::With<ResultBoxLayer>>()) shown = shown || !e.is_null();
    // Only a change of the scene state redraws a box already on screen; new VRAM contents alone do
    // not.
    if (shown && !scene.is_changed()) return {};
    const auto map = world.resource<MapScene>();
    const vram::Vram* vram = map ? &map->vram : &data->vram;
    std::vector<std::uint8_t> picture =
        dialogue::render_result_box(*record, data->font, data->result_window_colours, corners_of(*data), vram,
                                    scene->script_machine.state.game.money);
    return show_layer(world, std::move(picture), kResultBoxDepth, ResultBoxLayer{});
}

}  // namespace kq::scene_view
