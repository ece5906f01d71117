// The battle command menu's rows under the mouse.

#include "formats/battle/command_menu.hpp"

#include <gtest/gtest.h>

namespace kq::command_menu {
namespace {

// Slid in fully (steps 7): the band runs over x 20..52; with four rows, row
// u holds y strictly between 54 - 14 (u - 1) and 69 - 14 (u - 1).
TEST(CommandMenuHit, RowsFromTheBottomInsideTheBand) {
    const struct {
        dialogue::Point point;
        bool pressed;
        MenuHit hit;
    } cases[] = {
        {{30, 60}, false, {0, 1}}, {{30, 55}, false, {0, 1}}, {{30, 54}, false, {1, 2}},  // rows overlap by one
        {{30, 68}, false, {0, 1}}, {{30, 69}, false, {2, 0}}, {{30, 41}, false, {1, 2}}, {{30, 13}, false, {1, 4}},
        {{30, 12}, false, {2, 0}}, {{20, 60}, false, {0, 1}}, {{52, 60}, false, {0, 1}}, {{19, 60}, false, {2, 0}},
        {{53, 60}, false, {2, 0}}, {{30, 60}, true, {2, 0}},  // pressed: the test starts at row 2
        {{30, 45}, true, {1, 2}},
    };
    for (const auto& c : cases) {
        CommandMenu menu{.x_step = 7, .y_step = 7, .rows = 4};
        menu.highlighted = 1;
        EXPECT_EQ(hit_test(menu, c.point, c.pressed), c.hit) << c.point.x << ", " << c.point.y << " " << c.pressed;
        EXPECT_EQ(menu.highlighted, c.hit.code == 2 ? 1 : c.hit.row);
    }
    CommandMenu one{.x_step = 7, .y_step = 7, .rows = 1};
    EXPECT_EQ(hit_test(one, {30, 40}, false), MenuHit{}) << "fewer than two rows";
    // Sliding in, the band moves with the edges: at steps 0 it is x -32..0.
    CommandMenu sliding{.rows = 4};
    EXPECT_EQ(hit_test(sliding, {-10, 60}, false), (MenuHit{1, 1}));
    EXPECT_EQ(hit_test(sliding, {1, 60}, false), MenuHit{});
}

}  // namespace
}  // namespace kq::command_menu
