// The game menu and fishing: the menu opens with the cursor on the Fish
// entry where the map has fishing, Cross there takes the rod out, a locked
// Fish entry refuses, Triangle cancels; a closed menu goes.
#include <gtest/gtest.h>

#include "disc/index.hpp"
#include "engine/world.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/field_menus.hpp"
#include "game/scene_view/overworld.hpp"
#include "support/disc_builder.hpp"
#include "support/fishing_builder.hpp"

namespace kq::scene_view {
namespace {

using pad::kPadCross;
using pad::kPadTriangle;

// One row of the table. The loop builds a new disc, scene and world for each row, so no row sees
// the state another left behind.
struct MenuCase {
    const char* name;
    bool fishing;
    bool bait;
    std::uint16_t pad;
    // Compared exactly with stdout. Empty also means that the press is refused, and the checks on
    // the held frame and the open menu follow from that.
    std::string trace;  // after the opening line
    bool rod_out;
};

TEST(FieldMenu, OpensChoosesAndGoes) {
    const std::vector<MenuCase> cases = {
        {"Cross on the Fish entry", true, true, kPadCross, "Menu: Fish\nFishing: the rod out (rod 2)\n", true},
        {"no bait: the Fish entry is locked", true, false, kPadCross, "", false},
        {"Triangle", true, true, kPadTriangle, "Menu: 7\n", false},
        {"no fishing: the cursor on the first entry", false, true, kPadCross, "Menu: Item\n", false},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.name);
        disc::DiscImage image = test::open_bytes(test::DiscBuilder{}.build().image).value();
        // The index is built from the image before the next statement moves the image away.
        disc::DiscIndex index = disc::build_index(image).value();
        main::GameData data{.image = std::move(image), .index = std::move(index)};
        data.item_box_tables = test::fishing_item_tables();
        Overworld scene = Overworld::create(MapField{}, std::nullopt);
        if (c.fishing) scene.fishing = fishing::build_entry(test::fishing_data(), 6);
        // Slot 0 holds one item either way, so the locked row differs by the item's type and not
        // by its amount.
        scene.script_machine.state.game.inventory.types[0] = c.bait ? 0x26 : 0x01;
        scene.script_machine.state.game.inventory.amounts[0] = 1;
        // The opening line prints this time, hence the 08:00 expected below.
        scene.script_machine.state.game.clock.hour = 8;
        scene.script_machine.state.game.clock.minute = 0;

        engine::World world;
        MenuFrame f{world, scene, &data};
        testing::internal::CaptureStdout();
        open_game_menu(f);
        ASSERT_TRUE(scene.game_menu.has_value());
        scene.game_menu->cues.push_back(0x7f);  // a marker: a second opening would make a new menu
        open_game_menu(f);
        EXPECT_EQ(scene.game_menu->cues.back(), 0x7f) << "one menu at a time";
        // The marker goes before the step, so it can't pass for one of the menu's own cues in the
        // last check.
        scene.game_menu->cues.pop_back();
        EXPECT_EQ(scene.menu_open, 1);
        scene.pad_pressed = c.pad;
        const Result<bool> held = game_menu_step(f);
        // Tests only that the step succeeded; its bool is read through *held below.
        ASSERT_TRUE(held);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Menu: opened at 08:00\n" + c.trace);
        // Triangle counts as chosen too, since it prints "Menu: 7". Only the no bait row has an
        // empty trace: there *held must be true and the menu still open.
        const bool chosen = !c.trace.empty();
        EXPECT_EQ(*held, !chosen) << "an open menu holds the frame";
        EXPECT_EQ(scene.game_menu.has_value(), !chosen) << "a menu without its window animation goes at once";
        // With no fishing entry the left side is false, and rod_out is not read.
        EXPECT_EQ(scene.fishing && scene.fishing->rod_out, c.rod_out);
        EXPECT_FALSE(scene.sound_cues.empty()) << "the menu's cues reach the scene";
    }
}

}  // namespace
}  // namespace kq::scene_view
