#pragma once
// The image viewer of the TIM and map viewers: the picture they show and its
// caption, kept as a run resource, and the set-up that puts it on screen.

#include <string>
#include <string_view>

#include "base/error.hpp"
#include "engine/world.hpp"
#include "game/record/record.hpp"

namespace kq::main {

struct ViewedImage {
    record::RgbaFrame image;
    std::string caption;  // "{mode caption} • {width}×{height}"
};

std::string image_caption(std::string_view caption, std::uint32_t width, std::uint32_t height);

// The image viewer's set-up (Startup): a 2D camera, and the viewed image as a
// sprite in the middle of the window, scaled by image_view_scale.
Status image_view_setup(engine::World& world);

}  // namespace kq::main
