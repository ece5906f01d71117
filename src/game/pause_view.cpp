/*
 * Flips the shared `Pause` state on a press of Start and keeps one full-screen sprite in step with
 * it. The toggle works in the fixed step on the scene's pad words and its `frozen` flag; the view
 * works in Update and looks only at `Pause`, so the two never call each other.
 */
#include "game/pause_view.hpp"

#include <cstdio>
#include <string_view>
#include <vector>

#include "engine/assets.hpp"
#include "engine/input.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/menus/hud.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/pads.hpp"
#include "game/scene_view/scene_picture.hpp"

namespace kq::pause_view {

namespace {

void print(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

}  // namespace

void toggle_system(engine::World& world) {
    auto scene = world.resource_mut<scene_view::Overworld>();
    auto pause = world.resource_mut<Pause>();
    if (!scene || !pause) return;
    if (!pause->paused) {
        // A scene frozen by something else cannot be paused, so a later resume cannot lift a
        // freeze that the pause did not set.
        if ((scene->pad_pressed & kPadStart) == 0 || scene->frozen) return;
        pause->paused = true;
        // The Start that paused counts as already down, so holding it does not resume on the next
        // frame.
        pause->pad = scene->pad_held;
        scene->frozen = true;
        scene->sound_queue.push_back({kPauseBank, kPauseSound});
        print("Pause\n");
        return;
    }
    std::uint16_t word = 0;
    if (scene->walk_queue) {
        word = scene_view::take_walk_word(*scene->walk_queue);
    } else {
        const auto keys = world.resource<engine::ButtonInput<engine::KeyCode>>();
        const auto pads = world.resource<scene_view::Pads>();
        word = static_cast<std::uint16_t>(scene_view::read_pad_buttons(keys.ptr(), pads.ptr()));
    }
    // The edge is found by hand from two words in a row: Start must first be seen released, which
    // clears it in `pause->pad`, before a new press resumes.
    if ((word & kPadStart) != 0 && (pause->pad & kPadStart) == 0) {
        pause->paused = false;
        scene->frozen = false;
        scene->pad_held = word;
        scene->sound_queue.push_back({kPauseBank, kPauseSound});
        print("Pause over\n");
    }
    pause->pad = word;
}

Status view_system(engine::World& world) {
    const auto pause = world.resource<Pause>();
    std::vector<engine::Entity> layers;
    // The entities are collected first, so that none is despawned while the query is being walked.
    for (auto [e] : world.query<engine::Entity, engine::With<PauseLayer>>()) layers.push_back(e);
    if (!pause || !pause->paused) {
        for (const engine::Entity e : layers) world.despawn(e);
        return {};
    }
    // The picture is drawn once per pause; later frames find its layer and stop here.
    if (!layers.empty()) return {};
    const auto data = world.resource<main::GameData>();
    // Without game data the screen is still drawn, with an empty font and no caption.
    const font::Font blank;
    std::vector<std::uint8_t> picture =
        data ? hud::draw_pause(data->font, data->pause_caption) : hud::draw_pause(blank, {});
    KQ_TRY(engine::Image image, engine::Image::from_rgba8(hud::kWidth, hud::kHeight, std::move(picture)));
    const engine::Handle<engine::Image> handle = engine::assets<engine::Image>(world).add(std::move(image));
    engine::Transform at;
    at.translation = glm::vec3(0.0f, 0.0f, kLayerDepth);
    world.spawn(engine::Sprite{handle, engine::Color::white(), std::nullopt}, at,
                engine::RenderLayers::layer(scene_view::kOverlayLayer), PauseLayer{});
    return {};
}

void PausePlugin::build(engine::App& app) const {
    // A `Pause` that is already in the world keeps its values.
    if (!app.world().has_resource<Pause>()) app.insert_resource(Pause{});
    app.add_system(engine::FixedUpdate, toggle_system);
    app.add_system(engine::Update, view_system);
}

}  // namespace kq::pause_view
