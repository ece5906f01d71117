/*
 * Reads the fishing game's tables from the overlay and a few short texts from the executable, and
 * holds the rules that work on them: where water is, which bag items are bait, and how a session's
 * state starts. `load` turns console addresses into bounds-checked views and copies what they hold
 * into a FishingData, giving up at the first block that doesn't fit. `build_entry` then copies one
 * spot's fish kinds into a new FishingState, which `rod_out` changes when the rod comes out. The
 * water test and the interpolation keep to 32-bit console arithmetic, while `project_point` works
 * in doubles.
 */
#include "formats/minigames/fishing.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/vecmath.hpp"
#include "formats/tournament/bracket.hpp"

namespace kq::fishing {

namespace {

constexpr std::uint64_t kAddressLimit = std::numeric_limits<std::uint32_t>::max();

// The n bytes at `address` of the overlay; the address is at or above the
// overlay's base.
Result<View> block(View overlay, std::uint64_t address, std::uint64_t n) {
    // Addresses come in 64 bits so that base plus offset sums can't wrap; the test against the
    // 32-bit limit then rejects those that ran over. The result is a view into the overlay, not a
    // copy.
    const std::uint64_t offset = address - kOverlayBase;
    if (address > kAddressLimit || !bytes::in_range(overlay.size(), offset, n))
        return invalid_data("0x{:08x} is past FISH_REL.BIN", address);
    return overlay.subspan(static_cast<std::size_t>(offset), static_cast<std::size_t>(n));
}

// The same for an address read from the overlay, which may lie below it.
Result<View> pointed_block(View overlay, std::uint64_t address, std::uint64_t n) {
    if (address < kOverlayBase) return invalid_data("an address below FISH_REL.BIN");
    return block(overlay, address, n);
}

// The bytes from `address` up to the first zero byte.
Result<View> overlay_string(View overlay, std::uint64_t address) {
    const std::uint64_t offset = address - kOverlayBase;
    if (address > kAddressLimit || offset >= overlay.size())
        return invalid_data("0x{:08x} is past FISH_REL.BIN", address);
    const View rest = overlay.subspan(static_cast<std::size_t>(offset));
    const auto end = std::find(rest.begin(), rest.end(), std::uint8_t{0});
    if (end == rest.end()) return invalid_data("an unended string");
    return rest.first(static_cast<std::size_t>(end - rest.begin()));
}

// The bytes of the 8-byte window at `address` up to its first zero byte, or
// all eight.
Result<Bytes> short_string(const exe::PsxExe& exe, std::uint32_t address) {
    KQ_TRY(const View window, exe::exe_address_range(exe, address, kShortStringWindow));
    const auto end = std::find(window.begin(), window.end(), std::uint8_t{0});
    return Bytes(window.begin(), end);
}

std::vector<Point2> points(View bytes) {
    std::vector<Point2> out;
    out.reserve(bytes.size() / 4);
    // Each point is two signed 16-bit values, x then y. A tail shorter than four bytes is dropped,
    // so nine bytes give two points.
    for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4)
        out.push_back({bytes::le16s(bytes.data() + i), bytes::le16s(bytes.data() + i + 2)});
    return out;
}

Result<FishingSpot> read_spot(View overlay, std::uint32_t address) {
    KQ_TRY(const View r, block(overlay, address, kSpotRecordSize));
    FishingSpot spot;
    spot.id = bytes::le16(r.data());
    spot.sprite_scale = bytes::le32s(r.data() + 4);
    spot.icon_scale = bytes::le32s(r.data() + 8);
    spot.small_fish_scale = bytes::le32s(r.data() + 12);
    spot.large_fish_scale = bytes::le32s(r.data() + 16);
    spot.point = {bytes::le16s(r.data() + 20), bytes::le16s(r.data() + 22)};
    const std::uint32_t kinds = bytes::le32(r.data() + 24);
    spot.value = bytes::le16s(r.data() + 40);
    const std::uint32_t path = bytes::le32(r.data() + 44);
    const std::uint32_t spot_points = bytes::le32(r.data() + 48);
    const std::int32_t spot_count = bytes::le32s(r.data() + 52);

    for (std::size_t j = 0; j < kFishKinds; ++j) {
        // The kinds lie in a row of 16-byte headers: a signed value at 0, the address of a point
        // list at 8 and its length in points at 12. The list address is checked even when the
        // length is 0.
        KQ_TRY(const View header, pointed_block(overlay, std::uint64_t{kinds} + 16 * j, 16));
        const std::uint32_t at = bytes::le32(header.data() + 8);
        const std::uint8_t count = header[12];
        KQ_TRY(const View list, pointed_block(overlay, at, 4ull * count));
        spot.fish_kinds[j] = {points(list), bytes::le16s(header.data())};
    }
    // A count of 0 or less leaves the list empty and its address unread; it also keeps a negative
    // count from turning into a huge unsigned size.
    if (spot_count > 0) {
        KQ_TRY(const View list, pointed_block(overlay, spot_points, 4ull * static_cast<std::uint64_t>(spot_count)));
        spot.points = points(list);
    }
    // Tested here because `overlay_string` has no test of its own for an address below the base.
    if (path < kOverlayBase) return invalid_data("an address below FISH_REL.BIN");
    KQ_TRY(const View text, overlay_string(overlay, path));
    // The same rule as the cup files' paths: UTF-8, forward slashes.
    spot.picture_path = bracket::cup_file_path(text);
    return spot;
}

// a + b * c / d in the console's 32-bit arithmetic, the division truncating.
std::int32_t edge(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    // The product is cut to 32 bits before the division, so the order of the two matters for large
    // values. With a = 10, b = 20, c = 3 and d = 8 the result is 10 + 60 / 8 = 17. Callers make
    // sure d is not 0.
    const std::int32_t product = gte::wrap32(std::int64_t{b} * c);
    return gte::wrap32(std::int64_t{a} + vecmath::mips_div(product, d));
}

std::int32_t diff(std::int32_t a, std::int32_t b) { return gte::wrap32(std::int64_t{a} - b); }

}  // namespace

Result<FishingData> load(View overlay, View executable) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(executable));
    FishingData d;
    KQ_TRY(const View shore, block(overlay, kShoreLineAddress, 16 * 4));
    d.shore_line = points(shore);
    KQ_TRY(const View side, block(overlay, kSideLineAddress, 7 * 4));
    d.side_line = points(side);
    for (std::uint32_t i = 0; i < kSpriteCount; ++i) {
        const auto r = block(overlay, kSpritesAddress + 10 * i, 10);
        // Tested by hand instead of with KQ_TRY so that the error names the sprites.
        if (!r) return invalid_data("a sprite is past FISH_REL.BIN");
        const std::uint8_t* p = r->data();
        d.sprites.push_back({bytes::le16(p), bytes::le16(p + 2), p[4], p[5], p[6], p[7], p[8], p[9]});
    }
    for (std::uint32_t i = 0; i < 2; ++i) {
        KQ_TRY(FishingSpot spot, read_spot(overlay, kSpotsAddress + kSpotRecordSize * i));
        d.spots.push_back(std::move(spot));
    }
    for (std::uint32_t i = 0; i < 7; ++i) {
        KQ_TRY(const View r, block(overlay, kWordRecordsAddress + 24 * i, 24));
        const std::uint8_t* p = r.data();
        // Five 32-bit words and one 16-bit value are taken from each 24-byte record; its last two
        // bytes are not read.
        d.word_records.push_back({bytes::le32(p), bytes::le32(p + 4), bytes::le32(p + 8), bytes::le32(p + 12),
                                  bytes::le32(p + 16), bytes::le16(p + 20)});
    }
    KQ_TRY(const View table, block(overlay, kByteTableAddress, 198));
    d.byte_table.assign(table.begin(), table.end());
    KQ_TRY(const View pairs, block(overlay, kBytePairsAddress, 12));
    for (std::size_t i = 0; i < 6; ++i) d.byte_pairs.push_back({pairs[2 * i], pairs[2 * i + 1]});
    for (const std::uint32_t address : kTextAddresses) {
        KQ_TRY(const View text, overlay_string(overlay, address));
        d.texts.emplace_back(text.begin(), text.end());
    }
    // These follow the overlay's texts in the same list, so an index into `texts` counts through
    // kTextAddresses first and then through these.
    for (const std::uint32_t address : kExeTextAddresses) {
        KQ_TRY(Bytes text, short_string(exe, address));
        d.texts.push_back(std::move(text));
    }
    for (std::uint32_t i = 0; i < 10; ++i) {
        // The entries are 4 bytes apart but read through an 8-byte window, so a text stays
        // separate from the next one only if it has a zero within its own four bytes.
        KQ_TRY(Bytes text, short_string(exe, kDigitTextsAddress + 4 * i));
        d.short_texts.push_back(std::move(text));
    }
    KQ_TRY(const View vectors, block(overlay, kVectorsAddress, 5 * 8));
    for (std::size_t i = 0; i < 5; ++i) {
        const std::uint8_t* p = vectors.data() + 8 * i;
        d.vectors.push_back({bytes::le16s(p), bytes::le16s(p + 2), bytes::le16s(p + 4)});
    }
    return d;
}

// Returns a pointer into `spots`, valid only while that vector is unchanged, or null for an
// unknown id. The cast lets a negative number match an id stored as unsigned: -1 matches 65535.
const FishingSpot* FishingData::find_entry(std::int16_t spot) const {
    for (const FishingSpot& s : spots) {
        if (s.id == static_cast<std::uint16_t>(spot)) return &s;
    }
    return nullptr;
}

bool FishingData::in_water(std::int16_t spot, Point2 point, std::int32_t bottom) const {
    const auto [x, y] = point;
    // Spot 6 is bounded at the side, so its line gives an x for each y and `bottom` plays no part.
    // The other spots have a shore line that gives a y for each x.
    if (spot == 6) {
        if (x > 428) return false;
        if (y < 6) return true;
        const std::vector<Point2>& line = side_line;
        if (line.size() < 2 || y < line.front()[1] || y > line.back()[1]) return true;
        std::size_t i = 0;
        // Searches backwards from the last point but one, so i + 1 is always inside the line. With
        // points at y 10, 20 and 30, y = 30 picks the segment 20..30. The points must run in
        // rising y for this to find the right segment.
        for (std::size_t k = line.size() - 1; k-- > 0;) {
            if (line[k][1] <= y) {
                i = k;
                break;
            }
        }
        const Point2 a = line[i];
        const Point2 b = line[i + 1];
        // A level segment would divide by 0, so the x of its first point is used.
        const std::int32_t at = a[1] == b[1] ? a[0] : edge(a[0], diff(b[0], a[0]), diff(y, a[1]), diff(b[1], a[1]));
        return x <= at;
    }
    if (y > bottom) return false;
    const std::vector<Point2>& line = shore_line;
    if (line.size() < 2 || x < line.front()[0] || x > line.back()[0]) return true;
    std::size_t i = 0;
    for (std::size_t k = line.size() - 1; k-- > 0;) {
        if (line[k][0] <= x) {
            i = k;
            break;
        }
    }
    const Point2 a = line[i];
    const Point2 b = line[i + 1];
    // Height of the shore at x. From (0, 100) to (40, 80), x = 10 gives 100 + (-20 * 10) / 40 =
    // 95, so y = 95 is water and y = 94 is not.
    const std::int32_t at = a[0] == b[0] ? a[1] : edge(a[1], diff(b[1], a[1]), diff(x, a[0]), diff(b[0], a[0]));
    return y >= at;
}

std::optional<map::Vec3d> project_point(const map::MapCamera& camera, const map::Vec2d& pixel) {
    // Written as a negated comparison so that a NaN focal length is refused too; the tests below
    // do the same.
    if (!(camera.focal > 0)) return std::nullopt;
    // The point at depth 1 in front of the eye that shows at the pixel.
    const map::Vec3d ahead = camera.screen_to_world(pixel, 1.0);
    const map::Vec3d ray = {ahead[0] - camera.eye[0], ahead[1] - camera.eye[1], ahead[2] - camera.eye[2]};
    if (!(std::abs(ray[1]) > 1e-12)) return std::nullopt;
    // Solves eye y + t * ray y = 0, the crossing with the ground plane y = 0: an eye at y -100
    // with a ray of 0.5 gives t = 200. A t of 0 or less lies behind the eye, so that pixel shows
    // no ground.
    const double t = -camera.eye[1] / ray[1];
    if (!(t > 0) || !std::isfinite(t)) return std::nullopt;
    return map::Vec3d{camera.eye[0] + t * ray[0], 0.0, camera.eye[2] + t * ray[2]};
}

void draw_selection_bar(dialogue::Canvas& canvas, dialogue::PixelRect r) {
    dialogue::fill_rect(canvas, {r.x + 1, r.y + 1, r.width - 1, r.height - 1}, 0x808080, true);
    constexpr std::uint32_t kDark = 0x121212;
    constexpr std::uint32_t kLight = 0xb0b0b0;
    const std::int32_t right = r.x + r.width;
    const std::int32_t bottom = r.y + r.height;
    dialogue::draw_line(canvas, {right, r.y}, {right, bottom}, kDark);
    dialogue::draw_line(canvas, {right, bottom}, {r.x, bottom}, kDark);
    // The light edges stop one pixel short of the dark ones, which leaves the bottom left and top
    // right corners dark.
    dialogue::draw_line(canvas, {r.x, bottom - 1}, {r.x, r.y}, kLight);
    dialogue::draw_line(canvas, {r.x, r.y}, {right - 1, r.y}, kLight);
}

std::int32_t lerp_clamped(std::int32_t v, std::int32_t a, std::int32_t b, std::int32_t from, std::int32_t to) {
    // Both bounds equal would make the span 0 and the division below fail.
    if (a == b) return from;
    const std::int64_t lo = std::min(a, b);
    const std::int64_t hi = std::max(a, b);
    const std::int64_t span = hi - lo;
    const std::int64_t c = std::clamp<std::int64_t>(v, lo, hi);
    // Half the span is added before dividing, so a rising range rounds to the nearest: v = 3 in
    // 0..10 mapped to 0..5 gives (15 + 5) / 10 = 2. `from` belongs to the lower of the two bounds,
    // whichever is passed first.
    return gte::wrap32(from + ((c - lo) * (std::int64_t{to} - from) + span / 2) / span);
}

bool is_bait(const item_box::ItemBoxTables& items, std::uint8_t type) {
    // An empty slot is ruled out before the item table is asked; a type without a record is no
    // bait either.
    if (type == game_state::kEmptySlot) return false;
    const item_box::ItemRecord* record = item_box::item_record(items, type);
    return record && (record->category & 0xffu) == 2;
}

// Returns slot numbers in bag order, not item types, and ignores types beyond the bag's size.
std::vector<std::uint8_t> bait_slots(std::span<const std::uint8_t> types, const item_box::ItemBoxTables& items) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < types.size() && i < game_state::kBagSlots; ++i) {
        if (is_bait(items, types[i])) out.push_back(static_cast<std::uint8_t>(i));
    }
    return out;
}

bool has_bait(const game_state::Inventory& bag, const item_box::ItemBoxTables& items) {
    return !bait_slots(bag.types, items).empty();
}

FishingState build_entry(const FishingData& data, std::int16_t spot) {
    FishingState state;
    state.spot = spot;
    // An unknown spot is no error: the state keeps its number and has no paths.
    if (const FishingSpot* s = data.find_entry(spot)) state.paths.assign(s->fish_kinds.begin(), s->fish_kinds.end());
    return state;
}

void rod_out(FishingState& state, std::uint8_t kind) {
    // Must come before rod_out is set below: only a rod that was already out has a panel to close
    // and a float to hide.
    if (state.rod_out) {
        state.panel.reset();
        state.float_shown = 0;
    }
    state.rod_state = kRodToBait;
    state.state_frames = -1;
    state.rod_out = 1;
    state.hand_float = 0;
    state.line_shown = 0;
    state.float_anim = 3;
    state.float_anim_frame = 0;
    state.float_sprite = 0;
    state.cast_phase = 0;
    // A fish still on the hook is not removed here: it is marked as fled and put into phase 90,
    // and `active` stays set.
    if (state.hooked.active) {
        state.hook_fled = 1;
        state.hooked.phase = 90;
        state.hooked.phase_frames = -1;
    }
    // Kinds other than 1 are stored as 2, so 0 and 7 both become 2.
    state.rod_kind = kind == 1 ? 1 : 2;
}

}  // namespace kq::fishing
