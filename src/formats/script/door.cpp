/*
 * Reads door records out of the boot executable and moves the resulting doors frame by frame.
 * `read_doors` fetches a record with `read_door_record` and lets `next_door` pass over the empty
 * slots; `object_record` then turns a door into the form that moves. `animate_step` runs once a
 * frame on that form, takes the kind of movement from `motion_of`, and relies on the caller to
 * keep the frame counter between calls.
 */
#include "formats/script/door.hpp"

#include <algorithm>
#include <fmt/core.h>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::door {

Result<DoorRecord> read_door_record(std::span<const std::uint8_t> exe_bytes, std::uint8_t id) {
    if (id == 0) return DoorRecord{};
    if (id > kRecordCount) return invalid_data("doors id {} is past the table", id);
    KQ_TRY(const exe::PsxExe header, exe::parse_psx_exe(exe_bytes));
    // The payload: the text as the header declares it, as far as the file holds it.
    const std::uint64_t payload_end =
        std::min<std::uint64_t>(exe_bytes.size(), exe::kHeaderSize + std::uint64_t{header.text_size});
    // The subtraction is done in 64 bits and wraps when the text starts above the table; the
    // address comparison in the next test catches that before `table` serves as an offset.
    const std::uint64_t table = exe::kHeaderSize + (std::uint64_t{kTableAddress} - header.text_address);
    if (kTableAddress < header.text_address || table >= payload_end)
        return invalid_data("DOOR_MAPDATA is outside the executable");
    // Ids count from 1, so id 3 reads the 54 bytes at table + 108.
    const std::uint64_t at = table + std::uint64_t{kRecordSize} * (id - 1u);
    if (at + kRecordSize > payload_end) return invalid_data("DOOR_MAPDATA is truncated");
    const std::uint8_t* p = exe_bytes.data() + at;
    DoorRecord r;
    // The six model bytes come first, then four arrays of six 16-bit words at 6, 18, 30 and 42;
    // the last ends at 54, the record size.
    for (std::size_t i = 0; i < kSlots; ++i) {
        r.models[i] = static_cast<std::int8_t>(p[i]);
        r.x[i] = static_cast<std::int16_t>(bytes::le16(p + 6 + 2 * i));
        r.y[i] = static_cast<std::int16_t>(bytes::le16(p + 18 + 2 * i));
        r.z[i] = static_cast<std::int16_t>(bytes::le16(p + 30 + 2 * i));
        r.rotation[i] = static_cast<std::int16_t>(bytes::le16(p + 42 + 2 * i));
    }
    return r;
}

std::optional<Door> next_door(const DoorRecord& record, std::size_t& slot) {
    while (slot < kSlots) {
        // The slot is stepped before the test, so an empty one is passed too and repeated calls
        // come to an end at `kSlots`.
        const std::size_t i = slot++;
        if (record.models[i] < 0) continue;
        return Door{record.x[i], record.y[i], record.z[i], record.rotation[i],
                    static_cast<std::uint8_t>(record.models[i])};
    }
    return std::nullopt;
}

Result<std::vector<Door>> read_doors(std::span<const std::uint8_t> exe_bytes, std::uint8_t id) {
    KQ_TRY(const DoorRecord record, read_door_record(exe_bytes, id));
    std::vector<Door> doors;
    std::size_t slot = 0;
    while (const auto door = next_door(record, slot)) doors.push_back(*door);
    return doors;
}

std::string model_path(std::uint8_t model) { return fmt::format("/DOOR/DOOR{:02}.TMD", model); }
std::string model_path(const Door& door) { return model_path(door.model); }

DoorObject object_record(const Door& door) {
    // The rotation goes into both `heading` and `closed_heading`; a move leaves the second alone,
    // so that SwingReset can return to it.
    return {door.x, door.y, door.z, 0, door.rotation, 0, door.rotation, door.model};
}

namespace {

enum class Motion { Swing, SwingBack, SwingReset, Lift, Tilt, Slide, None };

Motion motion_of(std::uint8_t model) {
    if (model == 0) return Motion::SwingBack;
    if (model == 14 || model == 15) return Motion::Swing;
    if ((model >= 9 && model <= 13) || (model >= 16 && model <= 19)) return Motion::SwingReset;
    if (model == 5 || model == 31 || model == 32) return Motion::Lift;
    if (model == 26) return Motion::Tilt;
    if ((model >= 20 && model <= 25) || (model >= 27 && model <= 30)) return Motion::Slide;
    return Motion::None;
}

std::int16_t add16(std::int32_t a, std::int32_t b) { return static_cast<std::int16_t>(a + b); }

}  // namespace

bool moves(std::uint8_t model) { return motion_of(model) != Motion::None; }

bool animate_step(DoorObject& door, std::uint8_t& frame, std::int8_t step, std::uint16_t map_id) {
    const Motion motion = motion_of(door.model);
    if (motion == Motion::None) {
        frame = 0;
        return true;
    }
    // The counter goes up before it is compared, so a limit of 32 gives 32 moving frames and the
    // 33rd call ends the move.
    frame = static_cast<std::uint8_t>(frame + 1);
    bool done = false;
    switch (motion) {
        case Motion::SwingBack:
            if (frame <= 32)
                door.heading = add16(door.heading, -33 * step);
            else
                done = true;
            break;
        case Motion::Swing:
            if (frame <= 32)
                door.heading = add16(door.heading, 33 * step);
            else
                done = true;
            break;
        case Motion::SwingReset:
            if (frame <= 32) {
                door.heading = add16(door.heading, 33 * step);
            } else {
                // 32 steps of 33 turn the door by 1056; the last frame then restores the exact
                // closed angle.
                door.heading = door.closed_heading;
                done = true;
            }
            break;
        case Motion::Lift:
            if (frame <= 9)
                door.y -= 200 * step;
            else
                done = true;
            break;
        case Motion::Tilt:
            // From 0 with step 1 the tilt is -990 after nine frames and held at -1024 from the
            // tenth, yet the move still runs its 19 frames.
            if (frame <= 19)
                door.tilt = static_cast<std::int16_t>(std::clamp(door.tilt - 110 * step, -1024, 0));
            else
                done = true;
            break;
        case Motion::Slide:
            if (frame <= 9) {
                const std::uint8_t m = door.model;
                // The sign comes from the model number; nine frames of 30 units shift the door by
                // 270.
                const std::int32_t d = (m == 21 || m == 22 || m == 24 || m == 27 || m == 29) ? 30 : -30;
                if (map_id == kSideSlideMap)
                    door.z += d;
                else
                    door.x += d;
            } else {
                done = true;
            }
            break;
        case Motion::None: break;
    }
    if (done) frame = 0;
    return done;
}

}  // namespace kq::door
