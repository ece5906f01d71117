/*
 * Cuts single scripts out of the packed table, carries a camera-space point back to the world, and
 * applies the host's rules to props, scripted motion and text boxes. All state lives in records
 * the caller passes in; the prop operations change such a record and describe the outcome in a
 * text. A text box is built by open_text_box, then polled with the pad through text_box_done or
 * text_box_answer. Both ask box_waits first, which also notes the release of Cross in the box;
 * opening, paging and typing are only read here.
 */
#include "formats/script/scene.hpp"

#include <algorithm>

namespace kq::scene {
namespace {

// 8192 bytes hold 2048 offsets, and a script needs its own offset and the next one, which leaves
// 2047 scripts.
constexpr std::uint64_t kMaxTableBytes = 8192;
constexpr std::uint32_t kMaxScripts = 2047;

}  // namespace

Result<bytes::View> dg_script(bytes::View file, std::uint32_t index) {
    const std::uint64_t size = file.size();
    if (size < 4) return invalid_data("DG.SCN is shorter than its offset table");
    const std::uint64_t table = std::min<std::uint64_t>(bytes::le32(file.data()), kMaxTableBytes);
    const std::uint64_t word = 4 * std::uint64_t{index};
    // Both the script's own word and the following one must lie in the table: a 12-byte table
    // holds scripts 0 and 1, its third word only ending script 1. The sums are 64-bit, so a huge
    // index cannot wrap round and pass.
    if (table < word + 8) return invalid_data("script {} is outside the DG offset table", index);
    // The table's size is the file's own claim, so the two words are checked against the real
    // length before they are read.
    if (!bytes::in_range(size, word, 8)) return invalid_data("DG.SCN is shorter than its offset table");
    const std::uint64_t start = bytes::le32(file.data() + word);
    const std::uint64_t end = bytes::le32(file.data() + word + 4);
    // A script may be empty (end equal to start) but may not begin inside the offset table or run
    // past the file.
    if (end < start || start < table || end > size)
        return invalid_data("script {}: bad range 0x{:x}..0x{:x}", index, start, end);
    return file.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::uint32_t count_dg_scripts(bytes::View file) {
    for (std::uint32_t i = 0; i < kMaxScripts; ++i)
        if (!dg_script(file, i)) return i;
    return kMaxScripts;
}

}  // namespace kq::scene

namespace kq::scene {

std::array<double, 3> project_axes(const std::array<std::array<double, 3>, 3>& rows, const std::array<double, 3>& eye,
                                   const std::array<double, 3>& v, const std::array<std::uint8_t, 3>& axes) {
    std::array<double, 3> out{};
    for (std::size_t k = 0; k < 3; ++k) {
        // Keeps the index inside the three components whatever the axis number.
        const std::size_t a = axes[k] < 3 ? axes[k] : 2;
        out[k] = eye[a] + rows[0][a] * v[0] + rows[1][a] * v[1] + rows[2][a] * v[2];
    }
    return out;
}

}  // namespace kq::scene

#include <fmt/format.h>

namespace kq::scene {
namespace {

// The centre of a tile in world units.
std::int32_t tile_world_x(std::int32_t column) { return column * 100 - 4950; }
// The row runs against z: row 0 is centred on 4950, row 49 on 50 and row 99 on -4950.
std::int32_t tile_world_z(std::int32_t row) { return 4950 - row * 100; }

constexpr std::uint16_t kCross = vm::kPadCross;
constexpr std::uint16_t kTriangle = vm::kPadTriangle;
constexpr std::uint16_t kUp = vm::kPadUp;
constexpr std::uint16_t kDown = vm::kPadDown;
constexpr vm::SoundRequest kSoundMove{0, 2};
constexpr vm::SoundRequest kSoundAccept{0, 3};
constexpr vm::SoundRequest kSoundBack{0, 4};

// The box is not ready for the player: still opening or typing, a page to
// come, or no page yet; and Cross held since it opened.
bool box_waits(TextBox& box, std::uint16_t held) {
    if (!box.fully_open() || box.revealing || box.page_wait) return true;
    if (!box.page || *box.page + 1 < box.pages.size()) return true;
    // The release is looked for only once the box is ready, and it is kept from then on. One poll
    // with Cross up must therefore come before a press counts; a Cross already down on the first
    // ready poll keeps the box waiting until it is let go.
    if ((held & kCross) == 0) {
        box.released = true;
    } else if (!box.released) {
        return true;
    }
    return false;
}

constexpr std::array<ToiletRecord, 10> kToilets{{
    {-196, -1831, -392, -976},
    {-2852, -957, -3319, -714},
    {-1200, -925, -2544, -935},
    {-281, 652, -176, 1306},
    {389, 445, 1487, 567},
    {3494, -2583, 3489, -1895},
    {-1617, -666, -1576, 181},
    {-30, 1550, -144, 2075},
    {-2122, -1930, -2256, -1260},
    {-1371, 816, -1449, 1819},
}};

}  // namespace

HostText spawn_item(PlacedItems& items, std::uint8_t item, std::int16_t tile_x, std::int16_t tile_y) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        PlacedItem& p = items[i];
        if (p.used) continue;
        p = {true, tile_x, tile_y, tile_world_x(tile_x), 0, tile_world_z(tile_y), item};
        return {i, fmt::format("Item 0x{:02x} lies at tile ({}, {}) (slot {})", item, tile_x, tile_y, i)};
    }
    return {std::nullopt, fmt::format("SPAWN_ITEM 0x{:02x}: no free slot", item)};
}

std::optional<std::size_t> place_chest(ChestSlots& slots, std::uint64_t position, std::uint16_t facing,
                                       std::uint8_t item, std::uint16_t trigger, bool opened) {
    std::size_t i = 0;
    while (i < slots.size() && slots[i].state != kChestFree) ++i;
    if (i == slots.size()) return std::nullopt;
    // Each coordinate is cut to 16 bits and read as signed; the y between them is ignored.
    const auto x = static_cast<std::int16_t>(position & 0xFFFF);
    const auto z = static_cast<std::int16_t>((position >> 32) & 0xFFFF);
    // Division rounds toward zero, so the negative side needs one more tile, or x = -1 and x = 1
    // would share a column. For example, x = -250 gives 50 - 2 - 1 = 47, centred on -250. The row
    // does the same for positive z, since rows grow with -z.
    const std::int32_t column = 50 + x / 100 - (x < 0 ? 1 : 0);
    const std::int32_t row = 50 - z / 100 - (z > 0 ? 1 : 0);
    std::int32_t front_column = column;
    std::int32_t front_row = row;
    // Rotates the 16 bits right by ten, so one value tests both range and alignment: 0x400 becomes
    // 1, while 0x401 becomes 0x41 and 0x1000 becomes 4, which both fall to the default and keep
    // the chest's own tile.
    const auto quarter = static_cast<std::uint16_t>((facing << 6) | (facing >> 10));
    switch (quarter) {
        case 0: front_row = row + 4; break;
        case 1: front_column = column - 4; break;
        case 2: front_row = row - 4; break;
        case 3: front_column = column + 4; break;
        default: break;
    }
    slots[i] = {.x = tile_world_x(column),
                .y = 0,
                .z = tile_world_z(row),
                .lid = opened ? kLidOpened : 0,
                .column = static_cast<std::int16_t>(column),
                .row = static_cast<std::int16_t>(row),
                .front_column = static_cast<std::int16_t>(front_column),
                .front_row = static_cast<std::int16_t>(front_row),
                .trigger = trigger,
                .facing = facing,
                .item = item,
                .state = opened ? kChestOpened : kChestClosed};
    return i;
}

HostText spawn_chest(ChestSlots& slots, std::uint8_t item, std::uint64_t position, std::uint16_t facing,
                     std::uint16_t trigger, bool opened) {
    const auto slot = place_chest(slots, position, facing, item, trigger, opened);
    if (!slot) return {std::nullopt, fmt::format("SPAWN_CHEST 0x{:02x}: no free slot", item)};
    const ChestSlot& c = slots[*slot];
    return {slot, fmt::format("Chest 0x{:02x} at ({}, {}) turned {}, trigger {}{} (slot {})", item, c.x, c.z, facing,
                              trigger, opened ? ", opened" : "", *slot)};
}

Walls block_tiles(std::int16_t x, std::int16_t y, std::int8_t width, std::int8_t height) {
    Walls out{fmt::format("Walls: tiles {},{} {}x{}", x, y, width, height), {}};
    // An empty rectangle still returns its text, only without cells.
    if (width < 1 || height < 1) return out;
    for (std::int32_t j = 0; j < height; ++j)
        for (std::int32_t i = 0; i < width; ++i) out.cells.push_back({x + i, y + j});
    return out;
}

HostText move_object(MovingObjects& objects, std::uint8_t slot, std::uint8_t object, std::int16_t x, std::int16_t z,
                     std::uint8_t frames) {
    if (slot >= objects.size()) return {};
    // Replacing the whole record also clears `armed` and the old step, so a slot given a new
    // target while moving does not keep the step of the earlier move.
    objects[slot] = {true, x, z, object, frames};
    return {slot, fmt::format("Object move {}: object {} to ({}, {}) in {}", slot, object, x, z, frames)};
}

Boulder new_boulder() { return {true, {-300, -500, 2000}, 0}; }

std::optional<std::string> move_boulder(Boulder& boulder, std::int16_t step_x, std::int16_t step_z) {
    if (!boulder.present) return std::nullopt;
    boulder.position[0] += step_x;
    boulder.position[2] += step_z;
    boulder.roll = static_cast<std::int16_t>(boulder.roll - 10);
    return fmt::format("Boulder: at ({}, {}, {}), roll {}", boulder.position[0], boulder.position[1],
                       boulder.position[2], boulder.roll);
}

bool actor_busy(const PendingMotion& pending, std::uint8_t code, std::optional<std::uint8_t> slot) {
    const auto any = [](const auto& flags) {
        return std::any_of(flags.begin(), flags.end(), [](bool b) { return b; });
    };
    // The reserved codes are settled before the slot is looked at, so a slot passed along with one
    // of them has no effect.
    if (code == 200) return pending.camera;
    if (code == 202) return pending.door;
    if (code >= 203 && code <= 212) return pending.objects[code - 203];
    // The camera is left out here: a pending camera move shows only under code 200.
    if (code == 255) return any(pending.commands) || pending.door || any(pending.objects);
    if (code == 201 || (code >= 213 && code <= 251)) return false;
    return slot && *slot < pending.commands.size() && pending.commands[*slot];
}

BoxGeometry text_box_geometry(std::uint32_t size_word) {
    BoxGeometry g;
    g.sized_mode = static_cast<std::uint16_t>(size_word & 0xFFFF);
    g.rows = static_cast<std::uint8_t>(size_word >> 16);
    if ((size_word & kSizedBox) == 0) return g;
    const std::int32_t columns = (size_word >> 8) & 0xFF;
    const std::int32_t rows = g.rows;
    // The offsets keep the box centred on (160, 120) at any size: 10 columns by 3 rows give x =
    // 95, y = 97, width 130 and height 46.
    g.x = 155 - 6 * columns;
    g.y = (233 - 13 * rows) / 2;
    g.width = 12 * columns + 10;
    g.height = 13 * rows + 7;
    return g;
}

TextBox open_text_box(std::uint32_t size_word, std::optional<std::array<std::int16_t, 3>>& origin,
                      std::optional<std::uint8_t> speaker_slot) {
    TextBox box;
    box.geometry = text_box_geometry(size_word);
    if (origin) {
        box.anchor = BoxAnchor{.point = true, .at = *origin};
        // Cleared so that the next box does not point at the same spot again.
        origin.reset();
    } else if (speaker_slot) {
        box.anchor = BoxAnchor{.slot = *speaker_slot};
    }
    return box;
}

BoxDone text_box_done(TextBox* box, std::uint8_t mode, bool timer_out, std::uint16_t pressed, std::uint16_t held) {
    if (!box) return {.done = true};
    // This comes before the mode is looked at, so even mode 1 and a timer that ran out wait for
    // the last page to be typed and for Cross to be let go.
    if (box_waits(*box, held)) return {};
    const bool cross = (pressed & kCross) != 0;
    // A sized box ignores both the mode and the timer.
    if (box->sized()) {
        if (!cross) return {};
        return {.done = true, .close = !box->more_text, .sound = kSoundAccept};
    }
    switch (mode) {
        case 0:
            if (!cross) return {};
            return {.done = true, .sound = kSoundAccept};
        case 1: return {.done = true};
        case 2: return {.done = timer_out};
        default: return {};
    }
}

BoxAnswer text_box_answer(TextBox* box, std::uint8_t choices, std::uint16_t pressed, std::uint16_t held) {
    if (!box || box_waits(*box, held)) return {};
    // At least 1, so the remainders below never divide by zero.
    const std::uint8_t n = std::max<std::uint8_t>(choices, 1);
    // Runs on the first ready poll only, so later polls keep the entry the player moved to. A key
    // pressed on that same poll already counts.
    if (!box->answering) {
        box->answering = true;
        box->choice = 0;
        box->one_choice = n == 1;
    }
    // One key is handled a poll: Cross goes before Triangle, then Up, then Down.
    if (pressed & kCross) return {{vm::AnswerKind::Chosen, box->choice}, kSoundAccept};
    if (pressed & kTriangle) return {{vm::AnswerKind::Cancelled, 0}, kSoundBack};
    if (pressed & kUp) {
        // Adding n first keeps the value from going below zero: with three entries, Up from entry
        // 0 gives (0 + 3 - 1) % 3 = 2.
        box->choice = static_cast<std::uint8_t>((box->choice + n - 1) % n);
        return {{}, kSoundMove};
    }
    if (pressed & kDown) {
        box->choice = static_cast<std::uint8_t>((box->choice + 1) % n);
        return {{}, kSoundMove};
    }
    return {};
}

std::optional<ToiletRecord> toilet(std::uint8_t number) {
    if (number < 1 || number > kToilets.size()) return std::nullopt;
    return kToilets[number - 1];
}

}  // namespace kq::scene
