#pragma once
// The field-script thread. One `ScriptMachine` holds the script-visible game
// state, the position in the current script, the link stack and the wait
// state. Every field frame the scene calls `run_frame`, which serves the wait
// state and then runs instructions with `step` until one yields, the thread
// stops, an error occurs or 20000 steps are used up. Everything the thread
// asks of the scene goes through `GameHost`, which the scene implements; the
// set-up scripts of a fresh game run on the same loop with a host that does
// nothing (`run_frame_alt`, `step_alt`).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "base/error.hpp"
#include "formats/audio/music_choice.hpp"
#include "formats/menus/shop.hpp"
#include "formats/psx/pad.hpp"
#include "formats/state/partner.hpp"
#include "formats/state/save.hpp"

namespace kq::vm {

using State = save::State;
using Pstats = std::array<std::uint8_t, save::kPstatCount>;

// What the thread waits for (`ScriptMachine::wait`). Values 12..254 are not
// states; a frame that finds one does nothing.
enum class WaitState : std::uint8_t {
    Delay = 0,        // `delay` frames
    TextBox = 1,      // the text box to close
    Selection = 2,    // an answer to `SET_SELECTION`
    Actor = 3,        // the entity `wait_arg` to finish
    Routine = 4,      // the partner's scripted routine to finish
    HostRoutine = 5,  // a long routine of the host; the host sets the thread running
    Warp = 6,         // the warp to map `wait_arg`, exit = low byte of `delay`
    InBattle = 7,     // the battle `START_BATTLE` asked for
    ForgetMoves = 8,  // the forgotten-move text to close
    Medals = 9,       // the medal text to close
    Shop = 10,        // the shop counter to close
    Discard = 11,     // the item-discard chooser to finish
    Running = 255,
};

// The result of one step.
enum class Yield : std::uint8_t {
    Next = 0,      // the next instruction runs in the same frame
    EndFrame = 1,  // this frame's run ends
    Warp = 2,      // this frame's run ends for a warp
};

enum class LinkKind : std::uint8_t {
    CallReturn = 0,     // an unreturned call: return to `script` at `return_pc`
    EndHandler = 1,     // `SET_SCRIPT`: section 254 of `end_script` runs when the section ends
    ReturnSection = 2,  // `SECTION_ON_EXIT`: continue in `section` (255: the MAPHEAD return point)
};

struct LinkEntry {
    LinkKind kind = LinkKind::CallReturn;
    std::uint8_t section = 0;
    std::uint16_t script = 0;
    std::uint64_t return_pc = 0;

    bool operator==(const LinkEntry&) const = default;
};

inline constexpr std::size_t kLinkStackDepth = 8;
inline constexpr std::uint32_t kStepBudget = 20000;
inline constexpr std::uint8_t kTamer = 253;
inline constexpr std::uint8_t kPartner = 252;
inline constexpr std::uint8_t kNobody = 255;

// One row of the item-discard chooser: a bag item and its flags (bit 7: it
// may be thrown away).
using DiscardEntry = shop::BagEntry;

inline constexpr std::uint8_t kDiscardRows = 6;  // rows shown at once

// The item-discard chooser while wait state 11 runs (`discard_step`).
struct DiscardChooser {
    std::vector<DiscardEntry> entries;  // the bag's items, filled by the first step
    std::uint8_t phase = 0;             // 0: list not built yet, 1: browsing, 2: closed
    std::uint8_t first_row = 0;         // index of the first shown row
    std::uint8_t cursor = 0;            // cursor row among the shown rows
    bool confirming = false;            // the "throw it away?" question is open
    std::uint8_t confirm_item = 0;
    std::uint8_t answer = 0;  // 0 yes, 1 no
    bool cancel = false;      // Triangle may close; carried in trigger 3
    std::uint8_t item = 0;    // the result, carried in pstat 254 (255: nothing)

    bool operator==(const DiscardChooser&) const = default;
};

// The shop counter while wait state 10 runs.
using ShopCounter = shop::ShopCounter;

struct ScriptMachine {
    State state;
    std::vector<LinkEntry> link_stack;  // newest last, at most kLinkStackDepth
    std::optional<DiscardChooser> discard;
    WaitState wait = WaitState::Running;
    std::uint8_t wait_arg = 0;
    std::uint16_t delay = 0;     // Delay: frames left; Warp: the exit in the low byte
    std::uint64_t saved_pc = 0;  // Selection: offset of the first target
    std::uint64_t pc = 0;        // offset of the next instruction in `script`
    std::optional<ShopCounter> shop;
    std::int16_t keeper_section_set = 0;
    std::int16_t keeper_section = 0;
    std::uint32_t points = 0;
    std::uint16_t script = 0;      // 0 = MAPHEAD, n >= 1 = DG script n
    std::uint16_t end_script = 0;  // named by SET_SCRIPT
    std::int16_t map_id = 0;       // named by SET_SCRIPT
    std::uint16_t section = 0;     // the section the thread was started on
    bool stopped = true;
    std::uint8_t owner = 0;  // 1: started by talking to an actor
    bool script_control = false;
    bool box_sized = false;
    bool routine_done = true;
    std::uint8_t speaker = kNobody;
    std::uint8_t saved_mode = 0;  // pstat 0 when the section started
    std::uint8_t box_mode = 0;
    std::uint8_t box_timer = 0;

    bool operator==(const ScriptMachine&) const = default;
};

// The loaded scripts: MAPHEAD is script 0, DG script n (n >= 1) is dg[n]; DG
// script 0 is kept but never run.
struct ScriptTable {
    bytes::View maphead;
    std::span<const std::vector<std::uint8_t>> dg;

    // The bytes of script n, or none when n names no loaded script.
    std::optional<bytes::View> script(std::uint16_t n) const;
};

// The answer of a text box to a selection.
enum class AnswerKind : std::uint8_t { Cancelled = 0, Chosen = 1, Pending = 2 };

struct TextBoxAnswer {
    AnswerKind kind = AnswerKind::Pending;
    std::uint8_t choice = 0;  // with Chosen

    bool operator==(const TextBoxAnswer&) const = default;
};

// A command for one actor of the scene.
enum class ActorCommandKind : std::uint8_t {
    WalkToPoint = 0,
    WalkToActor = 1,
    LookAt = 2,
    MoveToPoint = 3,
    MoveAlongAxis = 4,
    SetRotation = 255,
};

struct ActorCommand {
    ActorCommandKind kind = ActorCommandKind::LookAt;
    std::uint8_t target = 0;  // target actor code (WalkToActor, LookAt)
    std::uint8_t speed = 0;
    std::int16_t x = 0;  // target point, or the heading of SetRotation in x
    std::int16_t z = 0;
    bool camera = false;  // the camera follows
    // MoveAlongAxis: operand bytes 4 and 5, passed on to the scene unread.
    std::array<std::uint8_t, 2> axis{};

    bool operator==(const ActorCommand&) const = default;
};

// A sound request (bank, sound).
using SoundRequest = std::array<std::uint8_t, 2>;

// The music the scene should play.
struct MusicRequest {
    bool playing = false;
    std::uint8_t song = 255;
    bool lost_or_fled = false;  // set by the field after a battle that was not won

    bool operator==(const MusicRequest&) const = default;
};

// The values that texts insert, refreshed by the thread each frame.
struct TextValues {
    std::int32_t money = 0;
    std::int64_t number = 0;  // the open shop counter's number, else `points`
    std::int16_t merit = 0;

    bool operator==(const TextValues&) const = default;
};

// The scene as the script thread sees it. Actor codes: 253 the tamer, 252 the
// partner, other values NPC script ids; the entity-done test also knows 200
// (camera), 202 (door), 203..212 (moving objects) and 255 (everything).
class GameHost {
public:
    virtual ~GameHost() = default;

    // The loaded MAPHEAD and DG scripts.
    virtual ScriptTable scripts() const = 0;
    // Wait state 1: true when the text box may be left.
    virtual bool text_box_done(std::uint8_t box_mode, bool timer_out) = 0;
    // Wait state 2: the answer among `choices` entries.
    virtual TextBoxAnswer text_box_answer(std::uint8_t choices) = 0;
    // Wait state 3: true while the entity still works.
    virtual bool actor_busy(std::uint8_t code) = 0;
    // Decodes the text at `offset` of script `script` and shows it.
    virtual void show_text(std::uint16_t script, std::uint64_t offset, std::uint8_t speaker, const Pstats& pstats) = 0;
    // Records a command for an actor (a LookAt whose target is not in the
    // scene is dropped).
    virtual void command_actor(std::uint8_t actor, const ActorCommand& command) = 0;
    // The scene leaves script control: actors go back to their own ways.
    virtual void release_actors() = 0;
    // SET_SCRIPT: fails when `map` is not the current map.
    virtual Status check_script_map(std::int16_t map) = 0;
    // Prints the trace line "script: {}".
    virtual void log(std::string_view text) = 0;
    // Scene state: no text box any more.
    virtual void clear_dialogue() = 0;
    // Scene state: the values that texts insert.
    virtual void mirror_text_values(const TextValues& values) = 0;
    // Scene state: drops pending actor commands, object moves and rotation,
    // the camera move and its progress.
    virtual void clear_script_requests() = 0;
    // CALL_ROUTINE numbers the thread does not carry out itself; true when
    // the host handled the routine.
    virtual bool call_routine(std::uint8_t routine, const Pstats& pstats) = 0;
    // CALL_ROUTINE numbers the host declined: true when a scene event started
    // (the thread then waits in state 5).
    virtual bool start_scene_event(std::uint8_t routine, const Pstats& pstats) = 0;
    // CALL_ROUTINE 55: stops the scripted animation of an actor.
    virtual void stop_actor_animation(std::uint8_t actor) = 0;
    // The creature type of the loaded NPC with script id `id`, or none.
    virtual std::optional<std::uint8_t> npc_type(std::uint8_t id) = 0;
    // Scene state: CALL_ROUTINE 21 adds a journey (map, exit) to the list.
    virtual void add_journey(std::uint8_t map, std::uint8_t exit) = 0;
    // Byte 8 of each creature record of the care tables (one byte a record),
    // read by STORE_ZENDRAK_VALUE; empty when the tables are not loaded.
    virtual bytes::View creature_values() const = 0;
    // The number of door objects of the current map; ROTATE_3D_OBJECT moves
    // only these. A host without doors has none.
    virtual std::size_t door_count() const { return 0; }
    // ROTATE_3D_OBJECT: the door-move request (door index below door_count,
    // signed step), replacing a pending one; entity code 202 waits for it.
    virtual void rotate_door(std::uint8_t /*door*/, std::int8_t /*step*/) {}

    // ---- The scene's side of the field opcodes ----
    // The set-up host has no scene: it ignores each of these, answers "no
    // box", "no actor", "not started" and empty lists.

    // The actor slot of an actor code (0 the tamer, 1 the partner, 2..9 the
    // loaded NPCs), or none when the actor is not in the scene.
    virtual std::optional<std::uint8_t> actor_slot(std::uint8_t /*code*/) const { return std::nullopt; }
    // True while a text box is shown and fully open (open frame 5 or later).
    virtual bool text_box_open() const { return false; }
    // SET_DIALOG_OWNER and SET_TEXTBOX_SIZE: opens the text box afresh for a
    // speaker (255: no anchor). Size word: bit 0 set = a sized box of
    // bits 8..15 columns and bits 16..23 rows; 0 = the default box.
    virtual void open_text_box(std::uint8_t /*speaker*/, std::uint32_t /*size_word*/) {}
    // SET_TEXTBOX_ORIGIN: the next box opens from this point.
    virtual void set_text_box_origin(std::uint16_t /*x*/, std::uint16_t /*y*/, std::uint16_t /*z*/) {}
    // Stops the scripted motion of the NPC in actor slot 2..9.
    virtual void stop_npc_motion(std::uint8_t /*slot*/) {}
    // ENTITY_SET_ROTATION: a rotation command for the actor.
    virtual void set_actor_rotation(std::uint8_t /*actor*/, std::uint16_t /*heading*/) {}
    // PLAY_ANIMATION.
    virtual void play_actor_animation(std::uint8_t /*actor*/, std::uint8_t /*animation*/) {}
    // SET_ZENDRAK: places a creature of `type` in NPC slot `slot`.
    virtual void load_npc(std::uint8_t /*slot*/, std::uint8_t /*type*/, std::uint8_t /*flag*/) {}
    // UNLOAD_ENTITY.
    virtual void unload_actor(std::uint8_t /*actor*/) {}
    // CALL_ZENDRAK_ROUTINE other than 2 and 10: true when a scene event was
    // started (the scene then reports the routine's end).
    virtual bool call_zendrak_routine(std::uint8_t /*routine*/) { return false; }
    // CALL_ZENDRAK_ROUTINE 2 and 10: the partner routine request.
    virtual void request_partner_routine(std::uint8_t /*value*/) {}
    // SET_AUTOTALK: the autotalk byte of the NPC in actor slot 2..9.
    virtual void set_autotalk(std::uint8_t /*slot*/, std::uint8_t /*value*/) {}
    // MOVE_CAMERA_TO: the camera move request; the camera progress goes to 0.
    virtual void move_camera(std::uint16_t /*x*/, std::uint16_t /*z*/, std::uint8_t /*speed*/) {}
    // The camera follow request for an actor slot; the camera progress goes
    // to 0.
    virtual void follow_camera(std::uint8_t /*slot*/, std::uint8_t /*speed*/) {}
    // The number of objects of the map's object list (none: 0).
    virtual std::size_t object_count() const { return 0; }
    // SET_OBJ_VISIBILITY for an object below object_count.
    virtual void set_object_visibility(std::uint8_t /*object*/, std::uint8_t /*value*/) {}
    // MOVE_OBJECT_TO: moving-object slot, object, target and frames.
    virtual void move_object(std::uint8_t /*slot*/, std::uint8_t /*object*/, std::int16_t /*x*/, std::int16_t /*z*/,
                             std::uint8_t /*frames*/) {}
    // SET_RECT_IMPASSABLE: the first tile and the size of a blocked rectangle.
    virtual void block_tiles(std::int16_t /*x*/, std::int16_t /*y*/, std::int8_t /*width*/, std::int8_t /*height*/) {}
    // SPAWN_ITEM on a tile.
    virtual void spawn_item(std::uint8_t /*item*/, std::int16_t /*tile_x*/, std::int16_t /*tile_y*/) {}
    // SPAWN_CHEST: position word (x bits 0..15, y 16..31, z 32..47), facing,
    // trigger, and whether that trigger is set (the chest is open).
    virtual void spawn_chest(std::uint8_t /*item*/, std::uint64_t /*position*/, std::uint16_t /*facing*/,
                             std::uint16_t /*trigger*/, bool /*opened*/) {}
    // SPAWN_BOULDER, MOVE_BOULDER, DESPAWN_BOULDER.
    virtual void spawn_boulder() {}
    virtual void move_boulder(std::int16_t /*step_x*/, std::int16_t /*step_z*/) {}
    virtual void despawn_boulder() {}
    // SPAWN_SPRITE_AT_ENTITY.
    virtual void spawn_sprite_at_actor(std::uint8_t /*actor*/, std::uint8_t /*node*/, std::uint8_t /*sprite*/) {}
    // Appends a sound request to the sound queue.
    virtual void queue_sound(SoundRequest /*sound*/) {}
    // SET_BGM and STOP_BGM.
    virtual void request_music(const MusicRequest& /*music*/) {}
    // The field tables of the counters: the two-byte item list, the
    // four-byte price list and the twelve-byte goods list (copies).
    virtual std::vector<std::uint8_t> item_list() const { return {}; }
    virtual std::vector<std::uint8_t> price_list() const { return {}; }
    virtual std::vector<std::uint8_t> goods_list() const { return {}; }
    // The card counter's field table: the prices of the five card rarity
    // classes.
    virtual std::array<std::int32_t, 5> card_prices() const { return {}; }
    // The song the map's music plays now (for the jukebox's highlight), none
    // while no music plays.
    virtual std::optional<std::uint16_t> playing_song() const { return std::nullopt; }
    // The jukebox's music request: silence, a song of a bank, or the map's
    // own music again (mode None).
    virtual void request_counter_music(const audio::MusicRequest& /*music*/) {}
    // The 30-day cup schedule of the data set (a row of six cup ids a day,
    // 0xff ending a shorter row), none without one.
    virtual std::optional<std::vector<std::uint8_t>> cup_schedule() const { return std::nullopt; }
    // The pad buttons newly pressed and held this frame.
    virtual std::uint16_t pad_pressed() const { return 0; }
    virtual std::uint16_t pad_held() const { return 0; }
    // The technique record of a creature kind (the move table), or none.
    virtual std::optional<partner::TechniqueRecord> technique_record(std::uint8_t /*kind*/) const {
        return std::nullopt;
    }
};

// The host of the set-up scripts: it knows the scripts and nothing else.
// Text boxes are done at once, a selection takes its first target, no entity
// is ever busy, every other operation does nothing.
class NullHost : public GameHost {
public:
    explicit NullHost(ScriptTable table) : table_(table) {}

    ScriptTable scripts() const override { return table_; }
    bool text_box_done(std::uint8_t, bool) override { return true; }
    TextBoxAnswer text_box_answer(std::uint8_t) override { return {AnswerKind::Chosen, 0}; }
    bool actor_busy(std::uint8_t) override { return false; }
    void show_text(std::uint16_t, std::uint64_t, std::uint8_t, const Pstats&) override {}
    void command_actor(std::uint8_t, const ActorCommand&) override {}
    void release_actors() override {}
    Status check_script_map(std::int16_t) override { return {}; }
    void log(std::string_view) override {}
    void clear_dialogue() override {}
    void mirror_text_values(const TextValues&) override {}
    void clear_script_requests() override {}
    bool call_routine(std::uint8_t, const Pstats&) override { return false; }
    bool start_scene_event(std::uint8_t, const Pstats&) override { return false; }
    void stop_actor_animation(std::uint8_t) override {}
    std::optional<std::uint8_t> npc_type(std::uint8_t) override { return std::nullopt; }
    void add_journey(std::uint8_t, std::uint8_t) override {}
    bytes::View creature_values() const override { return {}; }

private:
    ScriptTable table_;
};

// Trigger n (bit n % 8 of byte n / 8); triggers above 799 read false.
bool trigger(const State& state, std::uint32_t n);
// Sets or clears trigger n; triggers above 799 are left alone.
void set_trigger(State& state, std::uint32_t n, bool value);

// The schedule counter's record: the cups of the five days from today that
// the partner may enter (the cups of `script`'s section 10 and the byte list
// of its section 11 against `cup_schedule`), today's and tomorrow's marked
// for the partner's kind, the day and the kind a registration keeps, and
// each cup's first kind list as the kinds it takes.
shop::TournamentSchedule tournament_schedule(const State& state, std::span<const std::uint8_t> script,
                                             std::span<const std::uint8_t> cup_schedule);

// Little-endian operands of an instruction at a byte position; 0 for a
// position past the instruction (the decoded lengths cover every operand).
std::uint8_t operand_u8(bytes::View instruction, std::uint64_t offset);
std::uint16_t operand_u16(bytes::View instruction, std::uint64_t offset);
// The i32 at position 2.
std::int32_t operand_i32(bytes::View instruction);

// Pushes a link entry; a ninth fails with "script stack overflow".
Status push_call(ScriptMachine& thread, const LinkEntry& entry);

// Continues in section `section` of script `script`. Failures: "no script {}",
// "script {} has no section {}".
Status jump_to_file(ScriptMachine& thread, const ScriptTable& table, std::uint16_t script, std::uint16_t section);

// Starts `section` of `script` (owner 1: by talking to an actor). A missing
// script or section only stops the thread.
void start_section(ScriptMachine& thread, GameHost& host, std::uint16_t script, std::uint16_t section,
                   std::uint8_t owner);

// Ends the thread at once.
void stop(ScriptMachine& thread, GameHost& host);

// END_SECTION and END_SCRIPT: pops link entries until one decides where to
// go on, or ends the thread when the stack runs empty.
Result<Yield> end_section(ScriptMachine& thread, GameHost& host);

// One instruction at `pc`.
Result<Yield> step(GameHost& host, ScriptMachine& thread);

// One frame of the thread. Failures are the step's, "script vanished", and
// "script {} section {} runs away at 0x{}"; the thread is left as it was when
// the error happened.
Status run_frame(GameHost& host, ScriptMachine& thread);

// One instruction with the host of the set-up scripts.
Result<Yield> step_alt(ScriptMachine& thread, const ScriptTable& table);

// What `run_frame_alt` leaves the thread waiting for.
struct AltFrameResult {
    WaitState wait = WaitState::Running;  // Running once the thread has stopped
    std::uint8_t wait_arg = 0;
    std::uint16_t delay = 0;
    std::uint64_t saved_pc = 0;

    bool operator==(const AltFrameResult&) const = default;
};

// Up to `frames` frames with the host of the set-up scripts (no text-value
// mirror; the scene's wait states 5, 6 and 7 are skipped).
Result<AltFrameResult> run_frame_alt(ScriptMachine& thread, const ScriptTable& table, std::uint32_t frames);

// ---- Script-visible values ----

// Stat numbers: 0..7 offense, defense, speed, brains, max HP, max MP, HP, MP;
// 8..13 tiredness, happiness, discipline, energy, virus, lifetime; 14 merit;
// 15..19 battles started, battles fled, tournaments won, tournament wins,
// tournaments lost; 20 weight; 21 tamer level; 22 lives. Higher numbers
// address nothing.
inline constexpr std::uint8_t kStatCount = 23;
inline constexpr std::int16_t kMeritCap = 9999;
inline constexpr std::int32_t kMoneyCap = 999999;
inline constexpr std::int16_t kHappinessFloor = -100;
inline constexpr std::uint8_t kTamerLevelCap = 10;
inline constexpr std::uint8_t kCardCount = 66;
inline constexpr std::uint8_t kCardMax = 9;

// The value of a stat, or none for a number above 22.
std::optional<std::int32_t> stat_value(const State& state, std::uint8_t stat);
// The cap of a stat (the state's table of 23 caps); 0 above 22.
std::uint16_t stat_cap(const State& state, std::uint8_t stat);
// value = min(value + amount, cap); HP is capped by max HP and MP by max MP.
// Gives the new value (0 for a stat that does not exist).
std::int32_t add_partner_stat(State& state, std::uint8_t stat, std::int16_t amount);
// value = min(value, cap), HP and MP as above; tamer level and lives keep
// the low byte.
void set_partner_stat(State& state, std::uint8_t stat, std::int16_t value);
// value = max(value - amount, 0); happiness stops at -100.
void reduce_partner_stat(State& state, std::uint8_t stat, std::int16_t amount);

// merit = min(value, 9999); gives the stored value.
std::int16_t set_merit(State& state, std::int16_t value);
void add_merit(State& state, std::int32_t amount);     // at most 9999
void reduce_merit(State& state, std::int32_t amount);  // not below 0
void add_money(State& state, std::int32_t amount);     // at most 999999
void reduce_money(State& state, std::int32_t amount);  // not below 0

// Card n (0..65): a count 0..9 in four bits; 0 for a card above 65.
std::uint8_t card_count(const State& state, std::uint32_t card);
// Sets card n's count (low four bits); cards above 65 are left alone.
void set_card_count(State& state, std::uint32_t card, std::uint8_t count);

// The partner's learned moves as one 64-bit set (bit n = move n).
std::uint64_t learned_set(const State& state);
// Learns move n (below 64): 44 and 48 go together, and so do 55 and 57.
void learn_move(State& state, std::uint8_t move);
// The number of moves 0..57 the partner has learned.
std::uint32_t learned_move_count(const State& state);

// Minutes of a date: year * 43200 + day * 1440 + hour * 60 + minute.
std::int64_t date_minutes(std::int64_t year, std::int64_t day, std::int64_t hour, std::int64_t minute);
// The date held in pstats first..first+3 (indices wrap at 256), in minutes.
std::int64_t pstat_date_minutes(const State& state, std::uint8_t first);

// Moves the clock to the date in pstats first..first+3; later dates let the
// partner's care effects of the skipped hours run; a changed day refreshes
// the daily values.
void advance_to_date(State& state, std::uint8_t first);
// One fixed-step tick of the game clock by the speed mode in pstat 0
// (0 normal, 1 double speed, 2 half speed, 3 one tick and back to 0, other
// modes hold the frame).
void tick_clock_pstats(State& state);
// The daily refresh: new daily values, pstats 28..31 count up, bit 7 of
// pstat 2 cleared.
void refresh_pstats(State& state);
// The partner's care effects of `hours` skipped hours.
void advance_care(State& state, std::int32_t hours);

// The trigger offset of each medal above 364.
inline constexpr std::array<std::uint8_t, 6> kMedalTriggers{0, 1, 2, 3, 4, 12};
inline constexpr std::uint32_t kMedalTriggerBase = 364;

struct MedalCheck {
    bool due = false;
    std::uint8_t medal = 0;  // 0..5

    bool operator==(const MedalCheck&) const = default;
};

// The next medal and whether it is still to be given.
MedalCheck next_medal(const State& state);

// count * (20 - 2 * min(level, 10)) / 100, rounded up when the remainder is
// 49 or more: the number of moves forgotten after the last life is lost.
std::int32_t scaled_count(std::uint8_t level, std::int32_t count);

// Comparison code (low 3 bits): 0 ==, 1 !=, 2 >=, 3 <=, 4 >, 5 <, 6 and 7 false.
bool compare(std::uint8_t op, std::int64_t a, std::int64_t b);

// The numbers of the set bits of `set` in first..end-1, ascending.
std::vector<std::uint8_t> set_bits_list(std::uint64_t set, std::uint8_t first, std::uint8_t end);

// Triggers 3n+5, 3n+6 and 3n+7 as three bytes (0 or 1), low to high.
std::array<std::uint8_t, 3> flag_triple(const State& state, std::uint32_t n);

// Pad bits read by the discard chooser.
using pad::kPadCross;
using pad::kPadDown;
using pad::kPadLeft;
using pad::kPadR1;
using pad::kPadRight;
using pad::kPadTriangle;
using pad::kPadUp;

struct DiscardStep {
    std::vector<SoundRequest> sounds;
    bool open = false;

    bool operator==(const DiscardStep&) const = default;
};

// Starts a chooser: the cancel flag from trigger 3 and the item from pstat
// 254.
DiscardChooser new_discard_chooser(bool cancel, std::uint8_t item);
// One frame of the chooser. The first step takes `bag_items` (the bag's
// items in bag order, with their flags) as its list; an empty list closes it
// at once with item 255 and the cancel flag set.
DiscardStep discard_step(DiscardChooser& chooser, std::span<const DiscardEntry> bag_items, std::uint16_t pressed,
                         std::uint16_t held);

// Gives medal t (0..5): sets its trigger, shows its text (MAPHEAD section
// 1243, line t) with no speaker and waits in state 9. Failures: the MAPHEAD
// lookup's.
Status award_medal(ScriptMachine& thread, GameHost& host, std::uint8_t medal);

// ---- Services of the scene's wait states ----

// The partner forgets one learned move at random (its pair with it, and its
// equipped slot), pstat 243 = the move; its text (MAPHEAD section 1240,
// line 7) is shown with no speaker and the thread waits in state 8, which
// goes on while pstat 244 counts down. A partner with no learned move
// forgets nothing and the thread runs on. Failures: the MAPHEAD lookup's.
Status forget_move(ScriptMachine& thread, GameHost& host);

// Battle outcomes as `resume_after_battle` takes them; any other value
// counts as won.
inline constexpr std::uint8_t kOutcomeLost = 0;
inline constexpr std::uint8_t kOutcomeFled = 1;

// After the battle that wait state 7 waited for. Lost: pstat 255 = 255, the
// bag loses items, the partner a life (its lifetime ends with its last) and
// the thread continues in MAPHEAD section 1246. Fled: pstat 255 = 0, one
// more flight, and a warp back to the previous screen. Won: pstat 255 = 1,
// and with trigger 1 the NPCs' scripted motion stops, else the camera goes
// back to the tamer and the thread waits for it. Failures: "script 0 has no
// section 1246", "script stack overflow".
Status resume_after_battle(ScriptMachine& thread, GameHost& host, std::uint8_t outcome);

// A new speaker: the scene comes under script control (trigger 44
// cleared), and an NPC speaker (a code below 200 in slot 2..9) stops its
// scripted motion.
void set_speaker(ScriptMachine& thread, GameHost& host, std::uint8_t code);

// The scene's follower record: an actor that follows along two point lists
// (CALL_ZENDRAK_ROUTINE 8 makes one for the partner, CALL_ROUTINE 40 for an
// NPC). `actor` is the actor value the record follows with.
struct FollowerRecord {
    std::vector<std::array<std::int16_t, 2>> points;
    std::vector<std::array<std::int16_t, 2>> path;
    std::uint8_t actor = 0;
    std::uint8_t active = 1;
    std::uint16_t first_count = 2;
    std::uint16_t second_count = 2;
    std::uint16_t interval = 2;
    std::uint8_t step = 0;

    bool operator==(const FollowerRecord&) const = default;
};

// An empty follower record: no points, actor 0, active, the three counters
// at 2 and step 0.
FollowerRecord new_follower_record();

}  // namespace kq::vm
