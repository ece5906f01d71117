/*
 * Puts one finished picture on screen: the set-up reads the ViewedImage resource, turns its pixels
 * into an engine image and spawns a sprite for it.
 */
#include "game/main/image_view.hpp"

#include <fmt/format.h>

#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "game/main/screenshot.hpp"

namespace kq::main {

std::string image_caption(std::string_view caption, std::uint32_t width, std::uint32_t height) {
    return fmt::format("{} • {}×{}", caption, width, height);
}

Status image_view_setup(engine::World& world) {
    world.spawn(engine::Camera{}, engine::Projection::orthographic(), engine::Transform{});
    const auto view = world.resource<ViewedImage>();
    // Without a viewed image the camera alone is spawned, and that counts as success.
    if (!view) return {};
    const record::RgbaFrame& picture = view->image;
    KQ_TRY(engine::Image image, engine::Image::from_rgba8(picture.width, picture.height, picture.rgba));
    const engine::Handle<engine::Image> handle = engine::assets<engine::Image>(world).add(std::move(image));
    // One factor serves both sides, so the picture keeps its proportions.
    const float scale = image_view_scale(picture.width, picture.height);
    world.spawn(engine::Sprite{handle, engine::Color::white(),
                               glm::vec2(static_cast<float>(picture.width) * scale,
                                         static_cast<float>(picture.height) * scale)},
                engine::Transform{});
    return {};
}

}  // namespace kq::main
