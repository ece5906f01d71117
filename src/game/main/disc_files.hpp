#pragma once
// Reading whole files of the open disc image by their ISO 9660 path: the one
// way the game takes anything from the disc after start-up.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "disc/image.hpp"
#include "disc/index.hpp"

namespace kq::main {

// The bytes of the file at `path` (leading slashes ignored, ASCII letters
// compared without case). A path the index does not list gives the lookup's
// message ("disc file {} not found", normalised path); a failed read gives
// "{path}: {reason}" with the path as the caller spelt it. Reads on `image`
// must not overlap in time; nothing is cached.
Result<std::vector<std::uint8_t>> read_disc_file(disc::DiscImage& image, const disc::DiscIndex& index,
                                                 std::string_view path);

}  // namespace kq::main
