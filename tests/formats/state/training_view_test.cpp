// The training screen: the packed symbols under the slot line, the slot
// image from the VRAM (outline, frame, reels and their clipping) and the
// burst pool's ageing and hand-over to the effect engine.

#include "formats/state/training_view.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "formats/script/map_camera.hpp"
#include "support/efe_builder.hpp"

namespace kq::training_slots {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// Symbol kinds 1..7 in seven distinct colours, the frame in grey.
constexpr std::array<std::uint16_t, 9> kPalette = {0, 0x4210, 0x001f, 0x03e0, 0x7c00, 0x03ff, 0x7c1f, 0x7fe0, 0x7fff};
// Palette entry 1 is 0x4210, which is 16 in each five-bit channel. Widened to eight bits that is
// 16 * 8 + 4 = 132, so the frame can be told from the box outline, which is drawn in 128.
constexpr Rgb kFrame = {132, 132, 132};
// Indexed by symbol kind, with an unused black entry at 0 so that no test has to shift the number.
// Red sits in the lowest bits of a palette word, hence 0x001f is {255, 0, 0}.
constexpr std::array<Rgb, 8> kKind = {
    {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}, {255, 255, 255}}};

// Four pixels share one 16-bit word, the leftmost in the lowest four bits. Pixel u = 6 lies in
// word 1 at shift 8. The old bits are cleared first, so drawing over a pixel replaces its index
// instead of mixing both.
void put4(vram::Vram& v, std::uint32_t u, std::uint32_t row, std::uint16_t index) {
    const vram::TexturePage page(kSlotPage);
    std::uint16_t& word = v.pixels()[(page.y() + row) * vram::kWidth + page.x() + u / 4];
    const unsigned shift = 4 * (u % 4);
    word = static_cast<std::uint16_t>((word & ~(0xfu << shift)) | (index & 0xfu) << shift);
}

// The smallest sheet the renderer can work from: a palette row, the frame as one flat colour at
// the page's origin and the seven symbols stacked in a column beside it.
vram::Vram slot_vram() {
    vram::Vram v = vram::new_vram();
    const vram::ClutWord clut(kSlotClut);
    for (std::size_t i = 0; i < kPalette.size(); ++i) v.pixels()[clut.y() * vram::kWidth + clut.x() + i] = kPalette[i];
    for (std::uint32_t row = 0; row < kFrameHeight; ++row) {
        for (std::uint32_t u = 0; u < kFrameWidth; ++u) put4(v, u, row, 1);
    }
    for (std::uint16_t kind = 1; kind <= 7; ++kind) {
        for (std::uint32_t row = 0; row < 32; ++row) {
            // Kind k fills the 32 rows from (k - 1) * 32 with palette index k + 1, because index 1
            // is taken by the frame. Flat colours let a single pixel identify its symbol.
            for (std::uint32_t u = 0; u < 32; ++u) put4(v, kSymbolSheetU + u, (kind - 1u) * 32 + row, kind + 1);
        }
    }
    return v;
}

struct Image {
    std::vector<std::uint8_t> rgba;
    // There is no bounds check, so callers first make sure that the image is not empty.
    Rgb at(int x, int y) const {
        const std::size_t i = (static_cast<std::size_t>(y) * kImageWidth + x) * 4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    std::uint8_t alpha(int x, int y) const { return rgba[(static_cast<std::size_t>(y) * kImageWidth + x) * 4 + 3]; }
};

// A failed render is reported and answered with an empty image. The fatal ASSERT macros cannot be
// used in a function that returns a value, so each test stops by itself on an empty image.
Image render_ok(const SlotMachine& m, const vram::Vram& v) {
    auto r = render(m, v);
    EXPECT_TRUE(r.has_value());
    if (!r) return {};
    EXPECT_EQ(r->size(), std::size_t{kImageWidth} * kImageHeight * 4);
    return {*r};
}

SlotMachine open_machine(std::array<std::uint8_t, 3> index) {
    SlotMachine m;
    // The second rectangle is the open window. Its 164 by 90 pixels from (78, 33) end at (241,
    // 122), the last corner checked below.
    m.box = {kBoxStill, {92, 44, 16, 16}, {78, 33, 164, 90}, false, 5};
    m.index = index;
    return m;
}

TEST(SlotKinds, PacksTheSymbolsOfTheChosenReels) {
    const struct {
        std::array<std::uint8_t, 3> stops;
        std::array<std::uint8_t, 3> reels;
        // The first symbol is in the lowest byte and the third in bits 16 to 23. Stop 0 holds kind
        // 1, 6 and 7 on reels 0, 1 and 2. With the reels given as {2, 1, 0} the outer two bytes
        // change places.
        std::uint32_t want;
    } cases[] = {
        {{0, 0, 0}, {0, 1, 2}, 1 | 6 << 8 | 7 << 16},    {{6, 12, 0}, {0, 1, 2}, 7 | 7 << 8 | 7 << 16},  // three 7s
        {{12, 5, 9}, {0, 1, 2}, 6 | 1 << 8 | 1 << 16},                                                   // last stops
        {{0, 0, 0}, {2, 1, 0}, 7 | 6 << 8 | 1 << 16},     // reels in another order
        {{3, 3, 3}, {1, 1, 1}, 5 | 5 << 8 | 5 << 16},     // one reel three times
        {{13, 4, 255}, {0, 1, 2}, 0 | 3 << 8 | 0 << 16},  // stops past the strip read 0
        {{2, 2, 2}, {3, 0, 200}, 0 | 3 << 8 | 0 << 16},   // reels past the third read 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(training_view::slot_kinds(c.stops, c.reels), c.want)
            << int(c.stops[0]) << "," << int(c.stops[1]) << "," << int(c.stops[2]) << " reels " << int(c.reels[0])
            << "," << int(c.reels[1]) << "," << int(c.reels[2]);
    }
    EXPECT_EQ(training_view::unpack_kinds(5 | 3 << 8 | 7 << 16), (std::array<std::uint8_t, 3>{5, 3, 7}));
}

TEST(SlotImage, NothingWithoutABox) {
    const vram::Vram v = slot_vram();
    SlotMachine m;  // box state 2
    // A rectangle is set although the box is not open, to show that the state alone decides
    // whether anything is drawn.
    m.drawn = Rect{100, 50, 40, 30};
    const Image img = render_ok(m, v);
    ASSERT_FALSE(img.rgba.empty());
    for (std::size_t i = 3; i < img.rgba.size(); i += 4) ASSERT_EQ(img.rgba[i], 0) << "pixel " << i / 4;
}

TEST(SlotImage, AnOpeningOrClosingBoxIsAGreyOutline) {
    const vram::Vram v = slot_vram();
    for (const bool closing : {false, true}) {
        // The stops are those of three 7s, so a reel drawn too early would show up as a coloured
        // pixel.
        SlotMachine m = open_machine({6, 12, 0});
        m.box.state = kBoxAnimating;
        m.box.step = 2;
        m.box.closing = closing;
        m.drawn = Rect{100, 50, 40, 30};
        const Image img = render_ok(m, v);
        ASSERT_FALSE(img.rgba.empty());
        // The outline includes its far edges: a box at 100 with width 40 has its right side at
        // 140, one pixel further than a filled rectangle of that width would reach.
        for (const auto& [x, y] : {std::pair{100, 50}, {140, 50}, {100, 80}, {140, 80}, {120, 50}, {100, 65}}) {
            EXPECT_EQ(img.at(x, y), (Rgb{128, 128, 128})) << x << "," << y << " closing " << closing;
            EXPECT_EQ(img.alpha(x, y), 255);
        }
        EXPECT_EQ(img.alpha(120, 65), 0) << "the inside stays clear";
        EXPECT_EQ(img.alpha(160, 78), 0) << "no frame and no reels while the box moves";
    }
}

TEST(SlotImage, OpenWindowShowsTheFrameAndFourSymbolsPerReelClippedToTheWindow) {
    const vram::Vram v = slot_vram();
    const Image img = render_ok(open_machine({6, 12, 0}), v);
    ASSERT_FALSE(img.rgba.empty());
    // The three reels' columns: three 7s on the line.
    for (int i = 0; i < 3; ++i) {
        // The reel columns start at x = 103 and are 41 apart. Adding 16 gives the middle of a
        // symbol 32 wide: 119, 160 and 201.
        const int x = 103 + 41 * i + 16;
        EXPECT_EQ(img.at(x, kLineY + 16), kKind[7]) << "reel " << i;
    }
    // Reel 0 around stop 6: the symbol of stop 5 above the line, of stop 7 below.
    EXPECT_EQ(img.at(119, kLineY - 16), kKind[6]);
    // The next symbol starts 32 rows below the line, and another 16 reach its middle.
    EXPECT_EQ(img.at(119, kLineY + 48), kKind[1]);
    // Reel 2 around stop 0: stop 12 above, stop 1 below.
    EXPECT_EQ(img.at(201, kLineY - 16), kKind[1]);
    EXPECT_EQ(img.at(201, kLineY + 48), kKind[6]);
    // The symbol rows end at the window's edges; the frame shows beyond them.
    EXPECT_EQ(img.at(119, kReelTop), kKind[6]);
    EXPECT_EQ(img.at(119, kReelTop - 1), kFrame);
    // The window is half open: `kReelTop` is its first row, while `kReelBottom` is already the
    // first row beyond it.
    EXPECT_EQ(img.at(119, kReelBottom - 1), kKind[1]);
    EXPECT_EQ(img.at(119, kReelBottom), kFrame);
    // The frame between the reels and at its corners; nothing outside it.
    EXPECT_EQ(img.at(140, 78), kFrame);
    EXPECT_EQ(img.at(78, 33), kFrame);
    EXPECT_EQ(img.at(241, 122), kFrame);
    EXPECT_EQ(img.alpha(77, 33), 0);
    EXPECT_EQ(img.alpha(242, 122), 0);
    EXPECT_EQ(img.alpha(78, 123), 0);
}

TEST(SlotImage, ATurningReelIsShiftedByItsSubPosition) {
    const vram::Vram v = slot_vram();
    SlotMachine m = open_machine({6, 12, 0});
    // Sub-positions count in rows of a 32-row symbol and move the strip downwards. With 10, the
    // previous stop fills rows 0 to 9 of the line. With 31, only the last row still shows the
    // symbol of the line.
    m.sub_position = {10, 0, 31};
    m.speed = {640, 0, 640};
    const Image img = render_ok(m, v);
    ASSERT_FALSE(img.rgba.empty());
    // Reel 0: the line symbol (7) now starts 10 rows lower; stop 5's symbol fills the gap.
    EXPECT_EQ(img.at(119, kLineY + 5), kKind[6]);
    EXPECT_EQ(img.at(119, kLineY + 10), kKind[7]);
    // Reel 1 stands: its line symbol starts on the line.
    EXPECT_EQ(img.at(160, kLineY), kKind[7]);
    // Reel 2, 31 rows on: stop 12's symbol almost fills the line.
    EXPECT_EQ(img.at(201, kLineY + 30), kKind[1]);
    EXPECT_EQ(img.at(201, kLineY + 31), kKind[7]);
}

TEST(SlotImage, IndicesPastTheStripWrapAndNeverReadBeyondIt) {
    const vram::Vram v = slot_vram();
    // This differs from `slot_kinds`, which answers 0 for stop 13. The image takes the index
    // modulo the 13 stops, so a symbol is still drawn.
    const Image img = render_ok(open_machine({19, 200, 13}), v);  // 19 % 13 = 6, 200 % 13 = 5, 13 % 13 = 0
    ASSERT_FALSE(img.rgba.empty());
    EXPECT_EQ(img.at(119, kLineY + 16), kKind[7]);
    EXPECT_EQ(img.at(160, kLineY + 16), kKind[1]);
    EXPECT_EQ(img.at(201, kLineY + 16), kKind[7]);
}

}  // namespace
}  // namespace kq::training_slots

namespace kq::training {
namespace {

TEST(BurstPool, EachKindLivesItsFramesThenTheEntryIsFree) {
    const struct {
        std::uint8_t kind;
        // Number of updates until the entry is freed. A burst of kind 0 is still live at age 18
        // after 18 updates, and the 19th frees it.
        int life;
    } cases[] = {{0, 19}, {1, 22}, {2, 14}};
    for (const auto& c : cases) {
        BurstPool pool{};
        // Entry 1 is used so that entry 0 stays free. It shows that free entries are left alone,
        // and later which of two free entries a new burst takes.
        pool[1] = {kBurstLive, {10, 20, 30}, 7, c.kind, 3, 0};
        for (int f = 1; f < c.life; ++f) {
            update_effect_slots(pool);
            ASSERT_EQ(pool[1].state, kBurstLive) << "kind " << int(c.kind) << " frame " << f;
            ASSERT_EQ(pool[1].age, f);
        }
        update_effect_slots(pool);
        EXPECT_EQ(pool[1].state, kBurstFree) << "kind " << int(c.kind);
        EXPECT_EQ(pool[0], Burst{}) << "a free entry does not age";
        std::uint32_t rng = 1;
        EXPECT_TRUE(start_burst(pool, {0, 0, 0}, rng));
        EXPECT_EQ(pool[0].state, kBurstLive) << "the first free entry is taken again";
    }
}

TEST(BurstPool, LiveBurstsReachTheEngineAsRingEntriesAndItsSprites) {
    BurstPool pool{};
    pool[2] = {kBurstLive, {0, 0, 0}, 9, 1, 3, 2};
    efe_engine::EfeEngine engine = efe_engine::EfeEngine::create(test::synthetic_sine_table());
    engine.ring_pool[0].in_use = 1;  // a stale entry of an earlier frame
    // The ring pool is rewritten to match the burst pool index by index: burst 2 fills ring 2, and
    // entries without a live burst are switched off. Without that, the stale entry 0 would be
    // drawn again.
    bursts_to_rings(pool, engine);
    EXPECT_EQ(engine.ring_pool[0].in_use, 0u);
    EXPECT_EQ(engine.ring_pool[1].in_use, 0u);
    const efe_engine::RingEntry& e = engine.ring_pool[2];
    EXPECT_EQ(e.in_use, 1u);
    EXPECT_EQ(e.counter, 2u);
    EXPECT_EQ(e.shape, 1);
    // The same 22 frames that the burst pool gives kind 1. If the two numbers drifted apart, the
    // engine would judge the burst's progress by a different span than the pool.
    EXPECT_EQ(e.lifetime, 22);
    EXPECT_EQ(e.colour_word, 204);
    EXPECT_EQ(e.colour_byte, 136);

    auto camera = map::ViewCamera::look_at({0, -1000, -3000}, {0, 0, 0}, 300);
    ASSERT_TRUE(camera.has_value());
    // The view size is set after the camera is built and before the sprites are emitted.
    camera->width = 320;
    camera->height = 240;
    efe_engine::emit_pool_sprites(engine, efe_engine::MapView{*camera, {0, 0}});
    ASSERT_EQ(engine.sprites.size(), 3u) << "shape 1's three points on the burst's second frame";
    // The ring's `colour_word` becomes red and its `colour_byte` becomes blue, with green left at
    // 0.
    for (const auto& s : engine.sprites) EXPECT_EQ(s.colour, (std::array<std::uint8_t, 3>{204, 0, 136}));
    EXPECT_EQ(std::count_if(engine.items.begin(), engine.items.end(), [](const auto& i) { return i.type == 1; }), 48)
        << "shape 1's 48 dots while it pulses";
}

}  // namespace
}  // namespace kq::training
