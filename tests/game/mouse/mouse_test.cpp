// The mouse system tick by tick: scripted steps, clicks on and beside the
// tamer, walks that arrive, stall or turn, held drags, the wheels, the
// buttons by context and the clicks offered to open screens; and the field's
// game menu taking clicks in a world.

#include "game/mouse/mouse.hpp"

#include <cmath>
#include <gtest/gtest.h>

#include "disc/index.hpp"
#include "engine/app.hpp"
#include "formats/menus/game_menu.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/pads.hpp"
#include "support/disc_builder.hpp"

namespace kq::mouse {
namespace {

// One tick: where the tamer stands (none: not there), whether the field is
// free, and what the tick gives.
struct Tick {
    std::optional<PointD> tamer;
    bool free = true;
    std::uint16_t pad = 0;
    std::string lines;
};

void run_ticks(const std::string& script, const std::vector<Tick>& ticks, MouseState* out = nullptr,
               std::array<std::int32_t, 2> offset = {0, 0}) {
    MouseState state;
    auto steps = parse_steps(script);
    ASSERT_TRUE(steps) << steps.error().message;
    state.steps.emplace(steps->begin(), steps->end());
    for (std::size_t i = 0; i < ticks.size(); ++i) {
        SCOPED_TRACE(fmt::format("tick {}", i + 1));
        const Tick& t = ticks[i];
        MouseScene scene;
        scene.scene = true;
        scene.free_field = t.free;
        scene.tamer = t.tamer;
        scene.offset = offset;
        std::string lines;
        EXPECT_EQ(tick(state, scene, lines), t.pad);
        EXPECT_EQ(lines, t.lines);
    }
    if (out) *out = std::move(state);
}

constexpr PointD kTamer{100, 100};

TEST(MouseTicks, AClickBesideTheTamerWalksAndOnHimPressesCross) {
    // 14 pixels right of his point is outside his box: a walk.
    run_ticks("1:at/114/100,1:left", {{kTamer, true, 0x2000,
                                       "Mouse: tick 1: At((114, 100))\nMouse: tick 1: Left\n"
                                       "Mouse: walking from [100.0, 100.0] to [114.0, 100.0]\n"
                                       "Mouse: at [100.0, 100.0] pad 0x2000\n"}});
    // 13 to the right, 14 to the left and 44 above, 5 below are on him: one
    // press of Cross.
    for (const auto& [x, y] : {std::pair{113, 100}, std::pair{86, 56}, std::pair{100, 105}}) {
        SCOPED_TRACE(fmt::format("{}, {}", x, y));
        MouseState state;
        run_ticks(fmt::format("1:at/{}/{},1:left", x, y),
                  {{kTamer, true, 0x0040, fmt::format("Mouse: tick 1: At(({}, {}))\nMouse: tick 1: Left\n", x, y)},
                   {kTamer, true, 0, ""},
                   {kTamer, true, 0, ""}},
                  &state);
        EXPECT_EQ(state.walk, kNoWalk);
    }
    // The click point is the cursor plus the picture's place in the background.
    run_ticks("1:at/50/70,1:left",
              {{kTamer, true, 0x0040, "Mouse: tick 1: At((50, 70))\nMouse: tick 1: Left\n"}, {kTamer, true, 0, ""}},
              nullptr, {50, 30});
}

TEST(MouseTicks, AWalkStopsWithinFivePixelsWithOnePressFacingOn) {
    run_ticks("1:at/200/100,1:left",
              {
                  {kTamer, true, 0x2000,
                   "Mouse: tick 1: At((200, 100))\nMouse: tick 1: Left\n"
                   "Mouse: walking from [100.0, 100.0] to [200.0, 100.0]\n"
                   "Mouse: at [100.0, 100.0] pad 0x2000\n"},
                  {PointD{150, 100}, true, 0x2000, "Mouse: at [150.0, 100.0] pad 0x2000\n"},
                  {PointD{195.1, 100}, true, 0x2040, "Mouse: stopped at [195.1, 100.0], 4.9 short\n"},
                  {PointD{195.1, 100}, true, 0, ""},
                  {PointD{195.1, 100}, true, 0, ""},
              });
}

TEST(MouseTicks, ATamerThatGetsNoCloserForElevenFramesStops) {
    std::vector<Tick> ticks;
    ticks.push_back({kTamer, true, 0x8000,
                     "Mouse: tick 1: At((0, 100))\nMouse: tick 1: Left\n"
                     "Mouse: walking from [100.0, 100.0] to [0.0, 100.0]\n"
                     "Mouse: at [100.0, 100.0] pad 0x8000\n"});
    // Against a wall: less than half a pixel closer each frame.
    for (int i = 1; i <= 10; ++i) {
        const PointD p{100 - 0.04 * i, 100};
        ticks.push_back({p, true, 0x8000, fmt::format("Mouse: at [{:.1f}, 100.0] pad 0x8000\n", p.x)});
    }
    ticks.push_back({PointD{99.5, 100}, true, 0x8040, "Mouse: stopped at [99.5, 100.0], 99.5 short\n"});
    ticks.push_back({PointD{99.5, 100}, true, 0, ""});
    run_ticks("1:at/0/100,1:left", ticks);
}

TEST(MouseTicks, AWalkKeepsItsDirectionWithin35Degrees) {
    const PointD target{200, 100};
    const auto at_angle = [&](double degrees) {
        const double r = degrees * 3.14159265358979323846 / 180.0;
        const double d = 100 - 10 * degrees / 10;  // closer every frame
        return PointD{target.x - d * std::cos(r), target.y - d * std::sin(r)};
    };
    MouseState state;
    const auto line = [](PointD p, const char* pad) {
        return fmt::format("Mouse: at [{:.1f}, {:.1f}] pad {}\n", p.x, p.y, pad);
    };
    run_ticks("1:at/200/100,1:left",
              {
                  {kTamer, true, 0x2000,
                   "Mouse: tick 1: At((200, 100))\nMouse: tick 1: Left\n"
                   "Mouse: walking from [100.0, 100.0] to [200.0, 100.0]\n" +
                       line(kTamer, "0x2000")},
                  {at_angle(30), true, 0x2000, line(at_angle(30), "0x2000")},    // 30 degrees off: still right
                  {at_angle(40), true, 0x6000, line(at_angle(40), "0x6000")},    // 40 degrees: right and down
                  {at_angle(-20), true, 0x2000, line(at_angle(-20), "0x2000")},  // 60 from right-down: right
              },
              &state);
    EXPECT_EQ(state.walk, kWalking);
}

TEST(MouseTicks, AHeldButtonDragsTheTargetAndALongHoldLetGoEndsTheWalk) {
    std::vector<Tick> ticks;
    ticks.push_back({kTamer, true, 0x2000,
                     "Mouse: tick 1: At((200, 100))\nMouse: tick 1: Hold\n"
                     "Mouse: walking from [100.0, 100.0] to [200.0, 100.0]\n"
                     "Mouse: at [100.0, 100.0] pad 0x2000\n"});
    for (int i = 2; i <= 7; ++i) {
        const PointD p{100.0 + i, 100};
        ticks.push_back({p, true, 0x2000, fmt::format("Mouse: at [{:.1f}, 100.0] pad 0x2000\n", p.x)});
    }
    // From the seventh held frame the target follows the cursor (moved down
    // at tick 7); it is reached but the button is still held: wait.
    ticks.back().pad = 0x4000;
    ticks.back().lines = "Mouse: tick 7: At((107, 300))\nMouse: at [107.0, 100.0] pad 0x4000\n";
    ticks.push_back({PointD{107, 298}, true, 0, ""});
    ticks.push_back({PointD{107, 298}, true, 0, "Mouse: tick 9: Release\n"});  // let go after 8: silently over
    ticks.push_back({PointD{107, 298}, true, 0, ""});
    MouseState state;
    run_ticks("1:at/200/100,1:hold,7:at/107/300,9:release", ticks, &state);
    EXPECT_EQ(state.walk, kNoWalk);

    // A short hold walks on as a click.
    run_ticks("1:at/200/100,1:hold,3:release",
              {{kTamer, true, 0x2000,
                "Mouse: tick 1: At((200, 100))\nMouse: tick 1: Hold\n"
                "Mouse: walking from [100.0, 100.0] to [200.0, 100.0]\nMouse: at [100.0, 100.0] pad 0x2000\n"},
               {PointD{110, 100}, true, 0x2000, "Mouse: at [110.0, 100.0] pad 0x2000\n"},
               {PointD{120, 100}, true, 0x2000, "Mouse: tick 3: Release\nMouse: at [120.0, 100.0] pad 0x2000\n"},
               {PointD{130, 100}, true, 0x2000, "Mouse: at [130.0, 100.0] pad 0x2000\n"}});
}

TEST(MouseTicks, AWalkIsGivenUpOnceWhenTheTamerIsBusy) {
    run_ticks("1:at/200/100,1:left", {{kTamer, true, 0x2000,
                                       "Mouse: tick 1: At((200, 100))\nMouse: tick 1: Left\n"
                                       "Mouse: walking from [100.0, 100.0] to [200.0, 100.0]\n"
                                       "Mouse: at [100.0, 100.0] pad 0x2000\n"},
                                      {kTamer, false, 0, "Mouse: walk given up: the tamer is busy\n"},
                                      {kTamer, false, 0, ""},
                                      {std::nullopt, true, 0, ""}});
}

TEST(MouseTicks, WheelsAndButtonsByContext) {
    // Three notches: three presses of Up from the next tick on, each followed
    // by a released frame.
    MouseState wheeled;
    run_ticks("1:wheel/3",
              {{kTamer, false, 0, "Mouse: tick 1: Wheel(3)\n"},
               {kTamer, false, 0x1000, ""},
               {kTamer, false, 0, ""},
               {kTamer, false, 0x1000, ""},
               {kTamer, false, 0, ""},
               {kTamer, false, 0x1000, ""},
               {kTamer, false, 0, ""},
               {kTamer, false, 0, ""}},
              &wheeled);
    EXPECT_TRUE(wheeled.idle());
    run_ticks("1:tilt/-1,2:wheel/-1", {{kTamer, false, 0, "Mouse: tick 1: Tilt(-1)\n"},
                                       {kTamer, false, 0x8000, "Mouse: tick 2: Wheel(-1)\n"},
                                       {kTamer, false, 0, ""},
                                       {kTamer, false, 0x4000, ""},
                                       {kTamer, false, 0, ""}});
    // While the tamer may walk the wheels mean nothing, right is Circle.
    MouseState walking;
    run_ticks("1:wheel/2,1:right,1:middle",
              {{kTamer, true, 0x0820, "Mouse: tick 1: Wheel(2)\nMouse: tick 1: Right\nMouse: tick 1: Middle\n"},
               {kTamer, true, 0, ""}},
              &walking);
    EXPECT_TRUE(walking.idle());
    // Elsewhere in the scene: left Cross, right Triangle, middle Start.
    run_ticks("1:left,1:right,2:middle", {{kTamer, false, 0x0050, "Mouse: tick 1: Left\nMouse: tick 1: Right\n"},
                                          {kTamer, false, 0x0800, "Mouse: tick 2: Middle\n"},
                                          {kTamer, false, 0, ""}});

    // In a battle: right Circle, middle Square, the wheel Right or Left with L1.
    MouseState state;
    state.wheel = 1.5f;
    state.right.pressed = state.middle.pressed = true;
    MouseScene battle;
    battle.scene = true;
    battle.battle = true;
    std::string lines;
    EXPECT_EQ(tick(state, battle, lines), 0x00a0);
    EXPECT_EQ(tick(state, battle, lines), 0x2004);
    EXPECT_EQ(tick(state, battle, lines), 0);
    EXPECT_FLOAT_EQ(state.wheel, 0.5f) << "the fraction stays";
    battle.battle_item_box = true;
    state.right.held = true;
    EXPECT_EQ(tick(state, battle, lines), 0x0010);
}

TEST(MouseTicks, ClicksGoToAnOpenScreenFirst) {
    MouseState state;
    state.cursor_known = true;
    state.cursor_x = 40;
    state.cursor_y = 50;
    MouseScene scene;
    scene.scene = true;
    scene.tamer = kTamer;
    std::vector<PointD> offered;
    PickResult answer = PickResult::Entry;
    scene.pick = [&](PointD p) {
        offered.push_back(p);
        return answer;
    };
    std::string lines;
    state.left.pressed = true;
    EXPECT_EQ(tick(state, scene, lines), 0x0040) << "an entry: Cross takes it";
    answer = PickResult::Missed;
    state.left.pressed = true;
    EXPECT_EQ(tick(state, scene, lines), 0) << "inside the screen on no entry: no Cross";
    state.cursor_moved = true;
    answer = PickResult::Entry;
    EXPECT_EQ(tick(state, scene, lines), 0) << "a move picks without pressing";
    EXPECT_EQ(tick(state, scene, lines), 0) << "nothing new: not offered";
    ASSERT_EQ(offered.size(), 3u);
    EXPECT_EQ(offered[0], (PointD{40, 50}));
    EXPECT_EQ(lines, "");
}

// On the field the open game menu takes the click: an entry under the
// cursor becomes the menu's current one and Cross takes it; its window
// elsewhere keeps Cross back; past the window, or while the window grows,
// the click is not the menu's and Cross goes out as the button's bit.
TEST(MouseSystem, TheFieldGameMenuTakesClicksOnItsEntriesAndWindow) {
    game_menu::GameMenuTables tables;
    for (std::uint8_t k = 1; k < 8; ++k) {
        tables.icons[k].x = static_cast<std::int16_t>(4 + 16 * (k - 1));  // from the window's left edge at 94
        tables.icons[k].y = 60;
        tables.icons[k].width = tables.icons[k].height = 12;
    }
    const struct {
        const char* what;
        std::int32_t x, y;
        bool growing;
        std::uint16_t pad;
        std::uint8_t cursor;
    } cases[] = {
        {"entry 3's icon", 94 + 4 + 32 + 5, 65, false, 0x0040, 3},
        {"the window on no entry", 100, 120, false, 0, 1},
        {"past the window", 20, 20, false, 0x0040, 1},
        {"entry 3's icon while the window grows", 94 + 4 + 32 + 5, 65, true, 0x0040, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine::App app;
        disc::DiscImage image = test::open_bytes(test::DiscBuilder{}.build().image).value();
        disc::DiscIndex index = disc::build_index(image).value();
        main::GameData data{.image = std::move(image), .index = std::move(index)};
        data.game_menu_tables = tables;
        scene_view::Overworld scene = scene_view::Overworld::create(scene_view::MapField{}, std::nullopt);
        const std::optional<dialogue::PixelRect> from =
            c.growing ? std::optional(dialogue::PixelRect{150, 100, 10, 10}) : std::nullopt;
        scene.game_menu = game_menu::GameMenu::create(tables, data.font, 0, false, from);
        scene.menu_open = 1;
        app.insert_resource(std::move(data));
        app.insert_resource(std::move(scene));
        app.insert_resource(scene_view::Pads{});
        MouseState state;
        state.cursor_known = state.cursor_moved = state.left.pressed = true;
        state.cursor_x = c.x;
        state.cursor_y = c.y;
        app.insert_resource(std::move(state));

        mouse_system(app.world());
        EXPECT_EQ(app.world().resource<scene_view::Pads>()->pointer, c.pad);
        EXPECT_EQ(app.world().resource<scene_view::Overworld>()->game_menu->cursor, c.cursor);
    }
}

TEST(MouseTicks, IdleWhenNoStepWordOrWalkIsLeft) {
    MouseState state;
    EXPECT_TRUE(state.idle());
    state.steps.emplace();
    EXPECT_TRUE(state.idle());
    state.steps->push_back({5, {}});
    EXPECT_FALSE(state.idle());
    state.steps->clear();
    state.pad_queue.push_back(0);
    EXPECT_FALSE(state.idle());
    state.pad_queue.clear();
    state.walk = kWalking;
    EXPECT_FALSE(state.idle());
}

}  // namespace
}  // namespace kq::mouse
