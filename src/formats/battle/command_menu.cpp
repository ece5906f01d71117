/*
 * Loads the command names and draws the battle command menu, for one player or two, and matches a
 * pointer to its rows. load_names feeds read_name_table, which follows pointers into either the
 * overlay or the executable. Both draw functions build a canvas, leave the menu itself to
 * draw_entries and convert the result to RGBA. hit_test is the one function that changes a menu:
 * it moves the highlighted row, which the next drawing shows.
 */
#include "formats/battle/command_menu.hpp"

#include <algorithm>

#include "base/bytes.hpp"
#include "formats/battle/battle_hud.hpp"

namespace kq::command_menu {

// Returns the names in table order, without their terminating zero. A single bad pointer or a
// truncated table fails the whole load, so a successful result holds kNameCount names.
Result<std::vector<Bytes>> read_name_table(const exe::Overlay& overlay, std::uint32_t address, const exe::PsxExe& exe) {
    // The table's start must lie in the overlay; each entry needs 4 bytes.
    KQ_CHECK(exe::overlay_address_range(overlay, address, 1));
    const std::uint64_t table = address - overlay.load_address;
    std::vector<Bytes> names;
    names.reserve(kNameCount);
    for (std::uint32_t i = 0; i < kNameCount; ++i) {
        const std::uint64_t at = table + 4ull * i;
        if (!bytes::in_range(overlay.bytes.size(), at, 4)) return invalid_data("command name table cut short");
        const std::uint32_t pointer = bytes::le32(overlay.bytes.data() + at);
        // The lower bound is tested first because the unsigned subtraction would wrap for a
        // smaller pointer. An overlay name without a zero runs to the overlay's end.
        if (pointer >= overlay.load_address && pointer - overlay.load_address < overlay.bytes.size()) {
            const auto begin = overlay.bytes.begin() + (pointer - overlay.load_address);
            names.emplace_back(begin, std::find(begin, overlay.bytes.end(), 0));
            continue;
        }
        // The full kExeNameLimit bytes must lie in the executable, even for a shorter name; a name
        // without a zero is cut at that limit.
        KQ_TRY(const exe::View text, exe::exe_address_range(exe, pointer, kExeNameLimit));
        names.emplace_back(text.begin(), std::find(text.begin(), text.end(), 0));
    }
    return names;
}

Result<std::vector<Bytes>> load_names(std::span<const std::uint8_t> overlay_bytes,
                                      std::span<const std::uint8_t> exe_bytes) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    return read_name_table(exe::Overlay{kBattleOverlayAddress, overlay_bytes}, kNamesTable, exe);
}

namespace {

constexpr std::uint8_t kLabelInk = 1;
constexpr std::int32_t kLabelWidth = 160;

}  // namespace

Status draw_entries(dialogue::Canvas& canvas, const vram::Vram& vram, const font::Font& font, const CommandMenu& menu,
                    std::int32_t x_offset) {
    if (menu.x_step >= kXEdges.size() || menu.y_step >= kYEdges.size()) {
        return invalid_data("command menu steps ({}, {}) past the edge tables", menu.x_step, menu.y_step);
    }
    if (menu.pattern >= kFramePatterns.size())
        return invalid_data("command menu pattern {} past the patterns", menu.pattern);
    // Added in 64 bits so that no x_offset can overflow; the clamp then leaves room for the 32-bit
    // sums with the piece widths below.
    const std::int64_t x_edge = std::int64_t{kXEdges[menu.x_step]} + x_offset;
    const std::int32_t y_edge = kYEdges[menu.y_step];
    const auto left = static_cast<std::int32_t>(std::clamp<std::int64_t>(x_edge + 160, -100000, 100000));
    const std::int32_t top = y_edge + 120;
    std::int32_t x = left;
    // Each piece starts where the previous one ended, so the pattern's codes and their widths set
    // the length of the frame.
    for (const std::uint8_t code : kFramePatterns[menu.pattern]) {
        if (code == kPatternEnd) break;
        const FramePiece& p = kFramePieces[code];
        KQ_CHECK(battle_hud::blit_vram_rect(canvas, vram, kMenuPage, kMenuClut, {x, top, p.width, kFrameHeight},
                                            battle_hud::source_word(p.u, kPieceRow, p.width, kFrameHeight),
                                            battle_hud::kNeutralTint));
        x += p.width;
    }
    // Every name goes into the layer, one 12-pixel line each; the
    // highlighted one is shown under the frame.
    font::TextLayer layer;
    for (std::size_t i = 0; i < menu.entries.size() && i * 12 < font::kLayerSize; ++i) {
        font::draw_string(font, layer, menu.entries[i].name, 0, i * 12, kLabelInk);
    }
    // A row past the entries, as in an empty menu, shows the frame without a name.
    if (menu.row < menu.entries.size() && menu.row * 12ull < font::kLayerSize) {
        dialogue::blit_text_layer(canvas, font, layer, battle_hud::kNeutralTint,
                                  {left + 2, top + kFrameHeight + 2, kLabelWidth, 12}, {0, menu.row * 12ull}, true);
    }
    // The cursor shifts by kRowHeight for each row while its height on the canvas stays fixed. The
    // range test also ensures that the cast to 32 bits loses nothing.
    const std::int64_t cursor_x = x_edge - std::int64_t{kRowHeight} * menu.row + 157;
    if (cursor_x > -kCursorSize && cursor_x < dialogue::kScreenWidth) {
        KQ_CHECK(battle_hud::blit_vram_rect(
            canvas, vram, kMenuPage, kMenuClut, {static_cast<std::int32_t>(cursor_x), top, kCursorSize, kCursorSize},
            battle_hud::source_word(kCursorU, kCursorV, kCursorSize, kCursorSize), battle_hud::kNeutralTint));
    }
    return {};
}

Result<Bytes> draw(const CommandMenu& menu, const vram::Vram& vram, const font::Font& font) {
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    KQ_CHECK(draw_entries(canvas, vram, font, menu, 0));
    return dialogue::canvas_to_rgba8(canvas);
}

// Up to 2 entries use pattern 0, 5 entries use pattern 3, and 9 or more use pattern 7 or the last
// one there is.
std::uint8_t two_player_pattern(std::size_t entries) {
    const std::size_t style = entries < 2 ? 0 : std::min<std::size_t>(entries - 2, 7);
    return static_cast<std::uint8_t>(std::min(style, kFramePatterns.size() - 1));
}

Result<Bytes> draw_two_player(const CommandMenu& player1, const CommandMenu& player2, const vram::Vram& vram,
                              const font::Font& font) {
    dialogue::Canvas canvas(dialogue::kScreenWidth, dialogue::kScreenHeight);
    const CommandMenu* players[2] = {&player1, &player2};
    // Player 2 is drawn first, so player 1's menu ends up on top where they overlap. Working on a
    // copy leaves the caller's pattern untouched.
    for (std::int32_t player = 2; player >= 1; --player) {
        CommandMenu menu = *players[player - 1];
        menu.pattern = two_player_pattern(menu.entries.size());
        KQ_CHECK(draw_entries(canvas, vram, font, menu, kPlayerStride * (player - 1)));
    }
    return dialogue::canvas_to_rgba8(canvas);
}

// The first field of the result is 2 for no hit, 1 when the highlight moved and 0 when the pointer
// is on the row already highlighted. Without a hit, menu.row is unchanged.
Hit hit_test(CommandMenu& menu, dialogue::Point pointer, bool pressed) {
    const Hit none{2, menu.row};
    if (menu.rows < 2 || menu.x_step >= kXEdges.size() || menu.y_step >= kYEdges.size()) return none;
    const std::int32_t a = kYEdges[menu.y_step] + 120;
    const std::int32_t b = kXEdges[menu.x_step] + 120;
    if (pointer.x < std::min(a, b) || pointer.x > std::max(a, b)) return none;
    // Row 0 is not matched here, and row 1 only while not pressed. Each row accepts 14 pixel
    // lines, m - 14 to m - 1, and the last row has m = kRowHeight + 27.
    for (std::uint32_t u = pressed ? 2 : 1; u < menu.rows; ++u) {
        const std::int64_t m = std::int64_t{kRowHeight} * menu.rows + 27 - std::int64_t{kRowHeight} * u;
        if (pointer.y > m - 15 && pointer.y < m) {
            const bool changed = menu.row != u;
            menu.row = u;
            return {static_cast<std::uint8_t>(changed ? 1 : 0), u};
        }
    }
    return none;
}

}  // namespace kq::command_menu
