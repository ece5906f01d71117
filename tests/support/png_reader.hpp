#pragma once
// Reads PNG files as 8-bit RGBA for comparisons in tests (libpng).

#include <string>

#include "base/error.hpp"
#include "support/tim_builder.hpp"

namespace kq::test {

// Any PNG (palette, grey, RGB, with or without alpha) converted to RGBA.
Result<RgbaPicture> read_png_rgba(const std::string& path);

}  // namespace kq::test
