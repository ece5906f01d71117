// The rules half of the scene's curling: a match from the disc's bytes and
// the camera moves over the map camera and its scroll.

#include "formats/minigames/curling_driver.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/curling_builder.hpp"
#include "support/error_text.hpp"
#include "support/psx_rng.hpp"
#include "support/tmd_builder.hpp"

namespace kq::curling_view {
namespace {

using test::error_of;

// Three empty objects are enough for a ring model that parses; the set-up test counts them again
// in the finished match.
test::Bytes ring_model() {
    test::TmdParts parts;
    parts.objects.resize(3);
    return test::build_tmd(parts);
}

TEST(CurlingSetUp, AMatchFromTheFilesBytes) {
    const auto images = test::curling_images();
    const test::Bytes exe = images.exe.build();
    // The fixed start state makes the drawn layout the same on every run, and comparing with it at
    // the end shows that make_match moved the generator on.
    std::uint32_t rng = test::rng_state_for_value(2);
    const auto m = make_match(images.overlay.image(), exe, ring_model(), 3, rng);
    ASSERT_TRUE(m) << m.error().message;
    EXPECT_EQ(m->opponent, 5);
    EXPECT_EQ(m->state, 0);
    EXPECT_EQ(m->ring.objects.size(), 3u);
    EXPECT_EQ(m->tables, test::curling_tables());
    EXPECT_EQ(m->texts, test::curling_texts());
    EXPECT_EQ(m->sheet, test::curling_sheet_tables());
    EXPECT_EQ(m->window.state, scene_view::kBoxNone);
    EXPECT_FALSE(m->pan.active);
    // A third side stands beside the two teams, and its second stone is in play before anyone has
    // thrown, in line with the 2 obstacles of the set-up line.
    EXPECT_EQ(m->sides[2].stones[1].state, curling::kInPlay);
    EXPECT_NE(rng, test::rng_state_for_value(2));
    const auto& k = m->sides[0].stones;
    // The kinds are drawn, so the expected text takes them from the match instead of spelling them
    // out.
    EXPECT_EQ(setup_line(*m), fmt::format("Curling: against entity 5 with 2 obstacles, the player's stones "
                                          "[{}, {}, {}, {}, {}]",
                                          k[0].kind, k[1].kind, k[2].kind, k[3].kind, k[4].kind));
}

TEST(CurlingSetUp, TheFirstFailureAndTheGeneratorLeftAlone) {
    const auto images = test::curling_images();
    const test::Bytes exe = images.exe.build();
    const test::Bytes overlay = images.overlay.image();
    // Texts pooled below the tables, and the file cut inside the sheet's
    // record at 0x8005db3c (file 41,788): its seventh value, at 41,800,
    // is the first past the end.
    test::AddressImage low_pool(curling::kOverlayBase, test::kKarRelSize, 0x8005a000);
    // Tables and texts are written to the overlay and the executable as a pair, so the low pool
    // needs an executable of its own.
    test::ExeBuilder low_exe;
    test::put_curling_tables(low_pool, low_exe, test::curling_tables());
    test::put_curling_texts(low_pool, low_exe, test::curling_texts());
    test::put_curling_sheet(low_pool, test::curling_sheet_tables());
    // The pool at 0x8005a000 is file offset 26,624, well before the cut, so the texts still load.
    // Offsets 0 to 41,799 remain, and the first one missing, 41,800, is address 0x8005db48, which
    // the expected message names.
    const test::Bytes short_overlay(low_pool.image().begin(), low_pool.image().begin() + 41800);
    test::Bytes no_texts = overlay;
    for (std::size_t i = 0; i < 4; ++i) no_texts[0x9fb4 + i] = 0xff;  // line 0 at 0xffffffff
    const struct {
        const char* what;
        test::Bytes overlay, exe, ring;
        std::string error;
    } cases[] = {
        {"a short executable", overlay, test::Bytes(100, 0), ring_model(), "not a PS-X EXE"},
        {"a text outside both", no_texts, exe, ring_model(), "0xffffffff is outside the executable"},
        {"a sheet record cut short", short_overlay, low_exe.build(), ring_model(), "0x8005db48 is past KAR_REL.BIN"},
        {"no ring model", overlay, exe, test::Bytes(12, 0), "not a TMD (ID 0x41)"},
    };
    for (const auto& c : cases) {
        // Each case starts from the same state: a failed set-up must hand the generator back
        // untouched, whichever input broke it.
        std::uint32_t rng = 77;
        EXPECT_EQ(error_of(make_match(c.overlay, c.exe, c.ring, 0, rng)), c.error) << c.what;
        EXPECT_EQ(rng, 77u) << c.what;
    }
    EXPECT_EQ(setup_error_line(Error{ErrorKind::NotFound, "no /KAR_REL.BIN"}), "kq-game: curling: no /KAR_REL.BIN");
}

// A camera looking down the sheet from behind the throwers onto a
// background of 640 x 480.
map::MapCamera sheet_camera() {
    // The eye stands at z 3000 and looks towards z -500, so a point at z 9000 lies behind the
    // view; the tests below rely on that.
    map::MapCamera c = map::ViewCamera::look_at({0, -1500, 3000}, {0, 0, -500}, 400).value();
    c.width = 640;
    c.height = 480;
    return c;
}

TEST(CurlingCamera, APanTakesItsStepsAndEndsOnTheTarget) {
    const map::MapCamera camera = sheet_camera();
    const auto centre = map::scroll_to_center(camera, {300, 0, -1000});
    ASSERT_TRUE(centre);
    const auto target =
        map::clamp_scroll(camera, {static_cast<std::uint32_t>((*centre)[0]), static_cast<std::uint32_t>((*centre)[1])});
    // With more than 4 units to cover in x, each of the four steps has a distance to move.
    ASSERT_GT(target[0], 4u);
    ASSERT_GT(target[1], 0u);
    curling::CameraPan pan;
    std::array<std::uint32_t, 2> scroll = {0, 0};
    std::vector<std::array<std::uint32_t, 2>> path;
    for (int call = 0; call < 4; ++call) {
        // The same pan object goes into every call and carries the progress; 300 and -1000 are the
        // x and z of the point centred above, and 4 is the number of steps.
        const bool done = pan_to_point(pan, camera, scroll, 0, 300, -1000, 4);
        path.push_back(scroll);
        EXPECT_EQ(done, call == 3) << call;
    }
    EXPECT_EQ(scroll, target);
    EXPECT_FALSE(pan.active);
    // Equal steps, the remainder spread over the first ones.
    const std::int64_t dx = std::int64_t{target[0]};
    // For a distance of 10 the first call must land on 3: 10 / 4 = 2, and one more from the
    // remainder of 2.
    EXPECT_EQ(path[0][0], static_cast<std::uint32_t>(dx / 4 + (dx % 4 ? 1 : 0)));
    EXPECT_LE(path[1][0], path[2][0]);
    EXPECT_TRUE(pan_to_point(pan, camera, scroll, 0, 300, -1000, 1)) << "one step: there at once";
    EXPECT_EQ(scroll, target);
}

TEST(CurlingCamera, APointBehindTheViewIsDoneAtOnce) {
    const map::MapCamera camera = sheet_camera();
    curling::CameraPan pan;
    // A scroll other than zero shows that the call neither moved nor reset it.
    std::array<std::uint32_t, 2> scroll = {17, 9};
    // Reporting done matters here, since a caller that waits for the pan to finish would otherwise
    // never get past such a point.
    EXPECT_TRUE(pan_to_point(pan, camera, scroll, 0, 0, 9000, 20));
    EXPECT_EQ(scroll, (std::array<std::uint32_t, 2>{17, 9}));
    EXPECT_FALSE(pan.active);
}

TEST(CurlingCamera, FollowingAStoneAndThePadScrollStayInsideThePicture) {
    const map::MapCamera camera = sheet_camera();
    std::array<std::uint32_t, 2> scroll = {160, 120};
    const curling::Vec3 from = {0, 0, -200};
    const curling::Vec3 to = {0, 0, -400};
    const auto a = map::project_to_image(camera, {0, 0, -200});
    const auto b = map::project_to_image(camera, {0, 0, -400});
    ASSERT_TRUE(a && b);
    follow_point(camera, scroll, from, to);
    EXPECT_EQ(scroll[0], 160u);
    // The scroll moves by the difference of the two projected points, rounded to a whole pixel.
    // Both points have x 0, so the column stays as it was.
    EXPECT_EQ(static_cast<std::int64_t>(scroll[1]), 120 + std::lround((*b)[1] - (*a)[1]));
    follow_point(camera, scroll, from, {0, 0, 9000});
    EXPECT_EQ(scroll[0], 160u) << "a point behind the view moves nothing";
    scroll_by(camera, scroll, -500, 1000);
    // 160 - 500 would fall below zero in an unsigned scroll, so it has to stop at 0; downwards the
    // limit is 240, the picture's 480 lines less the 240 shown.
    EXPECT_EQ(scroll, (std::array<std::uint32_t, 2>{0, 240}));
    scroll_by(camera, scroll, 8, -10);
    EXPECT_EQ(scroll, (std::array<std::uint32_t, 2>{8, 230}));
}

}  // namespace
}  // namespace kq::curling_view
