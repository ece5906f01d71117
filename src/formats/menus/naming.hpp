#pragma once
// The naming screen, on which the player types a name of up to six
// characters for the tamer or the partner: its tables (character grids,
// prompts and button places of the shop overlay SHOP_REL.BIN, cursor frames
// of the boot executable), the entry with its input step, and its drawing.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::naming {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kOverlayBase = 0x80080800;
inline constexpr std::uint32_t kGridPointerTable = 0x8008860c;  // entries 4 and 5 name the grids
inline constexpr std::uint32_t kButtonPlacesAddress = 0x80088624;
inline constexpr std::uint32_t kButtonMovesAddress = 0x80088648;
inline constexpr std::uint32_t kRowExitsLowAddress = 0x80088654;   // rows 0..2
inline constexpr std::uint32_t kRowExitsHighAddress = 0x8008865c;  // rows 3..8
inline constexpr std::uint32_t kPromptAddresses[4] = {0x80088290, 0x800882a4, 0x800882c4, 0x800882d4};
inline constexpr std::uint32_t kCursorFramesAddress = 0x8013bc5c;  // boot executable, 80 bytes
inline constexpr std::size_t kGridRows = 9;

struct ButtonPlace {
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t third = 0;

    bool operator==(const ButtonPlace&) const = default;
};

struct NamingTables {
    std::array<std::vector<Bytes>, 2> grids;     // 9 rows each, 5 two-byte codes a row
    std::array<Bytes, 4> prompts;                // tamer, partner, two fixed labels
    std::array<ButtonPlace, 6> button_places{};  // 3 Back, 4 End
    std::array<std::uint16_t, 6> button_moves{};
    std::array<std::uint16_t, kGridRows> row_exits{};
    std::array<std::array<std::uint8_t, 16>, 5> cursor_frames{};

    bool operator==(const NamingTables&) const = default;
};

// Reads the button places, moves and row exits of the overlay, the cursor
// frames of the executable, the two grids and the four prompts, in that
// order. An overlay read before 0x80080800 fails with "0x{:08x} is before the
// shop overlay", one past its end with "0x{:08x}+{} is past the shop overlay";
// a string without a zero byte before the end fails with "unterminated
// overlay string"; the executable's reads fail with its reader's messages.
Result<NamingTables> load_tables(std::span<const std::uint8_t> overlay, std::span<const std::uint8_t> exe_bytes);

// ---------------------------------------------------------------------------
// The entry

// Cursor places: 0..44 grid 0 (row = cursor / 5, column = cursor % 5),
// 45..89 grid 1; 0x8000 | k button k.
inline constexpr std::uint16_t kButton = 0x8000;
inline constexpr std::uint16_t kBack = 0x8003;
inline constexpr std::uint16_t kEnd = 0x8004;
inline constexpr std::size_t kButtons = 6;
inline constexpr std::uint32_t kMaxCount = 5;  // the sixth character replaces itself

// Sound cues of the input step.
inline constexpr std::uint8_t kCueMoved = 2;
inline constexpr std::uint8_t kCueChanged = 3;
inline constexpr std::uint8_t kCueRefused = 11;

struct NameEntry {
    Bytes name;                      // two-byte codes, high byte first
    std::vector<std::uint8_t> cues;  // drained by the owner each frame
    std::uint32_t count = 0;         // the input position, 0..5
    std::uint16_t cursor = 0;
    std::uint8_t mode = 0;                   // 0 the tamer, 1 the partner
    std::uint8_t armed = 0;                  // 0 until a frame without Cross held
    std::optional<std::uint16_t> last_pick;  // the mouse's last hit

    bool operator==(const NameEntry&) const = default;
};

// The pad words of one frame: the presses (new ones and repeats), the held
// buttons, and the re-arm word, from which the input step clears the bit of
// the button it handled.
struct NamingPads {
    std::uint16_t pressed = 0;
    std::uint16_t held = 0;
    std::uint16_t rearm = 0;
};

// An entry starting from `name`, its input position after the name (at most 5).
NameEntry new_entry(std::span<const std::uint8_t> name, std::uint8_t mode);

// One frame of input; the finished name once End takes it. The first button
// of Square, Cross, Circle, Triangle, Start, Left, Right, Up, Down that is
// pressed decides. A move whose target is no place of the screen (a table
// value naming none) leaves the cursor where it is.
std::optional<Bytes> handle_input(NameEntry& entry, const NamingTables& tables, NamingPads& pads);

// Whether the cursor value names a grid cell or one of the six buttons.
bool valid_cursor(std::uint16_t cursor);

// The place under the mouse, with the screen's origin at `origin` ((15, 29)
// on the title chain): a cell of the two grids of 5 x 9 cells of 18 x 14
// pixels, from (origin x + 74, origin y + 2) for cells 0..44 and from x +
// 186 for cells 45..89; then the first five buttons' labels, each from 4
// pixels left of and above its place to its width + 8 right of that and 16
// below its place (0x8000 + the button), a label winning over a cell and a
// later label over an earlier one; none without a hit. A
// hit moves the cursor there, and one that differs from the last hit is
// remembered and queues the cursor cue (2).
inline constexpr std::size_t kMouseLabels = 5;
std::optional<std::uint16_t> pick_at_cursor(NameEntry& entry, const NamingTables& tables, dialogue::Point origin,
                                            dialogue::Point point);

// ---------------------------------------------------------------------------
// Drawing

// The window the screen is drawn in; a plain one is only its outline.
struct NamingWindow {
    dialogue::PixelRect rect;
    bool plain = false;
};

// Where the screen's parts lie, relative to the window's origin.
inline constexpr std::int32_t kPromptX = 16;
inline constexpr std::int32_t kPromptY = 8;
inline constexpr std::int32_t kNameX = 60;
inline constexpr std::int32_t kNameY = 24;
inline constexpr std::int32_t kNamePitch = 14;
inline constexpr std::int32_t kUnderlineY = 38;
inline constexpr std::int32_t kGridTop = 44;  // the grid block; its cells lie 2 + 14 row below

// The screen as a 320 x 240 RGBA8 image: black, the window, the prompt of
// the entry's mode, the name padded to six characters over its underline
// marks with the input cursor under position `count`, both grids, the Back
// and End labels (texts 2 and 3) at their button places, and the cursor
// frame. The texts are laid out in `layer` first.
dialogue::Bytes render(const NameEntry& entry, const NamingTables& tables, font::TextLayer& layer, NamingWindow window,
                       const font::Font& font);

}  // namespace kq::naming
