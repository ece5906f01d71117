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
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "formats/battle/boss.hpp"
#include "formats/effects/efe_output.hpp"
#include "formats/effects/mist_layers.hpp"
#include "formats/psx/gte.hpp"
#include "formats/psx/lights.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vram.hpp"
#include "formats/psx/zendrak.hpp"
#include "formats/script/door.hpp"
#include "formats/script/map.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/script/map_table.hpp"
#include "formats/script/npc.hpp"
#include "formats/script/prop_rules.hpp"
#include "formats/script/scene.hpp"
#include "formats/script/scene_helpers.hpp"
#include "formats/script/vm.hpp"
#include "formats/state/save.hpp"
#include "formats/text/box_animation.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/text/font.hpp"
#include "game/scene_view/script_requests.hpp"
#include "game/scene_view/training_order.hpp"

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

// The scroll's scripted moves: MOVE_CAMERA_TO_ENTITY's request (turned into
// a move toward the actor's place), MOVE_CAMERA_TO's request, and the run
// that carries a move out over `speed` field frames.
struct CameraToActor {
    bool pending = false;
    std::uint8_t slot = 0;
    std::uint8_t speed = 0;

    bool operator==(const CameraToActor&) const = default;
};
struct CameraMove {
    bool pending = false;
    std::int16_t x = 0;
    std::int16_t z = 0;
    std::uint8_t speed = 0;  // frames

    bool operator==(const CameraMove&) const = default;
};
struct CameraRun {
    bool started = false;
    SpanSteps steps;
    std::array<std::int64_t, 2> position{};  // the scroll on the way

    bool operator==(const CameraRun&) const = default;
};

// The scripted shake event: while on, the background and the 3D view are
// drawn `offset` pixels to the left.
struct Shake {
    bool on = false;
    std::int32_t offset = 0;

    bool operator==(const Shake&) const = default;
};

// ROTATE_3D_OBJECT's request: door `door` of the map moves by `step` each
// field frame until its model's move is done.
struct DoorMove {
    bool pending = false;
    std::uint8_t door = 0;
    std::int8_t step = 0;

    bool operator==(const DoorMove&) const = default;
};

// The map's three lights from its set-up, and whether the map asks for the
// fixed map rig instead.
struct MapLights {
    std::array<lights::LightSource, 3> lights{};
    bool fixed_rig = false;

    bool operator==(const MapLights&) const = default;
};

// ---- The text box on screen
//
// The scene's text-box state: what the script host opens and fills, the
// anchor system points and hands texts over, and the message-box system
// draws.

inline constexpr std::uint8_t kAnchorNone = 2;
inline constexpr std::uint8_t kTextBoxNone = 2;  // the mode without a text box

// Where a text box's pointer is to point: kind 2 nothing pending, bit 0 set
// a world point, any other kind a figure of the scene (an actor slot).
struct AnchorRequest {
    std::uint8_t kind = kAnchorNone;
    std::array<std::int16_t, 3> point{};
    std::uint8_t figure = 0;

    bool operator==(const AnchorRequest&) const = default;
};

// The small box that points at the speaker, and its open/close animation.
struct PointerBox {
    std::int32_t visible = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint8_t opening = 0;      // the animation is opening the box
    std::uint8_t open_frames = 0;  // its opening steps so far
    WindowBox animation;
    std::optional<BoxRect> rect;  // the rectangle the animation last yielded

    bool operator==(const PointerBox&) const = default;
};

using TextEntry = std::array<std::uint8_t, 32>;

struct SceneTextBox {
    AnchorRequest anchor;
    PointerBox pointer;
    std::optional<TextEntry> current;
    std::optional<TextEntry> queued;
    std::uint32_t queued_delay = 0;  // field frames before the queued text may be taken
    std::uint16_t frames = 0;        // field frames since the current text came
    std::uint8_t settled = 0;

    // The window.
    std::uint8_t mode = kTextBoxNone;  // 0 plain, 1 with line tints, 2 no text box
    std::array<std::uint64_t, 3> line_tints{};
    font::TextLayer layer;
    std::optional<std::vector<dialogue::TextBoxEntry>> entries;
    std::uint8_t hidden = 0;
    bool opening = false;
    std::uint8_t open_frames = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool outline = false;
    std::array<std::int32_t, 4> outline_rect{};  // x0, y0, x1, y1
    std::int32_t revision = 0;                   // raised by whoever changes the window's contents
};

// A script's animation request for an actor slot: kind 0 plays
// `animation`, kind 1 holds the actor in its scripted pose, any other kind
// stands it (and holds an NPC's animation).
struct AnimationRequest {
    std::uint64_t entity = 0;
    std::uint8_t kind = 0;
    std::uint8_t animation = 0;

    bool operator==(const AnimationRequest&) const = default;
};

// A map object kept centred on a bone of an actor.
struct BoneAttachment {
    std::uint64_t entity = 0;
    std::uint8_t bone = 0;
    std::uint8_t object = 0;

    bool operator==(const BoneAttachment&) const = default;
};

// One actor's scripted motion and what it keeps from frame to frame.
struct MotionRecord {
    vm::ActorCommand command;
    bool started = false;
    efe_engine::StepMover mover;                       // a move to a point in equal steps
    std::optional<std::array<std::int32_t, 2>> point;  // a look at an actor: where it stood

    bool operator==(const MotionRecord&) const = default;
};

// The flags the script-motion system sets on an actor for its animation.
struct ActorPose {
    bool scripted_pose = false;   // held in the pose a script gave it
    bool animation_hold = false;  // an NPC's own animation is held

    bool operator==(const ActorPose&) const = default;
};

// The map's message window of the field's own messages (pick-ups, chests,
// the partner's messages): one at a time; free when absent. Its box opens
// from the marker and closes back; the message-window system steps it.
struct MessageWindow {
    std::uint8_t kind = 0;
    font::TextLayer layer;
    std::optional<std::array<std::int32_t, 2>> marker;  // the point the box grows from
    BoxRect rect;
    WindowBox box;
    std::optional<BoxRect> shown;  // the rectangle of this frame
};

// A script's request for the naming screen (CALL_ROUTINE 32), taken once by
// the naming view, with its flags (bit 0: the partner is named).
struct NamingRequest {
    bool pending = false;
    std::uint8_t flags = 0;

    bool operator==(const NamingRequest&) const = default;
};
inline constexpr std::uint8_t kNamingRoutine = 32;
// The scene event that opens the egg box of the rebirth.
inline constexpr std::uint8_t kEggBoxRoutine = 29;
// The scene event that fades the mist in.
inline constexpr std::uint8_t kMistRoutine = 37;

struct MapScene {
    std::uint16_t map_id = 0;
    map_table::MapEntry entry;
    std::string map_path;
    std::string tfs_path;
    map::MapSetup setup;
    map::TfsTextures tfs;
    vram::Vram vram;  // the scene's VRAM: the data set's, with the map's embedded images and palette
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
    // The background as palette indices (width x height of the TFS image,
    // -1 where no cell lies), and the palette waiting to recolour it, the
    // map objects and VRAM row 480.
    std::vector<std::int16_t> background_indices;
    std::optional<std::array<std::uint16_t, 256>> pending_palette;

    // The map's embedded images are in `vram` (the pages the doors and map
    // objects are textured from); a map without them has no object set.
    bool has_images = false;
    std::optional<map::MapObjects> objects;
    std::vector<MapDoor> doors;
    DoorMove door_move;
    std::uint8_t door_frame = 0;  // field frames of the door move under way
    ObjectsState objects_state;
    scene::PlacedItems items{};  // the field's eleven item slots: spawned and dropped items

    // The scroll: the follow flag, the tamer's last view-plane place, the
    // scripted camera moves and the shake.
    bool follow = true;
    std::optional<std::array<double, 2>> tamer_view;
    CameraToActor camera_to_actor;
    CameraMove camera_move;
    CameraRun camera_run;
    Shake shake;

    MapLights lights;
    SceneTextBox text_box;
    // The scripts' text box (shown through text_box), the point the next
    // box opens from, and the values texts insert.
    std::optional<scene::TextBox> script_box;
    std::optional<std::array<std::int16_t, 3>> box_origin;
    vm::TextValues text_values;
    std::optional<MessageWindow> message_window;

    std::vector<npc::NpcRecord> npc_records;    // in table order; NPC i has actor slot i + 2
    std::vector<std::uint8_t> npc_model_types;  // the creature types with loaded NPC models, at most five
    std::array<NpcSlot, kNpcSlots> npc_slots{};

    std::array<std::optional<SceneModel>, kActorSlots> models;
    save::TamerPath tamer_path;

    // What field scripts ask of the scene, by actor slot; the script host
    // records it and the script-motion system carries it out.
    std::vector<AnimationRequest> animation_requests;  // taken whole each frame
    std::vector<BoneAttachment> bone_attachments;      // taken whole each frame
    scene::MovingObjects movers;                       // the map-object movers
    std::map<std::uint64_t, MotionRecord> motions;     // one a moving actor
    std::set<std::uint64_t> scripted;                  // actors a script animates
    std::array<ActorPose, kActorSlots> poses{};

    // The boss's entrance: the three ring slots, the build-up and spawn
    // flags, and the spawn under way. No script routine sets them yet.
    std::array<boss::RingSlot, 3> boss_rings{};
    std::uint8_t boss_build_up = 0;
    std::uint8_t boss_spawn_flag = 0;
    std::optional<boss::SpawnRecord> boss_spawn;

    // Props and walls that the field keeps blocked on the collision grid.
    scene::ChestSlots chests;
    scene::Boulder boulder;
    // The other scripted props: the two toy boxes, the gearbox, the rising
    // pedestal (and whether it rises) and the dirt set.
    chest_view::ToyBoxes toy_boxes;
    std::uint8_t gearbox = 0;
    std::optional<chest_view::Pedestal> pedestal;
    std::uint8_t pedestal_rising = 0;
    chest_view::Dirt dirt;
    std::vector<scene::Cell> blocked_cells;

    // The NPCs' own state, by NPC slot.
    std::array<npc::NpcState, kNpcSlots> npc_states{};

    // The mist's two layers and the fade-in of their palette (scene event 37).
    mist::MistState mist;
    std::uint8_t mist_fade_in = 0;

    // Drops the scripted motions (rotations among them), stops the map-object
    // movers and drops the camera's scripted move with its progress.
    void clear_script_requests();
    // A script's call for a curling match (CALL_ZENDRAK_ROUTINE 1), cleared
    // by the curling system when it sets the match up.
    std::uint8_t curling_request = 0;
    // A script's routine request for the story (CALL_ZENDRAK_ROUTINE other
    // than 1, 2 and 10), the egg box's request (scene event 29) and the mark
    // the lives box leaves when it starts.
    std::uint8_t routine_request = 0;
    std::uint8_t routine = 0;
    std::uint8_t egg_box_request = 0;
    std::uint8_t ending_prompt_request = 0;  // scene event 53
    std::uint8_t save_machine_request = 0;   // scene event 54
    std::uint8_t farewell_request = 0;       // scene event 48
    std::uint8_t tournament_start = 0;       // routine 6: a cup is entered, taken by the tournament run
    std::uint8_t lives_box_shown = 0;
    NamingRequest naming_request;
    // A script's training order (CALL_ROUTINE 7), taken by the training orders system.
    TrainingOrder training_order;
    // The scripts' other requests (script_requests.hpp).
    ScriptRequests script_requests;

    // The map's flag byte (the map-table entry's sound-bank byte): bit 0x40
    // no time of day, bit 0x80 an NPC table.
    std::uint8_t flags() const { return entry.sound_bank; }
};

// The camera in one short form, "eye (x, y, z) ref (x, y, z) f F", for the
// captions and trace lines that name the map's camera.
std::string camera_text(const map::MapCamera& camera);

}  // namespace kq::scene_view
