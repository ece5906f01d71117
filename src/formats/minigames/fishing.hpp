#pragma once
// Fishing at the two fishing places of the field: the read-only data of an
// outing (the shore lines that say where the picture shows water, the sprite
// table of every fishing graphic, the two spot records with their fish kinds
// and picture file, texts and small tables), read from the fishing overlay
// /FISH_REL.BIN (a memory image loaded at 0x80070000) and the boot
// executable; the runtime record of one outing with its school of fish, its
// water rings, the float, the line and the bait menu; and the helpers shared
// with the map entry (where a picture point lies on the water) and with
// curling (the selection bar).
//
// Positions are world units with y growing downwards and the water surface
// at y = 0; angles are 12-bit (4096 a turn). The rules that move the record
// are in fishing_rod.hpp, its pictures in fishing_draw.hpp.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "formats/menus/item_box.hpp"
#include "formats/psx/gte.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/state/game_state.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"

namespace kq::fishing {

using Bytes = std::vector<std::uint8_t>;
using View = std::span<const std::uint8_t>;
using Vec3 = gte::Vec3;
using Point2 = std::array<std::int32_t, 2>;

inline constexpr std::uint32_t kOverlayBase = 0x80070000;
inline constexpr std::string_view kOverlayPath = "/FISH_REL.BIN";
inline constexpr std::string_view kRodModelPath = "/ETCDAT/SAO.TMD";
inline constexpr std::string_view kSerpentModelPath = "/ETCDAT/SEA.TMD";

// Where the data lies, in the order the loader reads it.
inline constexpr std::uint32_t kShoreLineAddress = 0x8007e8d8;    // overlay, 16 x (i16, i16)
inline constexpr std::uint32_t kSideLineAddress = 0x8007e9f8;     // overlay, 7 x (i16, i16)
inline constexpr std::uint32_t kSpritesAddress = 0x8007e140;      // overlay, 49 x 10 bytes
inline constexpr std::uint32_t kSpotsAddress = 0x8007eb18;        // overlay, 2 x 56 bytes
inline constexpr std::uint32_t kWordRecordsAddress = 0x8007ea70;  // overlay, 7 x 24 bytes
inline constexpr std::uint32_t kByteTableAddress = 0x8007e32c;    // overlay, 198 bytes
inline constexpr std::uint32_t kBytePairsAddress = 0x8007e134;    // overlay, 6 x 2 bytes
inline constexpr std::array<std::uint32_t, 20> kTextAddresses = {
    0x8007e55c, 0x8007e56c, 0x8007e580, 0x8007e5a4, 0x8007e5b8, 0x8007e5ec, 0x8007e758,
    0x8007e768, 0x8007e788, 0x8007e7a0, 0x8007e734, 0x8007e6d0, 0x8007e710, 0x8007e5fc,
    0x8007e618, 0x8007e624, 0x8007e648, 0x8007e664, 0x8007e67c, 0x8007e6ac};                 // overlay
inline constexpr std::array<std::uint32_t, 2> kExeTextAddresses = {0x8013b9f8, 0x8013ba00};  // texts 20, 21
inline constexpr std::uint32_t kDigitTextsAddress = 0x8013b9d0;  // executable, 10 strings 4 bytes apart
inline constexpr std::uint32_t kVectorsAddress = 0x8007e4ac;     // overlay, 5 x 8 bytes

inline constexpr std::size_t kSpriteCount = 49;
inline constexpr std::size_t kSpotRecordSize = 56;
inline constexpr std::size_t kFishKinds = 6;  // kinds 0..5 swim in the school; 6 is the serpent
inline constexpr std::uint8_t kSerpentKind = 6;
inline constexpr std::size_t kShortStringWindow = 8;

// One 2D fishing graphic: where its texels lie and the anchor it is drawn
// around (measured from its left and top edges).
struct FishingSprite {
    std::uint16_t tpage = 0;
    std::uint16_t clut = 0;
    std::uint8_t u0 = 0;
    std::uint8_t v0 = 0;
    std::uint8_t u1 = 0;  // width = |u1 - u0|
    std::uint8_t v1 = 0;  // height = |v1 - v0|
    std::uint8_t anchor_x = 0;
    std::uint8_t anchor_y = 0;

    bool operator==(const FishingSprite&) const = default;
};

// A fish kind of a spot: the points of the picture its fish swim between
// (view-plane pixels, relative to the picture's centre) and its weight in
// the school.
struct FishKind {
    std::vector<Point2> points;
    std::int32_t weight = 0;

    bool operator==(const FishKind&) const = default;
};

struct FishingSpot {
    std::array<FishKind, kFishKinds> fish_kinds{};
    // The sea serpent's path: picture pixels (measured from the top-left
    // corner, as map points are), empty when none.
    std::vector<Point2> points;
    std::string picture_path;           // with forward slashes
    std::int32_t small_fish_scale = 0;  // shadow scale of fish of size below 100
    std::int32_t large_fish_scale = 0;  // and of the others
    Point2 point{};                     // the serpent's two hours, hhmm each
    std::int32_t sprite_scale = 0;      // ring, lure and line sprites, 4096 = 1.0
    std::int32_t icon_scale = 0;        // the bait icon's size at the float
    std::int32_t value = 0;             // how near the tamer a hooked fish counts as pulled in
    std::uint16_t id = 0;

    bool operator==(const FishingSpot&) const = default;
};

// Per kind 0..6: size bounds, wait bounds and the bait the kind follows.
struct WordRecord {
    std::uint32_t size_low = 0;
    std::uint32_t size_high = 0;
    std::uint32_t wait_low = 0;
    std::uint32_t wait_high = 0;
    std::uint32_t word_16 = 0;  // read, not used by the rules
    std::uint16_t bait = 0;     // the item type whose bait draws the kind's fish to the lure

    bool operator==(const WordRecord&) const = default;
};

struct FishingData {
    std::vector<Point2> shore_line;  // the water's upper edge by x, x ascending
    std::vector<Point2> side_line;   // the water's edge by y at spot 6, y ascending
    std::vector<WordRecord> word_records;
    // Bait chances in percent: row (bait item - 38), column the kind 0..5.
    std::vector<std::uint8_t> byte_table;
    // (item, threshold): what a bare hook brings up, by a draw below 100.
    std::vector<std::array<std::uint8_t, 2>> byte_pairs;
    std::vector<Bytes> texts;        // 22 texts in the game's character codes
    std::vector<Bytes> short_texts;  // the digits 0..9
    std::vector<Vec3> vectors;       // the serpent's five segment offsets
    std::vector<FishingSprite> sprites;
    std::vector<FishingSpot> spots;

    // The first spot whose id equals `spot` in 16 bits.
    const FishingSpot* find_entry(std::int16_t spot) const;
    // Whether the view-plane point (relative to the picture's centre, y
    // down) lies on the water at `spot`; `bottom` is half the picture's
    // height. The caller has checked that the point lies in the picture.
    bool in_water(std::int16_t spot, Point2 point, std::int32_t bottom) const;

    bool operator==(const FishingData&) const = default;
};

// Reads the executable's header, then the shore lines, sprites, spots, word
// records, tables, texts and vectors in that order. Failures:
// "0x{:08x} is past FISH_REL.BIN", "a sprite is past FISH_REL.BIN",
// "an address below FISH_REL.BIN", "an unended string",
// "0x{:08x} is outside the executable", "0x{:08x}+8 runs past the
// executable" and the header's messages.
Result<FishingData> load(View overlay, View executable);

// The world point where the camera's ray through the background-image pixel
// `pixel` meets the plane y = 0; none when the ray runs parallel to it or
// meets it behind the eye.
std::optional<map::Vec3d> project_point(const map::MapCamera& camera, const map::Vec2d& pixel);

// A half-transparent bevelled bar over (x, y, w, h): the inside blended 50 %
// with grey 0x808080, dark right and bottom edges (0x121212) and light left
// and top edges (0xB0B0B0).
void draw_selection_bar(dialogue::Canvas& canvas, dialogue::PixelRect rect);

// from + the place of v between a and b (clamped) scaled onto from..to,
// rounded; `from` when a equals b.
std::int32_t lerp_clamped(std::int32_t v, std::int32_t a, std::int32_t b, std::int32_t from, std::int32_t to);

// ---------------------------------------------------------------------------
// Bait

// Whether `type` is a bait: not an empty slot, and its item record (the
// type lies inside the item table) has the kind byte 2, the low byte of the
// sort category. A type without a record is no bait.
bool is_bait(const item_box::ItemBoxTables& items, std::uint8_t type);
// The slots 0..29 that hold a bait, ascending.
std::vector<std::uint8_t> bait_slots(std::span<const std::uint8_t> types, const item_box::ItemBoxTables& items);
// Whether any of the bag's 30 slots holds a bait.
bool has_bait(const game_state::Inventory& bag, const item_box::ItemBoxTables& items);

// The window of the bait menu, and the rectangle it grows from.
inline constexpr dialogue::PixelRect kBaitWindow{8, 16, 306, 182};
inline constexpr std::int32_t kBaitRowsShown = 9;
inline constexpr std::uint8_t kBaitWindowOpen = 5;  // the window step of an open menu

// The bait menu: the bag's baits in two columns, nine rows at a time, in a
// window that grows from a small rectangle at the tamer and shrinks back
// into it.
struct BaitMenu {
    std::vector<std::uint8_t> slots;            // bag slots holding a bait, ascending
    std::vector<std::uint8_t> sounds;           // sound codes queued this frame
    font::TextLayer layer;                      // list row r's names at layer row r mod 9, 96 pixels a column
    std::optional<dialogue::PixelRect> anchor;  // 10 x 10 at the tamer; none: no animation
    dialogue::PixelRect window = kBaitWindow;
    std::uint8_t anim_step = 0;  // 0..5
    std::uint8_t closing = 0;
    std::uint8_t animating = 0;       // the window has an animation (an anchor)
    dialogue::PixelRect window_rect;  // what to draw now
    std::int32_t rows = 0;            // ceil(slots / 2)
    std::int32_t top = 0;             // the first row shown
    std::int32_t row = 0;             // the cursor
    std::int32_t column = 0;
    std::int32_t repeat_frames = 0;  // frames the held word has not changed
    std::uint16_t last_held = 0;
    std::uint8_t chosen = 0;
    std::uint8_t chosen_slot = 0;

    // A menu over the bag's baits, opening (at once at full size without an
    // anchor), its rows 0..8 drawn; none when the bag holds no bait.
    static std::optional<BaitMenu> open(const game_state::Inventory& bag, const item_box::ItemBoxTables& items,
                                        const font::Font& font, std::optional<dialogue::PixelRect> anchor);
    // One frame of input (Up, Down, Left, Right with key repeat, Cross to
    // choose, Triangle to leave), each move queuing sound 2; true when the
    // text layer changed.
    bool step(std::uint16_t pressed, std::uint16_t held, const game_state::Inventory& bag,
              const item_box::ItemBoxTables& items, const font::Font& font);
    // One frame of the window's animation.
    void step_window();
    // Draws the names of list row `row` into layer row `row` mod 9.
    void draw_row(const game_state::Inventory& bag, const item_box::ItemBoxTables& items, const font::Font& font,
                  std::int32_t row);
    // Closing has ended: the menu is gone.
    bool closed() const;
    // The menu has started closing, or has closed.
    bool is_closing() const { return closing != 0; }

    bool operator==(const BaitMenu&) const = default;
};

// ---------------------------------------------------------------------------
// The runtime record

// One fish of the school; the hooked fish is a copy of one.
struct FishSlot {
    std::int32_t size = 0;   // shown and recorded for a catch; caps the swim step
    std::int32_t alpha = 0;  // 0..128
    Vec3 pos{};
    Vec3 angles{};  // pitch, yaw, roll
    std::int32_t age = 0;
    std::int32_t phase_frames = 0;  // -1 on each change of phase
    std::int32_t stay = 0;          // frames before it leaves
    std::int32_t wait = 0;          // frames before it picks a new target
    std::int32_t swim = 0;          // the current step length
    std::int16_t phase = 0;         // the serpent keeps its path index here
    std::uint8_t kind = 0;
    std::uint8_t active = 0;

    bool operator==(const FishSlot&) const = default;
};

// A water ring.
struct Ripple {
    std::int32_t still = 0;  // non-zero: ends at the next step (0 when spawned)
    Vec3 pos{};
    std::int32_t age = 0;
    std::int32_t frame = 0;  // the drawing frame 1..5; 0 before the first step
    std::int32_t size = 0;   // 4096 = the sprite scale
    std::uint8_t active = 0;

    bool operator==(const Ripple&) const = default;
};

// A mark over a fish (sprite 47, or 48 for a bait the fish does not like).
struct Marker {
    Vec3 pos{};
    std::int32_t mark = 0;
    std::int32_t frames = 0;
    std::uint8_t active = 0;

    bool operator==(const Marker&) const = default;
};

// Rod states.
inline constexpr std::int16_t kRodAway = 0;
inline constexpr std::int16_t kRodTakeOut = 1;
inline constexpr std::int16_t kRodToBait = 2;
inline constexpr std::int16_t kRodBaitMenu = 3;
inline constexpr std::int16_t kRodAim = 6;
inline constexpr std::int16_t kRodCharge = 7;
inline constexpr std::int16_t kRodFlight = 8;
inline constexpr std::int16_t kRodWait = 9;
inline constexpr std::int16_t kRodNibble = 10;
inline constexpr std::int16_t kRodFight = 11;
inline constexpr std::int16_t kRodLand = 13;
inline constexpr std::int16_t kRodPutAway = 14;
inline constexpr std::int16_t kRodItemHooked = 1100;
inline constexpr std::int16_t kRodLineBroke = 1200;
inline constexpr std::int16_t kRodFishEscaped = 1201;
inline constexpr std::int16_t kRodReelBack = 3734;
inline constexpr std::int16_t kRodSerpentHooked = 4527;

inline constexpr std::size_t kFishSlots = 33;
inline constexpr std::size_t kRipples = 16;
inline constexpr std::size_t kMarkers = 16;

struct FishingState {
    // Water rings.
    std::optional<std::uint64_t> last_ripple;  // the ring spawned last, while it lasts
    std::array<Ripple, kRipples> ripples{};
    std::uint64_t ripple_cursor = 0;
    std::uint32_t ripple_count = 0;
    std::int32_t lure_radius = 0;  // how near the last ring a fish takes fright

    // The school.
    std::array<FishSlot, kFishSlots> fish{};
    std::uint64_t fish_cursor = 1;
    std::uint32_t fish_count = 0;
    std::int32_t school_frame = 0;
    std::int32_t spawn_delay = 0;
    std::vector<FishKind> paths;  // the spot's fish kinds; swim points are clamped into it

    // The message panel.
    std::optional<std::vector<Bytes>> panel;
    Vec3 panel_focus{};
    std::int32_t panel_frames = 0;

    // The float and the line.
    Vec3 float_pos{};
    std::uint8_t float_item = 0;  // the bait, later the catch
    std::uint8_t float_shown = 0;
    std::int32_t tension = 0;
    std::int32_t tension_limit = 0;
    std::int32_t limit_frames = 0;
    std::array<std::uint8_t, 3> gauge_colour{255, 255, 255};  // the line's colour, red, green, blue
    std::uint8_t gauge_shown = 0;
    std::array<Marker, kMarkers> markers{};
    std::uint64_t marker_cursor = 0;
    std::array<gte::FixedMatrix, 5> rod_joints{};  // rotation and position of the rod's joints
    Vec3 lure_pos{};
    std::int32_t float_anim = 0;
    std::int32_t float_anim_frame = 0;
    std::int32_t float_sprite = 0;
    std::uint32_t cast_phase = 0;  // 0 none, 1 in the hand, 2..4 flying
    Vec3 lure_vel{};
    std::int32_t line_max = 0;  // the longest line; 0 none
    std::int32_t gravity = 0;
    Vec3 rod_tip{};
    Vec3 rod_tip_prev{};
    std::int32_t charge = 0;

    // The hooked fish. Its copy's phase, kind, active flag and phase frames
    // are the hook's phase, kind, active flag and frames.
    std::int32_t bite_time = 0;
    std::int32_t patience = 0;
    std::int32_t stamina = 0;
    std::int32_t stamina_max = 0;
    std::int32_t fight_delay = 0;
    std::int32_t hook_set = 0;
    FishSlot hooked;
    std::uint8_t hook_fled = 0;
    std::array<Vec3, 5> serpent_trail{};  // newest first
    std::int32_t reel_frames = 0;         // frames the reel is held, negative while released

    // The rod and the outing.
    std::int16_t rod_state = kRodAway;
    std::int32_t state_frames = 0;
    std::uint8_t bait_eaten = 0;
    std::uint8_t rod_out = 0;
    std::uint8_t hand_float = 0;
    std::uint8_t line_shown = 0;
    std::uint8_t serpent_landed = 0;
    std::uint8_t bait_slot = 0;
    std::uint8_t bait_item = 0;
    std::uint8_t rod_kind = 0;

    FishingData data;
    std::optional<BaitMenu> bait_menu;
    // The spot's picture (a copy of the VRAM with its images) and the rod
    // and serpent models, loaded with the spot by the scene.
    std::optional<vram::Vram> picture;
    std::optional<model::TmdModel> rod_model;
    std::optional<model::TmdModel> serpent_model;

    std::int32_t frame = 0;
    std::int16_t spot = 0;
    std::uint16_t prev_held = 0;
    std::uint8_t finished = 0;
};

// The record of an outing at `spot` in its starting state: everything zero
// or empty, 33 empty fish slots with the ring cursor at 1, no panel, a
// white line, the spot's fish kinds as its swim paths (none without a spot
// record) and the spot's number. The data is left to the caller.
FishingState build_entry(const FishingData& data, std::int16_t spot);

// The rod out with rod `kind` (1, any other value is 2): a rod already out
// closes its panel and hides its float; the rod waits for the camera before
// the bait menu, its float and line reset; a hooked fish flees.
void rod_out(FishingState& state, std::uint8_t kind);

}  // namespace kq::fishing
