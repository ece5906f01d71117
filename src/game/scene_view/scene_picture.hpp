#pragma once
// The field scene's picture: one 320 x 240 image that the scene's cameras
// draw into, shown in the window at three times its size with nearest
// filtering (the engine's WindowPicture), as the console showed its frame on
// a television. The picture's cameras work on stored colours: textures,
// vertex colours and blending mix the values themselves, as the console's
// GPU did, so that half-transparent screens darken by half and the models'
// colours modulate their textures as on the console.
//
// The picture is made of three layers, drawn in this order:
//   1. the background layer (render layer 1): the map's background picture
//      in its own pixels, seen through the background's 2D camera at the
//      scroll offset, and what lies flat on it (ground shadows);
//   2. the 3D view (render layer 0): characters, doors, map-object quads at
//      their depths and items, seen through the scene's 3D camera, whose
//      sub-view is the 320 x 240 window of the whole background's frame at
//      the scroll offset;
//   3. the overlay (render layer 2): full-screen 320 x 240 images of the
//      screens drawn in software (message box, result box, mood bubble,
//      menus, the pause screen), each a sprite centred on the overlay
//      camera, ordered by their z (the larger in front).
// A system that shows something in the scene puts it on one of these
// layers (an entity without RenderLayers is on the 3D view's), and a camera
// that draws into the picture takes `picture_camera`.

#include <cstdint>

#include "base/error.hpp"
#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/world.hpp"

namespace kq::scene_view {

inline constexpr std::uint32_t kPictureWidth = 320;
inline constexpr std::uint32_t kPictureHeight = 240;
inline constexpr std::uint32_t kPictureScale = 3;

inline constexpr unsigned kViewLayer = 0;
inline constexpr unsigned kBackgroundLayer = 1;
inline constexpr unsigned kOverlayLayer = 2;

// Camera orders within the picture.
inline constexpr int kBackgroundOrder = 0;
inline constexpr int kViewOrder = 10;
inline constexpr int kOverlayOrder = 20;

// The picture (resource): the image the scene's cameras render into.
struct ScenePicture {
    engine::Handle<engine::Image> image;
};

// The overlay layer's camera.
struct OverlayCamera {};

// Makes the picture once: its image, shown in the window, and the overlay
// layer's camera. Nothing happens when the picture exists already.
Status spawn_scene_picture(engine::World& world);

// The target of the picture's cameras (the window when there is no picture).
engine::RenderTarget picture_target(const engine::World& world);

// A camera of the picture: drawing into it on stored colours, in `order`,
// clearing its colour with `clear`.
engine::Camera picture_camera(const engine::World& world, int order, engine::ClearColorConfig clear);

}  // namespace kq::scene_view
