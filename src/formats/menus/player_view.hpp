#pragma once
// The tamer status view: four pages about the tamer (profile, the chart of
// the creatures raised, medals and cards), turned with Left and Right; three
// of them hold a grid with a cursor and a detail window. The module holds the
// view's tables (read once from the boot executable), the open view with its
// input step and staged redraw, and the renderer of its 320 x 240 frame.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/menus/zendrak_view.hpp"
#include "formats/psx/vram.hpp"
#include "formats/text/box_animation.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::player_view {

using Bytes = std::vector<std::uint8_t>;
template <std::size_t N>
using Block = std::array<std::uint8_t, N>;

// ---------------------------------------------------------------------------
// Tables

// A cell of page 1's grid: its icon's canvas position, then the texel
// origin (bytes 4 and 5) and the CLUT choice (byte 6).
struct PageSlot {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::array<std::uint8_t, 3> bytes{};

    bool operator==(const PageSlot&) const = default;
};

struct WordByte {
    std::uint16_t word = 0;
    std::uint8_t byte = 0;

    bool operator==(const WordByte&) const = default;
};

using Shorts8 = std::array<std::int16_t, 8>;

inline constexpr std::size_t kChartEntries = 62;
inline constexpr std::size_t kChartStages = 64;

struct PlayerViewTables {
    Block<110> layout_a{};                                  // 0x8012c038
    Block<88> layout_b{};                                   // 0x8012c0a8
    Block<80> layout_c{};                                   // 0x8012c404
    std::array<PageSlot, 62> slots{};                       // 0x8012c100
    std::array<WordByte, 12> word_bytes{};                  // 0x8012c6e0
    std::array<Block<8>, 6> records_6{};                    // 0x8012c7a4
    std::array<Block<11>, kChartEntries> chart_details{};   // 62 records of 11 bytes at 0x801354b0
    std::array<std::uint8_t, kChartStages> chart_stages{};  // byte 9 of the first 64 kind records at 0x80138b5c
    std::array<Block<9>, 14> records_14{};                  // first 9 bytes of 10-byte records at 0x8012c2e8
    Block<66> block_66{};                                   // 0x8012ba84
    Block<4> four_bytes{};                                  // 0x8013b374
    std::vector<Bytes> texts_15;                            // table at 0x8012c484
    std::vector<Bytes> descriptions;                        // 45, table at 0x8012c4c0, three lines an entry
    std::array<std::int16_t, 5> shorts_a{};                 // 0x8012ba78
    std::array<std::int16_t, 5> shorts_b{};                 // 0x8012bac8
    std::vector<Bytes> texts_7;                             // table at 0x8012c468
    std::array<std::vector<Shorts8>, 4> page_boxes;         // 4, 5, 6, 5 records from 0x8012c5a0
    std::array<std::vector<Block<8>>, 4> page_records;      // 4, 5, 6, 5 records from 0x8012c704
    std::vector<Bytes> texts_5;                             // table at 0x8012c454
    std::vector<Bytes> texts_11;                            // table at 0x8012c574
    Bytes text;                                             // 0x8012c898

    bool operator==(const PlayerViewTables&) const = default;
};

// Checks the executable's header, then reads the tables in the order of the
// fields above; the first failing read ends the load with its message.
Result<PlayerViewTables> load_tables(std::span<const std::uint8_t> exe_bytes);

using zendrak_view::LabelRecord;
using zendrak_view::LineRecord;
using zendrak_view::RectRecord;

struct ChartEntry {
    std::int16_t x = 0;  // the icon's canvas position
    std::int16_t y = 0;
    std::uint16_t texel = 0;
    std::uint8_t clut_choice = 0;

    bool operator==(const ChartEntry&) const = default;
};

inline constexpr std::uint8_t kNoLink = 0xFF;

// The creatures a chart entry comes from and goes to (chart entries 1..127;
// anything else is none).
struct ChartDetail {
    std::array<std::uint8_t, 5> from{};
    std::array<std::uint8_t, 6> to{};

    bool operator==(const ChartDetail&) const = default;
};

// One link slot of the chart detail: the polyline to it and the position
// of its icon (canvas coordinates).
struct LinkSlot {
    std::array<std::int16_t, 8> line{};  // four points x, y, centre-relative
    std::int16_t x = 0;
    std::int16_t y = 0;

    bool operator==(const LinkSlot&) const = default;
};

struct ColourPair {
    std::uint32_t outer = 0;  // 0x00BBGGRR
    std::uint32_t inner = 0;

    bool operator==(const ColourPair&) const = default;
};

// What the renderer reads of the tables, by name.
struct TamerViewLayout {
    std::array<RectRecord, 11> profile_panels{};
    std::array<LabelRecord, 10> profile_labels{};
    std::array<LineRecord, 11> profile_lines{};
    std::array<LineRecord, 14> medal_lines{};
    std::array<ChartEntry, kChartEntries> chart{};
    std::array<std::uint16_t, 5> chart_cluts{};
    std::array<std::uint16_t, 5> detail_cluts{};
    std::array<std::uint8_t, 4> tab_tints{};
    std::array<std::uint8_t, 66> card_rows{};
    std::array<std::uint8_t, kChartStages> chart_stages{};
    std::array<ChartDetail, kChartEntries> chart_details{};
    // By the parity of the present links: [0] even, [1] odd.
    std::array<std::vector<LinkSlot>, 2> predecessor_sets;
    std::array<std::vector<LinkSlot>, 2> successor_sets;
    std::array<ColourPair, 6> successor_colours{};
    std::array<RectRecord, 6> detail_panels{};

    bool operator==(const TamerViewLayout&) const = default;
};

TamerViewLayout tamer_view_layout(const PlayerViewTables& tables);

// ---------------------------------------------------------------------------
// The tamer as the view shows it

inline constexpr std::size_t kRaisedFlags = 64;
inline constexpr std::size_t kMedalFlags = 19;
inline constexpr std::size_t kMedalsShown = 15;
inline constexpr std::size_t kCards = 66;

struct TamerSummary {
    Bytes name;
    std::uint8_t tamer_level = 0;
    std::uint8_t raised_count = 0;
    std::int32_t money = 0;
    std::uint16_t hours = 0;  // the play clock
    std::uint8_t minutes = 0;
    std::array<bool, 4> badges{};
    std::array<bool, kRaisedFlags> raised{};  // chart entry n is shown with flag n
    std::array<bool, kMedalFlags> medals{};
    std::uint8_t medal_count = 0;
    std::array<std::uint8_t, kCards> cards{};

    bool operator==(const TamerSummary&) const = default;
};

// ---------------------------------------------------------------------------
// The open view

inline constexpr std::uint8_t kPageProfile = 0;
inline constexpr std::uint8_t kPageChart = 1;
inline constexpr std::uint8_t kPageMedals = 2;
inline constexpr std::uint8_t kPageCards = 3;

inline constexpr std::uint8_t kStageBuild = 0;
inline constexpr std::uint8_t kStageIdle = 1;
inline constexpr std::uint8_t kStageGrid = 2;
inline constexpr std::uint8_t kStageDetail = 3;

inline constexpr std::int16_t kNotHovered = -1;
inline constexpr std::int16_t kNoSlotFound = 63;

// A detail window: its animation, the outline shown while it moves and the
// window shown once it stands open.
struct PopUp {
    scene_view::WindowBox box;
    dialogue::ResultOutline outline;
    dialogue::ResultWindow window{dialogue::kWindowClosed, {}, false, 0};

    bool operator==(const PopUp&) const = default;
};

inline constexpr std::size_t kChartPopUp = 0;
inline constexpr std::size_t kCardPopUp = 1;
inline constexpr std::size_t kCountPopUp = 2;

inline constexpr std::size_t kCardPictureWidth = 150;
inline constexpr std::size_t kCardPictureHeight = 180;

struct PlayerView {
    std::vector<std::uint8_t> cues;
    // The text image: the tab labels in rows 0..11, the page area in rows
    // 12..211, the digit strip at row 240.
    font::TextLayer image;
    scene_view::WindowBox window;
    dialogue::PixelRect rect;
    std::uint8_t page = kPageProfile;
    std::uint8_t stage = kStageBuild;
    std::uint8_t build = 0;
    // Page 1.
    std::uint16_t grid_col = 0;
    std::uint16_t grid_row = 0;
    std::int16_t hovered = kNotHovered;
    std::uint16_t selected = 0;  // the chart entry of the open detail, from 1
    // Page 2.
    std::uint8_t list_index = 0;
    std::uint8_t list_shown = 0;
    std::uint16_t spin = 0;  // the medal's angle, 4096 a turn
    // Page 3.
    std::uint8_t card_index = 0;
    std::optional<std::uint8_t> card_request;  // a card whose picture the scene should load
    std::optional<Bytes> card_picture;         // RGBA8, 150 pixels a row
    std::array<PopUp, 3> popups{};             // chart detail, card, count

    // A view opening from `from` to `to`, its cue 0 queued, the tab labels
    // (entries 0 and 1 of the first text list) drawn at (0, 0) and (112, 0).
    static PlayerView create(const PlayerViewTables& tables, const font::Font& font, scene_view::BoxRect from,
                             scene_view::BoxRect to);

    // Closing, or the window still opening (step 4 or less).
    bool busy() const;
};

// Whether the byte list holds the byte.
bool list_contains(std::span<const std::uint8_t> list, std::uint8_t byte);

// The canvas position of page 1's cell (column, row).
dialogue::Point chart_cell(std::uint16_t column, std::uint16_t row);

// One input step; true asks the scene to close the view.
bool handle_input(PlayerView& view, std::uint16_t pad, const PlayerViewTables& tables, const TamerSummary& tamer);

// The texts the scene gives the redraw: the tamer's name and the creature
// names of the chart.
struct SceneTexts {
    Bytes tamer_name;
    std::span<const Bytes> creature_names;
};

// One staged redraw step of the text image, and the steps of the detail
// windows (nothing while the view is busy).
void draw(PlayerView& view, const PlayerViewTables& tables, const SceneTexts& texts, const font::Font& font,
          const TamerSummary& tamer);

// ---------------------------------------------------------------------------
// The frame

using zendrak_view::Frame;

// Composes the view's 320 x 240 frame (a back and a front image on the
// profile page); the error text of a failed VRAM read.
Result<Frame> render(const PlayerView& view, const PlayerViewTables& tables, const vram::Vram& vram,
                     const font::Font& font, const std::optional<dialogue::WindowCorners>& corners,
                     const TamerSummary& tamer, std::uint16_t frame);

}  // namespace kq::player_view
