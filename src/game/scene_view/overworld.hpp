#pragma once
// The running game as the field scene sees it: the `Overworld` resource with
// the script machine (and the whole game state inside it), the current map's
// field block, the scripted pad input, the pad words of this field frame and
// the small state machines of the field and of the partner's care. It is
// built once when a scene starts and lives until the program ends; its parts
// are replaced, never the resource itself.
//
// Fields are grouped by the systems that use them; an idle field holds its
// "none" value (255 for most step counters). Records of later parts of the
// scene (menus, battle, training, fishing, tournament) join them with their
// systems.

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <vector>

#include "formats/effects/efe_output.hpp"
#include "formats/effects/evo_cutscene.hpp"
#include "formats/menus/game_menu.hpp"
#include "formats/menus/item_box.hpp"
#include "formats/menus/main_menu.hpp"
#include "formats/menus/naming_view.hpp"
#include "formats/menus/player_view.hpp"
#include "formats/menus/zendrak_view.hpp"
#include "formats/minigames/curling_match.hpp"
#include "formats/minigames/fishing.hpp"
#include "formats/script/map.hpp"
#include "formats/script/mood_bubble.hpp"
#include "formats/script/scene_helpers.hpp"
#include "formats/script/vm.hpp"
#include "formats/state/field_helpers.hpp"
#include "formats/state/healing.hpp"
#include "formats/state/partner.hpp"
#include "formats/story/story_state.hpp"
#include "formats/text/dialogue.hpp"
#include "formats/tournament/vs_zendrak.hpp"
#include "game/scene_view/battle_scene.hpp"
#include "game/scene_view/effect_lists.hpp"

namespace kq::scene_view {

struct MapScene;

// One entry of the scripted pad input: the pad word of both players for
// `ticks` field frames (0 and 1 both give one frame).
struct WalkEntry {
    std::uint16_t pad = 0;
    std::uint32_t ticks = 0;

    bool operator==(const WalkEntry&) const = default;
};
using WalkQueue = std::deque<WalkEntry>;

// A sound effect the scene asks for: the bank slot and the effect code.
struct SoundRequest {
    std::uint8_t slot = 0;
    std::uint8_t code = 0;

    bool operator==(const SoundRequest&) const = default;
};

// The current map's field block, replaced on every map change.
struct MapField {
    std::vector<std::uint8_t> collision;  // 100 x 100 cells, one byte each
    map::MapExits exits{};                // the ten exits (the target map and exit among their values)

    bool operator==(const MapField&) const = default;
};

// A script section to start at the first free field frame (`--call`).
struct DebugCall {
    bool pending = false;
    std::uint16_t script = 0;
    std::uint16_t section = 0;

    bool operator==(const DebugCall&) const = default;
};

// The rectangle of the open menu or sub-screen, and whether it shows.
struct MenuBox {
    std::array<double, 4> rect{};  // x, y, width, height
    std::int32_t visible = 0;

    bool operator==(const MenuBox&) const = default;
};

// Where the partner's toilet walk ends.
struct ToiletTarget {
    std::array<std::int32_t, 4> position{};  // x, y, z and a fourth word
    std::int32_t value = 0;

    bool operator==(const ToiletTarget&) const = default;
};

// One partner-state slot of the scripted effects ({in use, x, y, age}):
// free while its first halfword is 0.
using PartnerSlot = MarkSlot;
inline constexpr std::size_t kPartnerSlots = kMarkSlots;

// A training as the result box sees it: its result box when it shows one.
struct SceneTraining {
    std::optional<dialogue::ResultBox> result_box;
};

// One of the scene's small coloured sprites: the entry of the data set's
// two sprite colour tables it is drawn in (negative: the slot is unused),
// its place in the world and its size (a glow point's fields).
struct SpriteSlot {
    std::int16_t colour = -1;
    std::array<std::int16_t, 3> position{};
    std::int16_t size = 0;

    bool operator==(const SpriteSlot&) const = default;
};
inline constexpr std::size_t kSpriteSlots = 20;

inline constexpr std::uint8_t kNone = 255;
inline constexpr std::uint8_t kMapIdle = 2;  // `map_change`: no map change under way

inline constexpr std::uint8_t kSceneField = 2;  // `scene_mode`: the field

// A counter's screen that the scene asks for without a counter: the
// shopkeeper's section and the owner. Nothing asks for one yet.
struct ShopPreview {
    std::uint16_t section = 0;
    std::uint8_t owner = 0;

    bool operator==(const ShopPreview&) const = default;
};

// The title's Battle Mode for the tournament run: the arena and both
// players' fighter lists (player 1's first).
struct BattleModeRequest {
    std::uint8_t arena = 0;
    std::optional<std::array<std::vector<vs_zendrak::VersusFighter>, 2>> fighters;

    bool operator==(const BattleModeRequest&) const = default;
};

struct Overworld {
    // Game and script.
    std::uint8_t scene_mode = kSceneField;  // what the scene shows: 2 the field
    vm::ScriptMachine script_machine;
    MapField map_field;
    std::optional<WalkQueue> walk_queue;  // absent: keyboard and gamepads; present: only the queue
    std::vector<std::uint16_t> sound_cues;
    std::vector<SoundRequest> sound_queue;    // drained by the effects system
    bool frozen = false;                      // set while the game is paused: the field frame does not run
    std::vector<std::uint8_t> field_message;  // empty when no message waits

    // Pads of this field frame.
    std::uint16_t pad_held = 0;
    std::uint16_t pad_pressed = 0;
    std::uint16_t pad2_held = 0;
    std::uint16_t pad2_pressed = 0;
    std::uint32_t cross_hold = 0;  // frames with Cross down, saturating

    // Saves asked for, used up by the save writer in its step: the request
    // of the field's save screen (and of the ending's clear-data save) with
    // the slot the screen chose, and the clear-data flag beside it.
    std::uint8_t save_request = 0;
    std::optional<std::uint64_t> save_slot_request;
    std::uint8_t clear_data_save = 0;

    // Field menus.
    std::uint8_t menu_open = 0;
    std::uint8_t menu_reopened = 0;
    std::uint8_t sub_screen = kNone;  // 0 item box, 1 creature view, 2 tamer view
    MenuBox menu_box;
    std::optional<game_menu::GameMenu> game_menu;
    std::optional<zendrak_view::ZendrakView> zendrak_view;  // the partner's status screen
    std::optional<player_view::PlayerView> player_view;     // the tamer's status screen
    std::optional<ShopPreview> shop_preview;                // a counter's screen shown without its counter
    std::optional<item_box::ItemBox> item_box;
    PanelPosition hud_slide = kPanelHome;  // the HUD's panel: out while the player has control
    std::uint8_t clock_held = 0;           // a map change holds the clock
    std::uint8_t cup_held = 0;             // a tournament run holds the field, the care and the clock

    // Field events.
    std::uint8_t field_free = 0;
    std::uint8_t map_change = kMapIdle;  // 0 change with fade, 1 without, 2 idle
    std::uint16_t map_change_frames = 0;
    std::uint8_t keep_tamer_pose = 0;
    std::uint8_t fade_in = 0;
    std::int32_t target_map = 0;
    std::int32_t target_exit = 0;
    DebugCall debug_call;
    std::uint8_t pending_autopilot = 0;
    std::uint8_t pending_death = 0;
    std::uint8_t pending_wavrusk = 0;
    std::uint8_t battle_outcome = kNone;  // 0 Lost, 1 Fled, 2 Won
    std::vector<CodePlace> code_places;   // where the asked-for opponents stood at the close
    // The last arena match's result (a `MatchOutcome`, 0xFF while none
    // waits), the arena slide of its knock-out (phase 2: none) and the
    // banner of a drawn match.
    std::uint8_t match_outcome = kNoMatchResult;
    arena::ArenaSlide arena_slide;
    DrawBanner draw_banner;
    std::uint8_t debug_outcome = kNone;                // `--battle-result`: the outcome of every battle
    std::optional<std::uint8_t> debug_curling_result;  // `--curling-result`: 0 lost, 1 won, 2 perfect
    std::uint8_t on_script_tile = 0;
    std::uint8_t script_tile_code = 0;
    std::uint8_t talk_slot = kNone;
    std::uint8_t tamer_anim_request = 0;
    std::uint8_t tamer_anim = 0;
    std::uint8_t turn_request = 0;
    std::int32_t turn_x = 0;
    std::int32_t turn_z = 0;
    std::array<std::int32_t, 2> stuck_position{};
    std::int32_t stuck_frames = 0;
    std::uint8_t pickup_state = kNone;
    std::uint8_t pickup_frames = 0;
    std::uint64_t pickup_slot = 0;
    std::uint8_t pickup_taken = 0;
    std::uint8_t item_latch = 0;  // the item next to the tamer was offered already
    std::uint8_t chest_state = kNone;
    std::uint8_t chest_frames = 0;
    std::uint8_t chest_taken = 0;
    std::uint64_t chest_slot = 0;
    std::uint8_t message_step = kNone;
    std::uint8_t partner_busy = 0;

    // Care actions.
    std::uint8_t sleep_step = kNone;
    title::FadeRamp sleep_fade;  // the night's fade out and in
    std::uint16_t sleep_fade_steps = 0;
    std::uint8_t sleep_pose_mark = 0;                // the tamer lies down
    std::optional<main_menu::MainMenu> save_screen;  // the save screen after the night
    std::uint8_t save_answer = 0;                    // 1 when it asked for a save
    std::uint8_t feed_step = kNone;
    std::uint8_t feed_item = kNone;
    std::uint8_t praise_step = 0;
    std::uint8_t praise_kind = 2;  // 0 praise, 1 scold, 2 none
    std::uint8_t poop_step = kNone;
    std::uint8_t toilet_step = kNone;
    ToiletTarget toilet_target;
    std::uint8_t evolution_step = kNone;
    std::uint8_t evolution_kind = kNone;
    // The evolution cut-scene while evolution_step is 2, and the white veil
    // it raises: its flash level (0..128) and the flag raised while it is
    // not 0.
    std::optional<evo_sequence::SequenceState> evolution;
    std::uint8_t white_flash = 0;
    std::uint8_t white_flash_level = 0;
    // The scene's request queue (several systems append, the field takes
    // them), the flag that hides the scripted props, the flag of the boss's
    // camera shot and the boss's draw lists.
    std::vector<std::uint16_t> scene_requests;
    std::uint8_t props_hidden = 0;
    // Status bits the mist reads: bit 5 of the first clears maps 163 and 220, bit 4
    // of the second settles the mist's palette at once.
    std::uint8_t mist_status = 0;
    std::uint8_t mist_status_2 = 0;
    std::uint8_t boss_view = 0;
    std::vector<efe_engine::EfeItem> boss_lines;
    std::vector<efe_engine::EfeSprite> boss_sprites;
    partner::FollowState follow;  // the partner following the tamer
    MarkTable partner_slots{};
    bubble::MoodBubble mood_bubble;                         // requested and ticked by the clock
    std::optional<healing::SparkleEffect> healing_sparkle;  // none: no sparkle runs

    // Other parts of the scene.
    std::array<SpriteSlot, kSpriteSlots> sprite_slots{};
    std::optional<SceneBattle> battle;
    EffectLists effect_lists;  // the battle effects' draw output of this frame
    std::optional<SceneTraining> training;
    // Fishing at the map's spot: its record while the map has one, and the
    // spot whose set-up failed (told once; the map goes on without fishing).
    std::optional<fishing::FishingState> fishing;
    std::optional<std::int16_t> fishing_failed_spot;
    // The curling match from its set-up to its end, and the ring lights last
    // written to the board's map objects.
    std::optional<curling::CurlingMatch> curling;
    // Battle Mode: the title's request (taken by the tournament run), the
    // run's over flag (the title then ends the scene), and whether this is a
    // Battle Mode scene, which never saves.
    std::optional<BattleModeRequest> battle_mode_request;
    std::uint8_t battle_mode_over = 0;
    bool battle_mode = false;
    std::array<bool, 4> curling_board{};
    std::int32_t death_scene = -1;  // the death-and-rebirth sequence's state
    yova::StoryState story;         // the death and rebirth, the lives box, the egg box and the farewell
    std::int32_t scripted_sequence = -1;
    SceneSubstate substate;
    naming_view::NamingState naming;   // the naming screen a script opened
    std::uint8_t keep_stats = 0;       // a rebirth keeps part of the old stats (read and cleared by it)
    std::uint8_t refresh_partner = 0;  // the partner's kind or model changed: its actor is to be rebuilt

    // The scene state for a first map: every part idle, a new script
    // machine, the map's field block and the scripted pad input (its read
    // position at the start).
    static Overworld create(MapField map_field, std::optional<WalkQueue> walk_queue);

    // No scripted pad input is left and no map change is under way.
    bool ready() const;
};

// Script actor codes: 0xFD the tamer (slot 0), 0xFC the partner (slot 1);
// any other code names the first loaded NPC slot k (0..7) whose code it is,
// slot k + 2; none when no NPC slot has it.
std::optional<std::uint8_t> actor_slot_for_code(const MapScene& map, std::uint8_t code);

// The save target: the base path of the save files (and whether it was given
// with --save-file), and the slot a save last went to (none until the first
// save of the run). Without it no save is written.
struct SaveSlot {
    bool cached = false;
    std::uint64_t slot = 0;
    std::filesystem::path base;
    bool explicit_path = false;
};

// The slot a save goes to: the cached one; else the first of the numbered
// slots 0..14 whose file does not exist; 0 when all of them exist.
std::uint64_t first_free_save_slot(const SaveSlot& slots);

}  // namespace kq::scene_view
