#pragma once
// The Battle Mode tally: the screen that counts both players' wins battle
// by battle, drawn in software from its sprite list.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/menus/vs_select.hpp"
#include "formats/psx/vram.hpp"
#include "formats/state/game_state.hpp"
#include "formats/text/font.hpp"
#include "formats/tournament/rounds.hpp"

namespace kq::vs_tally {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kSpritesAddress = 0x80082ff4;
inline constexpr std::uint32_t kKindFramesAddress = 0x80082fb0;
inline constexpr std::uint32_t kCaptionMidAddress = 0x80082fa4;
inline constexpr std::uint32_t kCaptionTopAddress = 0x8013baac;     // in the executable
inline constexpr std::uint32_t kCaptionBottomAddress = 0x8012c898;  // in the executable
inline constexpr std::size_t kSpriteCount = 21;
inline constexpr std::size_t kSpriteSize = 14;
inline constexpr std::size_t kKindCount = 68;

struct TallySprite {
    std::uint16_t u = 0;
    std::uint16_t v = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::uint8_t clut_row = 0;
    std::uint8_t w = 0;
    std::uint8_t h = 0;
    std::uint8_t sw = 0;
    std::uint8_t sh = 0;
    std::uint8_t mode = 0;  // the texture page

    bool operator==(const TallySprite&) const = default;
};

struct VsTallyTables {
    std::array<TallySprite, kSpriteCount> sprites{};
    std::array<std::uint8_t, kKindCount> kind_frames{};  // the portrait frame of each kind
    Bytes caption_top;
    Bytes caption_mid;
    Bytes caption_bottom;

    bool operator==(const VsTallyTables&) const = default;
};

// The sprites and kind frames of VS_REL.BIN, then the executable's header
// and the three captions (top and bottom from the executable), in that
// order; the first failure is returned.
Result<VsTallyTables> load_tables(std::span<const std::uint8_t> overlay, std::span<const std::uint8_t> executable);

// Where the tally's pieces lie.
inline constexpr std::int32_t kRowY = 63;
inline constexpr std::int32_t kRowStep = 20;
inline constexpr std::int32_t kColumnX = 16;
inline constexpr std::int32_t kColumnStep = 154;
// Each player's marks at the right end of its column's plate, past its
// fighters' portraits and longest names (x + 20 + 12 glyphs of 8).
inline constexpr std::array<std::int32_t, 2> kMarkX{136, 290};
inline constexpr std::array<std::int32_t, 2> kScoreX{140, 172};
inline constexpr std::int32_t kScoreY = 42;
inline constexpr std::uint32_t kLeftPanel = 0x183060;   // 0xRRGGBB
inline constexpr std::uint32_t kRightPanel = 0x601818;  // 0xRRGGBB
inline constexpr std::uint32_t kPlateColour = 0x403828;
// The marks, digits and highlight of the tally's page (16TAISEN's palette
// 0x7813): a win mark at (0, 216), a loss mark at (16, 216), digit d at
// (8 d, 232) 8 x 15, the highlight at (0, 160) 78 x 24.
inline constexpr std::uint16_t kMarkPage = 15;
inline constexpr std::uint16_t kMarkClut = 0x7813;

// The sprite list of a tally frame, first entry on top.
std::vector<vs_select::SpriteCmd> tally_list(const rounds::BattleTally& tally, const VsTallyTables& tables,
                                             const std::array<std::span<const game_state::BattleRecord>, 2>& fighters);

// The tally as a 320 x 240 RGBA8 picture: the captions and names in a text
// layer, the list drawn last entry first, each colour scaled by (160 - fade)
// / 160. A texel the VRAM cannot give is returned as the error.
Result<Bytes> render(const rounds::BattleTally& tally, const VsTallyTables& tables,
                     const std::array<std::span<const game_state::BattleRecord>, 2>& fighters, const font::Font& font,
                     const vram::Vram& vram, std::uint8_t fade);

}  // namespace kq::vs_tally
