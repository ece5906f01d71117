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

// The state of the item-discard chooser while wait state 11 runs; the
// chooser's services fill it in.
struct DiscardChooser {
    bool operator==(const DiscardChooser&) const = default;
};

// The shop counter while wait state 10 runs; the counter's services fill it
// in. The frame loop reads only its number value (mirrored for texts).
struct ShopCounter {
    std::int16_t number = 0;

    bool operator==(const ShopCounter&) const = default;
};

struct ScriptMachine {
    State state;
    std::vector<LinkEntry> link_stack;  // newest last, at most kLinkStackDepth
    std::optional<DiscardChooser> discard;
    WaitState wait = WaitState::Running;
    std::uint8_t wait_arg = 0;
    std::uint16_t delay = 0;      // Delay: frames left; Warp: the exit in the low byte
    std::uint64_t saved_pc = 0;   // Selection: offset of the first target
    std::uint64_t pc = 0;         // offset of the next instruction in `script`
    std::optional<ShopCounter> shop;
    std::int16_t keeper_section_set = 0;
    std::int16_t keeper_section = 0;
    std::uint32_t points = 0;
    std::uint16_t script = 0;      // 0 = MAPHEAD, n >= 1 = DG script n
    std::uint16_t end_script = 0;  // named by SET_SCRIPT
    std::int16_t map_id = 0;       // named by SET_SCRIPT
    std::uint16_t section = 0;     // the section the thread was started on
    bool stopped = true;
    std::uint8_t owner = 0;        // 1: started by talking to an actor
    bool script_control = false;
    bool box_sized = false;
    bool routine_done = true;
    std::uint8_t speaker = kNobody;
    std::uint8_t saved_mode = 0;   // pstat 0 when the section started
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
    std::int16_t x = 0;       // target point, or the heading of SetRotation in x
    std::int16_t z = 0;
    bool camera = false;      // the camera follows

    bool operator==(const ActorCommand&) const = default;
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

private:
    ScriptTable table_;
};

// Trigger n (bit n % 8 of byte n / 8); triggers above 799 read false.
bool trigger(const State& state, std::uint32_t n);
// Sets or clears trigger n; triggers above 799 are left alone.
void set_trigger(State& state, std::uint32_t n, bool value);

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
Status jump_to_file(ScriptMachine& thread, const ScriptTable& table, std::uint16_t script,
                    std::uint16_t section);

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

}  // namespace kq::vm
