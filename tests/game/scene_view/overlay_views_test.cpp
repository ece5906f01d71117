// The field's software-drawn screens as overlay sprites: the map's message
// window, the item box and the game menu.
#include "game/scene_view/overlay_views.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/menus/item_box.hpp"
#include "formats/text/dialogue.hpp"
#include "game/scene_view/field_menu.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/test_disc_data.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;
using Bytes = std::vector<std::uint8_t>;

// Draws message windows, item boxes and game menus from the test disc's data and checks the pixels
// and sprites that come out. The first two tests hand a MessageWindow straight to
// render_overlay_frame and compare the result with a box rendered on its own. The others change
// the MapScene or Overworld resource inside an OverlayScene, call frame() to run the layer systems
// once, and then look at the layer entities and their images. A changed resource shows in the
// layers only after the next frame().
constexpr int kW = 320;

// A settled window of the test disc's font with one line of text.
MessageWindow settled_window(const main::GameData& data, BoxRect rect) {
    MessageWindow w;
    w.kind = 1;
    w.layer = font::TextLayer{};
    font::draw_string(data.font, w.layer, std::vector<std::uint8_t>{0x82, 0x60, 0x82, 0x61}, 4, 4, 1);
    w.rect = rect;
    // Step 5 with closing false is the state in which the whole box is drawn. The shown rectangle
    // keeps its default here, so a test that wants the outline has to set it.
    w.box = {kBoxAnimating, BoxRect{rect.x, rect.y, 16, 16}, rect, false, 5};
    return w;
}

// Renders the expected box without a screen position: its pixel (0, 0) is the box's own corner and
// its rows are w.rect.w wide. Callers must therefore pass that width to px, not the default kW.
Bytes box_alone(const main::GameData& data, const MessageWindow& w) {
    dialogue::MessageBoxLayout layout;
    layout.width = w.rect.w;
    layout.height = w.rect.h;
    layout.line_count = 4;
    layout.layer = w.layer;
    return dialogue::render_message_box(data.font, data.icons_4x4, layout);
}

// The four bytes of pixel (x, y) of a w-wide picture.
std::array<std::uint8_t, 4> px(const Bytes& p, int x, int y, int w = kW) {
    // Rows are stored one after another, so (299, 110) at width 320 starts at byte 4 * (110 * 320
    // + 299) = 141996. Nothing checks the range; x and y must lie inside the picture.
    const std::size_t i = 4 * (std::size_t(y) * w + x);
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

TEST(MessageWindowFrame, TheBoxIsCutAtTheScreensRightAndLeftEdges) {
    const main::GameData data = test::load_test_disc_data().value();
    // The box would reach column 340, so only its first 20 columns fit on the 320-wide screen.
    const MessageWindow right = settled_window(data, {300, 100, 40, 30});
    const Bytes box = box_alone(data, right);
    const Bytes frame = render_overlay_frame(right, data);
    ASSERT_EQ(frame.size(), std::size_t{4} * kW * 240);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 20; ++x) ASSERT_EQ(px(frame, 300 + x, 100 + y), px(box, x, y, 40)) << x << "," << y;
    }
    // Column 299 is just left of the box and row 130 just below its last row, 129; alpha 0 there
    // shows that the cut part did not wrap into other pixels.
    EXPECT_EQ(px(frame, 299, 110)[3], 0);
    EXPECT_EQ(px(frame, 310, 130)[3], 0);

    // Screen column 0 now shows box column 10. The picture in box stays valid for comparison
    // because the size and text are the same and box_alone ignores the position.
    const MessageWindow left = settled_window(data, {-10, 50, 40, 30});
    const Bytes cut = render_overlay_frame(left, data);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) ASSERT_EQ(px(cut, x, 50 + y), px(box, 10 + x, y, 40)) << x << "," << y;
    }
    EXPECT_EQ(px(cut, 30, 60)[3], 0);
}

TEST(MessageWindowFrame, AnOpeningWindowShowsItsOutlineUntilItsFifthStep) {
    const main::GameData data = test::load_test_disc_data().value();
    MessageWindow w = settled_window(data, {40, 60, 200, 50});
    w.box.step = 0;
    EXPECT_EQ(render_overlay_frame(w, data), new_overlay_frame()) << "before its first step";
    w.box.step = 4;
    w.shown = BoxRect{50, 70, 100, 30};
    // The outline takes inclusive corners: 50 + 100 - 1 = 149 and 70 + 30 - 1 = 99.
    EXPECT_EQ(render_overlay_frame(w, data), dialogue::render_frame_rect(50, 70, 149, 99));
    w.box.step = 5;
    const Bytes open = render_overlay_frame(w, data);
    const Bytes box = box_alone(data, w);
    EXPECT_EQ(px(open, 40 + 20, 60 + 20), px(box, 20, 20, 200));
    // Without this, the comparison above would also pass if both pixels were transparent.
    EXPECT_NE(px(open, 60, 80)[3], 0);
    // The step is still 5, so closing alone brings the outline back.
    w.box.closing = true;
    EXPECT_EQ(render_overlay_frame(w, data), dialogue::render_frame_rect(50, 70, 149, 99)) << "closing";
}

struct OverlayScene {
    engine::App app;
    // The resources go in before any update, since the accessors below dereference them without a
    // check.
    OverlayScene() {
        app.insert_resource(test::load_test_disc_data().value());
        app.insert_resource(MapScene{});
        app.insert_resource(Overworld::create({}, std::nullopt));
        app.add_system(engine::Update, dialogue_box_system);
        app.add_system(engine::Update, item_box_layer_system);
        app.add_system(engine::Update, game_menu_layer);
    }
    const main::GameData& data() { return *app.world().resource<main::GameData>(); }
    MapScene& map() { return *app.world().resource_mut<MapScene>(); }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    // Returns the entities themselves, so comparing two results tells whether a layer was kept or
    // spawned again, not just how many there are.
    template <typename Marker>
    std::vector<Entity> layers() {
        std::vector<Entity> out;
        for (auto [e] : app.world().query<Entity, engine::With<Marker>>()) out.push_back(e);
        return out;
    }
    engine::Handle<engine::Image> image(Entity e) { return app.world().get<engine::Sprite>(e)->image; }
    std::size_t image_changes() { return engine::assets<engine::Image>(app.world()).changes(); }
};

TEST(DialogueBoxLayer, EqualKeysUploadOnceAndTheLayerGoesWithTheWindow) {
    OverlayScene s;
    s.map().message_window = settled_window(s.data(), {40, 60, 200, 50});
    s.frame();
    const std::vector<Entity> first = s.layers<DialogueBox>();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(s.app.world().get<engine::Transform>(first[0])->translation, glm::vec3(0, 0, kDialogueBoxDepth));
    EXPECT_TRUE(s.app.world().get<engine::RenderLayers>(first[0])->contains(kOverlayLayer));
    const engine::Handle<engine::Image> drawn = s.image(first[0]);
    // The handle and the change count are both taken before the second frame: an equal handle
    // alone would not rule out new pixels written into the same image.
    const std::size_t changes = s.image_changes();
    s.frame();
    EXPECT_EQ(s.image(first[0]), drawn);
    EXPECT_EQ(s.image_changes(), changes) << "nothing uploaded again";

    s.map().message_window->box.closing = true;
    s.map().message_window->shown = BoxRect{40, 60, 200, 50};
    s.frame();
    ASSERT_EQ(s.layers<DialogueBox>(), first);
    EXPECT_NE(s.image(first[0]), drawn);
    // The test still holds the drawn handle, so a copy of a handle does not keep its image in the
    // assets.
    EXPECT_FALSE(engine::assets<engine::Image>(s.app.world()).contains(drawn));

    s.map().message_window.reset();
    s.frame();
    EXPECT_TRUE(s.layers<DialogueBox>().empty());
}

TEST(ItemBoxLayerSystem, OneEntityWithANewPictureEveryFrameWhileOpen) {
    OverlayScene s;
    game_state::Inventory& bag = s.scene().script_machine.state.game.inventory;
    s.scene().item_box = item_box::render_names(bag, s.data().item_box_tables, s.data().font,
                                                s.data().item_box_tables.action_words, {0, {}});
    s.frame();
    const std::vector<Entity> first = s.layers<ItemBoxLayer>();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(s.app.world().get<engine::Transform>(first[0])->translation, glm::vec3(0, 0, kItemBoxDepth));
    engine::Handle<engine::Image> before = s.image(first[0]);
    // Nothing in the item box changes between these frames, yet each one must replace the image
    // and drop the previous one, while the entity stays.
    for (int i = 0; i < 3; ++i) {
        s.frame();
        ASSERT_EQ(s.layers<ItemBoxLayer>(), first);
        EXPECT_NE(s.image(first[0]), before) << i;
        EXPECT_FALSE(engine::assets<engine::Image>(s.app.world()).contains(before)) << i;
        before = s.image(first[0]);
    }
    s.scene().item_box.reset();
    s.frame();
    EXPECT_TRUE(s.layers<ItemBoxLayer>().empty());
}

TEST(GameMenuLayerSystem, RedrawnByItsKeyAloneGoneOnCloseAndNewOnReopen) {
    OverlayScene s;
    auto open = [&] {
        s.scene().game_menu = game_menu::GameMenu::create(s.data().game_menu_tables, s.data().font, 0, false, {});
    };
    open();
    game_state::Clock& clock = s.scene().script_machine.state.game.clock;
    // Frame 1003 lies 3 past a multiple of ten, so the next two steps reach 4 and 5 and only the
    // second crosses the edge.
    clock.frame = 10 * 100 + 3;  // the blink phase is on below 5
    s.frame();
    const std::vector<Entity> first = s.layers<GameMenuLayer>();
    ASSERT_EQ(first.size(), 1u);
    const engine::Handle<engine::Image> drawn = s.image(first[0]);
    clock.frame += 1;  // 4: the same phase
    s.frame();
    EXPECT_EQ(s.image(first[0]), drawn);
    clock.frame += 1;  // 5: the phase turns
    s.frame();
    ASSERT_EQ(s.layers<GameMenuLayer>(), first);
    EXPECT_NE(s.image(first[0]), drawn);
    const engine::Handle<engine::Image> blinked = s.image(first[0]);
    // The clock stands still from here, so the cursor is the only thing that can cause a new
    // picture.
    s.scene().game_menu->cursor = 2;
    s.frame();
    EXPECT_NE(s.image(first[0]), blinked) << "a menu value changed";

    s.scene().game_menu.reset();
    // This frame lets the system see the closed menu and remove its entity before the menu is
    // opened again.
    s.frame();
    EXPECT_TRUE(s.layers<GameMenuLayer>().empty());
    open();
    s.frame();
    ASSERT_EQ(s.layers<GameMenuLayer>().size(), 1u);
    EXPECT_NE(s.layers<GameMenuLayer>()[0], first[0]);
}

}  // namespace
}  // namespace kq::scene_view
