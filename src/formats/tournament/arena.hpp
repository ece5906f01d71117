#pragma once
// The four fixed values that the tournament and Battle Mode arena scenes
// read; the animation records of the arena's result pieces and of a row of
// sliding values; the text of the results message after a battle; the
// default camera between two fighters; and the texture shift of the
// champion model.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/gte.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/collision.hpp"
#include "formats/tournament/tournament.hpp"

namespace kq::arena {

inline constexpr std::uint32_t kTablesAddress = 0x8013b8d4;

// Four signed 16-bit values of the executable, each sign-extended.
struct ArenaTables {
    std::array<std::int32_t, 4> values{};

    bool operator==(const ArenaTables&) const = default;
};

// Checks the executable's header, then reads the 8 bytes at 0x8013b8d4; fails
// with the header check's or the address reader's message.
Result<ArenaTables> load_tables(std::span<const std::uint8_t> exe_bytes);

// ---------------------------------------------------------------------------
// Slides

struct SlideEntry {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t a = 0;
    std::int16_t b = 0;
    std::uint16_t c = 0;

    bool operator==(const SlideEntry&) const = default;
};

inline constexpr std::uint8_t kFlyIn = 1;
inline constexpr std::uint8_t kSettle = 0;
inline constexpr std::uint8_t kNotShown = 2;

// Up to five result pieces flying in toward the camera, then bouncing.
struct ArenaSlide {
    std::array<std::uint64_t, 32> order{};  // four rows of eight piece numbers
    std::array<std::int16_t, 32> glow{};
    std::array<std::uint64_t, 5> cursor{};
    std::array<SlideEntry, 5> slides{};
    std::int16_t frame = 0;
    std::uint8_t kind = 0;  // 1: the arena's form, 0: the field's
    std::uint8_t winner = 0;
    std::uint8_t phase = kNotShown;

    bool operator==(const ArenaSlide&) const = default;
};

inline constexpr std::array<std::int32_t, 5> kArenaStartX = {-340, -155, 0, 132, 253};
inline constexpr std::int32_t kArenaStartZ = -1232;

// Restarts the record in the arena's form: pieces in order, no glow, the
// five slides at their start points, flying in.
void reset_slide(ArenaSlide& slide, std::uint8_t winner);

inline constexpr std::array<std::int32_t, 5> kFieldStartX = {-250, -50, 100, 260, 0};
inline constexpr std::int32_t kFieldStartZ = -780;

// Restarts the record in the field's form (four pieces, the fifth stays):
// as the arena's, from x -250, -50, 100, 260 and 0 at z -780.
void reset_field_slide(ArenaSlide& slide, std::uint8_t winner);

// One frame of the record. Flying in (160 frames, then settling from frame
// 0): slide k starts moving after frame 60 + 6 k, coming forward 66 a frame
// (50 in the field's form) up to z 220 while its cursor runs over the ring
// lists (`ring_angle` and `ring_tilt` give a and b; x follows `ring_height`,
// `ring_low` or `ring_high`); slide 4 belongs to the arena's form. Settling
// (140 frames, then not shown): the cursors run again, the rows whose cursor
// passed 10 glow, the pieces bounce on `ring_base` and tilt on `ring_extra`.
// An index past a list reads 0.
void step_slide(ArenaSlide& slide, const tournament::Ring& ring);

// Four values sliding down to their targets one after another.
struct SlideRow {
    std::array<std::int32_t, 4> pos{};
    std::array<std::int32_t, 4> target{};
    std::int32_t frame = 0;

    bool operator==(const SlideRow&) const = default;
};

inline constexpr std::int32_t kSlideSpeed = 200;

// One frame: value k moves once the frame has passed 5 k, by 200 a frame
// toward its target (a value below it jumps to it). Returns the new frame.
std::int32_t slide_step(SlideRow& row);

// ---------------------------------------------------------------------------
// The results message

using Bytes = std::vector<std::uint8_t>;

// The pieces the message is made of, in the game's text codes.
struct EntryPieces {
    Bytes lead;       // opens a gain line and the learned line
    Bytes middle;     // between the two names of a gain line
    Bytes closing;    // ends a gain line
    Bytes move;       // ends the learned line
    Bytes line_end;   // ends a keyed line
    Bytes item;       // ends the item's text
    Bytes last_lead;  // opens the last line
    Bytes last_tail;  // ends the last line
};

struct KeyedLine {
    std::uint8_t key = 0;
    Bytes text;
    std::uint32_t lines = 0;
};

struct KeyedText {
    std::uint8_t key = 0;
    Bytes text;
};

// The message's texts beyond its pieces.
struct EntryTexts {
    EntryPieces pieces;
    std::vector<KeyedLine> keyed_lines;
    std::vector<KeyedText> keyed_texts;
    std::vector<Bytes> item_lines;  // put before the item's text
};

struct EntryGain {
    std::uint8_t flag = 0;
    std::uint8_t value = 0;  // an index into the second name table
};

// What the battle left to tell.
struct EntryResults {
    std::vector<EntryGain> gains;
    bool learned = false;
    bool keyed_line = false;
    std::uint8_t line_key = 0;
    bool item = false;
    std::uint8_t item_key = 0;
    bool last = false;
};

struct EntryNames {
    std::span<const Bytes> first;
    std::span<const Bytes> second;
};

struct EntryMessage {
    Bytes text;
    std::uint32_t lines = 0;

    bool operator==(const EntryMessage&) const = default;
};

// The message, part by part: a gain line (2 lines) for each of the first
// `count` gains with its flag set, naming values[i] in the first table and
// the gain's value in the second; the learned line naming `move` in the
// first table (2); the first keyed line of the line key (its own count);
// the item lines and the first keyed text of the item key (7); the last
// line naming `move` (2). A name past its table is empty.
EntryMessage compose_entry_texts(const EntryTexts& texts, const EntryResults& results,
                                 std::span<const std::uint8_t> values, std::size_t count, std::uint8_t move,
                                 const EntryNames& names);

// ---------------------------------------------------------------------------
// The arena's files

// The files of one arena; arena 0 names its files "T", 1 "B", 2 "E".
struct ArenaFiles {
    const char* texture;
    const char* ring;
    const char* platform;
    const char* collision;
    std::size_t images;  // the TIM images the texture file should hold
};

inline constexpr std::array<ArenaFiles, 3> kArenaFiles = {{
    {"/STDDAT/T_TOGI.TIM", "/STDDAT/T_TOGI.TMD", "/STDDAT/T_DAI.TMD", "/STDDAT/B_TOGI.ATR", 4},
    {"/STDDAT/B_TOGI.TIM", "/STDDAT/B_TOGI.TMD", "/STDDAT/B_DAI.TMD", "/STDDAT/B_TOGI.ATR", 1},
    {"/STDDAT/E_TOGI.TIM", "/STDDAT/E_TOGI.TMD", "/STDDAT/B_DAI.TMD", "/STDDAT/E_TOGI.ATR", 1},
}};
inline constexpr const char* kStdTimFile = "/STDDAT/STDTIM.BIN";
inline constexpr const char* kTimeTimFile = "/STDDAT/TIME.TIM";
inline constexpr const char* kWinLoseFile = "/STDDAT/WIN_LOSE.TMD";
inline constexpr const char* kDrawFile = "/STDDAT/DRAW.TMD";
inline constexpr const char* kChampFile = "/STDDAT/CHAMP.TMD";

// The loaded arena, kept while the program runs so that the next match in
// the same arena reads nothing.
struct ArenaCache {
    model::TmdModel ring;
    model::TmdModel win_lose;
    model::TmdModel draw;
    model::TmdModel champ;  // its texture coordinates shifted
    model::TmdModel platform;
    vram::Vram vram;
    Bytes atr;  // the whole collision file
    std::uint64_t arena = 0;
};

// Reads a disc file by its path.
using ReadFile = std::function<Result<Bytes>(const std::string& path)>;

struct CacheFill {
    bool read = false;                      // false: the cache held the arena already
    std::optional<std::string> image_line;  // the trace line of an unexpected image count
};

// Makes `cache` hold `arena` (0..2): nothing happens when it holds it
// already; else the arena's textures, then STDTIM.BIN and TIME.TIM, are
// uploaded into a copy of `base` (a zeroed VRAM without one), the result
// models, the champion model (shifted), the platform, the ring and the
// collision file are read, and the new cache replaces the old one. The first
// failing read, upload, shift or parse is returned and the old cache stays;
// "no arena {}" for an arena above 2. A texture file with another number of
// images than the arena's gives the line "Tournament: {} has {} images, the
// arena reads {}".
Result<CacheFill> fill_cache(std::optional<ArenaCache>& cache, const std::optional<vram::Vram>& base,
                             const ReadFile& read, std::uint64_t arena);

// The arena's grid: the first 10,000 bytes of its collision file; "short
// ATR" when it has fewer.
Result<collision::CollisionGrid> arena_grid(const ArenaCache& cache);

// ---------------------------------------------------------------------------
// The default camera between the two fighters

struct CameraBetween {
    gte::Vec3 eye{};
    gte::Vec3 look{};           // the point between the fighters the eye looks down on
    std::uint16_t yaw = 0;      // 4096 a turn
    std::uint16_t pitch = 0;    // 4096 a turn
    std::int32_t distance = 0;  // the fighters' horizontal distance, at least 1
    std::int32_t reach = 0;     // how far the eye stands off their middle
};

// The arena's fixed camera: the eye and the point it looks at.
inline constexpr gte::Vec3 kArenaEye = {0, -952, -2888};
inline constexpr gte::Vec3 kArenaLook = {0, -952 + 626, -2888 + 4048};

struct ArenaView {
    gte::Vec3 eye{};
    gte::Vec3 look{};

    bool operator==(const ArenaView&) const = default;
};

// The arena camera between the two fighters when both stand on the scene
// (`camera_between`), else the fixed one.
ArenaView arena_view(const std::optional<gte::Vec3>& partner, const std::optional<gte::Vec3>& opponent);

// The truncated square root of the squared horizontal (x, z) distance.
std::int64_t ground_distance(const gte::Vec3& a, const gte::Vec3& b);

// The eye stands off the middle of partner p and opponent q, at right angles
// to the line between them, 1000 units away (500 d / 200 up to 4200 once
// the fighters are 400 apart), at height -1000, looking 700 units down onto
// the middle.
CameraBetween camera_between(const gte::Vec3& p, const gte::Vec3& q);

// ---------------------------------------------------------------------------
// The champion model's texture coordinates

// Adds du to U and dv to V of every corner of the textured primitives of
// TMD object `object` (as one 32-bit addition of du + 256 dv, so a U below 0
// borrows from V), stopping at its first untextured primitive. Fails with
// "TMD word at {} is past the file" (the byte offset) for a word outside.
Status shift_object_uvs(std::span<std::uint8_t> tmd, std::uint32_t object, std::int32_t du, std::int32_t dv);

// Shifts objects 0..8 of the champion model by (-192 + 24 k, 48), stopping
// at the first failure.
Status shift_champ_uvs(std::span<std::uint8_t> tmd);

}  // namespace kq::arena
