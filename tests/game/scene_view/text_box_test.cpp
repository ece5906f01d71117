// The text box on screen: the anchor (a map point and a figure, the queued
// text and its delay, the settled flag), the message box's picture (the
// opening, the clipping at the screen's edges, the outline and the text
// boxes), its layer (removed in mode 2, spawned again, drawn once a key),
// and the result box of a battle or a training.
#include "game/scene_view/text_box.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "game/scene_view/map_scene.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/test_disc_data.hpp"
#include "support/error_text.hpp"
#include "support/golden_image.hpp"

namespace kq::scene_view {
namespace {

using engine::Entity;

// The eye 1000 units before the origin looks along +z: (100, -50, 0) shows
// at (185.6, 107.2) of a 320 x 240 background.
AnchorInputs inputs() {
    // The point's place comes from the scale 256 / 1000 about the centre (160, 120): 160 + 0.256 x
    // 100 = 185.6 and 120 - 0.256 x 50 = 107.2. The scroll is then taken off, which leaves (175.6,
    // 87.2) on the screen.
    AnchorInputs in;
    in.camera = map::ViewCamera::look_at({0, 0, -1000}, {0, 0, 0}, 256).value();
    in.camera.width = 320;
    in.camera.height = 240;
    in.scroll = {10, 20};
    // Gives the three answers a lookup can have: slot 4 has a place, slot 6 fails, and other slots
    // have no figure. Having no figure hides the pointer, while a failure is passed on to the
    // caller.
    in.figure = [](std::uint8_t slot) -> Result<std::optional<map::Vec3d>> {
        if (slot == 4) return std::optional<map::Vec3d>(map::Vec3d{100, -50, 0});
        if (slot == 6) return invalid_data("no bone 1");
        return std::optional<map::Vec3d>();
    };
    return in;
}

// Mode 0 is what makes a text box exist here; a default SceneTextBox counts as none, and
// step_anchor leaves that one alone.
SceneTextBox open_box() {
    SceneTextBox box;
    box.mode = 0;
    return box;
}

// The rest of the entry is zero, so the first byte is enough to tell the current text from the
// queued one.
TextEntry entry(std::uint8_t first) {
    TextEntry e{};
    e[0] = first;
    return e;
}

TEST(TextBoxAnchor, AMapPointLandsFivePixelsUpAndLeftOfWhereItShowsAFigureOnIt) {
    SceneTextBox box = open_box();
    box.anchor = AnchorRequest{.kind = 1, .point = {100, -50, 0}};
    ASSERT_TRUE(step_anchor(box, inputs()));
    EXPECT_EQ(box.anchor.kind, kAnchorNone);
    EXPECT_EQ(box.pointer.visible, 1);
    EXPECT_EQ(box.pointer.x, 170);  // 185.6 - 10 - 5, truncated
    EXPECT_EQ(box.pointer.y, 82);   // 107.2 - 20 - 5
    EXPECT_EQ(box.pointer.width, 10);
    EXPECT_EQ(box.pointer.height, 10);

    // Figure 4 stands at the same point as the request above, so the results differ by the five
    // pixels alone: 175.6 and 87.2 are cut to 175 and 87.
    box.anchor = AnchorRequest{.kind = 0, .figure = 4};
    ASSERT_TRUE(step_anchor(box, inputs()));
    EXPECT_EQ(box.pointer.x, 175);
    EXPECT_EQ(box.pointer.y, 87);

    const struct {
        const char* what;
        AnchorRequest request;
    } hidden[] = {
        {"a figure the scene does not have", {.kind = 0, .figure = 5}},
        {"a point behind the camera", {.kind = 3, .point = {0, 0, -2000}}},
    };
    for (const auto& c : hidden) {
        // Shown again before each case, or the second would pass on the hidden state the first one
        // left.
        box.pointer.visible = 1;
        box.anchor = c.request;
        ASSERT_TRUE(step_anchor(box, inputs())) << c.what;
        EXPECT_EQ(box.pointer.visible, 0) << c.what;
    }
    // Unlike the two cases above this is an error. The request is cleared even so, which keeps the
    // same failure from coming back on each later frame.
    box.anchor = AnchorRequest{.kind = 0, .figure = 6};
    EXPECT_EQ(test::error_of(step_anchor(box, inputs())), "no bone 1");
    EXPECT_EQ(box.anchor.kind, kAnchorNone) << "the request is taken all the same";
}

TEST(TextBoxAnchor, NothingHappensWithoutATextBox) {
    SceneTextBox box;
    box.anchor = AnchorRequest{.kind = 1};
    box.queued = entry(1);
    // A step without a box succeeds and uses nothing up: the request and the queued text stay, and
    // the frame counter does not run.
    ASSERT_TRUE(step_anchor(box, inputs()));
    EXPECT_EQ(box.anchor.kind, 1);
    EXPECT_TRUE(box.queued);
    EXPECT_EQ(box.frames, 0);
}

TEST(TextBoxAnchor, AQueuedTextWithDelayThreeTakesOverOnTheFourthFrameUnlessTheBoxStillOpens) {
    const struct {
        const char* what;
        bool opening;
        std::int32_t visible;
        std::uint8_t open_frames;
        int taken_on;  // 0: not within eight frames
    } cases[] = {
        {"no pointer shown", false, 0, 0, 4},
        {"a pointer open for five frames", false, 1, 5, 4},
        {"a pointer shown for fewer than five frames", false, 1, 4, 0},
        {"a pointer opening over five frames", true, 1, 0, 5},
    };
    for (const auto& c : cases) {
        SceneTextBox box = open_box();
        // Starts in a mode other than 0, so that the change to 0 when the queued text takes over
        // can be seen.
        box.mode = 1;
        box.current = entry(1);
        box.queued = entry(2);
        box.queued_delay = 3;
        box.pointer.visible = c.visible;
        box.pointer.open_frames = c.open_frames;
        if (c.opening) {
            box.pointer.animation = WindowBox{kBoxAnimating, {0, 0, 0, 0}, {10, 10, 10, 10}, false, 0};
        }
        int taken = 0;
        // Stops on the frame the text changes, so the checks below see the box as that one step
        // left it.
        for (int frame = 1; frame <= 8 && taken == 0; ++frame) {
            ASSERT_TRUE(step_anchor(box, inputs()));
            if (box.current == entry(2)) taken = frame;
        }
        EXPECT_EQ(taken, c.taken_on) << c.what;
        if (taken != 0) {
            EXPECT_FALSE(box.queued) << c.what;
            EXPECT_EQ(box.mode, 0) << c.what;
            EXPECT_EQ(box.frames, 1) << c.what << ": counted from 0 on the frame it came";
        }
    }
}

TEST(TextBoxAnchor, TheSettledFlag) {
    // Steps a box that is settled by default once, after a single change. A result of 0 is
    // therefore due to that change: no text, a text still queued, a hidden box, an open menu or a
    // cleared head_event_flag.
    const auto settled = [](auto change) {
        SceneTextBox box = open_box();
        box.current = entry(1);
        AnchorInputs in = inputs();
        change(box, in);
        EXPECT_TRUE(step_anchor(box, in));
        return box.settled;
    };
    EXPECT_EQ(settled([](SceneTextBox&, AnchorInputs&) {}), 1);
    EXPECT_EQ(settled([](SceneTextBox& b, AnchorInputs&) { b.current.reset(); }), 0);
    // The delay of 2 keeps the text waiting through the one step made here; a text taken over at
    // once would no longer be queued.
    EXPECT_EQ(settled([](SceneTextBox& b, AnchorInputs&) { b.queued = entry(2), b.queued_delay = 2; }), 0);
    EXPECT_EQ(settled([](SceneTextBox& b, AnchorInputs&) { b.hidden = 1; }), 0);
    EXPECT_EQ(settled([](SceneTextBox&, AnchorInputs& in) { in.menu_open = true; }), 0);
    EXPECT_EQ(settled([](SceneTextBox&, AnchorInputs& in) { in.head_event_flag = 0; }), 0);
}

// ---- The message box

const main::GameData& data() {
    // Loaded on first use and shared by the picture tests, which only read it. The scenes below
    // load their own, because an app takes ownership of its data set.
    static const main::GameData loaded = test::load_test_disc_data().value();
    return loaded;
}

// At the default place the window ends at 30 + 262 = 292 and 162 + 59 = 221, so it lies wholly on
// the 320 x 240 screen. Other x values push it over an edge.
SceneTextBox window_box(std::int32_t x = 30, std::int32_t y = 162) {
    SceneTextBox box = open_box();
    box.x = x;
    box.y = y;
    box.width = 262;
    box.height = 59;
    font::draw_string(data().font, box.layer, std::vector<std::uint8_t>{0x82, 0x60, 0x82, 0x61}, 0, 0, 1);
    return box;
}

test::RgbaPicture screen_of(std::vector<std::uint8_t> rgba) { return test::RgbaPicture{320, 240, std::move(rgba)}; }

// Looks at the alpha byte of each four-byte pixel; colour left under an alpha of 0 does not count.
bool transparent(const std::vector<std::uint8_t>& rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4) {
        if (rgba[i] != 0) return false;
    }
    return true;
}

TEST(MessageBoxPicture, AnOpeningBoxIsTransparentUntilItsFifthOpenFrame) {
    SceneTextBox box = window_box();
    box.opening = true;
    for (std::uint8_t frames = 0; frames < 5; ++frames) {
        box.open_frames = frames;
        EXPECT_TRUE(transparent(render_text_box(box, data().font, data().icons_4x4))) << int(frames);
    }
    box.open_frames = 5;
    const std::vector<std::uint8_t> open = render_text_box(box, data().font, data().icons_4x4);
    EXPECT_FALSE(transparent(open));
    // A regression guard, recorded from the code and looked at: the speech
    // window with its two letters at (30, 162).
    EXPECT_TRUE(test::matches_golden("scene_message_box", screen_of(open)));
    // The box is still at five open frames, so hiding it is what clears the picture.
    box.hidden = 1;
    EXPECT_TRUE(transparent(render_text_box(box, data().font, data().icons_4x4)));
}

TEST(MessageBoxPicture, TheWindowIsCutAtTheScreensEdges) {
    // The same window drawn on its own, uncut, is the reference the cut pictures are compared with
    // pixel by pixel.
    dialogue::MessageBoxLayout layout;
    layout.width = 262;
    layout.height = 59;
    layout.line_count = 3;
    layout.layer = window_box().layer;
    const std::vector<std::uint8_t> window = dialogue::render_message_box(data().font, data().icons_4x4, layout);
    // Asserted before the comparison, because the lambda below reads the window through raw
    // pointers worked out from this size.
    ASSERT_EQ(window.size(), 262u * 59u * 4u);
    const auto same = [&](const std::vector<std::uint8_t>& screen, std::int32_t sx, std::int32_t wx, std::int32_t y) {
        const std::uint8_t* s = screen.data() + (std::size_t(162 + y) * 320 + std::size_t(sx)) * 4;
        const std::uint8_t* w = window.data() + (std::size_t(y) * 262 + std::size_t(wx)) * 4;
        return std::equal(s, s + 4, w);
    };
    // At x 300 there is room for window columns 0 to 19. At x -20 the first 20 columns are lost,
    // so column 20 shows at screen x 0 and column 261 at 241.
    const std::vector<std::uint8_t> right = render_text_box(window_box(300), data().font, data().icons_4x4);
    const std::vector<std::uint8_t> left = render_text_box(window_box(-20), data().font, data().icons_4x4);
    for (const std::int32_t y : {0, 1, 30, 58}) {
        for (std::int32_t x = 0; x < 20; ++x) EXPECT_TRUE(same(right, 300 + x, x, y)) << x << ", " << y;
        // Must stay clear: a row copied past the right edge would run on into the start of the
        // next screen row and show up here.
        for (std::int32_t x = 0; x < 300; ++x) EXPECT_EQ(right[(std::size_t(162 + y) * 320 + x) * 4 + 3], 0);
        for (std::int32_t x = 0; x < 242; ++x) EXPECT_TRUE(same(left, x, x + 20, y)) << x << ", " << y;
        for (std::int32_t x = 242; x < 320; ++x) EXPECT_EQ(left[(std::size_t(162 + y) * 320 + x) * 4 + 3], 0);
    }
}

TEST(MessageBoxPicture, TheOutlineAndTheTextBoxes) {
    SceneTextBox box = window_box();
    // With entries set, the picture comes from the text box renderer, given the same window
    // rectangle and letter layer, and not from the message box one.
    box.entries = std::vector<dialogue::TextBoxEntry>{{{40, 170, 100, 12}, {0, 0}, 1}};
    EXPECT_EQ(render_text_box(box, data().font, data().icons_4x4),
              dialogue::render_text_boxes(data().font, data().icons_4x4,
                                          dialogue::TextBoxes{{30, 162, 262, 59}, box.layer, *box.entries}));
    // The outline's rectangle is its own and does not follow the window's. As the box is hidden,
    // the picture must be the frame and nothing else, without window or entries.
    box.outline = true;
    box.outline_rect = {5, 6, 100, 80};
    box.hidden = 1;
    EXPECT_EQ(render_text_box(box, data().font, data().icons_4x4), dialogue::render_frame_rect(5, 6, 100, 80))
        << "the outline shows even on a hidden box";
}

// Runs the system through a real app update, so that spawned sprites and released images are seen
// as they stand after a whole frame.
struct MessageScene {
    engine::App app;
    MessageScene() {
        MapScene map;
        map.text_box = window_box();
        app.insert_resource(std::move(map));
        app.insert_resource(test::load_test_disc_data().value());
        app.add_system(engine::Update, message_box_system);
    }
    SceneTextBox& box() { return app.world().resource_mut<MapScene>()->text_box; }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    std::vector<Entity> layers() {
        std::vector<Entity> out;
        for (auto [e] : app.world().query<Entity, engine::With<MessageBox>>()) out.push_back(e);
        return out;
    }
    engine::Handle<engine::Image> image(Entity e) { return app.world().get<engine::Sprite>(e)->image; }
};

TEST(MessageBoxLayer, EqualKeysDrawOnceAndMode2RemovesTheLayer) {
    MessageScene s;
    s.frame();
    const std::vector<Entity> first = s.layers();
    ASSERT_EQ(first.size(), 1u);
    const auto* transform = s.app.world().get<engine::Transform>(first[0]);
    EXPECT_EQ(transform->translation, glm::vec3(0, 0, -0.9f));
    EXPECT_TRUE(s.app.world().get<engine::RenderLayers>(first[0])->contains(kOverlayLayer));
    const engine::Handle<engine::Image> drawn = s.image(first[0]);
    // The store's change counter shows a picture redrawn with equal content, which comparing
    // pixels would miss.
    const auto changes = engine::assets<engine::Image>(s.app.world()).changes();
    s.frame();
    EXPECT_EQ(s.layers(), first);
    EXPECT_EQ(s.image(first[0]), drawn);
    EXPECT_EQ(engine::assets<engine::Image>(s.app.world()).changes(), changes) << "nothing drawn again";

    // Nothing in the box's content changes, yet it is drawn again: the key decides, not the
    // pixels. The sprite entity stays and gets a new image.
    s.box().revision = 1;
    s.frame();
    ASSERT_EQ(s.layers(), first) << "the same sprite";
    EXPECT_NE(s.image(first[0]), drawn);
    EXPECT_FALSE(engine::assets<engine::Image>(s.app.world()).contains(drawn)) << "the old picture is released";
    EXPECT_EQ(s.app.world().get<MessageBox>(first[0])->key.revision, 1);

    s.box().mode = kTextBoxNone;
    s.frame();
    EXPECT_TRUE(s.layers().empty());
    s.box().mode = 0;
    s.frame();
    ASSERT_EQ(s.layers().size(), 1u);
    EXPECT_NE(s.layers()[0], first[0]) << "a new sprite";
}

// ---- The result box

struct ResultScene {
    engine::App app;
    ResultScene() {
        main::GameData data = test::load_test_disc_data().value();
        // Set by hand because the result box is not drawn without window colours, as the end of
        // the first test below shows.
        data.result_window_colours = {{10, 20, 30}, {40, 50, 60}};
        app.insert_resource(std::move(data));
        app.insert_resource(Overworld::create(MapField{}, std::nullopt));
        app.add_system(engine::Update, result_box_system);
    }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    // Returns a copy of the pixels, since the image may be replaced on the next frame; no layer
    // gives nullopt. The layer's depth is checked on the way.
    std::optional<std::vector<std::uint8_t>> shown() {
        for (auto [sprite, transform] :
             app.world().query<const engine::Sprite, const engine::Transform, engine::With<ResultBoxLayer>>()) {
            EXPECT_EQ(transform.translation, glm::vec3(0, 0, -0.8f));
            return engine::assets<engine::Image>(app.world()).get(sprite.image)->data;
        }
        return std::nullopt;
    }
};

// One window is open and the other two are closed. The x value tells the battle's box from the
// training's in the pictures.
dialogue::ResultBox result_box(std::int32_t x) {
    dialogue::ResultBox box;
    box.windows[0].rect = {x, 20, 140, 100};
    box.windows[1].state = dialogue::kWindowClosed;
    box.windows[2].state = dialogue::kWindowClosed;
    box.stats = {500, 300, 100, 90, 80, 70};
    return box;
}

TEST(ResultBoxLayer, TheBattlesResultBoxElseTheTrainings) {
    ResultScene s;
    s.frame();
    EXPECT_FALSE(s.shown()) << "no result box";
    s.scene().training = SceneTraining{result_box(150)};
    s.frame();
    const main::GameData& data = s.app.world().expect_resource<main::GameData>();
    // Reads the colours from the live resource when it is called, so it has to run before the test
    // clears them.
    const auto draw = [&](std::int32_t x) {
        return dialogue::render_result_box(result_box(x), data.font, data.result_window_colours, data.icons_4x4,
                                           &data.vram, 0);
    };
    EXPECT_EQ(s.shown(), draw(150));
    s.scene().battle = SceneBattle{.running = true, .result_box = result_box(10)};
    s.frame();
    EXPECT_EQ(s.shown(), draw(10)) << "the battle's first";
    // The battle keeps its result box here; the running flag alone makes the training's show
    // again.
    s.scene().battle->running = false;
    s.frame();
    EXPECT_EQ(s.shown(), draw(150)) << "a battle that does not run has none";
    s.app.world().resource_mut<main::GameData>()->result_window_colours.clear();
    s.frame();
    EXPECT_FALSE(s.shown()) << "without the window colours";
}

TEST(ResultBoxLayer, DrawnAgainOnlyWhenTheSceneStateChanged) {
    ResultScene s;
    s.scene().training = SceneTraining{result_box(150)};
    s.frame();
    const auto changes = engine::assets<engine::Image>(s.app.world()).changes();
    s.frame();
    EXPECT_EQ(engine::assets<engine::Image>(s.app.world()).changes(), changes);
    // One changed value in place is enough for a new picture; the test raises no revision, as it
    // must for the message box.
    s.scene().training->result_box->stats[0] = 9000;
    s.frame();
    EXPECT_NE(engine::assets<engine::Image>(s.app.world()).changes(), changes);
}

}  // namespace
}  // namespace kq::scene_view
