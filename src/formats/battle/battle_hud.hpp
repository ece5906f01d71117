#pragma once
// The battle's HUD, drawn in software from the emulated VRAM: the fighter
// panels with their meter and gauges, the charge bar, the callouts over the
// opponents, and the damage and heal numbers that float over the fighters.
// Every renderer draws a fresh 320 x 240 canvas and returns its RGBA8 bytes,
// or the first texel fetch that failed.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::battle_hud {

using Bytes = std::vector<std::uint8_t>;

// Texture pages and palettes of the HUD's sprites.
inline constexpr std::uint16_t kPage30 = 30;  // VRAM (896, 256)
inline constexpr std::uint16_t kPage31 = 31;  // VRAM (960, 256)
inline constexpr std::uint16_t kDigitClut = 30992;
inline constexpr std::uint16_t kSignClut = 31120;
inline constexpr std::uint16_t kPanelClut = 31504;
inline constexpr std::uint16_t kLabelClut = 31440;
inline constexpr std::uint16_t kCapClut = 30864;
inline constexpr std::uint16_t kChargeClut = 31889;
inline constexpr std::uint16_t kValueBarClut = 31953;
inline constexpr std::uint32_t kNeutralTint = 0x808080;  // 128 in every channel

// ---------------------------------------------------------------------------
// Floating numbers

inline constexpr std::size_t kNumberRows = 4;
inline constexpr std::size_t kRowSlots = 8;

struct NumberSlot {
    bool in_use = false;
    std::array<std::uint8_t, 4> digits{};  // least significant first
    std::int32_t x = 0;                    // canvas position
    std::int32_t y = 0;
    std::int32_t value = 0;
    std::uint8_t spare = 0;
    std::uint8_t colour = 0;  // index into the battle's colour list
    std::uint8_t sign = 0;    // 0: no sign sprite

    bool operator==(const NumberSlot&) const = default;
};

struct NumberRow {
    std::array<NumberSlot, kRowSlots> slots{};
    std::uint8_t count = 0;           // numbers pushed since the row was cleared
    std::vector<std::uint8_t> order;  // slot numbers in the order they were filled

    bool operator==(const NumberRow&) const = default;
};

using NumberRows = std::array<NumberRow, kNumberRows>;

// `len` digits of max(n, 0), least significant first.
std::vector<std::uint8_t> decimal_digits(std::int32_t n, std::size_t len);

// Puts a number into the first free slot of `row`, at (x + 4c, y + 4c - 8)
// where c is the row's count before the push. A row above 3, a row that
// has taken 8 numbers or a row whose slots are all in use ignores it.
void push_number(NumberRows& rows, std::size_t row, dialogue::Point pos, std::uint8_t colour, std::int32_t value,
                 std::uint8_t sign);

// Every slot in use: its significant digits (at least one, at most four),
// 7 pixels apart from x, tinted by its colour (neutral grey past the list),
// and its sign sprite 8 pixels left of x.
Result<Bytes> draw_numbers(const vram::Vram& vram, std::span<const NumberRow> rows,
                           std::span<const font::Tint> colours);

// ---------------------------------------------------------------------------
// Panel blinking

inline constexpr std::uint8_t kBlinkMode = 7;
inline constexpr std::array<std::uint8_t, 12> kBlinkTable = {32, 64, 96, 128, 160, 192, 224, 255, 224, 192, 160, 128};

struct BlinkState {
    std::uint8_t mode = 0;  // 7: blinking
    std::uint32_t stage = 0;
    std::uint8_t position = 0;  // 0..11 in kBlinkTable
    std::uint8_t brightness = 0;
    std::uint8_t counter = 0;
    bool done = false;

    bool operator==(const BlinkState&) const = default;
};

// One step of a panel's blink over progress t of `period`: the stage
// t * 6 / period (6, 7 or 8 while the last stage runs out), or 0 when the
// panel is not blinking or the period is 0. A new stage restarts the
// brightness at 32.
std::uint32_t blink_step(BlinkState& state, std::int32_t t, std::int32_t period);

// ---------------------------------------------------------------------------
// Panels

// Copies the texels (u, v, source width, source height: the bytes of
// `source`, low first) scaled to `dest` (canvas coordinates), nearest texel;
// texel 0 is transparent, each channel is multiplied by the tint's and
// divided by 128 (at most 255). An empty destination draws nothing.
Status blit_vram_rect(dialogue::Canvas& canvas, const vram::Vram& vram, std::uint16_t page, std::uint16_t clut,
                      dialogue::PixelRect dest, std::uint32_t source, std::uint32_t tint);

// The source word of a texel rectangle.
constexpr std::uint32_t source_word(std::uint32_t u, std::uint32_t v, std::uint32_t w, std::uint32_t h) {
    return (u & 0xffu) | (v & 0xffu) << 8 | (w & 0xffu) << 16 | (h & 0xffu) << 24;
}

// Panel x positions, relative to the screen centre.
struct PanelPositions {
    std::int32_t second_gauge_x = 0;
    std::int32_t first_gauge_x = 0;
    std::int32_t meter_x = 0;
    std::int32_t strip_x = 0;
    std::int32_t cap_x = 0;

    bool operator==(const PanelPositions&) const = default;
};

struct PanelValues {
    std::int32_t first_value = 0;
    std::int32_t first_max = 0;
    std::int32_t second_value = 0;
    std::int32_t second_max = 0;

    bool operator==(const PanelValues&) const = default;
};

inline constexpr std::uint32_t kGreyAll = 1;  // mode bit: every meter piece takes the grey level

// The segmented meter (shown with more than 0 segments), its fill strip and
// cap from 8 segments on, and the two gauge rows with their four digits.
Status draw_fighter_panel(dialogue::Canvas& canvas, const vram::Vram& vram, std::uint8_t grey, std::uint32_t mode_bits,
                          std::uint32_t segments, bool meter_shown, const PanelPositions& positions,
                          const PanelValues& values);

// ---------------------------------------------------------------------------
// The whole HUD

inline constexpr std::uint8_t kSinglePanel = 2;
inline constexpr std::array<std::int32_t, 8> kSlideTable = {160, 129, 104, 83, 66, 55, 48, 46};
inline constexpr PanelPositions kPartnerPanel = {36, 36, 55, 108, 110};
inline constexpr PanelPositions kOpponentPanel = {-140, -140, -141, -88, -86};
inline constexpr std::uint32_t kCalloutColour = dialogue::colour_word(10, 180, 10);

struct FighterPanel {
    std::uint8_t grey = 128;  // the blink brightness
    std::uint32_t mode_bits = 0;
    std::uint32_t segments = 0;
    bool meter_shown = false;
    PanelValues values;

    bool operator==(const FighterPanel&) const = default;
};

struct ChargeBar {
    bool shown = false;
    std::int32_t x = 0;  // relative to the screen centre
    std::int32_t y = 0;
    std::int32_t charge = 0;  // one segment per 8 points

    bool operator==(const ChargeBar&) const = default;
};

// A fighter's value label: its screen point relative to the screen centre.
struct Callout {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t value = 0;
    std::int32_t maximum = 0;

    bool operator==(const Callout&) const = default;
};

struct HudState {
    std::uint8_t panel_mode = 0;         // kSinglePanel: the partner's panel alone, sliding in
    std::uint8_t second_gauge_step = 7;  // 0..7 in kSlideTable
    std::uint8_t first_gauge_step = 7;
    FighterPanel partner;
    FighterPanel opponent;  // drawn beside the partner's outside the single-panel mode
    ChargeBar charge;
    std::vector<Callout> callouts;  // drawn last first

    bool operator==(const HudState&) const = default;
};

// The value bar's width: value * 50 / maximum, 0 for a maximum below 1, at
// most 255.
std::int32_t value_bar_width(std::int32_t value, std::int32_t maximum);
// The bar's tint by its width: red while short, through yellow to green.
std::uint32_t value_bar_tint(std::int32_t width);

// Panels, charge bar and callouts. A slide step above 7 is refused.
Result<Bytes> draw(const vram::Vram& vram, const HudState& hud);

}  // namespace kq::battle_hud
