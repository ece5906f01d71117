/*
 * Sets up the shared image that the scene's cameras draw into, and hands out cameras aimed at it.
 * The image is held in a resource that doubles as the mark that the setup has run.
 */
#include "game/scene_view/scene_picture.hpp"

#include "engine/transform.hpp"

namespace kq::scene_view {

Status spawn_scene_picture(engine::World& world) {
    if (world.has_resource<ScenePicture>()) return {};
    const engine::Handle<engine::Image> image =
        engine::add_window_picture(world, kPictureWidth, kPictureHeight, kPictureScale);
    // Must come before the overlay camera is made: picture_camera looks this resource up through
    // picture_target, and without it the camera would draw to the window.
    world.insert_resource(ScenePicture{image});
    // The overlay's screens are 320 x 240 sprites centred on its camera.
    world.spawn(picture_camera(world, kOverlayOrder, engine::ClearColorConfig::none()),
                engine::Projection::orthographic(), engine::Transform{}, engine::RenderLayers::layer(kOverlayLayer),
                OverlayCamera{});
    return {};
}

engine::RenderTarget picture_target(const engine::World& world) {
    const auto picture = world.resource<ScenePicture>();
    return picture ? engine::RenderTarget::to_image(picture->image) : engine::RenderTarget::window();
}

engine::Camera picture_camera(const engine::World& world, int order, engine::ClearColorConfig clear) {
    engine::Camera camera;
    camera.order = order;
    camera.target = picture_target(world);
    camera.clear = clear;
    camera.stored_colours = true;
    return camera;
}

}  // namespace kq::scene_view
