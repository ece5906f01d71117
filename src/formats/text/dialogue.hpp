#pragma once
// Software drawing of the game's 2D screens: the floating-point canvas and
// its primitives, text-layer compositing, the script text decoder and the
// line drawer, and the renderers of message windows, text boxes and the
// result box. Every renderer is a pure function of its inputs and returns
// the RGBA8 bytes of a fresh canvas.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/font.hpp"

namespace kq::dialogue {

using Bytes = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Canvas and primitives

// A premultiplied pixel: t is the transmittance (1 - alpha), the colour
// channels are multiplied by alpha.
struct Pixel {
    float t = 1.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    bool operator==(const Pixel&) const = default;
};

inline constexpr Pixel kTransparent{1.0f, 0.0f, 0.0f, 0.0f};

// A canvas of width x height pixels, row-major, created fully transparent.
struct Canvas {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<Pixel> pixels;

    Canvas(std::uint32_t w, std::uint32_t h)
        : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, kTransparent) {}

    bool contains(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < static_cast<std::int64_t>(width) && y < static_cast<std::int64_t>(height);
    }
    Pixel& at(std::uint32_t x, std::uint32_t y) { return pixels[static_cast<std::size_t>(width) * y + x]; }
    const Pixel& at(std::uint32_t x, std::uint32_t y) const { return pixels[static_cast<std::size_t>(width) * y + x]; }
};

// Colour words are 0x00BBGGRR; the top byte is ignored.
constexpr std::uint32_t colour_word(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::uint32_t{r} | std::uint32_t{g} << 8 | std::uint32_t{b} << 16;
}
// The opaque pixel of a colour word.
Pixel opaque(std::uint32_t colour);
// The pixel halved and half of the colour added (a 50 % blend).
Pixel blend_half(const Pixel& under, std::uint32_t colour);

// The two widenings of a 5-bit channel: bit replication (window corners,
// VRAM sprites, the message-box icon) and division (the text palette).
constexpr std::uint8_t expand5_replicate(std::uint32_t v) {
    v &= 31u;
    return static_cast<std::uint8_t>((v << 3) | (v >> 2));
}
constexpr std::uint8_t expand5_divide(std::uint32_t v) { return static_cast<std::uint8_t>((v & 31u) * 255u / 31u); }

// A texel's colour word by bit replication (bit 15 ignored).
std::uint32_t texel_colour(std::uint16_t texel);
// A colour channel multiplied by a tint byte (0x80 = 1.0), saturating at 255.
constexpr std::uint8_t tint_channel(std::uint32_t c8, std::uint32_t t) {
    const std::uint32_t v = (c8 * t) >> 7;
    return static_cast<std::uint8_t>(v > 255 ? 255 : v);
}

struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const PixelRect&) const = default;
};

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Four 4 x 4 blocks of texels (top-left, top-right, bottom-left,
// bottom-right), each row-major, as vram::read_icons_4x4 captures them.
using WindowCorners = std::array<std::uint16_t, 64>;

// Fills the rectangle (clipped to the canvas) opaque, or blended 50 %.
void fill_rect(Canvas& canvas, PixelRect rect, std::uint32_t colour, bool blend);
// An opaque line with both end points.
void draw_line(Canvas& canvas, Point from, Point to, std::uint32_t colour);
// The four lines of a rectangle through both corners (grey unless given).
void draw_outline(Canvas& canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                  std::uint32_t colour = 0x808080);
// Lines along a rectangle's border: `upper` along its top and left, `lower`
// along its bottom and right.
void draw_edges(Canvas& canvas, PixelRect rect, std::uint32_t upper, std::uint32_t lower);
// A choice cursor: `fill` blended 50 % with grey, light lines one pixel
// outside its left and top edges and dark ones outside its right and bottom.
void draw_cursor_bar(Canvas& canvas, PixelRect fill);
// A list's vertical scroll bar in `rect` (origin added): the track, and a
// thumb as tall as the visible share of max(count, rows) entries at `top`.
// With no entries and no rows only the track is drawn.
void draw_list_gauge(Canvas& canvas, std::size_t count, std::size_t top, std::size_t rows, Point origin,
                     PixelRect rect);
// The bevelled window frame with its interior fill and corner pieces.
void draw_window(Canvas& canvas, PixelRect rect, const std::optional<WindowCorners>& corners, std::uint32_t fill_colour,
                 bool blend);

// Copies dest.width x dest.height texels from page `tsb` starting at
// (source & 0xff, source >> 8), tinted (0x808080 leaves colours as they
// are); texel 0 is transparent. A texel read failure stops the copy.
Status blit_vram_sprite(Canvas& canvas, const vram::Vram& vram, std::uint16_t tsb, std::uint16_t clut, PixelRect dest,
                        std::uint16_t source, std::uint32_t tint);

// The item icons: 16 x 16 cells of texture page 5 (column id & 15, row
// id >> 4), palette row p at the palette word 31246 + 64 p.
inline constexpr std::uint16_t kItemIconPage = 5;
inline constexpr std::uint16_t kItemIconClut = 31246;
// Draws the icon of `item` at `at`: 15 wide in the sheet's last column and
// 15 high for items 240 and up.
Status draw_item_icon(Canvas& canvas, const vram::Vram& vram, std::uint8_t item, std::uint8_t palette_row, Point at);

// The texture page every scaled sprite comes from (x 960, y 256, 4-bit).
inline constexpr std::uint16_t kScaledSpritePage = 31;

// Scales the source rectangle (bytes of `source`: u, v, width, height) of
// page 31 to `dest`; with semi_transparent, texels with bit 15 are blended
// 50 %.
Status blit_vram_sprite_scaled(Canvas& canvas, const vram::Vram& vram, PixelRect dest, std::uint32_t source,
                               std::uint16_t clut, bool semi_transparent);

// The canvas as R, G, B, A bytes, rows top to bottom (colours divided by
// alpha and rounded).
Bytes canvas_to_rgba8(const Canvas& canvas);

// ---------------------------------------------------------------------------
// Text layers on a canvas

struct LayerPoint {
    std::uint64_t x = 0;
    std::uint64_t y = 0;
};

// A fresh layer with `first` (up to its first zero byte) at (0, 0) in colour
// 10 and `second` behind it in colour 1, at 8 pixels per character of the
// first.
font::TextLayer render_label_layer(const font::Font& font, std::span<const std::uint8_t> first,
                                   std::span<const std::uint8_t> second);

// Composites the layer rectangle at `source` onto `dest` through the palette
// and the tint; with `shadow`, every inked pixel first casts opaque black one
// pixel down and right.
void blit_text_layer(Canvas& canvas, const font::Font& font, const font::TextLayer& layer, std::uint32_t tint,
                     PixelRect dest, LayerPoint source, bool shadow);
// The same with tint `tint_index` of the font.
void blit_text_layer_tinted(Canvas& canvas, const font::Font& font, const font::TextLayer& layer,
                            std::uint64_t tint_index, PixelRect dest, LayerPoint source, bool shadow);

// ---------------------------------------------------------------------------
// Script texts

struct SpeakerPair {
    std::uint8_t code = 0;
    std::uint8_t creature = 0;
};

// What a script text can insert. Built by the script host for each text.
struct TextContext {
    std::vector<SpeakerPair> speakers;
    const font::Font* font = nullptr;      // the name tables; none gives "?" names
    std::span<const std::uint8_t> values;  // the 256 script values
    std::optional<Bytes> tamer_name;
    std::optional<Bytes> partner_name;
    std::int32_t money = 0;
    std::int32_t points = 0;
    std::int32_t merit = 0;
    std::uint8_t partner_kind = 0;
};

inline constexpr std::uint8_t kSpeakerPartner = 252;
inline constexpr std::uint8_t kSpeakerTamer = 253;
inline constexpr std::uint8_t kSpeakerNone = 255;

// One decoded script text. Every line but the last ends with 13 and the byte
// after it; the last ends with a single 0.
struct DialogueText {
    std::vector<Bytes> lines;
    std::uint64_t longest_line = 0;  // in characters; inserted numbers do not count
    std::uint64_t next_offset = 0;   // the script offset after the text

    bool operator==(const DialogueText&) const = default;
};

// Decodes the text at `start` of `script` (read no further than `end`),
// led by the speaker's name line unless the speaker is 255.
Result<DialogueText> decode_script_text(std::span<const std::uint8_t> script, std::uint64_t end, std::uint64_t start,
                                        std::uint8_t speaker, const TextContext& context);

// The speaker's name; a full-width question mark when it is not known.
Bytes speaker_name(const TextContext& context, std::uint8_t speaker);
// Entry `index` of name table `kind` (0 creatures, 1 moves, 2 items,
// 3 tracks, 4 code-18 names); a full-width question mark when missing.
Bytes name_by_kind(const TextContext& context, std::uint8_t kind, std::uint8_t index);

// Draws one line of decoded text at (x, y) starting in `colour`; returns the
// colour in force at its end, for the next line.
std::uint8_t draw_text_line(const font::Font& font, font::TextLayer& layer, std::span<const std::uint8_t> line,
                            std::size_t x, std::size_t y, std::uint8_t colour);

// A letter-coded text printed a character at a time ('C' n colour, 'R' line
// break, 'W' wait and break, '0' end, any other pair a glyph).
struct TypedText {
    Bytes text;
    std::size_t position = 0;
    std::size_t pen_x = 0;
    std::size_t pen_y = 0;
    std::uint16_t lines_shown = 0;
    std::uint16_t lines_total = 0;
    std::uint16_t wait = 0;
    std::uint8_t colour = 1;

    bool operator==(const TypedText&) const = default;
};

// One item, or with `all` every item up to the end or the first line break.
void step_typed_text(TypedText& typed, const font::Font& font, font::TextLayer& layer, bool all);

// ---------------------------------------------------------------------------
// Windows and boxes

inline constexpr std::uint32_t kScreenWidth = 320;
inline constexpr std::uint32_t kScreenHeight = 240;
inline constexpr std::uint64_t kMessageBoxMaxLines = 21;
inline constexpr std::size_t kIconTexels = 192;  // 16 x 12

struct ChoiceCursor {
    std::uint64_t first_choice_line = 0;
    std::uint64_t choice = 0;
    std::uint32_t width_cells = 0;  // in 8-pixel cells
};

struct MessageBoxLayout {
    std::optional<ChoiceCursor> cursor;
    std::vector<Bytes> lines;  // decoded lines
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint64_t line_count = 0;  // at most 21 are shown
    std::optional<std::array<std::uint16_t, kIconTexels>> icon;
    std::optional<font::TextLayer> layer;  // the lines drawn already
    std::optional<std::vector<std::uint64_t>> line_tints;
};

// The speech window: a half-black frame, the icon, the choice cursor and the
// lines 13 pixels apart with their drop shadow.
Bytes render_message_box(const font::Font& font, const std::optional<WindowCorners>& corners,
                         const MessageBoxLayout& layout);

struct TextBoxEntry {
    PixelRect rect;
    LayerPoint source;
    std::uint64_t tint_index = 0;
};

struct TextBoxes {
    PixelRect window;
    font::TextLayer layer;
    std::vector<TextBoxEntry> entries;
};

// One window with tinted text rectangles, 320 x 240.
Bytes render_text_boxes(const font::Font& font, const std::optional<WindowCorners>& corners, const TextBoxes& boxes);

// A grey rectangle outline, 320 x 240.
Bytes render_frame_rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);

struct ResultWindow {
    std::uint32_t state = 0;  // 0 shown, 1 opening, 2 closed
    PixelRect rect;
    bool hidden = false;
    std::uint8_t open_frames = 0;  // drawn from 5 on while opening
};

struct ResultOutline {
    bool enabled = false;
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};

inline constexpr std::uint32_t kWindowShown = 0;
inline constexpr std::uint32_t kWindowOpening = 1;
inline constexpr std::uint32_t kWindowClosed = 2;

// The box shown after battles and training: stat rows with gauges and gains,
// a value line and the money.
struct ResultBox {
    bool counting = false;
    std::uint64_t counting_row = 0;  // 0..5
    std::optional<Bytes> note;
    std::uint64_t note_row = 0;
    // Stat labels at rows 0, 12, .. 60; the value label at 72; the money
    // label at 84; the unit at (156, 240); digit d at (8 d, 240).
    font::TextLayer layer;
    std::array<ResultWindow, 3> windows{};
    std::array<ResultOutline, 3> outlines{};
    std::array<std::int16_t, 6> stats{};
    std::array<std::int16_t, 6> gains{};
    std::array<bool, 6> highlight{};
    std::uint16_t value = 0;
    bool three_digit_gains = false;
};

using Rgb = std::array<std::uint8_t, 3>;

// The result box, 320 x 240. Without a VRAM the gain arrows are left out.
Bytes render_result_box(const ResultBox& record, const font::Font& font, std::span<const Rgb> window_colours,
                        const std::optional<WindowCorners>& corners, const vram::Vram* vram, std::int32_t money);

// max(value, 0) right-aligned in `digits` 8-pixel cells from the layer's
// digit strip, leading zeros left out.
void draw_number(Canvas& canvas, const font::Font& font, const font::TextLayer& layer, std::uint64_t tint_index,
                 Point position, std::uint32_t digits, std::int32_t value);

}  // namespace kq::dialogue
