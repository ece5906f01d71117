#pragma once
// The image viewer of the TIM and map viewers: the picture they show and its
// caption, kept as a run resource for the display system.

#include <string>
#include <string_view>

#include "game/record/record.hpp"

namespace kq::main {

struct ViewedImage {
    record::RgbaFrame image;
    std::string caption;  // "{mode caption} • {width}×{height}"
};

std::string image_caption(std::string_view caption, std::uint32_t width, std::uint32_t height);

}  // namespace kq::main
