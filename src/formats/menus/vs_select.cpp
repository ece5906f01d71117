#include "formats/menus/vs_select.hpp"

#include <algorithm>

namespace kq::vs_select {

MenuCursor new_cursor(std::uint32_t count_a, std::uint32_t count_b) {
    const std::uint32_t fewer = std::min(count_a, count_b);
    MenuCursor c;
    c.last = fewer < 3 ? 0 : fewer < 5 ? 1 : 2;
    c.wait = 6;
    return c;
}

}  // namespace kq::vs_select
