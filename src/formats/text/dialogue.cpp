/*
 * Paints boxes, sprites and text in software on a canvas of float pixels and turns the result into
 * RGBA bytes. Script bytes pass through decode_script_text, which puts names and numbers in place
 * of codes and splits the text into lines. draw_text_line or step_typed_text sets text into a
 * layer of palette indices, and blit_text_layer copies pieces of such a layer onto the canvas with
 * a tint. The box renderers create a canvas, paint the window first and its contents after it,
 * since later paint covers earlier paint, and end with canvas_to_rgba8.
 */
#include "formats/text/dialogue.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "formats/text/text.hpp"

namespace kq::dialogue {

// ---------------------------------------------------------------------------
// Canvas and primitives

namespace {

// Colour words hold red in the low byte, then green, then blue, so shifts of 0, 8 and 16 pick the
// channels in that order.
float channel(std::uint32_t colour, int shift) { return static_cast<float>((colour >> shift) & 0xffu); }

// This helper and the two below drop a position off the canvas, so callers may paint across an
// edge without clipping. Coordinates stay signed and 64-bit until the test has passed; cast
// earlier, a negative one would turn into a large unsigned value.
void put(Canvas& canvas, std::int64_t x, std::int64_t y, const Pixel& p) {
    if (canvas.contains(x, y)) canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) = p;
}

void put_opaque(Canvas& canvas, std::int64_t x, std::int64_t y, std::uint32_t colour) {
    if (canvas.contains(x, y)) canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) = opaque(colour);
}

void put_blend(Canvas& canvas, std::int64_t x, std::int64_t y, std::uint32_t colour) {
    if (!canvas.contains(x, y)) return;
    Pixel& p = canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    p = blend_half(p, colour);
}

}  // namespace

// The first member, t, is the share of the background that shows through: 0 is opaque, 1 is empty.
Pixel opaque(std::uint32_t colour) {
    return {0.0f, channel(colour, 0) / 255.0f, channel(colour, 8) / 255.0f, channel(colour, 16) / 255.0f};
}

// Halves what is there and adds half of the colour (510 is 2 * 255). White over an empty pixel
// gives t = 0.5 and 0.5 in each channel, which canvas_to_rgba8 turns into 255 with alpha 128. A
// pixel covered twice is blended twice and ends at t = 0.25, so overlapping blended fills show.
Pixel blend_half(const Pixel& under, std::uint32_t colour) {
    return {under.t * 0.5f + -0.0f, under.r * 0.5f + channel(colour, 0) / 510.0f,
            under.g * 0.5f + channel(colour, 8) / 510.0f, under.b * 0.5f + channel(colour, 16) / 510.0f};
}

// Red, green and blue start at bits 0, 5 and 10. Bit 15 is no part of the colour;
// blit_vram_sprite_scaled tests it on its own.
std::uint32_t texel_colour(std::uint16_t texel) {
    return colour_word(expand5_replicate(texel), expand5_replicate(texel >> 5u), expand5_replicate(texel >> 10u));
}

void fill_rect(Canvas& canvas, PixelRect rect, std::uint32_t colour, bool blend) {
    // An empty or negative size paints nothing. The bounds are clipped before the loops, so a
    // rectangle far larger than the canvas costs no more than the canvas itself, and the 64-bit
    // sums keep x + width from overflowing.
    if (rect.width < 1 || rect.height < 1) return;
    const std::int64_t x0 = std::max<std::int64_t>(rect.x, 0);
    const std::int64_t y0 = std::max<std::int64_t>(rect.y, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{rect.x} + rect.width, canvas.width);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{rect.y} + rect.height, canvas.height);
    const Pixel fill = opaque(colour);
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            Pixel& p = canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            p = blend ? blend_half(p, colour) : fill;
        }
    }
}

void draw_line(Canvas& canvas, Point from, Point to, std::uint32_t colour) {
    const std::int64_t dx = std::int64_t{to.x} - from.x;
    const std::int64_t dy = std::int64_t{to.y} - from.y;
    // Takes one step per pixel along the longer axis and includes both ends, so x = 0 to x = 4
    // sets five pixels. The division drops the fraction towards `from`: (0,0) to (4,2) passes
    // through (3,1), but (4,2) to (0,0) passes through (3,2). Swapping the ends of a slanted line
    // can change its pixels.
    const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
    // Both ends are the same pixel, and the division below needs n above 0.
    if (n == 0) {
        put_opaque(canvas, from.x, from.y, colour);
        return;
    }
    const Pixel p = opaque(colour);
    for (std::int64_t i = 0; i <= n; ++i) put(canvas, from.x + i * dx / n, from.y + i * dy / n, p);
}

void draw_window(Canvas& canvas, PixelRect rect, const std::optional<WindowCorners>& corners, std::uint32_t fill_colour,
                 bool blend) {
    constexpr std::uint32_t D = 0x020202;
    constexpr std::uint32_t L = 0xFAD990;
    constexpr std::uint32_t M = 0xC59F4A;
    const std::int32_t x = rect.x;
    const std::int32_t y = rect.y;
    const std::int32_t right = rect.x + rect.width;
    const std::int32_t bottom = rect.y + rect.height;
    // The fill reaches the last row and the frame is painted over it, so the fill has to come
    // first. For a box of 100 by 50 at 0,0 it covers x 4..95 and y 3..49, and the lines then take
    // back rows 47 to 49.
    fill_rect(canvas, {x + 4, y + 3, rect.width - 8, rect.height - 3}, fill_colour, blend);
    struct Line {
        Point from, to;
        std::uint32_t colour;
    };
    // draw_line includes its end point, so right - 1 and bottom - 1 name the outermost pixels.
    // From the outside inwards the sides are D, M, L, D and the top and bottom are D, L, D.
    const Line lines[] = {
        {{x + 3, y + 3}, {x + 3, bottom - 3}, D}, {{right - 4, y + 3}, {right - 4, bottom - 3}, D},
        {{x + 4, y}, {right - 4, y}, D},          {{x + 4, bottom - 3}, {right - 4, bottom - 3}, D},
        {{x + 4, y + 1}, {right - 4, y + 1}, L},  {{x + 4, bottom - 2}, {right - 4, bottom - 2}, L},
        {{x + 4, y + 2}, {right - 4, y + 2}, D},  {{x + 4, bottom - 1}, {right - 4, bottom - 1}, D},
        {{x, y + 4}, {x, bottom - 3}, D},         {{right - 1, y + 4}, {right - 1, bottom - 3}, D},
        {{x + 1, y + 4}, {x + 1, bottom - 3}, M}, {{right - 2, y + 4}, {right - 2, bottom - 3}, M},
        {{x + 2, y + 4}, {x + 2, bottom - 3}, L}, {{right - 3, y + 4}, {right - 3, bottom - 3}, L},
    };
    for (const Line& l : lines) draw_line(canvas, l.from, l.to, l.colour);
    if (!corners) return;
    // Four blocks of 4 by 4 texels: top left, top right, bottom left, bottom right, each stored
    // row by row. They are painted last because some lines run into the corner squares; a texel of
    // 0 leaves what lies beneath.
    const Point origins[4] = {{x, y}, {right - 4, y}, {x, bottom - 4}, {right - 4, bottom - 4}};
    for (std::size_t block = 0; block < 4; ++block) {
        for (std::size_t k = 0; k < 16; ++k) {
            const std::uint16_t texel = (*corners)[block * 16 + k];
            if (texel == 0) continue;
            put_opaque(canvas, std::int64_t{origins[block].x} + static_cast<std::int64_t>(k & 3),
                       std::int64_t{origins[block].y} + static_cast<std::int64_t>(k >> 2), texel_colour(texel));
        }
    }
}

Status blit_vram_sprite(Canvas& canvas, const vram::Vram& vram, std::uint16_t tsb, std::uint16_t clut, PixelRect dest,
                        std::uint16_t source, std::uint32_t tint) {
    // The low byte of `source` is u and the high byte v. u wraps at 256, while v is handed on as
    // it is.
    const std::uint32_t su = source & 0xffu;
    const std::uint32_t sv = source >> 8;
    for (std::int32_t i = 0; i < dest.height; ++i) {
        for (std::int32_t j = 0; j < dest.width; ++j) {
            // The texel is read before the canvas test, so a failed read ends the sprite even at a
            // pixel off the canvas. Pixels painted up to then stay.
            KQ_TRY(const std::uint16_t texel,
                   vram::sample_texel(vram, tsb, clut, (su + static_cast<std::uint32_t>(j)) & 0xffu,
                                      sv + static_cast<std::uint32_t>(i)));
            if (texel == 0) continue;
            const std::uint32_t c = texel_colour(texel);
            const std::uint32_t tinted =
                colour_word(tint_channel(c & 0xff, tint & 0xff), tint_channel((c >> 8) & 0xff, (tint >> 8) & 0xff),
                            tint_channel((c >> 16) & 0xff, (tint >> 16) & 0xff));
            put_opaque(canvas, std::int64_t{dest.x} + j, std::int64_t{dest.y} + i, tinted);
        }
    }
    return {};
}

Status blit_vram_sprite_scaled(Canvas& canvas, const vram::Vram& vram, PixelRect dest, std::uint32_t source,
                               std::uint16_t clut, bool semi_transparent) {
    // Besides the empty case this guards the divisions by w and h below.
    if (dest.width < 1 || dest.height < 1) return {};
    const std::uint64_t su = source & 0xffu;
    const std::uint64_t sv = (source >> 8) & 0xffu;
    const std::uint64_t sw = (source >> 16) & 0xffu;
    const std::uint64_t sh = (source >> 24) & 0xffu;
    const auto w = static_cast<std::uint64_t>(dest.width);
    const auto h = static_cast<std::uint64_t>(dest.height);
    for (std::uint64_t j = 0; j < h; ++j) {
        // Each pixel takes the source texel at or before its scaled position: 16 texels drawn 32
        // wide show each column twice, and drawn 8 wide they show every second column.
        const auto v = static_cast<std::uint32_t>((sv + sh * j / h) & 0xffu);
        for (std::uint64_t i = 0; i < w; ++i) {
            const auto u = static_cast<std::uint32_t>(su + sw * i / w);
            KQ_TRY(const std::uint16_t texel, vram::sample_texel(vram, kScaledSpritePage, clut, u, v));
            if (texel == 0) continue;
            const std::int64_t x = std::int64_t{dest.x} + static_cast<std::int64_t>(i);
            const std::int64_t y = std::int64_t{dest.y} + static_cast<std::int64_t>(j);
            // Blending needs both the caller's flag and bit 15 of the texel, so one sprite can mix
            // opaque and half-transparent pixels.
            if (semi_transparent && (texel & 0x8000u)) {
                put_blend(canvas, x, y, texel_colour(texel));
            } else {
                put_opaque(canvas, x, y, texel_colour(texel));
            }
        }
    }
    return {};
}

namespace {

// round(v * 255) half away from zero, clamped to 0..255. The sum is exact in
// double precision, so floor(x + 0.5) rounds as std::round does for x >= 0.
std::uint8_t to_byte(float v) {
    const double x = static_cast<double>(v * 255.0f);
    // The negated test also sends NaN to 0, which `x <= 0.0` would let through to the cast.
    if (!(x > 0.0)) return 0;
    const double r = std::floor(x + 0.5);
    return r >= 255.0 ? 255 : static_cast<std::uint8_t>(r);
}

}  // namespace

Bytes canvas_to_rgba8(const Canvas& canvas) {
    Bytes out(canvas.pixels.size() * 4);
    std::uint8_t* o = out.data();
    for (const Pixel& p : canvas.pixels) {
        // Most pixels are fully transparent or opaque; both give the bytes of
        // the general rule without its divisions.
        if (p.t == 1.0f) {
            o[0] = o[1] = o[2] = o[3] = 0;
            o += 4;
            continue;
        }
        if (p.t == 0.0f) {
            o[0] = to_byte(std::min(p.r, 1.0f));
            o[1] = to_byte(std::min(p.g, 1.0f));
            o[2] = to_byte(std::min(p.b, 1.0f));
            o[3] = 255;
            o += 4;
            continue;
        }
        // The stored colours are already scaled by coverage, so dividing by it gives back the
        // plain colour: 0.25 stored at t = 0.5 becomes 0.5, byte 128. With no coverage there is
        // nothing to divide by, and the colour is written as 0.
        const float a = 1.0f - p.t;
        if (a > 0.0f) {
            o[0] = to_byte(std::min(p.r / a, 1.0f));
            o[1] = to_byte(std::min(p.g / a, 1.0f));
            o[2] = to_byte(std::min(p.b / a, 1.0f));
        } else {
            o[0] = o[1] = o[2] = 0;
        }
        o[3] = to_byte(a);
        o += 4;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Text layers on a canvas

namespace {

// Without a zero in it the whole span is kept, because find then returns the end.
std::span<const std::uint8_t> up_to_zero(std::span<const std::uint8_t> s) {
    return s.first(static_cast<std::size_t>(std::find(s.begin(), s.end(), 0) - s.begin()));
}

}  // namespace

font::TextLayer render_label_layer(const font::Font& font, std::span<const std::uint8_t> first,
                                   std::span<const std::uint8_t> second) {
    font::TextLayer layer;
    // The first text is cut at its zero because its length decides where the second one starts: 4
    // pixels a byte, rounded down to a multiple of 8. Three two-byte characters are 6 bytes and
    // put the second text at x = 24.
    const auto head = up_to_zero(first);
    font::draw_string(font, layer, head, 0, 0, 10);
    font::draw_string(font, layer, second, (4 * head.size()) / 8 * 8, 0, 1);
    return layer;
}

void blit_text_layer(Canvas& canvas, const font::Font& font, const font::TextLayer& layer, std::uint32_t tint,
                     PixelRect dest, LayerPoint source, bool shadow) {
    if (dest.width < 1 || dest.height < 1) return;
    const Pixel black{0.0f, 0.0f, 0.0f, 0.0f};
    // Paints the layer piece once, either all black and moved one pixel right and down, or in the
    // palette colours. The shadow pass has to run first: after the glyphs it would black out each
    // glyph pixel that has another one to its upper left.
    const auto pass = [&](int offset, bool shadow_pass) {
        for (std::int64_t j = 0; j < dest.height; ++j) {
            const std::uint64_t ly = source.y + static_cast<std::uint64_t>(j);
            // Rows and columns past the layer's edge are left out, so `dest` may ask for more than
            // the layer holds from `source` on.
            if (ly >= font::kLayerSize) break;
            for (std::int64_t i = 0; i < dest.width; ++i) {
                const std::uint64_t lx = source.x + static_cast<std::uint64_t>(i);
                if (lx >= font::kLayerSize) break;
                const std::uint8_t index = layer.at(lx, ly);
                if (index == 0) continue;
                const std::int64_t x = dest.x + i + offset;
                const std::int64_t y = dest.y + j + offset;
                if (!canvas.contains(x, y)) continue;
                if (shadow_pass) {
                    canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) = black;
                    continue;
                }
                // The mask keeps the index within 16 palette entries; index 0 was skipped above as
                // empty.
                const std::uint16_t c = font.clut[index & 15u];
                const std::uint32_t colour = colour_word(tint_channel(expand5_divide(c), tint & 0xff),
                                                         tint_channel(expand5_divide(c >> 5u), (tint >> 8) & 0xff),
                                                         tint_channel(expand5_divide(c >> 10u), (tint >> 16) & 0xff));
                canvas.at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y)) = opaque(colour);
            }
        }
    };
    if (shadow) pass(1, true);
    pass(0, false);
}

void blit_text_layer_tinted(Canvas& canvas, const font::Font& font, const font::TextLayer& layer,
                            std::uint64_t tint_index, PixelRect dest, LayerPoint source, bool shadow) {
    blit_text_layer(canvas, font, layer, font::tint_colour(font, tint_index), dest, source, shadow);
}

// ---------------------------------------------------------------------------
// Script texts

namespace {

// One two-byte code, so it counts as one character where decode_script_text halves a name's size.
Bytes question_mark() { return {0x81, 0x48}; }

Bytes entry_or_question(const std::vector<Bytes>& table, std::size_t index) {
    if (index >= table.size()) return question_mark();
    return table[index];
}

std::uint8_t speaker_colour(std::uint8_t speaker) {
    // The two fixed speakers are tested before the ranges, so they keep their colours whatever
    // range their codes lie in.
    if (speaker == kSpeakerPartner) return 10;
    if (speaker == kSpeakerTamer) return 6;
    if (speaker < 200) return 7;
    return 5;
}

}  // namespace

Bytes speaker_name(const TextContext& context, std::uint8_t speaker) {
    const font::Font* f = context.font;
    // Names held by the context win and work without a font. Otherwise the partner is named after
    // its kind and the tamer after creature entry 0.
    if (speaker == kSpeakerPartner) {
        if (context.partner_name) return *context.partner_name;
        return f ? entry_or_question(f->creature_names, context.partner_kind) : question_mark();
    }
    if (speaker == kSpeakerTamer) {
        if (context.tamer_name) return *context.tamer_name;
        return f ? entry_or_question(f->creature_names, 0) : question_mark();
    }
    if (speaker == kSpeakerNone || f == nullptr) return question_mark();
    // A code below 200 is first turned into a creature through the context's pair list; a code
    // from 200 on indexes the speaker names directly, so 203 is entry 3. A miss on either way ends
    // in the question mark, not in an error.
    if (speaker < 200) {
        const auto pair = std::find_if(context.speakers.begin(), context.speakers.end(),
                                       [&](const SpeakerPair& p) { return p.code == speaker; });
        if (pair == context.speakers.end()) return question_mark();
        return entry_or_question(f->creature_names, pair->creature);
    }
    return entry_or_question(f->speaker_names, speaker - 200u);
}

Bytes name_by_kind(const TextContext& context, std::uint8_t kind, std::uint8_t index) {
    const font::Font* f = context.font;
    if (f == nullptr) return question_mark();
    switch (kind) {
        case 0: return entry_or_question(f->creature_names, index);
        case 1: return entry_or_question(f->move_names, index);
        case 2: return entry_or_question(f->item_names, index);
        case 3: return entry_or_question(f->track_names, index);
        case 4: return entry_or_question(f->code18_names, index);
        default: return question_mark();
    }
}

Result<DialogueText> decode_script_text(std::span<const std::uint8_t> script, std::uint64_t end, std::uint64_t start,
                                        std::uint8_t speaker, const TextContext& context) {
    // An end beyond the script is cut to the script's size, so the checks below hold for the bytes
    // that exist.
    const std::uint64_t limit = std::min<std::uint64_t>(end, script.size());
    DialogueText out;
    if (speaker != kSpeakerNone) {
        // The name line ends with a switch back to colour 1, because draw_text_line hands its last
        // colour on and the name's colour would otherwise run into the text. This line is not
        // counted in longest_line.
        Bytes header = {1, speaker_colour(speaker)};
        const Bytes name = speaker_name(context, speaker);
        header.insert(header.end(), name.begin(), name.end());
        header.insert(header.end(), {1, 1, 13, 0});
        out.lines.push_back(std::move(header));
    }
    // A slot number beyond the context's values reads as 0, which then prints as a number or picks
    // entry 0 of a name table.
    const auto value = [&](std::uint8_t p) -> std::uint8_t {
        return p < context.values.size() ? context.values[p] : 0;
    };
    const auto runs_past = [&] { return invalid_data("text at 0x{:x} runs past the script", start); };

    Bytes line;
    std::uint64_t count = 0;
    std::uint64_t pos = start;
    const auto append = [&](const Bytes& b) { line.insert(line.end(), b.begin(), b.end()); };
    // Names add one to the line's length for every two bytes and plain characters add one each;
    // control codes and inserted numbers add nothing.
    const auto append_name = [&](const Bytes& name) {
        append(name);
        count += name.size() / 2;
    };
    for (;;) {
        // The first test has to come first: with `pos` past the limit the unsigned subtraction
        // would wrap to a huge value and pass.
        if (pos >= limit || limit - pos < 2) return runs_past();
        const std::uint8_t b = script[pos];
        const std::uint8_t p = script[pos + 1];
        std::uint64_t length = 2;
        switch (b) {
            case 1:
            case 2:
            case 12:
            case 14: line.insert(line.end(), {b, p}); break;
            case 3:
                // The one code that is four bytes long. It is copied whole, and draw_text_line
                // steps over the same four bytes.
                if (limit - pos < 4) return runs_past();
                line.insert(line.end(), script.begin() + static_cast<std::ptrdiff_t>(pos),
                            script.begin() + static_cast<std::ptrdiff_t>(pos + 4));
                length = 4;
                break;
            case 4: append(text::number_to_sjis(value(p), 3, true)); break;
            case 5: append_name(speaker_name(context, kSpeakerTamer)); break;
            case 6: append_name(speaker_name(context, kSpeakerPartner)); break;
            case 7: append_name(name_by_kind(context, 0, value(p))); break;
            case 8: append_name(name_by_kind(context, 1, value(p))); break;
            case 9: append_name(name_by_kind(context, 2, value(p))); break;
            case 10: append(text::number_to_sjis(context.money, 6, false)); break;
            case 11: append(text::number_to_sjis(context.merit, 4, false)); break;
            case 16: append(text::number_to_sjis(context.points, 5, true)); break;
            case 17: append_name(name_by_kind(context, 3, value(p))); break;
            case 18: append_name(name_by_kind(context, 4, value(p))); break;
            case 19:
            case 20:
            case 21: text::push_code(line, text::kDigitZero); break;
            case 13: {
                // Ends the line, and the whole text too if the next pair begins with 0. The last
                // line then has its 13 pair replaced by a single 0, while earlier lines keep
                // theirs. With the 13 at offset 108 and the 0 at 110, next_offset is 112, past
                // both pairs.
                line.insert(line.end(), {13, p});
                out.longest_line = std::max(out.longest_line, count);
                if (pos + 2 >= limit) return runs_past();
                if (script[pos + 2] == 0) {
                    line.resize(line.size() - 2);
                    line.push_back(0);
                    out.lines.push_back(std::move(line));
                    out.next_offset = pos + 4;
                    return out;
                }
                out.lines.push_back(std::move(line));
                // A moved-from vector has no promised content, so it is cleared before it takes
                // the next line.
                line.clear();
                count = 0;
                break;
            }
            default:  // 0, 15 and 22..255: a character
                line.insert(line.end(), {b, p});
                ++count;
                break;
        }
        pos += length;
        // Caps a text at 4096 script bytes, so data without an end mark gives an error rather than
        // lines up to the end of the script.
        if (pos - start > 4096) return invalid_data("text at 0x{:x} does not end", start);
    }
}

namespace {

// Sets the span of `width` columns from x, 12 rows from y, to empty.
void clear_span(font::TextLayer& layer, std::size_t x, std::size_t y, std::size_t width) {
    // Parts of the span beyond the layer's edge are left out, so the tab codes may ask for a width
    // that reaches past it.
    for (std::size_t r = 0; r < 12 && y + r < font::kLayerSize; ++r) {
        for (std::size_t c = 0; c < width && x + c < font::kLayerSize; ++c) layer.at(x + c, y + r) = 0;
    }
}

}  // namespace

// Returns the colour in force at the end, so that a caller can begin the next line with it, as
// render_message_box does. The pen counts from x, so the stops of codes 12 and 14 are measured
// from the line's start and not from the layer's edge.
std::uint8_t draw_text_line(const font::Font& font, font::TextLayer& layer, std::span<const std::uint8_t> line,
                            std::size_t x, std::size_t y, std::uint8_t colour) {
    std::size_t pen = 0;
    std::size_t i = 0;
    while (i < line.size()) {
        const std::uint8_t b = line[i];
        const bool has_second = i + 1 < line.size();
        const std::uint8_t second = has_second ? line[i + 1] : 0;
        if (b == 0 || b == 13) break;
        if (b == 1) {
            colour = has_second ? static_cast<std::uint8_t>(second & 15u) : 1;
        } else if (b == 3) {
            i += 4;
            continue;
        } else if (b == 12) {
            // Moves on to the next 104-pixel column and clears the way there: at pen 24 the width
            // is 80, which ends at 104. Only whole steps of 8 count, so pen 20 moves 88 and ends
            // at 108. Less than 8 pixels past a stop the pen stays.
            const std::size_t m = pen % 104;
            if (m >= 8) {
                const std::size_t width = 104 - 8 * (m / 8);
                clear_span(layer, x + pen, y, width);
                pen += width;
            }
        } else if (b == 14) {
            // The same with stops every 11 cells of 12 pixels: pen 24 is in cell 2 and moves 108
            // to reach 132. In the first cell the pen stays.
            const std::size_t cell = (pen / 12) % 11;
            if (cell != 0) {
                const std::size_t width = 12 * (11 - cell);
                clear_span(layer, x + pen, y, width);
                pen += width;
            }
        } else if (b == 15 || (b == 0x81 && second == 0x40)) {
            // The pair 0x81 0x40 is the wide space of Shift-JIS. The blank is cleared, not just
            // stepped over, so that pixels of an older text do not show in the gap.
            clear_span(layer, x + pen, y, 8);
            pen += 8;
        } else if (b != 2) {
            // Everything but code 2 ends up here as a glyph, and the pen moves by the width that
            // draw_glyph returns.
            pen += font::draw_glyph(font, layer, static_cast<std::uint16_t>(b << 8 | second), x + pen, y, colour);
        }
        i += 2;
    }
    return colour;
}

// Handles one item a call: a glyph, a colour change or a line break. With `all` set it goes on
// through glyphs and colours but still returns after each line break, so several lines take
// several calls. At the end mark the position stays put, and further calls change nothing.
void step_typed_text(TypedText& typed, const font::Font& font, font::TextLayer& layer, bool all) {
    const auto line_break = [&] {
        typed.pen_x = 0;
        typed.pen_y += 12;
        ++typed.lines_shown;
        ++typed.lines_total;
    };
    for (;;) {
        if (typed.position >= typed.text.size()) return;
        const std::uint8_t b = typed.text[typed.position];
        const bool has_second = typed.position + 1 < typed.text.size();
        const std::uint8_t second = has_second ? typed.text[typed.position + 1] : 0;
        // The marks here are ASCII characters. They cannot be mistaken for a glyph, because a
        // two-byte Shift-JIS code begins at 0x81 or above.
        if (b == '0') return;
        if (b == 'C') {
            typed.colour = has_second ? static_cast<std::uint8_t>(second & 15u) : 1;
            // The limit keeps the position within the text when it stops in the middle of a pair.
            typed.position = std::min(typed.position + 2, typed.text.size());
        } else if (b == 'R' || b == 'W') {
            // W is a line break that also sets a wait of 60. This function neither counts the wait
            // down nor heeds it.
            if (b == 'W') typed.wait = 60;
            typed.position += 1;
            line_break();
            return;
        } else {
            typed.pen_x += font::draw_glyph(font, layer, static_cast<std::uint16_t>(b << 8 | second), typed.pen_x,
                                            typed.pen_y, typed.colour);
            typed.position = std::min(typed.position + 2, typed.text.size());
        }
        if (!all) return;
    }
}

// ---------------------------------------------------------------------------
// Windows and boxes

namespace {

Canvas screen() { return Canvas(kScreenWidth, kScreenHeight); }

}  // namespace

void draw_edges(Canvas& canvas, PixelRect rect, std::uint32_t upper, std::uint32_t lower) {
    if (rect.width < 1 || rect.height < 1) return;
    // right and bottom are the last pixels inside the rectangle, as draw_line includes its ends.
    // The lower pair is painted last, so the top right and bottom left corners take the lower
    // colour.
    const std::int32_t right = rect.x + rect.width - 1;
    const std::int32_t bottom = rect.y + rect.height - 1;
    draw_line(canvas, {rect.x, rect.y}, {right, rect.y}, upper);
    draw_line(canvas, {rect.x, rect.y}, {rect.x, bottom}, upper);
    draw_line(canvas, {rect.x, bottom}, {right, bottom}, lower);
    draw_line(canvas, {right, rect.y}, {right, bottom}, lower);
}

void draw_cursor_bar(Canvas& canvas, PixelRect fill) {
    fill_rect(canvas, fill, 0x808080, true);
    // The frame lies one pixel outside the fill on each side, so the bar covers two pixels more
    // each way than `fill` says. The light lines stop one pixel short, which leaves the bottom
    // left and top right corners dark.
    const std::int32_t left = fill.x - 1;
    const std::int32_t top = fill.y - 1;
    const std::int32_t right = fill.x + fill.width;
    const std::int32_t bottom = fill.y + fill.height;
    draw_line(canvas, {right, top}, {right, bottom}, 0x121212);
    draw_line(canvas, {right, bottom}, {left, bottom}, 0x121212);
    draw_line(canvas, {left, bottom - 1}, {left, top}, 0xB0B0B0);
    draw_line(canvas, {left, top}, {right - 1, top}, 0xB0B0B0);
}

void draw_list_gauge(Canvas& canvas, std::size_t count, std::size_t top, std::size_t rows, Point origin,
                     PixelRect rect) {
    const std::int64_t x = std::int64_t{origin.x} + rect.x;
    const std::int64_t y = std::int64_t{origin.y} + rect.y;
    const std::int64_t w = rect.width;
    const std::int64_t h = rect.height;
    // Positions are summed in 64 bits and clamped to 2^24 either way, so the 32-bit additions in
    // draw_edges cannot overflow.
    const auto r32 = [](std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
        const auto clamp = [](std::int64_t v) {
            return static_cast<std::int32_t>(
                std::clamp<std::int64_t>(v, -(std::int64_t{1} << 24), std::int64_t{1} << 24));
        };
        return PixelRect{clamp(a), clamp(b), clamp(c), clamp(d)};
    };
    const PixelRect track = r32(x + 1, y + 1, w, h);
    fill_rect(canvas, track, 0x5C4B35, false);
    draw_edges(canvas, track, 0x020202, 0x6987A0);
    // Nothing to scroll over (no entries and no rows): the track alone, where
    // the share below would divide by zero.
    const std::uint64_t n = std::max<std::uint64_t>(count, rows);
    if (n == 0) return;
    // The height of one entry in hundredths of a pixel, which keeps the fraction in integers. With
    // h = 100, 20 entries, 5 rows and top 10 it is 500: the thumb starts 50 pixels down the track
    // and is 25 - 2 = 23 tall. A list shorter than its rows counts as `rows` long, so its thumb
    // takes nearly the whole track.
    const std::int64_t unit = h * 100 / static_cast<std::int64_t>(std::min<std::uint64_t>(n, 1u << 24));
    const std::int64_t shown = static_cast<std::int64_t>(std::min<std::uint64_t>(rows, 1u << 24));
    const std::int64_t first = static_cast<std::int64_t>(std::min<std::uint64_t>(top, 1u << 24));
    const PixelRect thumb = r32(x + 2, y + 2 + unit * first / 100, w - 2, shown * unit / 100 - 2);
    fill_rect(canvas, thumb, 0x80705B, false);
    draw_edges(canvas, thumb, 0x6987A0, 0x020202);
}

Status draw_item_icon(Canvas& canvas, const vram::Vram& vram, std::uint8_t item, std::uint8_t palette_row, Point at) {
    // A CLUT id grows by 64 for each VRAM row, so palette_row picks the palette that many rows
    // below the first.
    const auto clut = static_cast<std::uint16_t>(kItemIconClut + 64u * palette_row);
    // The icons form a grid of 16 by 16, the low nibble across and the high nibble down: item 0x23
    // lies at u = 48, v = 32. Icons in the last column or row are read one texel short, so texel
    // 255 is not touched.
    const std::int32_t width = (item & 15u) == 15u ? 15 : 16;
    const std::int32_t height = item >= 240 ? 15 : 16;
    const auto source = static_cast<std::uint16_t>(((item & 15u) * 16u) | ((item >> 4) * 16u) << 8);
    return blit_vram_sprite(canvas, vram, kItemIconPage, clut, {at.x, at.y, width, height}, source, 0x808080);
}

void draw_outline(Canvas& canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint32_t colour) {
    // x1 and y1 are the last pixels of the outline, not one past it.
    draw_line(canvas, {x0, y0}, {x1, y0}, colour);
    draw_line(canvas, {x1, y0}, {x1, y1}, colour);
    draw_line(canvas, {x1, y1}, {x0, y1}, colour);
    draw_line(canvas, {x0, y1}, {x0, y0}, colour);
}

Bytes render_message_box(const font::Font& font, const std::optional<WindowCorners>& corners,
                         const MessageBoxLayout& layout) {
    // A negative size becomes an empty canvas, on which the clipping drops everything painted
    // below.
    Canvas canvas(static_cast<std::uint32_t>(std::max(layout.width, 0)),
                  static_cast<std::uint32_t>(std::max(layout.height, 0)));
    draw_window(canvas, {0, 0, layout.width, layout.height}, corners, 0, true);
    if (layout.icon) {
        for (std::size_t k = 0; k < kIconTexels; ++k) {
            const std::uint16_t texel = (*layout.icon)[k];
            if (texel != 0) {
                // The icon has a fixed place in the box, 16 texels a row, and a box too small for
                // it cuts it off.
                put_opaque(canvas, 239 + static_cast<std::int64_t>(k % 16), 43 + static_cast<std::int64_t>(k / 16),
                           texel_colour(texel));
            }
        }
    }
    if (layout.cursor) {
        const ChoiceCursor& c = *layout.cursor;
        const std::int64_t row =
            static_cast<std::int64_t>(std::min<std::uint64_t>(c.first_choice_line + c.choice, 1u << 24));
        const auto g = static_cast<std::int32_t>(13 * row);
        const auto w = static_cast<std::int32_t>(std::min<std::uint32_t>(c.width_cells, 1u << 24));
        draw_cursor_bar(canvas, {5, g + 5, 8 * w + 1, 12});
    }
    const std::uint64_t shown = std::min(layout.line_count, kMessageBoxMaxLines);
    if (shown > 0) {
        font::TextLayer fresh;
        const font::TextLayer* layer = &fresh;
        // A ready layer is used as it stands and layout.lines is ignored. Otherwise the lines are
        // set into a fresh layer, each starting in the colour the one before ended with.
        if (layout.layer) {
            layer = &*layout.layer;
        } else {
            std::uint8_t colour = 1;
            const std::uint64_t drawn = std::min<std::uint64_t>(shown, layout.lines.size());
            for (std::uint64_t k = 0; k < drawn; ++k) {
                colour = draw_text_line(font, fresh, layout.lines[k], 0, 12 * k, colour);
            }
        }
        for (std::uint64_t k = 0; k < shown; ++k) {
            std::uint64_t tint_index = 0;
            if (layout.line_tints && k < layout.line_tints->size()) tint_index = (*layout.line_tints)[k];
            blit_text_layer(canvas, font, *layer, font::tint_colour(font, tint_index),
                            {5, static_cast<std::int32_t>(13 * k + 4), 252, 12}, {0, 12 * k}, true);
        }
    }
    return canvas_to_rgba8(canvas);
}

Bytes render_text_boxes(const font::Font& font, const std::optional<WindowCorners>& corners, const TextBoxes& boxes) {
    Canvas canvas = screen();
    draw_window(canvas, boxes.window, corners, 0, true);
    // The entries cut their pieces from one shared layer, and where two overlap the later one
    // covers the earlier.
    for (const TextBoxEntry& e : boxes.entries) {
        blit_text_layer_tinted(canvas, font, boxes.layer, e.tint_index, e.rect, e.source, false);
    }
    return canvas_to_rgba8(canvas);
}

Bytes render_frame_rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
    Canvas canvas = screen();
    draw_outline(canvas, x0, y0, x1, y1);
    return canvas_to_rgba8(canvas);
}

// Paints the number right-aligned without leading zeros, from digit glyphs that must already stand
// in the layer at row 240, 8 pixels apart from 0 to 9. 42 in four digits at x = 68 puts the 2 at x
// = 92 and the 4 at x = 84. A negative value shows as 0.
void draw_number(Canvas& canvas, const font::Font& font, const font::TextLayer& layer, std::uint64_t tint_index,
                 Point position, std::uint32_t digits, std::int32_t value) {
    if (digits == 0) return;
    // An i32 has at most ten digits; wider fields only pad on the left.
    const std::int64_t field = std::min<std::uint32_t>(digits, 1024);
    const std::uint32_t held = std::min<std::uint32_t>(digits, 10);
    std::uint32_t v = static_cast<std::uint32_t>(std::max(value, 0));
    std::array<std::uint32_t, 10> units_first{};
    std::uint32_t highest = 0;
    // Splits digits off from the units up and notes the highest one that is not zero. Digits
    // beyond the field are lost: 1234 in three digits shows 234. For a value of 0 `highest` stays
    // 0, so a single 0 is still painted.
    for (std::uint32_t k = 0; k < held; ++k) {
        units_first[k] = v % 10;
        v /= 10;
        if (units_first[k] != 0) highest = k;
    }
    const std::uint32_t tint = font::tint_colour(font, tint_index);
    for (std::uint32_t k = 0; k <= highest; ++k) {
        const auto x = static_cast<std::int32_t>(position.x + 8 * field - 8 - 8 * std::int64_t{k});
        blit_text_layer(canvas, font, layer, tint, {x, position.y, 8, 12}, {8u * units_first[k], 240}, false);
    }
}

// The record's layer must hold its texts at fixed rows: the six stat labels from row 0 in steps of
// 12, the second window's label at 72, the third's at 84 and the digits at 240.
Bytes render_result_box(const ResultBox& record, const font::Font& font, std::span<const Rgb> window_colours,
                        const std::optional<WindowCorners>& corners, const vram::Vram* vram, std::int32_t money) {
    Canvas canvas = screen();
    // Tint 4 exists only if the font has at least five tints, hence the fallback.
    const std::uint32_t label_tint = font.tints.size() >= 5 ? font::tint_colour(font, 4) : 0x808080;
    const auto window_colour = [&](std::size_t i) -> std::uint32_t {
        if (i >= window_colours.size()) return 0;
        const Rgb& c = window_colours[i];
        return colour_word(c[0], c[1], c[2]);
    };
    for (std::size_t w = 0; w < 3; ++w) {
        const ResultOutline& outline = record.outlines[w];
        // An enabled outline takes the place of its window, and nothing else of that slot is
        // painted.
        if (outline.enabled) {
            draw_outline(canvas, outline.x0, outline.y0, outline.x1, outline.y1);
            continue;
        }
        const ResultWindow& window = record.windows[w];
        if (window.state == kWindowClosed || window.hidden) continue;
        // An opening window, contents included, stays unpainted until open_frames reaches 5.
        if (window.state == kWindowOpening && window.open_frames < 5) continue;
        // The first two windows are blended with colour 0 and the third is filled solid with
        // colour 1; a colour missing from the list becomes black.
        draw_window(canvas, window.rect, corners, window_colour(w < 2 ? 0 : 1), w < 2);
        const std::int32_t x = window.rect.x;
        const std::int32_t y = window.rect.y;
        if (w == 0) {
            for (std::int32_t i = 6; i >= 1; --i) {
                const std::size_t s = static_cast<std::size_t>(i - 1);
                const bool lit = record.highlight[s];
                const std::int32_t v = y + 13 * i + 5;
                const std::int32_t d = y + 13 * i + 7;
                fill_rect(canvas, {x + 66, v, 50, 2}, lit ? 0x965A00 : 0x282828, false);
                draw_line(canvas, {x + 117, v}, {x + 117, d}, 0x666666);
                draw_line(canvas, {x + 117, d}, {x + 65, d}, 0x666666);
                draw_line(canvas, {x + 64, d}, {x + 64, d - 3}, 0x020202);
                draw_line(canvas, {x + 64, d - 3}, {x + 117, d - 3}, 0x020202);
                // The first two stats run to 9999 and the other four to 999, over a bar of 50
                // pixels: 500 of 999 gives 25. A stat too small for one pixel, such as 19 of 999,
                // gives a width of 0, which fill_rect skips.
                const std::int32_t max = i <= 2 ? 9999 : 999;
                fill_rect(canvas, {x + 66, v, record.stats[s] * 50 / max, 2},
                          lit ? colour_word(0x69, 0xC2, 0xFF) : 0x787878, false);
            }
            for (std::int32_t i = 1; i <= 6; ++i) {
                const std::size_t s = static_cast<std::size_t>(i - 1);
                const std::int32_t row_y = y + 9 + 13 * (i - 1);
                blit_text_layer(canvas, font, record.layer, label_tint, {x + 10, row_y, 48, 12}, {0, 12 * s}, false);
            }
            draw_line(canvas, {x + 123, y + 2}, {x + 123, y + window.rect.height - 3}, 0x020202);
            draw_line(canvas, {x + 122, y + 2}, {x + 122, y + window.rect.height - 3}, 0xFAD990);
            for (std::int32_t i = 1; i <= 6; ++i) {
                const std::size_t s = static_cast<std::size_t>(i - 1);
                const std::int32_t row_y = y + 9 + 13 * (i - 1);
                draw_number(canvas, font, record.layer, 0, {x + 68, row_y}, 4, record.stats[s]);
                const std::int16_t gain = record.gains[s];
                // A gain of 0 leaves its place blank, except on the row being counted, where the 0
                // is shown without the arrow.
                if (gain == 0 && !(record.counting && record.counting_row == s)) continue;
                if (gain != 0 && vram != nullptr) {
                    // A failed read leaves the arrow out.
                    (void)blit_vram_sprite(canvas, *vram, 30, 31440, {x + 130, row_y, 12, 12}, 96 | 180 << 8, 0x808080);
                }
                draw_number(canvas, font, record.layer, 5, {x + 142, row_y}, record.three_digit_gains ? 3 : 2, gain);
            }
        } else if (w == 1) {
            // The contents of this window have fixed screen positions, unlike those of the other
            // two, so moving its rectangle moves the frame alone.
            if (record.note) {
                blit_text_layer_tinted(canvas, font, record.layer, 0, {82, 174, 156, 24}, {0, record.note_row}, false);
                draw_line(canvas, {74, 170}, {244, 170}, 0x8E8E8E);
                draw_line(canvas, {75, 171}, {245, 171}, 0x121212);
            }
            blit_text_layer(canvas, font, record.layer, label_tint, {82, 148, 48, 12}, {0, 72}, false);
            blit_text_layer(canvas, font, record.layer, 0x808080, {212, 148, 24, 12}, {156, 240}, false);
            draw_number(canvas, font, record.layer, 2, {142, 148}, 5, record.value);
        } else {
            blit_text_layer_tinted(canvas, font, record.layer, 0, {x + 10, y + 10, 36, 12}, {0, 84}, false);
            blit_text_layer(canvas, font, record.layer, 0x808080, {x + 140, y + 10, 24, 12}, {156, 240}, false);
            // Six digits hold up to 999999; draw_number drops higher digits.
            draw_number(canvas, font, record.layer, 0, {x + 58, y + 10}, 6, money);
        }
    }
    return canvas_to_rgba8(canvas);
}

}  // namespace kq::dialogue
