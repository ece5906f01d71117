#pragma once
// What a curling match shows: its texts, which stones are drawn, the ring
// lights of the board, the message box with the rules question, and the
// score display with the aiming guide, the power gauge and the board. The
// pictures are 320 x 240 RGBA8; a texel read that fails ends the drawing
// with its error.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "formats/minigames/curling_match.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/text/font.hpp"

namespace kq::curling_draw {

using curling::CurlingMatch;
using curling::CurlingTexts;
using Bytes = std::vector<std::uint8_t>;

// The texts of the executable and the overlay. An address is read from the
// overlay when the whole read lies in it, else from the executable; a text
// runs to a zero byte at an even offset from its start, at most 256 bytes,
// and a pointer of 0 is an empty text. Fails with the executable's messages.
Result<CurlingTexts> load_texts(curling::View overlay, curling::View executable);

// Whether stone `slot` of `team` (0 the tamer, 1 the opponent, 2 the
// obstacles) is drawn this frame: the opponent's stones stay hidden during
// messages and the demonstration until its turns begin, the racks appear one
// stone every 60 timer units at the start, and stones out of play or
// blinking are not drawn.
bool stone_visible(const CurlingMatch& match, std::uint32_t team, std::uint32_t slot);

// One drawn stone: what its model is built from. The stone meshes are
// rebuilt only when the list of a frame differs from the last one.
struct StoneEntry {
    std::int32_t model = 0;
    std::int16_t rack_size = 0;
    std::int16_t turn = 0;
    std::int16_t hand_flag = 0;
    bool in_rack = false;  // a negative state: drawn by the rack camera
    curling::Vec3 pos{};

    bool operator==(const StoneEntry&) const = default;
};
// The visible stones, the tamer's, the opponent's, then the obstacles, each
// by slot.
std::vector<StoneEntry> stone_list(const CurlingMatch& match);

// The board's four ring lights: while a stone slides (state 11) each ring a
// moving stone is in; in the tally (state 13) the ring the scored stone has
// newly come to rest in.
std::array<bool, 4> zone_flags(const CurlingMatch& match);

// Map objects that light each ring of the board (ring k's group is shown
// while its flag is clear).
struct BoardGroup {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
};
inline constexpr std::array<BoardGroup, 4> kBoardObjects = {{{25, 25}, {19, 22}, {16, 18}, {13, 15}}};

// The first `reveal` lines of message `message` in text set 0 (against
// entity 2) or 1, 13 pixels apart, each page's first line in colour 7 and
// the others in colour 1, with the set's words laid over messages 1 and 2.
font::TextLayer compose_message(const CurlingTexts& texts, const font::Font& font, std::uint8_t opponent,
                                std::uint8_t message, std::uint8_t reveal);

// The message box: its outline while it grows or shrinks, else the window
// with the rules question or the page of the shown message; none while the
// box is closed or not yet open.
Result<std::optional<Bytes>> render_box(const CurlingMatch& match, const font::Font& font, const vram::Vram& vram);

// Where a world point shows on the screen: its background-image point less
// the scroll.
struct ScreenProjection {
    map::MapCamera camera;
    std::array<std::uint32_t, 2> scroll{};

    std::optional<map::Vec2d> project(const curling::Vec3& point) const;
};

// The aiming guide's sprites: a 16 x 16 dot and a 25 x 25 arrowhead that
// points toward +u, on texture page 10 with palette word 31112.
inline constexpr std::uint16_t kGuidePage = 10;
inline constexpr std::uint16_t kGuideClut = 31112;
inline constexpr std::array<std::uint8_t, 2> kGuideDot = {0, 0};     // texel u, v
inline constexpr std::array<std::uint8_t, 2> kGuideArrow = {16, 0};  // texel u, v

// The score display: the aiming guide while aiming, then the sheet's
// sprites: the stone pointer while a stone is chosen, both scores, the power
// gauge, the intro's blink and the board pieces.
Result<Bytes> render_score(const CurlingMatch& match, const vram::Vram& vram, const ScreenProjection& projection);

// The guide's fifteen points on the ice (x folded into -750..750 by the side
// walls), whatever shows of them.
std::array<curling::Vec3, 15> guide_points(const CurlingMatch& match);

// x mirrored in the side walls x = -750 and 750 until it lies between them.
std::int32_t fold_x(std::int32_t x);

}  // namespace kq::curling_draw
