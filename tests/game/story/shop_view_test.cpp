// The shop view: which image each open counter, the counter preview and the
// item chooser give, the MAPHEAD lines each reads, and the layer's life.
#include "game/story/shop_view.hpp"

#include <gtest/gtest.h>

#include "engine/app.hpp"
#include "engine/render.hpp"
#include "engine/transform.hpp"
#include "formats/text/text.hpp"
#include "game/scene_view/overworld.hpp"
#include "game/scene_view/scene_picture.hpp"
#include "game/test_disc_data.hpp"
#include "support/script_builder.hpp"

namespace kq::shop_view {
namespace {

using scene_view::Overworld;

// The test disc's data set, loaded once; each test sets its MAPHEAD.
main::GameData& disc_data() {
    // One object serves the tests that call this, and data_with writes to it, so a map_script set
    // by one test stays until the next data_with call replaces it.
    static main::GameData data = test::load_test_disc_data().value();
    return data;
}

// A one-line script text: its characters, the line end and the text's end.
Bytes text_of(const char* s) {
    Bytes out = text::ascii_to_sjis(s);
    // Without this tail a text has no end of its own, and reading it goes on into whatever bytes
    // follow in the script. The decoding failure test leaves it off for that reason.
    out.insert(out.end(), {13, 0, 0, 0});
    return out;
}

// A MAPHEAD of text sections: line k of a section names the k-th text.
struct Section {
    std::uint16_t id;
    std::vector<Bytes> lines;
};
// Built in two passes: the first writes the sections with a reference per line, the second places
// the texts those references name. Texts follow the order of the sections given, so the last line
// of the last section ends the script. Labels join id and line, as in "1221.6", so an id may
// appear once in the list.
Bytes maphead(const std::vector<Section>& sections) {
    test::ScriptBuilder script;
    for (const Section& s : sections) {
        script.section(s.id);
        for (std::size_t k = 0; k < s.lines.size(); ++k) {
            // The label is not defined yet here; the second loop places it.
            script.u16(0).address_of(std::to_string(s.id) + "." + std::to_string(k));
        }
    }
    for (const Section& s : sections) {
        for (std::size_t k = 0; k < s.lines.size(); ++k) {
            // The line's entry names the text less 2.
            script.label(std::to_string(s.id) + "." + std::to_string(k)).raw({0, 0}).raw(s.lines[k]);
        }
    }
    return script.build();
}

// The filler "x" makes a read of the wrong line show in the picture. The index must be below
// count, as it is not checked: lines(8, 6, "Goods") gives eight texts with "Goods" at index 6.
std::vector<Bytes> lines(std::size_t count, std::size_t at, const char* text) {
    std::vector<Bytes> out(count, text_of("x"));
    out[at] = text_of(text);
    return out;
}

// The view section 1221 (its title at line 6, Merit's at 7), the keeper's
// 1237, the trader's 1238 and the calendar's 1240.
std::vector<Section> all_sections() {
    std::vector<Section> s = {{1221, lines(8, 6, "Goods")},
                              {1237, lines(6, 4, "Kept")},
                              {1238, lines(16, 15, "Trades")},
                              {1240, lines(2, 0, "Throw")}};
    // These two lines index by position, so 1221 must stay first and 1237 second in the list
    // above.
    s[0].lines[7] = text_of("Merits");
    s[1].lines[5] = text_of("Bag");
    return s;
}

// Drops the whole section from a fresh copy. A picture that differs without the section must have
// read it, and one that stays equal did not depend on it.
std::vector<Section> without(std::uint16_t id) {
    std::vector<Section> s = all_sections();
    std::erase_if(s, [&](const Section& x) { return x.id == id; });
    return s;
}

// The reference returned is the same object on every call, with the newest sections in it. Build
// the picture before calling again, or it is drawn from the later script.
const main::GameData& data_with(const std::vector<Section>& sections) {
    main::GameData& data = disc_data();
    data.map_script = maphead(sections);
    return data;
}

// Copies a rectangle row by row out of a picture 320 pixels wide with 4 bytes a pixel. The row of
// {14, 26, 72, 25} at y 26 starts at byte (26 * 320 + 14) * 4 = 33336 and gives 288 bytes. The
// rectangle must lie inside the picture, since nothing clips it.
Bytes region(const Bytes& rgba, dialogue::PixelRect r) {
    Bytes out;
    for (std::int32_t y = r.y; y < r.y + r.height; ++y) {
        const auto* row = rgba.data() + (static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(r.x)) * 4;
        out.insert(out.end(), row, row + static_cast<std::size_t>(r.width) * 4);
    }
    return out;
}
// Looks at the fourth byte of the pixel, its alpha, so a black but opaque pixel does not count as
// clear.
bool clear_at(const Bytes& rgba, std::int32_t x, std::int32_t y) {
    return rgba[(static_cast<std::size_t>(y) * 320 + static_cast<std::size_t>(x)) * 4 + 3] == 0;
}

shop::ShopList list_of(std::vector<std::uint16_t> entries) {
    shop::ShopList l;
    l.entries = std::move(entries);
    return l;
}

// Fills in just enough of a counter for its kind to be drawn; the other fields keep their
// defaults. Buy, Sell, Merit and Jukebox share the default case.
shop::ShopCounter counter_of(shop::ShopKind kind) {
    shop::ShopCounter c;
    c.kind = kind;
    c.view_section = 1221;
    c.screen_open = true;
    switch (kind) {
        case shop::ShopKind::Keeper:
            // The shift binds before the or, so the entry is 0x8101: 1 in the low byte and 0x81 in
            // the high one.
            c.list = list_of({1 | 0x81 << 8});
            c.list->rows = 5;
            // Copied after rows is set, so both lists have 5 rows. In the Kepra case list2 keeps
            // the default rows.
            c.list2 = c.list;
            break;
        case shop::ShopKind::Kepra:
            c.list = list_of({1, 2, 3});
            c.list2 = list_of({4, 5, 6});
            c.list->rows = 3;
            break;
        // The braces keep s local to this case; without them the jump to the default label would
        // cross its initialization and not compile.
        case shop::ShopKind::Schedule: {
            shop::TournamentSchedule s;
            s.days.fill(shop::kNoDay);
            s.open = true;
            c.schedule = s;
            break;
        }
        // The entry is 0x0101, 1 in both bytes.
        default: c.list = list_of({1 | 1 << 8}); break;
    }
    return c;
}

// Works by comparison rather than by stored pictures: taking away the named section must change
// the title's rectangle, and taking away another must leave the whole picture as it was.
TEST(ShopView, EachKindItsScreenAndItsLines) {
    const Overworld scene = Overworld::create({}, std::nullopt);
    const struct {
        shop::ShopKind kind;
        dialogue::PixelRect title;      // where its title line lies
        std::uint16_t section;          // the section it comes from
        std::int32_t probe_x, probe_y;  // a point only its screen covers
    } cases[] = {
        {shop::ShopKind::Keeper, {12, 27, 120, 12}, 1237, 10, 140},
        {shop::ShopKind::Kepra, {80, 45, 104, 12}, 1238, 0, 0},
        {shop::ShopKind::Schedule, {72, 25, 176, 12}, 1221, 35, 170},
        {shop::ShopKind::Buy, {14, 26, 72, 25}, 1221, 113, 40},
        {shop::ShopKind::Merit, {14, 26, 72, 25}, 1221, 113, 40},
        {shop::ShopKind::Jukebox, {14, 26, 72, 25}, 1221, 0, 0},
    };
    // Stays valid through the draws below, because data_with replaces map_script alone.
    const vram::Vram& vram = disc_data().vram;
    // Returns the picture by value, so earlier pictures survive the next change of the shared
    // script. A missing section must not make build_texts fail, as the result is unwrapped here.
    const auto draw = [&](const std::vector<Section>& sections, const shop::ShopCounter& counter) {
        return build_texts(scene, data_with(sections), vram, counter).value();
    };
    for (const auto& c : cases) {
        const shop::ShopCounter counter = counter_of(c.kind);
        const Bytes image = draw(all_sections(), counter);
        const Bytes lacking = draw(without(c.section), counter);
        EXPECT_NE(region(image, c.title), region(lacking, c.title)) << int(c.kind) << ": its title from " << c.section;
        // Section 1240 belongs to no case in the table, so it is tried against all six.
        for (const std::uint16_t other : {1221, 1237, 1238, 1240}) {
            if (other == c.section) continue;
            EXPECT_EQ(draw(without(other), counter), image) << int(c.kind) << " does not read section " << other;
        }
        // A probe_x of 0 means the case has no probe point, as for Kepra and Jukebox.
        if (c.probe_x != 0) {
            EXPECT_FALSE(clear_at(image, c.probe_x, c.probe_y)) << int(c.kind);
        }
    }
    // Merit's title is line 7, the others' line 6.
    const auto title_of = [&](shop::ShopKind kind) {
        return region(draw(all_sections(), counter_of(kind)), {14, 26, 72, 25});
    };
    // The two kinds have equal lists from counter_of, and both titles read "Goods", while Merit's
    // reads "Merits".
    EXPECT_EQ(title_of(shop::ShopKind::Buy), title_of(shop::ShopKind::Jukebox));
    EXPECT_NE(title_of(shop::ShopKind::Buy), title_of(shop::ShopKind::Merit));
    // The screens of the other kinds cover none of the keeper's lower left.
    EXPECT_TRUE(clear_at(draw(all_sections(), counter_of(shop::ShopKind::Buy)), 10, 140));
    EXPECT_TRUE(clear_at(draw(all_sections(), counter_of(shop::ShopKind::Kepra)), 10, 140));
}

TEST(ShopView, TheChooserShowsLine0Of1240) {
    Overworld scene = Overworld::create({}, std::nullopt);
    vm::DiscardChooser chooser;
    chooser.entries = {{1, 0x83}, {2, 5}};
    chooser.phase = 1;
    chooser.confirming = true;
    const vram::Vram& vram = disc_data().vram;
    const Bytes image = build_chooser(scene, data_with(all_sections()), vram, chooser).value();
    const Bytes lacking = build_chooser(scene, data_with(without(1240)), vram, chooser).value();
    EXPECT_NE(region(image, {112, 104, 96, 12}), region(lacking, {112, 104, 96, 12}));
    EXPECT_EQ(build_chooser(scene, data_with(without(1221)), vram, chooser).value(), image);
    EXPECT_FALSE(clear_at(image, 200, 30)) << "the list window";

    // The chooser is shown when the thread waits in Discard and the phase is 1. The checks below
    // break one condition at a time, and the phase goes back to 1 before the wait changes, so the
    // last check rests on the wait alone.
    scene.script_machine.wait = vm::WaitState::Discard;
    scene.script_machine.discard = chooser;
    ASSERT_TRUE(shown_now(scene));
    EXPECT_EQ(shown_now(scene)->chooser, chooser);
    scene.script_machine.discard->phase = 2;
    EXPECT_FALSE(shown_now(scene)) << "a closed chooser";
    scene.script_machine.discard->phase = 1;
    scene.script_machine.wait = vm::WaitState::Running;
    EXPECT_FALSE(shown_now(scene)) << "no chooser outside its wait";
}

// Adds the sources from the lowest rank up without removing the earlier ones, so each check shows
// the new one winning: the thread's counter, then the preview, then the chooser.
TEST(ShopView, WhatIsShownFirst) {
    Overworld scene = Overworld::create({}, std::nullopt);
    EXPECT_FALSE(shown_now(scene));
    scene.script_machine.wait = vm::WaitState::Discard;
    scene.script_machine.discard = vm::DiscardChooser{};
    scene.script_machine.discard->phase = 1;
    scene.shop_preview = scene_view::ShopPreview{1221, 7};
    ASSERT_TRUE(shown_now(scene));
    ASSERT_TRUE(shown_now(scene)->counter) << "the preview before the chooser";
    EXPECT_EQ(shown_now(scene)->counter->view_section, 1221);
    EXPECT_EQ(shown_now(scene)->counter->owner, 7);
    // A preview becomes a counter with its section and owner but no list, so code that takes a
    // shown counter must allow for an empty one.
    EXPECT_FALSE(shown_now(scene)->counter->list);
    scene.script_machine.shop = counter_of(shop::ShopKind::Sell);
    EXPECT_EQ(shown_now(scene)->counter, scene.script_machine.shop) << "the thread's counter before the preview";
}

// Loads its own data set instead of sharing disc_data, because the data is moved into the app and
// a test may change its script there.
struct ShopScene {
    engine::App app;
    ShopScene() {
        main::GameData data = test::load_test_disc_data().value();
        data.map_script = maphead(all_sections());
        app.insert_resource(std::move(data));
        app.insert_resource(Overworld::create({}, std::nullopt));
        app.add_system(engine::Update, shop_view_system);
    }
    Overworld& scene() { return *app.world().resource_mut<Overworld>(); }
    void frame() { app.update_by(std::chrono::milliseconds(20)); }
    std::vector<engine::Entity> layers() {
        std::vector<engine::Entity> out;
        for (auto [e] : app.world().query<engine::Entity, engine::With<ShopLayer>>()) out.push_back(e);
        return out;
    }
    // Needs a live layer whose sprite has a stored image, since neither pointer is checked. The
    // reference leads into the image store, so compare it before the next frame.
    const Bytes& picture(engine::Entity e) {
        return engine::assets<engine::Image>(app.world()).get(app.world().get<engine::Sprite>(e)->image)->data;
    }
};

TEST(ShopView, TheLayerComesWithTheCounterAndGoesWithIt) {
    ShopScene s;
    s.frame();
    EXPECT_TRUE(s.layers().empty());

    s.scene().script_machine.shop = counter_of(shop::ShopKind::Buy);
    s.frame();
    const std::vector<engine::Entity> first = s.layers();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(s.app.world().get<engine::Transform>(first[0])->translation, glm::vec3(0, 0, -1.0f));
    EXPECT_TRUE(s.app.world().get<engine::RenderLayers>(first[0])->contains(scene_view::kOverlayLayer));
    const auto& data = *s.app.world().resource<main::GameData>();
    EXPECT_EQ(s.picture(first[0]), build_texts(s.scene(), data, data.vram, *s.scene().script_machine.shop).value());
    // The store's change count catches a redraw with identical pixels, which comparing pictures
    // would miss.
    const auto changes = engine::assets<engine::Image>(s.app.world()).changes();
    s.frame();
    EXPECT_EQ(engine::assets<engine::Image>(s.app.world()).changes(), changes) << "nothing drawn again";

    // A change inside the open counter must be enough to redraw, with the counter itself still the
    // same one.
    s.scene().script_machine.shop->deal = {100, 1, 9, 2, 0};
    s.frame();
    ASSERT_EQ(s.layers(), first) << "the same sprite, a new picture";
    EXPECT_EQ(s.picture(first[0]), build_texts(s.scene(), data, data.vram, *s.scene().script_machine.shop).value());

    s.scene().script_machine.shop.reset();
    s.frame();
    EXPECT_TRUE(s.layers().empty()) << "the counter closed";
}

TEST(ShopView, ADecodingFailureIsToldOnceAndKeepsThePicture) {
    ShopScene s;
    // Line 6 of the view section, the script's last text, runs off its end.
    std::vector<Section> sections = without(1221);
    sections.push_back({1221, lines(7, 0, "x")});
    sections.back().lines[6] = text::ascii_to_sjis("Unended");
    s.app.world().resource_mut<main::GameData>()->map_script = maphead(sections);
    s.scene().script_machine.shop = counter_of(shop::ShopKind::Buy);
    // Called directly, not through a frame, so that the test can look at the returned Status.
    const Status first = shop_view_system(s.app.world());
    ASSERT_FALSE(first);
    EXPECT_NE(first.error().message.find("runs past the script"), std::string::npos) << first.error().message;
    ASSERT_EQ(s.layers().size(), 1u) << "a clear picture";
    EXPECT_EQ(s.picture(s.layers()[0]), Bytes(std::size_t{320} * 240 * 4, 0));
    // The counter and the broken script are unchanged, yet this second run succeeds: the failed
    // picture is not tried and reported again on each frame.
    EXPECT_TRUE(shop_view_system(s.app.world())) << "told once";
}

}  // namespace
}  // namespace kq::shop_view
