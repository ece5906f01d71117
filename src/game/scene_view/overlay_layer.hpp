#pragma once
// The screens of the scene picture's overlay (message box, result box,
// fishing's layers): each is one full-screen 320 x 240 sprite on the overlay
// layer, marked by its own component, at its own depth (the larger in
// front). These two helpers keep the one sprite of a marker.

#include <cstdint>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "engine/world.hpp"
#include "formats/text/dialogue.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/scene_picture.hpp"

namespace kq::scene_view {

// Gives the one sprite of `Marker` a new picture (its old one is released),
// or spawns the sprite at depth `z` on the overlay; more than one sprite are
// all replaced by a new one. A picture the engine cannot make from the bytes
// is returned as its error, and the sprites stay as they were.
template <typename Marker>
Status show_layer(engine::World& world, std::vector<std::uint8_t> rgba, float z, Marker marker) {
    KQ_TRY(engine::Image picture,
           engine::Image::from_rgba8(dialogue::kScreenWidth, dialogue::kScreenHeight, std::move(rgba)));
    engine::Assets<engine::Image>& images = engine::assets<engine::Image>(world);
    std::vector<engine::Entity> layers;
    for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) layers.push_back(e);
    if (layers.size() == 1) {
        auto sprite = world.get_mut<engine::Sprite>(layers[0]);
        auto held = world.get_mut<Marker>(layers[0]);
        if (sprite && held) {
            images.remove(sprite.get().image);
            sprite->image = images.add(std::move(picture));
            *held = std::move(marker);
            return {};
        }
    }
    for (const engine::Entity e : layers) {
        if (const auto* sprite = world.get<engine::Sprite>(e)) images.remove(sprite->image);
        world.despawn(e);
    }
    world.spawn(engine::Sprite{images.add(std::move(picture)), engine::Color::white(), std::nullopt},
                engine::Transform::from_xyz(0.0f, 0.0f, z), engine::RenderLayers::layer(kOverlayLayer),
                std::move(marker), SceneEntity{});
    return {};
}

// Despawns every sprite of `Marker` and releases its picture.
template <typename Marker>
void remove_layers(engine::World& world) {
    engine::Assets<engine::Image>& images = engine::assets<engine::Image>(world);
    std::vector<engine::Entity> layers;
    for (auto [e] : world.query<engine::Entity, engine::With<Marker>>()) layers.push_back(e);
    for (const engine::Entity e : layers) {
        if (const auto* sprite = world.get<engine::Sprite>(e)) images.remove(sprite->image);
        world.despawn(e);
    }
}

}  // namespace kq::scene_view
