#pragma once
// The current map of the field scene (`MapScene`, an engine resource): its
// map-table entry and files, camera and scroll, the background waiting to be
// shown, its palettes and time of day, doors, objects, NPC records and slots,
// the tamer's path and the creature models of the scene's actors (slot 0 the
// tamer, 1 the partner, 2..9 the NPCs). Map entry (world::enter_map) builds a
// whole new one; the systems that show the map turn its pending parts into
// entities.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/psx/gte.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vram.hpp"
#include "formats/psx/zendrak.hpp"
#include "formats/script/door.hpp"
#include "formats/script/map.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/script/map_table.hpp"
#include "formats/script/npc.hpp"
#include "formats/script/scene_helpers.hpp"
#include "formats/state/save.hpp"

namespace kq::scene_view {

inline constexpr std::size_t kActorSlots = 10;  // 0 tamer, 1 partner, 2..9 NPCs
inline constexpr std::size_t kNpcSlots = 8;
inline constexpr std::size_t kNpcModelTypes = 5;  // distinct NPC creature types a map loads at once
inline constexpr std::uint8_t kTamerSlot = 0;
inline constexpr std::uint8_t kPartnerSlot = 1;
inline constexpr std::uint8_t kFirstNpcSlot = 2;

// A creature model of an actor, placed and idle, not shown yet.
struct SceneModel {
    zendrak::CreatureType kind_row;  // its creature type's row, kept with it
    zendrak::CreatureModel model;
    gte::Vec3 position{};
    std::int16_t heading = 0;
};

// An NPC slot's talk record: bit 0 loaded; bits 8..23 the script section
// (the NPC's script code, the byte scripts name it by); bits 24..31 the talk
// mode (0 talks on Cross, 1 on touch; the auto-talk setting).
struct NpcSlot {
    std::uint32_t talk = 0;
    std::uint8_t type = 0;  // the NPC's creature type

    bool loaded() const { return (talk & 1u) != 0; }
    std::uint8_t code() const { return static_cast<std::uint8_t>(talk >> 8); }
    std::uint16_t section() const { return static_cast<std::uint16_t>(talk >> 8); }
    bool operator==(const NpcSlot&) const = default;
};

// A door of the map with its model.
struct MapDoor {
    door::Door door;
    WidePlacement placement;
    door::DoorObject object;
    model::TmdModel model;
};

// The slots of the scripted objects and actors of a map, all empty when the
// map is entered (0 = empty).
struct ObjectsState {
    std::array<std::uint32_t, 6> objects{};
    std::array<std::uint32_t, 7> actors{};

    bool operator==(const ObjectsState&) const = default;
};

// The phases of the map's palettes: 0 evening, 1 night, 2 day.
struct TimeOfDay {
    std::uint8_t phase = 2;                             // the current phase
    std::uint8_t transition = 255;                      // the phase of the fade under way, 255 none
    std::uint8_t step = 0;                              // 0..25
    std::uint8_t last_phase = 2;                        // the last phase reached
    std::optional<std::vector<std::uint16_t>> blended;  // the palette of a fade under way
};

struct MapScene {
    std::uint16_t map_id = 0;
    map_table::MapEntry entry;
    std::string map_path;
    std::string tfs_path;
    map::MapSetup setup;
    map::TfsTextures tfs;
    vram::Vram vram;  // the map's own VRAM with its embedded images
    map::MapCamera camera;
    std::array<std::uint32_t, 2> scroll{};  // the background's scroll offset, clamped to the image
    std::uint16_t view_heading = 0;         // faces the camera: Up walks the opposite way, away from it
    std::uint8_t map_kind = 2;              // the time-of-day class at entry

    // The background in its starting palette, waiting to be shown: the TFS
    // image's width x height 16-bit colours, widened (0 where no cell lies).
    std::vector<std::uint32_t> background;
    std::uint32_t palette = 0;
    std::vector<std::array<std::uint16_t, 256>> palettes;
    TimeOfDay time_of_day;

    std::optional<map::MapObjects> objects;
    std::vector<MapDoor> doors;
    ObjectsState objects_state;

    std::vector<npc::NpcRecord> npc_records;    // in table order; NPC i has actor slot i + 2
    std::vector<std::uint8_t> npc_model_types;  // the creature types with loaded NPC models, at most five
    std::array<NpcSlot, kNpcSlots> npc_slots{};

    std::array<std::optional<SceneModel>, kActorSlots> models;
    save::TamerPath tamer_path;

    // The map's flag byte (the map-table entry's sound-bank byte): bit 0x40
    // no time of day, bit 0x80 an NPC table.
    std::uint8_t flags() const { return entry.sound_bank; }
};

// The camera in one short form, "eye (x, y, z) ref (x, y, z) f F", for the
// captions and trace lines that name the map's camera.
std::string camera_text(const map::MapCamera& camera);

}  // namespace kq::scene_view
