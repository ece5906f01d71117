/*
 * Computes small answers for the field scene from the values passed in, with no state kept between
 * calls. An hour goes through map_kind into kind_limit to become a palette number, and a door goes
 * through double_placement into door_parts to become its leaves. object_depths and
 * tournament_check rely on the map object and vm code for visibility and triggers.
 * reset_scene_substate alone writes to its argument; the others return fresh values, so carrying
 * out a result, such as clearing the trigger that tournament_check names, is left to the caller.
 */
#include "formats/script/scene_helpers.hpp"

#include "formats/script/map_object.hpp"
#include "formats/script/vm.hpp"

namespace kq::scene_view {

std::uint8_t map_kind(std::uint16_t hour) {
    // Masking the low two bits matches 16 to 19 in one test. It must come first, because the next
    // range, 6 to 19, also holds those hours.
    if ((hour & 0xfffc) == 0x10) return 0;
    // Hours below 6 wrap to large 16-bit values and fail the test: 3 - 6 becomes 65533, so hour 3
    // is class 1.
    if (static_cast<std::uint16_t>(hour - 6) < 14) return 2;
    return 1;
}

std::uint32_t kind_limit(std::uint16_t hour, std::uint8_t flags, std::uint32_t palettes) {
    if ((flags & kNoTimeOfDay) != 0) return 0;
    // Indexed by the class from map_kind, which is 0 to 2, so the order here must follow that
    // numbering.
    constexpr std::array<std::uint32_t, 3> kPalette = {1, 2, 0};
    const std::uint32_t t = kPalette[map_kind(hour)];
    return t < palettes ? t : 0;
}

std::vector<std::uint32_t> map_indices(std::span<const std::int16_t> indices, std::span<const std::uint16_t> table) {
    std::vector<std::uint32_t> out(indices.size(), 0);
    for (std::size_t i = 0; i < indices.size(); ++i) {
        const std::int16_t index = indices[i];
        // The sign is tested before the cast, since a negative index would turn into a huge
        // unsigned one. Skipped entries keep the 0 they were created with, so the output stays
        // aligned with the input.
        if (index >= 0 && static_cast<std::size_t>(index) < table.size())
            out[i] = table[static_cast<std::size_t>(index)];
    }
    return out;
}

WidePlacement widen_placement(const PackedPlacement& p) {
    // The angle is widened before the shift so that its top bit lands in bit 31 of an unsigned
    // value: 0x8000 becomes 0x80000000.
    const std::uint32_t heading = std::uint32_t{p.angle} << 16;
    return WidePlacement{p.x, p.y, p.z, heading, heading, p.flag};
}

CueCode cue_code(std::uint16_t song, std::uint8_t kind, std::uint16_t value) {
    const auto with_low = [song](std::uint8_t low) { return static_cast<std::uint16_t>((song & 0xff00) | low); };
    switch (kind) {
        // The subtraction wraps in 16 bits, so values 0 to 5 count as above 14 too: 5 gives flag
        // 1, 6 to 20 give 0, and 21 gives 1 again.
        case 0: return {song, static_cast<std::uint8_t>(static_cast<std::uint16_t>(value - 6) > 14 ? 1 : 0)};
        case 2: return {with_low(0x06), 2};
        // Only the low byte of the song is replaced: song 0x1234 gives code 0x120b.
        case 3: return {with_low(0x0b), 2};
        case 4: return {with_low(0x0f), 2};
        case 5:
        case 6: return {with_low(0x15), static_cast<std::uint8_t>(kind - 5)};
        case 7:
        case 8: return {with_low(0x1a), static_cast<std::uint8_t>(kind - 7)};
        case 9:
        case 10: return {with_low(0x1b), static_cast<std::uint8_t>(kind - 9)};
        default: return {song, 0};
    }
}

SpanSteps span_steps(const std::array<std::int32_t, 2>& start, const std::array<std::int32_t, 2>& end, std::uint8_t n) {
    // The divisor is at least 1, so an n of 0 gives a single step and no division by zero.
    const std::int32_t m = n > 1 ? n : 1;
    SpanSteps s{.start = start, .end = end, .steps = static_cast<std::uint16_t>(m)};
    for (std::size_t axis = 0; axis < 2; ++axis) {
        // The difference wraps in 32 bits, as the console's registers do.
        const auto way =
            static_cast<std::int32_t>(static_cast<std::uint32_t>(end[axis]) - static_cast<std::uint32_t>(start[axis]));
        // Division truncates toward zero and the remainder takes the sign of the way: -7 in 2
        // steps gives quotient -3 and remainder -1. Quotient times m plus remainder restores the
        // whole way.
        s.quotient[axis] = way / m;
        s.remainder[axis] = way % m;
    }
    return s;
}

DoublePlacement double_placement(const door::DoorObject& door) {
    DoublePlacement out;
    out.placements[0] = door;
    if (door.model != kDoubleDoorModel) return out;
    door::DoorObject second = door;
    const std::int32_t span = door.heading < 0 ? -kDoubleDoorSpan : kDoubleDoorSpan;
    // The console's 32-bit arithmetic wraps.
    second.z = static_cast<std::int32_t>(static_cast<std::uint32_t>(door.z) + static_cast<std::uint32_t>(span));
    // Negated in 32 bits and then narrowed, so a heading of -32768 comes back as -32768.
    second.heading = static_cast<std::int16_t>(-std::int32_t{door.heading});
    out.placements[1] = second;
    out.count = 2;
    return out;
}

std::vector<DoorLeaf> door_parts(const door::DoorObject& door) {
    const DoublePlacement placed = double_placement(door);
    std::vector<DoorLeaf> out;
    // Only the first `count` placements are filled in; for a single door the second is just a
    // default object.
    for (std::size_t i = 0; i < placed.count; ++i) {
        const door::DoorObject& p = placed.placements[i];
        out.push_back(DoorLeaf{p.model, {p.x, p.y, p.z}, gte::AngleTriple::of(p.tilt, p.heading, p.held)});
    }
    return out;
}

std::vector<DoorImages> collect_door_images(std::span<const DoorImageRecord> records,
                                            std::span<const map::ObjectImage> images, const DoorImageRule& rule) {
    std::vector<DoorImages> out;
    out.reserve(records.size());
    // An empty rule would throw when called, so zeroed images stand in and the results still match
    // the records by index.
    for (const DoorImageRecord& record : records) out.push_back(rule ? rule(record, images) : DoorImages{});
    return out;
}

std::vector<std::optional<std::int32_t>> object_depths(const map::MapObjects& objects, const map::MapCamera& camera) {
    std::vector<std::optional<std::int32_t>> out;
    const std::vector<map_object::DepthSlot> slots =
        map_object::depth_slots(objects.placements, objects.images, camera);
    out.reserve(slots.size());
    for (const map_object::DepthSlot& slot : slots) {
        out.push_back(slot.visible ? std::optional<std::int32_t>(slot.slot) : std::nullopt);
    }
    return out;
}

void reset_scene_substate(SceneSubstate& s) {
    s = SceneSubstate{};
    // Has to follow the assignment above, which leaves these values at 0, a number distinct from
    // kNoValue.
    s.values.fill(kNoValue);
    s.start_words = kSubstateStartWords;
}

TournamentCheck tournament_check(const save::State& state, std::uint8_t partner_kind, std::int32_t day,
                                 std::int32_t minute, bool free) {
    if (!vm::trigger(state, kRegisteredTrigger)) return {};
    // Tested before `free` and the time, so a change of partner drops the registration at any
    // hour, even while the field is busy.
    if (partner_kind != state.pstats[kRegisteredKindPstat]) return {TournamentAction::Dropped, 0, 0};
    const std::uint8_t tournament_day = state.pstats[kTournamentDayPstat];
    if (!free || minute < 12 * 60 || static_cast<std::int8_t>(tournament_day) < 0) return {};
    // The limit is minute 1381, so 23:00 itself (1380) still counts as the tournament day.
    if (day != tournament_day || minute >= 23 * 60 + 1) {
        return {TournamentAction::Start, kTournamentLapsedSection, kRegisteredTrigger};
    }
    const std::uint16_t reminder = minute < 20 * 60 ? kFirstReminderTrigger : kSecondReminderTrigger;
    // The state is const here, so the same reminder is returned on every call until the caller
    // clears its trigger.
    if (!vm::trigger(state, reminder)) return {};
    return {TournamentAction::Start, kTournamentDaySection, reminder};
}

}  // namespace kq::scene_view
