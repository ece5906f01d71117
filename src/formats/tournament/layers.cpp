#include "formats/tournament/layers.hpp"

#include <algorithm>

#include "formats/menus/game_menu.hpp"
#include "formats/menus/hud.hpp"
#include "formats/psx/gte.hpp"

namespace kq::arena {

namespace {

constexpr std::int32_t kCentreX = 160;
constexpr std::int32_t kCentreY = 120;
constexpr std::uint32_t kNeutralTint = 0x808080;
constexpr std::uint16_t kDigitPage = 13;
constexpr std::uint16_t kDigitClut = 0x7801;
constexpr std::uint16_t kNamePage = 12;
constexpr std::uint16_t kNameClut = 0x7800;
constexpr std::uint16_t kClockFramePage = 139;
constexpr std::uint16_t kClockFrameClut = 0x3FE0;
constexpr std::uint32_t kMissingGlyph = 160;

constexpr std::array<std::int32_t, 4> kGrowSize = {64, 44, 38, 32};
constexpr std::array<std::int32_t, 4> kGrowRaise = {16, 7, 3, 0};

std::int32_t channel(std::uint32_t colour, int shift) { return static_cast<std::int32_t>((colour >> shift) & 0xffu); }

std::uint32_t widen5(std::uint32_t v) { return (v & 31u) * 8u + (v & 31u) / 4u; }

}  // namespace

Status blit_gradient_glyph(dialogue::Canvas& canvas, const vram::Vram& vram, dialogue::PixelRect dest,
                           const GlyphCell& cell, std::uint32_t top, std::uint32_t bottom) {
    if (dest.width < 1 || dest.height < 1) return {};
    const std::int64_t w = dest.width;
    const std::int64_t h = dest.height;
    for (std::int64_t r = 0; r < h; ++r) {
        std::array<std::int64_t, 3> tint{};
        for (int k = 0; k < 3; ++k) {
            const std::int64_t a = channel(top, 8 * k);
            const std::int64_t b = channel(bottom, 8 * k);
            tint[static_cast<std::size_t>(k)] = a + (b - a) * r / std::max<std::int64_t>(1, h - 1);
        }
        const auto sv = static_cast<std::uint32_t>((cell.v + std::int64_t{cell.height} * r / h) & 0xff);
        for (std::int64_t c = 0; c < w; ++c) {
            const auto su = static_cast<std::uint32_t>((cell.u + c * std::int64_t{cell.width} / w) & 0xff);
            KQ_TRY(const std::uint16_t texel, vram::sample_texel(vram, cell.page, cell.clut, su, sv));
            if (texel == 0) continue;
            const std::int64_t x = std::int64_t{dest.x} + kCentreX + c;
            const std::int64_t y = std::int64_t{dest.y} + kCentreY + r;
            if (!canvas.contains(x, y)) continue;
            std::array<std::uint8_t, 3> rgb{};
            for (int k = 0; k < 3; ++k) {
                const std::int64_t v = std::int64_t{widen5(texel >> (5 * k))} * tint[static_cast<std::size_t>(k)] / 128;
                rgb[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 255));
            }
            canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) =
                dialogue::opaque(dialogue::colour_word(rgb[0], rgb[1], rgb[2]));
        }
    }
    return {};
}

std::uint8_t name_glyph(std::uint16_t code) {
    return static_cast<std::uint8_t>(std::uint32_t{code} + 127u + (code < 0x8281 ? 33u : 0u));
}

Result<Bytes> draw_fight_intro(const FightIntroView& view, const font::Font& font, const font::TextLayer& labels,
                               const vram::Vram& vram) {
    dialogue::Canvas canvas(hud::kWidth, hud::kHeight);
    if (view.panel) {
        const bool reached = view.values == view.targets;
        for (std::size_t i = 0; i < 6; ++i) {
            const auto row = static_cast<std::int32_t>(16 * i);
            const std::int64_t width = std::max<std::int64_t>(
                1, std::int64_t{view.values[i]} * 100 / std::max<std::int32_t>(1, view.maxima[i]));
            dialogue::fill_rect(canvas,
                                {110, 94 + row, static_cast<std::int32_t>(std::min<std::int64_t>(width, 320)), 8},
                                kBarColour, false);
            dialogue::blit_text_layer_tinted(canvas, font, labels, 0, {60, 92 + row, 48, 12}, {0, 24 + 12 * i}, true);
            if (!reached) continue;
            const auto value = static_cast<std::uint32_t>(std::max<std::int32_t>(view.values[i], 0));
            const std::vector<std::uint8_t> digits = game_menu::decimal_digits(value, 4);
            for (std::size_t j = 0; j < digits.size(); ++j) {
                const auto source = static_cast<std::uint16_t>((12u * digits[j]) | (32u << 8));
                KQ_CHECK(dialogue::blit_vram_sprite(canvas, vram, kDigitPage, kDigitClut,
                                                    {248 - 12 * static_cast<std::int32_t>(j), 92 + row, 12, 12}, source,
                                                    kNeutralTint));
            }
        }
    }
    const std::uint32_t top = font::tint_colour(font, view.tint);
    const std::uint32_t bottom = dialogue::colour_word(static_cast<std::uint8_t>(channel(top, 0) / 10),
                                                       static_cast<std::uint8_t>(channel(top, 8) / 10),
                                                       static_cast<std::uint8_t>(channel(top, 16) / 10));
    const std::size_t grow = std::min<std::size_t>(view.grow, 3);
    for (std::size_t i = 0; i < view.shown; ++i) {
        const std::uint32_t glyph =
            2 * i + 1 < view.name.size()
                ? name_glyph(static_cast<std::uint16_t>(view.name[2 * i] << 8 | view.name[2 * i + 1]))
                : kMissingGlyph;
        const bool newest = i + 1 == view.shown;
        const std::int32_t size = newest ? kGrowSize[grow] : 32;
        const std::int32_t raise = newest ? kGrowRaise[grow] : 0;
        const std::uint32_t column = glyph % 8;
        const std::uint32_t line = (glyph / 8) % 8;
        const GlyphCell cell{
            32 * column, 32 * line, column == 7 || size >= 64 ? 31u : 32u, line == 7 || size >= 64 ? 31u : 32u,
            kNamePage,   kNameClut};
        const dialogue::PixelRect dest{gte::wrap32(view.name_x + 32 * static_cast<std::int64_t>(i)),
                                       gte::wrap32(std::int64_t{view.name_y} - raise), size, size};
        KQ_CHECK(blit_gradient_glyph(canvas, vram, dest, cell, top, bottom));
    }
    return dialogue::canvas_to_rgba8(canvas);
}

Result<Bytes> draw_time_up(const TimeUpView& view, const font::Font& font, const vram::Vram& vram) {
    dialogue::Canvas canvas(hud::kWidth, hud::kHeight);
    if (view.outline) {
        dialogue::draw_outline(canvas, view.outline_x0, view.outline_y0, view.outline_x1, view.outline_y1);
        return dialogue::canvas_to_rgba8(canvas);
    }
    if (view.closing || (view.animated && view.step <= 4)) return dialogue::canvas_to_rgba8(canvas);
    const dialogue::PixelRect& w = view.window;
    dialogue::draw_window(canvas, w, view.corners, view.fill, true);
    if (view.captions) {
        const auto at = [&](std::int32_t dx, std::int32_t dy, std::int32_t width, std::int32_t height) {
            return dialogue::PixelRect{gte::wrap32(std::int64_t{w.x} + dx), gte::wrap32(std::int64_t{w.y} + dy), width,
                                       height};
        };
        dialogue::blit_text_layer_tinted(canvas, font, *view.captions, 0, at(6, 6, 120, 12), {0, 24}, false);
        dialogue::blit_text_layer_tinted(canvas, font, *view.captions, 0, at(138, 6, 120, 12), {0, 36}, false);
        dialogue::blit_text_layer_tinted(canvas, font, *view.captions, 0, at(108, 24, 48, 24), {0, 0}, false);
    }
    constexpr std::array<std::int64_t, 2> kCentres = {42 + 24, 174 + 24};
    for (std::size_t side = 0; side < 2; ++side) {
        const auto value = static_cast<std::uint32_t>(std::max<std::int32_t>(view.values[side], 0));
        const std::vector<std::uint8_t> digits = game_menu::decimal_digits(value, 10);
        const std::int64_t left = std::int64_t{w.x} + kCentres[side] - 6 * static_cast<std::int64_t>(digits.size());
        for (std::size_t k = 0; k < digits.size(); ++k) {
            // The least significant digit stands rightmost.
            const std::int64_t x = left + 12 * static_cast<std::int64_t>(digits.size() - 1 - k);
            const auto source = static_cast<std::uint16_t>((12u * digits[k]) | (32u << 8));
            KQ_CHECK(dialogue::blit_vram_sprite(canvas, vram, kDigitPage, kDigitClut,
                                                {gte::wrap32(x), gte::wrap32(std::int64_t{w.y} + 30), 12, 12}, source,
                                                kNeutralTint));
        }
    }
    return dialogue::canvas_to_rgba8(canvas);
}

std::uint8_t clock_mode(const ClockState& s) {
    if (s.idle || s.hold || !s.present) return 2;
    if (s.frame < 60 && s.running && *s.running != 2) return 1;
    return 0;
}

ClockUpdate clock_update(const std::optional<ClockFace>& drawn, const ClockFace& next, bool assets_loaded) {
    if (!drawn) return next.mode == 2 ? ClockUpdate::keep : ClockUpdate::draw;
    if (!assets_loaded) return ClockUpdate::despawn;
    if (drawn->mode == 2) return next.mode == 2 ? ClockUpdate::keep : ClockUpdate::draw;
    if (next.mode == 2) return ClockUpdate::despawn;
    return *drawn == next ? ClockUpdate::keep : ClockUpdate::draw;
}

Result<Bytes> draw_clock(const ClockFace& face, const vram::Vram& vram) {
    Bytes image(std::size_t{hud::kWidth} * hud::kHeight * 4, 0);
    if (face.mode == 1)
        KQ_CHECK(hud::blit_sprite_centred(image, vram, -72, -12, 144, 24, 0, 8, kDigitPage, kDigitClut));
    KQ_CHECK(hud::blit_sprite_centred(image, vram, -33, -104, 66, 29, 0, 120, kClockFramePage, kClockFrameClut));
    const std::vector<std::uint8_t> digits = game_menu::decimal_digits(face.seconds, 2);
    for (std::size_t k = 0; k < digits.size(); ++k) {
        KQ_CHECK(hud::blit_sprite_centred(image, vram, 1 - 14 * static_cast<std::int32_t>(k), -97, 12, 15,
                                          static_cast<std::uint8_t>(12 * digits[k]), 48, kDigitPage, kDigitClut));
    }
    KQ_CHECK(
        hud::blit_sprite_centred(image, vram, 20, -99, 8, 18, face.mark == 1 ? 128 : 136, 48, kDigitPage, kDigitClut));
    KQ_CHECK(hud::blit_sprite_centred(image, vram, -28, -99, 8, 18, 120, 48, kDigitPage, kDigitClut));
    return image;
}

Bytes draw_wipe(std::int32_t countdown) {
    Bytes image(std::size_t{hud::kWidth} * hud::kHeight * 4, 0);
    const std::int64_t band = std::clamp<std::int64_t>(8 * (20 - std::int64_t{countdown}), 0, hud::kWidth / 2);
    for (std::uint32_t y = 0; y < hud::kHeight; ++y) {
        for (std::uint32_t x = 0; x < hud::kWidth; ++x) {
            if (x < band || x >= hud::kWidth - band) image[(std::size_t{y} * hud::kWidth + x) * 4 + 3] = 255;
        }
    }
    return image;
}

std::optional<std::uint32_t> stage_objects(std::uint8_t arena, std::uint32_t model_objects) {
    constexpr std::array<std::uint32_t, 3> kStageObjects = {3, 4, 2};
    if (arena >= kStageObjects.size()) return std::nullopt;
    return std::min(kStageObjects[arena], model_objects);
}

}  // namespace kq::arena
