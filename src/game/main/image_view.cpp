#include "game/main/image_view.hpp"

#include <fmt/format.h>

namespace kq::main {

std::string image_caption(std::string_view caption, std::uint32_t width, std::uint32_t height) {
    return fmt::format("{} • {}×{}", caption, width, height);
}

}  // namespace kq::main
