#pragma once
// The packed script table /SCN/DG0.SCN: a table of u32 offsets at the start of
// the file (word 0, the offset of script 0, is also the table's size in bytes,
// taken as at most 8192), script i running from word i to word i + 1.

#include <cstdint>

#include "base/bytes.hpp"
#include "base/error.hpp"

namespace kq::scene {

// The bytes of script `index` (a view into `file`). Failures: "DG.SCN is
// shorter than its offset table", "script {} is outside the DG offset table",
// "script {}: bad range 0x{:x}..0x{:x}".
Result<bytes::View> dg_script(bytes::View file, std::uint32_t index);

// The number of scripts: the first index below 2047 whose script cannot be
// cut, or 2047.
std::uint32_t count_dg_scripts(bytes::View file);

}  // namespace kq::scene

#include <array>

namespace kq::scene {

// eye[a_k] + r[a_k] v.x + u[a_k] v.y + f[a_k] v.z for k = 0, 1, 2, with
// rows = (r, u, f) of a camera: a camera-space point back in the world, its
// components picked by the axis numbers (each below 3; larger ones read 2).
std::array<double, 3> project_axes(const std::array<std::array<double, 3>, 3>& rows, const std::array<double, 3>& eye,
                                   const std::array<double, 3>& v, const std::array<std::uint8_t, 3>& axes);

}  // namespace kq::scene

#include <optional>
#include <string>
#include <vector>

#include "formats/script/vm.hpp"

namespace kq::scene {

// ---- What the script host keeps in the field scene ----
//
// Plain records of the requests and props that field scripts place in the
// scene, with the rules the host applies to them. Tiles are 100 world units
// wide: tile (0, 0) is centred on world (-4950, 4950), the tile column grows
// with x and the tile row with -z.

inline constexpr std::size_t kActorSlots = 10;  // 0 the tamer, 1 the partner, 2..9 the NPCs
inline constexpr std::size_t kMovingObjects = 10;
inline constexpr std::size_t kItemSlots = 11;
inline constexpr std::size_t kChestSlots = 8;

// The trace texts of the operations below. A text with a slot
// is printed as it is; any other goes through the script log ("script: {}").
struct HostText {
    std::optional<std::size_t> slot;
    std::string text;

    bool operator==(const HostText&) const = default;
};

// -- Placed items --

struct PlacedItem {
    bool used = false;
    std::int16_t tile_x = 0;
    std::int16_t tile_y = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::uint8_t item = 0;

    bool operator==(const PlacedItem&) const = default;
};
using PlacedItems = std::array<PlacedItem, kItemSlots>;

// SPAWN_ITEM: the first free entry takes the item at the centre of its tile:
// "Item 0x{:02x} lies at tile ({}, {}) (slot {})"; with none free, the log
// text "SPAWN_ITEM 0x{:02x}: no free slot".
HostText spawn_item(PlacedItems& items, std::uint8_t item, std::int16_t tile_x, std::int16_t tile_y);

// -- Chests --

inline constexpr std::uint8_t kChestClosed = 0;
inline constexpr std::uint8_t kChestOpened = 1;
inline constexpr std::uint8_t kChestFree = 2;
inline constexpr std::int32_t kLidOpened = -160;

struct ChestSlot {
    std::int32_t x = 0;
    std::int32_t y = 0;  // always 0
    std::int32_t z = 0;
    std::int32_t lid = 0;  // -160 opened, 0 closed
    std::int16_t column = 0;
    std::int16_t row = 0;
    std::int16_t front_column = 0;  // the tile the chest is opened from
    std::int16_t front_row = 0;
    std::uint16_t trigger = 0;
    std::uint16_t facing = 0;
    std::uint8_t item = 0;
    std::uint8_t state = kChestFree;  // 0 closed, 1 opened, 2 free

    bool operator==(const ChestSlot&) const = default;
};
using ChestSlots = std::array<ChestSlot, kChestSlots>;

// Places a chest in the first free slot, snapped to the centre of the tile
// under `position` (x in bits 0..15, y in 16..31, z in 32..47, signed); its
// front tile lies four tiles out along its facing (quarter turns 0, 0x400,
// 0x800, 0xC00; any other facing: its own tile). The slot index, or none
// when all eight are taken.
std::optional<std::size_t> place_chest(ChestSlots& slots, std::uint64_t position, std::uint16_t facing,
                                       std::uint8_t item, std::uint16_t trigger, bool opened);

// SPAWN_CHEST with its trace text: "Chest 0x{:02x} at ({}, {}) turned {},
// trigger {}{} (slot {})" (the snapped x and z, ", opened" for an open
// chest), or the log text "SPAWN_CHEST 0x{:02x}: no free slot".
HostText spawn_chest(ChestSlots& slots, std::uint8_t item, std::uint64_t position, std::uint16_t facing,
                     std::uint16_t trigger, bool opened);

// -- Blocked tiles --

using Cell = std::array<std::int32_t, 2>;  // tile x, tile y

struct Walls {
    std::string text;         // "Walls: tiles {},{} {}x{}"
    std::vector<Cell> cells;  // row by row: y outer, x inner

    bool operator==(const Walls&) const = default;
};

// SET_RECT_IMPASSABLE: the cells of the rectangle; a width or height below
// 1 (a signed byte) blocks nothing.
Walls block_tiles(std::int16_t x, std::int16_t y, std::int8_t width, std::int8_t height);

// -- Moving objects --

struct MovingObject {
    bool moving = false;
    std::int16_t x = 0;  // target
    std::int16_t z = 0;
    std::uint8_t object = 0;
    std::uint8_t frames = 0;
    // The mover's per-frame step, set on its first frame (armed).
    bool armed = false;
    std::array<std::int16_t, 2> step{};

    bool operator==(const MovingObject&) const = default;
};
using MovingObjects = std::array<MovingObject, kMovingObjects>;

// MOVE_OBJECT_TO: marks the slot moving with its target; its text "Object
// move {}: object {} to ({}, {}) in {}" in `text` with the slot. A slot over
// 9 does nothing (no slot, no text).
HostText move_object(MovingObjects& objects, std::uint8_t slot, std::uint8_t object, std::int16_t x, std::int16_t z,
                     std::uint8_t frames);

// -- The boulder --

struct Boulder {
    bool present = false;
    std::array<std::int32_t, 3> position{};
    std::int16_t roll = 0;

    bool operator==(const Boulder&) const = default;
};

// SPAWN_BOULDER: present at (-300, -500, 2000), roll 0.
Boulder new_boulder();

// MOVE_BOULDER: only a present boulder moves by the step and rolls 10 on:
// "Boulder: at ({}, {}, {}), roll {}"; an absent one gives no text.
std::optional<std::string> move_boulder(Boulder& boulder, std::int16_t step_x, std::int16_t step_z);

// -- Scripted motion --

// What is pending in the scene, for the entity-done test.
struct PendingMotion {
    bool camera = false;  // a camera move to a point or to an actor
    bool door = false;    // the door move of ROTATE_3D_OBJECT
    std::array<bool, kMovingObjects> objects{};
    std::array<bool, kActorSlots> commands{};  // a pending actor command by slot

    bool operator==(const PendingMotion&) const = default;
};

// Whether entity `code` still works: 200 the camera, 202 the door, 203..212
// moving object code - 203, 255 any actor command, the door or any moving
// object, 201 and 213..251 never; any other code is an actor, busy while
// its slot (`slot`, none when it is not in the scene) has a command.
bool actor_busy(const PendingMotion& pending, std::uint8_t code, std::optional<std::uint8_t> slot);

// -- The text box --

inline constexpr std::uint8_t kBoxOpenFrames = 5;  // a box is fully open from this open frame
inline constexpr std::uint32_t kSizedBox = 1;      // bit 0 of a size word

// Where a box points from: a map point, or an actor slot.
struct BoxAnchor {
    bool point = false;
    std::array<std::int16_t, 3> at{};  // the point (x, y, z)
    std::uint8_t slot = 0;             // the actor slot when not a point

    bool operator==(const BoxAnchor&) const = default;
};

struct BoxGeometry {
    std::int32_t x = 30;
    std::int32_t y = 162;
    std::int32_t width = 262;
    std::int32_t height = 59;
    std::uint16_t sized_mode = 0;  // the low half of the size word; a non-zero low byte = sized
    std::uint8_t rows = 0;

    bool operator==(const BoxGeometry&) const = default;
};

// The box of a size word: bit 0 set gives `columns` (bits 8..15) by `rows`
// (bits 16..23) centred on the screen, x = 155 - 6 columns, y = (233 - 13
// rows) / 2, 12 columns + 10 by 13 rows + 7 pixels; bit 0 clear the default
// box (30, 162, 262 x 59).
BoxGeometry text_box_geometry(std::uint32_t size_word);

// The text box as the script host sees it.
struct TextBox {
    BoxGeometry geometry;
    std::optional<BoxAnchor> anchor;
    std::uint8_t open_frames = 0;  // counted up by the box's opening
    std::vector<std::vector<std::uint8_t>> pages;
    std::optional<std::size_t> page;  // the page shown, none before the first
    bool revealing = false;           // the page is still being typed
    bool page_wait = false;           // a page waits for its next one
    bool more_text = false;           // another text follows this one in the script
    std::uint64_t next_offset = 0;    // the script offset after the text
    bool released = false;            // Cross was let go since the box opened
    bool answering = false;           // armed for a selection
    std::uint8_t choice = 0;
    bool one_choice = false;

    bool fully_open() const { return open_frames >= kBoxOpenFrames; }
    bool sized() const { return (geometry.sized_mode & 0xFF) != 0; }

    bool operator==(const TextBox&) const = default;
};

// Opens the box afresh (no pages, no page shown, no choice, nothing
// revealing, no more-text flag) with the geometry of the size word. It
// points from the origin point when one was set (and consumes it), else
// from the speaker's actor slot, else from nowhere.
TextBox open_text_box(std::uint32_t size_word, std::optional<std::array<std::int16_t, 3>>& origin,
                      std::optional<std::uint8_t> speaker_slot);

struct BoxDone {
    bool done = false;
    bool close = false;  // the box is to be closed
    std::optional<vm::SoundRequest> sound;

    bool operator==(const BoxDone&) const = default;
};

// Whether the thread may leave a text box (`box` none: no box), with the
// thread's box mode and the flag that its auto-close timer ran out. Cross
// held since before the box opened never closes it: it must be let go and
// pressed again. A sized box waits for Cross and closes unless more text
// follows; a default box is done at once in mode 1, when the timer ran out
// in mode 2, on Cross in mode 0 and never in other modes. A Cross that ends
// the wait asks for sound (0, 3).
BoxDone text_box_done(TextBox* box, std::uint8_t mode, bool timer_out, std::uint16_t pressed, std::uint16_t held);

struct BoxAnswer {
    vm::TextBoxAnswer answer;
    std::optional<vm::SoundRequest> sound;

    bool operator==(const BoxAnswer&) const = default;
};

// A selection among `choices` entries (below 2 counts as 1): pending while
// the box is not ready (as for text_box_done); Cross chooses the current
// entry (sound 3), Triangle cancels (sound 4), Up and Down move round the
// entries (sound 2).
BoxAnswer text_box_answer(TextBox* box, std::uint8_t choices, std::uint16_t pressed, std::uint16_t held);

// -- Toilets --

// The two ground points of a toilet.
struct ToiletRecord {
    std::int16_t x1 = 0;
    std::int16_t z1 = 0;
    std::int16_t x2 = 0;
    std::int16_t z2 = 0;

    bool operator==(const ToiletRecord&) const = default;
};

// The toilet of a map-table toilet number 1..10; none for 0 and above 10.
std::optional<ToiletRecord> toilet(std::uint8_t number);

}  // namespace kq::scene
