/*
 * Runs the naming entry in two halves: the fixed-step system changes the NamingState held in the
 * Overworld resource, and the per-frame system turns that state into a sprite. A step goes through
 * request, pads, windows, closing and input in that order and returns early where nothing further
 * is due. The optional entry marks the screen as open for both halves, so it stays set after a
 * name is accepted until the windows have closed.
 */
#include "game/story/naming_view.hpp"

#include <cstdio>
#include <fmt/format.h>

#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/menus/naming_view.hpp"
#include "formats/text/text.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/field.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/scene_view/trace.hpp"

namespace kq::naming_view {

namespace {

// One filled grid is enough. With both empty the input is skipped and no sprite is drawn, though
// the entry itself stays open.
bool has_tables(const main::GameData& data) {
    return !data.naming_tables.grids[0].empty() || !data.naming_tables.grids[1].empty();
}

}  // namespace

void naming_step_system(engine::World& world) {
    auto scene_handle = world.resource_mut<scene_view::Overworld>();
    auto map_handle = world.resource_mut<scene_view::MapScene>();
    auto data_handle = world.resource_mut<main::GameData>();
    if (!scene_handle || !map_handle || !data_handle) return;
    scene_view::Overworld& scene = *scene_handle;
    // Bypassing change detection keeps this per-step access from marking the game data as changed;
    // the name stored below goes in unmarked too.
    main::GameData& data = data_handle.bypass_change_detection();
    NamingState& state = scene.naming;

    // Opening.
    if (scene_view::NamingRequest& request = map_handle->naming_request; request.pending) {
        // Cleared first, so one request opens the screen once; left pending, it would call open
        // again at the next step.
        request.pending = false;
        // Bit 0 alone picks whose name it is: flags 3 means the partner, flags 2 the tamer.
        const bool partner = (request.flags & 1u) != 0;
        const std::optional<std::vector<std::uint8_t>>& stored = partner ? data.partner_name : data.tamer_name;
        scene_view::print_out(fmt::format("Naming: the {} (flags {})\n", partner ? "partner" : "tamer", request.flags));
        open(state, stored.value_or(std::vector<std::uint8_t>{}), request.flags);
    }
    if (!state.entry) return;

    take_pads(state, scene.pad_held);
    step_windows(state);
    // Once finished, the later steps end in this branch: the input is not read again, while the
    // windows go on being stepped above until they are closed.
    if (state.finished) {
        if (!windows_closed(state)) return;
        state.entry.reset();
        vm::ScriptMachine& thread = scene.script_machine;
        // The thread is released only from this very wait; one waiting for something else keeps
        // its wait.
        if (thread.wait == vm::WaitState::HostRoutine && thread.wait_arg == scene_view::kNamingRoutine) {
            thread.wait = vm::WaitState::Running;
        }
        return;
    }
    if (!has_tables(data) || input_waits(state)) return;

    naming::NamingPads pads{state.pressed, state.held, state.rearm};
    const std::optional<std::vector<std::uint8_t>> name = naming::handle_input(*state.entry, data.naming_tables, pads);
    // handle_input works on the local pads, so the rearm value is copied back for the next step to
    // start from.
    state.rearm = pads.rearm;
    // The scene's cue codes carry the bank slot (0) low and the code high.
    for (const std::uint8_t cue : state.entry->cues) scene.sound_cues.push_back(static_cast<std::uint16_t>(cue << 8));
    // Cue 5, for example, was queued as 0x0500. The list is emptied so that the next step does not
    // queue it again, and this comes before the return below because cues also arise on steps that
    // give no name.
    state.entry->cues.clear();
    if (!name) return;
    scene_view::print_out(
        fmt::format("Naming: {}\n", text::plain_list(std::span<const std::vector<std::uint8_t>>(&*name, 1))));
    (state.partner != 0 ? data.partner_name : data.tamer_name) = *name;
    finish(state);
}

Status naming_draw_system(engine::World& world) {
    std::optional<engine::Entity> layer;
    for (auto [e] : world.query<engine::Entity, engine::With<NamingLayer>>()) layer = e;
    const auto scene = world.resource<scene_view::Overworld>();
    const auto data = world.resource<main::GameData>();
    const bool shown = scene && data && scene->naming.entry && has_tables(*data);
    if (!shown) {
        if (layer) world.despawn(*layer);
        return {};
    }
    const NamingState& state = scene->naming;
    const scene_view::BoxRect& a = state.windows[0].shown;
    font::TextLayer text;
    const naming::NamingWindow window{{a.x, a.y, a.w, a.h}, false};
    std::vector<std::uint8_t> rgba = naming::render(*state.entry, data->naming_tables, text, window, data->font);
    KQ_TRY(engine::Image image,
           engine::Image::from_rgba8(scene_view::kPictureWidth, scene_view::kPictureHeight, std::move(rgba)));
    auto& images = engine::assets<engine::Image>(world);
    // An existing layer has its image overwritten through the same handle, so entity and sprite
    // stay as they are while the entry is rendered afresh.
    if (layer) {
        if (const engine::Sprite* sprite = world.get<engine::Sprite>(*layer)) {
            if (engine::Image* at = images.get_mut(sprite->image)) *at = std::move(image);
            return {};
        }
    }
    const auto handle = images.add(std::move(image));
    world.spawn(engine::Sprite{handle, engine::Color::white(),
                               glm::vec2(scene_view::kPictureWidth, scene_view::kPictureHeight)},
                engine::Transform::from_xyz(0.0f, 0.0f, kNamingDepth),
                engine::RenderLayers::layer(scene_view::kOverlayLayer), NamingLayer{});
    return {};
}

void NamingViewPlugin::build(engine::App& app) const {
    app.add_system(engine::FixedUpdate, naming_step_system).in_set(scene_view::kFieldSet);
    app.add_system(engine::Update, naming_draw_system);
}

}  // namespace kq::naming_view
