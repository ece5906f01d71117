// The partner's care on the test disc's field, frame by frame with scripted
// pad words: the game menu and its entries, feeding from the button and the
// item box, praise and scold, the night with its save screen, pick-ups and
// chests with a full bag, and the partner's model built again.

#include <gtest/gtest.h>

#include "engine/assets.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/script/entity_text.hpp"
#include "formats/state/field_helpers.hpp"
#include "formats/state/partner.hpp"
#include "formats/state/save_file.hpp"
#include "game/main/game_data.hpp"
#include "game/scene_view/actors.hpp"
#include "game/scene_view/care_systems.hpp"
#include "game/scene_view/field_app.hpp"
#include "game/scene_view/field_menus.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/save_screen_view.hpp"
#include "game/world/world.hpp"
#include "support/menu_builder.hpp"

namespace kq::scene_view {
namespace {

using namespace entity_text;
using test::FieldApp;

// Returns null when the build fails, which is why each test asserts on the result before using it.
// Clearing `out` lets a test compare it from the start without the spawn frame's lines.
std::unique_ptr<FieldApp> field(std::vector<std::string> args = {}) {
    std::vector<std::string> all = {"--scene", "15"};
    all.insert(all.end(), args.begin(), args.end());
    auto app = FieldApp::build(all);
    EXPECT_TRUE(app) << app.error().message;
    if (!app) return nullptr;
    // The first field frame spawns the characters.
    (*app)->frames(1);
    (*app)->out.clear();
    return std::move(*app);
}

// Queues pad words: each for one field frame.
void press(FieldApp& app, std::initializer_list<std::uint16_t> pads) {
    // The queue must exist, as it is dereferenced unchecked; the tests ask for one with `--walk
    // none:1`. The entries go behind those already waiting and take effect only as frames run.
    WalkQueue& q = *app.scene().walk_queue;
    for (const std::uint16_t p : pads) q.push_back({p, 1});
}

// Runs until `done` holds, at most `limit` frames; false when it never did.
template <typename F>
bool run_until(FieldApp& app, F done, int limit = 600) {
    // The condition is tested before each frame, so one that already holds costs no frame, and
    // once more after the last.
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        app.frames(1);
    }
    return done();
}

main::GameData& data_of(FieldApp& app) { return *app.app.world().resource_mut<main::GameData>(); }
game_state::GameState& game_of(FieldApp& app) { return app.scene().script_machine.state.game; }

// Presses Circle and runs until the menu's window has grown open.
void open_menu(FieldApp& app) {
    // The 0 after Circle is the release, so that a later press counts as a new one.
    press(app, {kPadCircle, 0});
    // A failed ASSERT leaves only this helper, not the test that called it, so callers check for
    // the menu themselves where they rely on it.
    ASSERT_TRUE(run_until(
        app, [&] { return app.scene().game_menu && !game_menu::animating(*app.scene().game_menu); }, 20));
}

// Puts the partner beside the tamer, facing it.
void partner_beside_tamer(FieldApp& app) {
    const gte::Vec3 t = app.position(kTamerSlot);
    // `actor` hands out a const player, but moving the root needs a mutable one.
    auto* partner = const_cast<anim::AnimPlayer*>(app.actor(kPartnerSlot));
    anim::set_root_position(*partner, {t[0] + 100, t[1], t[2]});
}

TEST(FieldMenu, CircleOpensTheMenuAndEachEntryDoesItsStep) {
    // `sub_screen` is `kNone` for entries that go straight back to the field. Those that open a
    // screen leave the menu counted as open behind it.
    struct Case {
        std::uint8_t entry;
        std::string lines;  // printed after the menu's opening line
        std::uint8_t sub_screen;
    } cases[] = {
        {0, "Menu: Item\n", 0},  {1, "Menu: Zendrak\n", 1}, {2, "Menu: Player\n", 2},
        {3, "Menu: 3\n", kNone}, {4, "Menu: 4\n", kNone},   {5, "Menu: 5\nSleep: chosen at 08:00\n", kNone},
        {7, "Menu: 7\n", kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.entry});
        auto app = field({"--walk", "none:1"});
        ASSERT_TRUE(app);
        // Entry 5 needs a sleepy partner to print its second line; the other entries are tried in
        // the same state.
        game_of(*app).partner.condition |= partner::kSleepy;
        open_menu(*app);
        EXPECT_EQ(app->out, "Menu: opened at 08:00\n");
        ASSERT_TRUE(app->scene().game_menu.has_value());
        EXPECT_EQ(app->scene().menu_open, 1);
        // An open menu stops the game clock, and the checks below depend on when it starts again.
        EXPECT_FALSE(game_of(*app).clock.running);
        app->out.clear();
        // Case 7 is reached with Triangle, the others by placing the cursor, which counts from 1,
        // and pressing Cross.
        if (c.entry == 7) {
            press(*app, {kPadTriangle, 0, 0});
        } else {
            app->scene().game_menu->cursor = static_cast<std::uint8_t>(c.entry + 1);
            press(*app, {kPadCross, 0, 0});
        }
        app->frames(3);
        // Only the beginning is compared, so lines printed later in the three frames do not
        // matter.
        EXPECT_EQ(app->out.substr(0, c.lines.size()), c.lines);
        EXPECT_EQ(app->scene().sub_screen, c.sub_screen);
        const bool closed_to_field = c.sub_screen == kNone;
        EXPECT_EQ(app->scene().menu_open, closed_to_field ? 0 : 1);
        // Entry 3 sets 0 for praise and entry 4 sets 1 for scold; 2 means that neither is wanted.
        EXPECT_EQ(app->scene().praise_kind, c.entry == 3 ? 0 : c.entry == 4 ? 1 : 2);
        if (c.entry == 5) {
            EXPECT_NE(app->scene().sleep_step, kNone);
        }
        if (closed_to_field) {
            EXPECT_TRUE(run_until(
                *app, [&] { return !app->scene().game_menu; }, 10))
                << "the closed menu goes once its window has shrunk";
        }
        // Control goes back to the player, except to a partner going to sleep.
        EXPECT_EQ(game_of(*app).clock.running, closed_to_field && c.entry != 5);
        if (closed_to_field) continue;
        // Closing the sub-screen makes the menu again on its entry.
        app->out.clear();
        // Indexed by `sub_screen`, which is 0 to 2 here because the other cases have left the loop
        // body.
        const char* back[] = {"Items: back to the menu\n", "Zendrak: back to the menu\n", "Player: back to the menu\n"};
        ASSERT_TRUE(run_until(
            *app,
            [&] {
                // The screen may not take input yet, so Triangle is pressed again whenever the
                // queue has run dry. The release between two presses keeps them from being one
                // long hold.
                if (app->scene().walk_queue->empty()) press(*app, {kPadTriangle, 0});
                return app->out.find(back[c.sub_screen]) != std::string::npos;
            },
            200))
            << app->out;
        ASSERT_TRUE(app->scene().game_menu.has_value());
        // The menu is made anew, so its cursor has to be put back on the entry that led to the
        // screen.
        EXPECT_EQ(app->scene().game_menu->cursor, c.entry + 1);
        EXPECT_EQ(app->scene().sub_screen, kNone);
        EXPECT_EQ(app->scene().menu_open, 1);
    }
}

TEST(FieldMenu, TheMenuGrowsFromThePartnerOnTheScreen) {
    struct Case {
        const char* name;
        bool on_screen;
    } cases[] = {{"the partner on the screen", true}, {"the partner behind the eye", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto app = field({"--walk", "none:1"});
        ASSERT_TRUE(app);
        const Actors actors = find_actors(app->app.world());
        ASSERT_TRUE(actors.puppets[kPartnerSlot] && actors.puppets[kTamerSlot]);
        if (!c.on_screen) {
            auto* partner = const_cast<anim::AnimPlayer*>(app->actor(kPartnerSlot));
            // Far behind the camera's eye, so the model has no box on the screen and the menu has
            // no place to grow from.
            anim::set_root_position(*partner, {300, 0, -3000});
        }
        const MapScene& map = app->map();
        // Both boxes are measured before the frame that opens the menu, with the camera and poses
        // that frame starts from.
        const auto partner_box = world::bone_screen_box(map.camera, map.scroll, actors.puppets[kPartnerSlot]->model);
        const auto tamer_box = world::bone_screen_box(map.camera, map.scroll, actors.puppets[kTamerSlot]->model);
        ASSERT_EQ(partner_box.has_value(), c.on_screen);
        press(*app, {kPadCircle});
        app->frames(1);
        ASSERT_TRUE(app->scene().game_menu.has_value());
        const game_menu::GameMenu& menu = *app->scene().game_menu;
        ASSERT_EQ(menu.anim.has_value(), c.on_screen) << "a partner off the screen: the menu shows at once";
        if (!c.on_screen) continue;
        const dialogue::PixelRect& start = menu.anim->start;
        // The animation starts as a 10 x 10 square at the corner of the partner's box, whatever
        // the size of that box.
        EXPECT_EQ(start, (dialogue::PixelRect{partner_box->x, partner_box->y, 10, 10}));
        ASSERT_TRUE(tamer_box);
        // Without this difference the check above could also pass with the tamer's box.
        EXPECT_NE(start.y, tamer_box->y) << "the partner's box, not the tamer's";
    }
}

TEST(FieldFeeding, AnEmptyBagHasNoFood) {
    auto app = field({"--walk", "none:1"});
    ASSERT_TRUE(app);
    // A copy from before the press, so that the whole bag can be compared and not just one slot.
    const game_state::Inventory bag = game_of(*app).inventory;
    press(*app, {kPadFeed, 0, 0});
    app->frames(3);
    EXPECT_EQ(app->out, "Feed: no food in the bag\n");
    EXPECT_EQ(app->scene().feed_step, kNone);
    EXPECT_EQ(game_of(*app).inventory, bag);
}

TEST(FieldFeeding, AnItemFromTheBoxIsHeldOutThenEatenOrRefused) {
    struct Case {
        std::uint8_t item;
        bool eaten;
    } cases[] = {{0x26, true}, {0x21, false}};
    // Item 0x26 is eaten and 0x21 refused, both with the same scold flag, so the outcome depends
    // on the item.
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.item});
        auto app = field({"--item", fmt::format("0x{:02x}=2", c.item), "--walk", "none:1"});
        ASSERT_TRUE(app);
        game_of(*app).scold_flag = 2;  // a partner just scolded takes food
        app->scene().game_menu.reset();
        open_menu(*app);
        // Cursor 1 is entry 0, the item box.
        app->scene().game_menu->cursor = 1;
        press(*app, {kPadCross});
        // Use the first slot: Cross opens its actions, Cross takes "use".
        ASSERT_TRUE(run_until(
            *app,
            [&] {
                // Each Cross is followed by three empty frames, so the box sees separate presses:
                // one opens the actions and a later one takes "use".
                if (app->scene().walk_queue->empty()) press(*app, {kPadCross, 0, 0, 0});
                return app->scene().feed_step != kNone;
            },
            200))
            << app->out;
        // The two lines are searched as one string, which also proves that nothing is printed
        // between them.
        EXPECT_NE(app->out.find(fmt::format("Items: use 0x{:02x}\nFeed: item 0x{:02x} held out\n", c.item, c.item)),
                  std::string::npos)
            << app->out;
        // Holding an item out must not take it from the bag, since the partner may still refuse
        // it. The count falls from 2 to 1 only when it is eaten.
        EXPECT_EQ(game_of(*app).inventory.count_of(c.item), 2) << "held out, not used";
        EXPECT_EQ(app->scene().menu_open, 0);
        ASSERT_TRUE(run_until(
            *app, [&] { return app->scene().feed_step == kNone; }, 400))
            << app->out;
        if (c.eaten) {
            EXPECT_EQ(game_of(*app).inventory.count_of(c.item), 1);
            EXPECT_NE(app->out.find(fmt::format("Feed: ate 0x{:02x} (energy ", c.item)), std::string::npos) << app->out;
            EXPECT_NE(app->out.find(fmt::format("Item 0x{:02x}: HP ", c.item)), std::string::npos) << app->out;
        } else {
            EXPECT_EQ(game_of(*app).inventory.count_of(c.item), 2);
            EXPECT_NE(app->out.find(fmt::format("Feed: item 0x{:02x} refused (scold flag ", c.item)), std::string::npos)
                << app->out;
            EXPECT_EQ(app->out.find("Feed: ate"), std::string::npos);
        }
    }
}

// Praise takes 5 discipline, and its happiness gain grows with discipline: 2 at 0 and 6 at 40. A
// scold with flag 1 gives 8 discipline, costs no happiness and moves the flag to 2; with flag 0 or
// 2 it gives 2 discipline and costs 10 happiness.
TEST(FieldPraise, PraiseAndScoldChangeDisciplineAndHappiness) {
    // `skavit` is true for just one row. The last two rows each change one thing about it,
    // happiness 0 or class 2, to show that both conditions are needed.
    struct Case {
        std::uint8_t kind;  // 0 praise, 1 scold
        std::uint8_t scold_flag;
        std::int16_t discipline, happiness;
        std::uint8_t class_byte;
        std::string line;
        std::uint8_t flag_after;
        bool skavit;
    } cases[] = {
        {0, 0, 0, 0, 0, "Praise: discipline 0 -> -5, happiness 0 -> 2\n", 0, false},
        {0, 0, 40, 10, 0, "Praise: discipline 40 -> 35, happiness 10 -> 16\n", 0, false},
        {1, 1, 10, 10, 0, "Scold: discipline 10 -> 18, happiness 10 -> 10\n", 2, false},
        {1, 2, 18, 10, 0, "Scold: discipline 18 -> 20, happiness 10 -> 0\n", 2, false},
        {1, 0, 0, -100, 3, "Scold: discipline 0 -> 2, happiness -100 -> -110\n", 0, true},
        {1, 0, 0, 0, 3, "Scold: discipline 0 -> 2, happiness 0 -> -10\n", 0, false},
        {1, 0, 0, -100, 2, "Scold: discipline 0 -> 2, happiness -100 -> -110\n", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto app = field({"--walk", "none:1"});
        ASSERT_TRUE(app);
        game_state::GameState& g = game_of(*app);
        g.partner.kind = 1;
        // Record 1 belongs to kind 1, set on the partner just above; the two must stay together
        // for the class to count.
        data_of(*app).needs_tables.kinds.records[1].class_byte = c.class_byte;
        g.partner.discipline = c.discipline;
        g.partner.happiness = c.happiness;
        g.scold_flag = c.scold_flag;
        // Starts as the opposite of the expected value, so a scold that never writes the trigger
        // fails in each scold row.
        g.skavit_trigger = !c.skavit;
        // Sets the request directly, as the menu's entries would, so the test does not depend on
        // the menu.
        app->scene().praise_kind = c.kind;
        app->scene().praise_step = 0;
        // By step 6 the scold has settled the trigger, so it is checked here and not at the end,
        // where later steps could have touched it.
        ASSERT_TRUE(run_until(
            *app, [&] { return app->scene().praise_step == 6; }, 400))
            << app->out;
        if (c.kind == 1) {
            EXPECT_EQ(g.skavit_trigger, c.skavit);
        }
        // `praise_kind` going back to 2 marks the end of the whole scene, animations included. The
        // long message shows where the partner's animation stood if that never happens.
        ASSERT_TRUE(run_until(
            *app, [&] { return app->scene().praise_kind == 2; }, 400))
            << app->out << app->err << " step " << int{app->scene().praise_step} << " anim "
            << int{app->actor(kPartnerSlot)->animation} << " state " << int{app->actor(kPartnerSlot)->state}
            << " frame " << app->actor(kPartnerSlot)->frame << "/" << app->actor(kPartnerSlot)->frame_count << " loop "
            << int{app->actor(kPartnerSlot)->loop_count};
        EXPECT_NE(app->out.find(c.line), std::string::npos) << app->out;
        EXPECT_EQ(g.scold_flag, c.flag_after);
    }
}

TEST(FieldSleep, TheNightAndItsSaveScreen) {
    auto app = field({"--walk", "none:1"});
    ASSERT_TRUE(app);
    // The test disc has no main-menu tables yet: the menu's own test tables.
    data_of(*app).main_menu_tables = test::main_menu_tables();
    // The app's own save path, which lies below directories that may not exist yet.
    const SaveSlot& slots = app->app.world().expect_resource<SaveSlot>();
    // Slot 0 holds a save: the screen opens on slot 1.
    std::filesystem::create_directories(slots.base.parent_path());
    // Slot 0 is the base path itself; slot 1 has a numbered name made from it, checked further
    // down.
    ASSERT_TRUE(save_file::write_save(slots.base, save::Save{}));
    // A partner further away would first walk to the tamer and pass through the steps before 2,
    // which would upset the frame counts below.
    partner_beside_tamer(*app);
    game_state::GameState& g = game_of(*app);
    g.partner.condition |= partner::kSleepy;
    // The partner wakes at 7, and its 10 hours asleep and 14 awake fill a day of 24.
    g.partner.wakeup_hour = 7;
    g.partner.hours_asleep_default = 10;
    g.partner.hours_awake_default = 14;
    // Select asks for sleep directly, without the menu, and prints the same line as the menu's
    // entry.
    press(*app, {kPadSelect});
    app->frames(1);
    EXPECT_EQ(app->out, "Sleep: chosen at 08:00\n");
    app->frames(1);
    EXPECT_EQ(app->scene().sleep_step, 2) << "a partner already close skips its walk";
    EXPECT_NE(app->actor(kPartnerSlot)->animation, partner::kAnimWalk);
    ASSERT_TRUE(run_until(
        *app, [&] { return app->scene().save_screen.has_value(); }, 400))
        << app->out;
    // The last digit of the minute is left open, because the clock may move on before the partner
    // lies down. The waking time is exact: 07:00, the hour set above, on day 1.
    EXPECT_NE(app->out.find("Sleep: 08:0"), std::string::npos) << app->out;
    EXPECT_NE(app->out.find("-> day 1 07:00 (HP "), std::string::npos) << app->out;
    EXPECT_EQ(app->scene().save_screen->selected_slot(), 1);
    // The open screen is shown on the overlay in front of the night's veil,
    // and goes with the screen.
    const auto layers = [&] {
        std::vector<std::pair<engine::Entity, float>> out;
        // Returns each layer with its depth, so that the tests for one layer, its order and its
        // removal share one query.
        for (auto [e, at] :
             app->app.world().query<engine::Entity, const engine::Transform, engine::With<SaveScreenLayer>>())
            out.emplace_back(e, at.translation.z);
        return out;
    };
    const auto shown = [&] {
        // `at(0)` throws when no layer is shown, so the count is asserted before this is first
        // called.
        const engine::Sprite* sprite = app->app.world().get<engine::Sprite>(layers().at(0).first);
        return engine::assets<engine::Image>(app->app.world()).get(sprite->image)->data;
    };
    const main::GameData& data = data_of(*app);
    ASSERT_EQ(layers().size(), 1u);
    EXPECT_GT(layers()[0].second, kVeilDepth);
    // The shown pixels are compared with a fresh render of the same screen state. Two blank images
    // would match as well, so the next check demands that some byte is not 0.
    EXPECT_EQ(shown(), app->scene().save_screen->render(data.main_menu_tables, data.font, data.icons_4x4));
    EXPECT_NE(shown(), Bytes(shown().size(), 0)) << "the question's window";
    // Save, then the second row: slot 1.
    press(*app, {kPadDown, kPadCross, 0, kPadDown, kPadCross, 0, 0, 0, 0, 0});
    // Step 8 may be over between two looks, so the finished state is accepted too.
    ASSERT_TRUE(run_until(
        *app, [&] { return app->scene().sleep_step == 8 || app->scene().sleep_step == kNone; }, 100))
        << app->out;
    EXPECT_EQ(app->scene().save_answer, 1);
    EXPECT_NE(app->out.find("Saved " + save::numbered_json_path(slots.base, 1).string()), std::string::npos)
        << app->out;
    EXPECT_TRUE(layers().empty()) << "the screen has closed";
    ASSERT_TRUE(run_until(
        *app, [&] { return app->scene().sleep_step == kNone; }, 100));
    // The clock stood still for the night and runs again only once the last step is done.
    EXPECT_TRUE(g.clock.running);
}

// A bag whose 30 slots hold other items, 99 each.
void fill_bag(game_state::Inventory& bag) {
    // The types are 100 to 129, so item 0x26 (38) finds neither a free slot nor a stack of its own
    // to join.
    bag.size = 30;
    for (std::uint8_t i = 0; i < 30; ++i) {
        bag.types[i] = static_cast<std::uint8_t>(100 + i);
        bag.amounts[i] = 99;
    }
}

// Each text has its own second byte, so a window built from the wrong pair of texts gives a
// different layer.
void fill_texts(main::GameData& data) {
    data.pickup_texts.pickup = {Bytes{0x82, 0x60}, Bytes{0x82, 0x61}};
    data.pickup_texts.found = {Bytes{0x82, 0x62}, Bytes{0x82, 0x63}};
    data.pickup_texts.empty = {Bytes{0x82, 0x64}, Bytes{0x82, 0x65}};
    data.pickup_texts.full = {Bytes{0x82, 0x66}, Bytes{0x82, 0x67}};
}

TEST(FieldPickup, AFullBagLeavesTheItemOnTheMap) {
    auto app = field({"--walk", "none:1"});
    ASSERT_TRUE(app);
    main::GameData& data = data_of(*app);
    fill_texts(data);
    fill_bag(game_of(*app).inventory);
    // A copy from before the offer; at the end the whole bag has to equal it.
    const game_state::Inventory bag = game_of(*app).inventory;
    const gte::Vec3 t = app->position(kTamerSlot);
    // Tiles come from x and z; `t[1]` is the height and plays no part.
    const auto tile = proximity_tile(t[0], t[2]);
    // One column beside the tamer, near enough for the offer without the tamer having to walk.
    app->map().items[3] = {.used = true,
                           .tile_x = static_cast<std::int16_t>(tile[0] + 1),
                           .tile_y = static_cast<std::int16_t>(tile[1]),
                           .item = 0x26};
    app->frames(3);
    EXPECT_NE(app->out.find("Item: slot 3 by the tamer, offered\n"), std::string::npos) << app->out;
    ASSERT_TRUE(app->map().message_window.has_value());
    // The expected layer is built from the item's name and both pickup texts, so the comparison
    // covers the wording and the layout.
    EXPECT_EQ(app->map().message_window->layer,
              three_line_layer(data.font, font::name_entry(data.font, 0x26), data.pickup_texts.pickup[0],
                               data.pickup_texts.pickup[1]));
    // Five empty frames pass before Cross, because the window does not have to take input as soon
    // as it appears. State 3 then shows that the message about a full bag has replaced the offer.
    press(*app, {0, 0, 0, 0, 0, kPadCross});
    app->frames(6);
    EXPECT_EQ(app->scene().pickup_state, 3);
    EXPECT_EQ(app->map().message_window->layer,
              two_line_layer(data.font, data.pickup_texts.full[0], data.pickup_texts.full[1]));
    press(*app, {0, 0, 0, 0, 0, kPadCross, 0});
    app->frames(7);
    EXPECT_EQ(app->scene().pickup_state, kNone);
    // The slot is still in use and the bag is unchanged, so the item was neither lost nor doubled.
    EXPECT_TRUE(app->map().items[3].used);
    EXPECT_EQ(game_of(*app).inventory, bag);
    EXPECT_EQ(app->out.find("Item: took"), std::string::npos);
    // Standing on, the item is not offered again.
    app->out.clear();
    // The tamer has not left the spot. Without a memory of the refused offer, the message would
    // come back each time it was closed.
    app->frames(5);
    EXPECT_EQ(app->out, "");
}

TEST(FieldChest, AFullBagClosesTheChestAndKeepsItsTrigger) {
    auto app = field({"--walk", "none:1"});
    ASSERT_TRUE(app);
    main::GameData& data = data_of(*app);
    fill_texts(data);
    fill_bag(game_of(*app).inventory);
    const gte::Vec3 t = app->position(kTamerSlot);
    const auto tile = proximity_tile(t[0], t[2]);
    // A reference into the map, so the checks below read the chest as the system leaves it.
    scene::ChestSlot& chest = app->map().chests[2];
    // The front tile is the tamer's own, so Cross works from where it stands. The chest is 400
    // units further along z and four rows up, which makes a tile 100 units, with rows falling as z
    // grows.
    chest = {.x = t[0],
             .z = t[2] + 400,
             .column = static_cast<std::int16_t>(tile[0]),
             .row = static_cast<std::int16_t>(tile[1] - 4),
             .front_column = static_cast<std::int16_t>(tile[0]),
             .front_row = static_cast<std::int16_t>(tile[1]),
             .trigger = 799,
             .item = 0x26,
             .state = scene::kChestClosed};
    // The trigger has to start clear, or its being clear at the end would prove nothing.
    ASSERT_FALSE(vm::trigger(app->scene().script_machine.state, 799));
    press(*app, {kPadCross});
    app->frames(2);
    EXPECT_NE(app->out.find("Chest: slot 2 opened by the tamer\n"), std::string::npos) << app->out;
    // State 2 is the message, which comes after the lid has opened fully.
    ASSERT_TRUE(run_until(
        *app, [&] { return app->scene().chest_state == 2; }, 40));
    EXPECT_EQ(chest.lid, scene::kLidOpened);
    EXPECT_EQ(chest.state, scene::kChestOpened);
    ASSERT_TRUE(app->map().message_window.has_value());
    EXPECT_EQ(app->map().message_window->layer,
              three_line_layer(data.font, font::name_entry(data.font, 0x26), data.pickup_texts.found[0],
                               data.pickup_texts.found[1]));
    // One queue entry that holds Cross for 40 frames, so the press is still there whenever the
    // window begins to take it.
    app->scene().walk_queue->push_back({kPadCross, 40});
    ASSERT_TRUE(run_until(
        *app, [&] { return app->scene().chest_state == kNone; }, 60))
        << app->out;
    // Closing undoes the opening in full: the state, the lid and, with the trigger left clear, any
    // record of the item having been taken.
    EXPECT_EQ(chest.state, scene::kChestClosed);
    EXPECT_EQ(chest.lid, 0);
    EXPECT_FALSE(vm::trigger(app->scene().script_machine.state, 799));
    EXPECT_EQ(app->out.find("Chest: took"), std::string::npos);
}

TEST(FieldMessage, ASicknessMessageWaitsForCross) {
    auto app = field({"--walk", "none:1"});
    ASSERT_TRUE(app);
    // The message is handed over as a text plus step 0. The system empties the text once it has
    // made the window, then waits in step 2.
    app->scene().field_message = sickness_message(data_of(*app));
    app->scene().message_step = 0;
    app->frames(3);
    ASSERT_TRUE(app->map().message_window.has_value());
    EXPECT_TRUE(app->scene().field_message.empty());
    EXPECT_EQ(app->scene().message_step, 2);
    // Nothing closed the window in the three frames before, so it is Cross that ends the message
    // and lets the clock run.
    press(*app, {kPadCross, 0});
    app->frames(2);
    EXPECT_EQ(app->scene().message_step, kNone);
    EXPECT_TRUE(game_of(*app).clock.running);
}

TEST(PartnerReload, TheModelIsBuiltAgainWhereItStood) {
    auto app = field({"--walk", "none:1"});
    ASSERT_TRUE(app);
    app->frames(2);
    const gte::Vec3 before = app->position(kPartnerSlot);
    // A request flag: the system clears it in the same frame, so the model is built once and not
    // each frame.
    app->scene().refresh_partner = 1;
    app->frames(1);
    EXPECT_EQ(app->scene().refresh_partner, 0);
    std::size_t partners = 0;
    // Adds up comparisons, each 1 or 0. A total of 1 shows that the old model went when the new
    // one came.
    for (auto [tag] : app->app.world().query<const SceneModelTag>()) partners += tag.slot == kPartnerSlot;
    EXPECT_EQ(partners, 1u);
    // Only x and z are compared; the height is left out of the check.
    EXPECT_EQ(app->position(kPartnerSlot)[0], before[0]);
    EXPECT_EQ(app->position(kPartnerSlot)[2], before[2]);
}

}  // namespace
}  // namespace kq::scene_view
