#pragma once
// PNG writing (libpng): 8-bit RGBA, rows from the top.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace kq::engine {

// The PNG file's bytes. Fails when a side is 0 or the pixel count does not
// match.
Result<std::vector<std::uint8_t>> encode_png_rgba(std::uint32_t width, std::uint32_t height,
                                                  std::span<const std::uint8_t> rgba);
// Creates (or replaces) the file at `path`; the system's reason on failure.
Status write_png_rgba(const std::string& path, std::uint32_t width, std::uint32_t height,
                      std::span<const std::uint8_t> rgba);

}  // namespace kq::engine
