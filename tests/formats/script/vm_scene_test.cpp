// The opcodes that act on the field scene, run on the recording host.

#include <fmt/format.h>
#include <functional>
#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "formats/script/scene.hpp"
#include "formats/script/script.hpp"
#include "formats/script/vm.hpp"
#include "support/recording_host.hpp"
#include "support/script_builder.hpp"

namespace kq::vm {
namespace {

using test::Bytes;
using test::RecordingHost;
using test::ScriptBuilder;
using namespace kq::script;

// Sections put the write of this pstat right behind the opcode under test, so 0 means the thread
// is still held at that opcode and 1 means it went on. The test with three choices writes 1, 2 or
// 3 instead, to tell its branches apart.
constexpr std::uint8_t kPassed = 100;  // the pstat a script sets once it got past its wait
// The cases use 41 as the opposite: an NPC's code that host_with leaves out of the actor map, so
// that it resolves to no slot.
constexpr std::uint8_t kNpc = 40;      // an NPC's script id, in actor slot 3

// The built script has to be the second DG entry, because started() opens script 1; the four-byte
// stub only fills the place before it. MAPHEAD is an empty build here, so a section looked up
// there would not be found.
RecordingHost host_with(const ScriptBuilder& dg1) {
    RecordingHost host(ScriptBuilder().build(), {Bytes{0, 0, 0xff, 0xff}, dg1.build()});
    host.actors[kNpc] = 3;
    return host;
}

// The state comes in by value, so a test can start several threads from one State. The section has
// been entered but none of its code has run on return, which lets a test still set fields such as
// delay or routine_done. The check matters for run_to_end, which would succeed without running a
// frame on a thread that had already stopped.
ScriptMachine started(RecordingHost& host, State state = {}) {
    ScriptMachine m;
    m.state = std::move(state);
    start_section(m, host, 1, 1, 0);
    EXPECT_FALSE(m.stopped);
    return m;
}

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper: the
// calling test goes on with the thread as the failed frame left it.
void frame(RecordingHost& host, ScriptMachine& m) {
    const auto f = run_frame(host, m);
    ASSERT_TRUE(f) << f.error().message;
}

// Low byte first, as the script stores its words. A negative operand is passed as its two's
// complement: w(0xFFEC) gives the bytes EC FF, which the machine reads back as -20.
Bytes w(std::uint16_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }

// Joins single bytes and words into one instruction. For example {ENTITY_WALK_TO, kTamer}, w(100),
// w(200), {4, 0} becomes eight bytes: opcode, actor, x low and high, z low and high, speed and a
// zero.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The calls whose line starts with one of the prefixes, in order.
std::vector<std::string> calls_of(const RecordingHost& host, std::initializer_list<std::string_view> prefixes) {
    // One pass over the calls keeps the order between different kinds of call. Asking for each
    // prefix by itself would lose whether a box opened before or after its text was shown.
    std::vector<std::string> out;
    for (const auto& c : host.calls)
        for (const auto p : prefixes)
            if (c.starts_with(p)) {
                out.push_back(c);
                // A call that matches two of the prefixes is still listed once.
                break;
            }
    return out;
}

// Runs frames until the thread stops (at most 10).
void run_to_end(RecordingHost& host, ScriptMachine& m) {
    // The bound keeps a thread that hangs in a wait from looping forever; it then fails the check
    // below instead.
    for (int i = 0; i < 10 && !m.stopped; ++i) frame(host, m);
    EXPECT_TRUE(m.stopped);
}

// ---- Speakers and text boxes ----

TEST(SceneOpcodes, SpeakersOfTheTextBoxes) {
    ScriptBuilder b;
    // Three boxes in one section: "a" with a named speaker, "b" with a size, and "c" with the
    // first speaker named again. The third shows whether naming a speaker who already has the box
    // repeats the set-up.
    b.section(1).raw({SET_DIALOG_OWNER, kNpc}).label("a").show_textbox();
    b.raw({SET_TEXTBOX_SIZE, kNpc, 10, 3}).label("b").show_textbox();
    b.raw({SET_DIALOG_OWNER, kNpc}).label("c").show_textbox().end_section();
    // The label stands at the show-textbox instruction and its text begins two bytes later, hence
    // the + 2. The leading 1 is the script number.
    const auto text = [&](const char* label, int speaker) {
        return fmt::format("show_text 1 0x{:x} {}", b.offset_of(label) + 2, speaker);
    };
    // These calls are the same with and without an open box, so an open box alone does not skip
    // the first set-up. 0x30a01 carries the size operands, 3 in the third byte and 10 (0x0a) in
    // the second, while 0x0 means no size was given. A sized box is opened for the NPC, yet its
    // text is shown with kNobody as the speaker.
    const std::vector<std::string> start = {"stop_npc_motion 3", "open_text_box 40 0x0", text("a", kNpc),
                                            "open_text_box 40 0x30a01", text("b", kNobody)};
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open ? "the box is fully open" : "no box is open");
        auto host = host_with(b);
        host.box_open = open;
        State s;
        // Set beforehand so that the check at the end can see the speaker opcodes clear it.
        set_trigger(s, 44, true);
        auto m = started(host, s);
        run_to_end(host, m);
        std::vector<std::string> want = start;
        // Naming the speaker of a fully open box again changes nothing; with
        // no box it sets the speaker up again. Either way the size is gone.
        if (!open) want.insert(want.end(), {"stop_npc_motion 3", "open_text_box 40 0x0"});
        want.push_back(text("c", kNpc));
        EXPECT_EQ(calls_of(host, {"show_text", "open_text_box", "stop_npc_motion"}), want);
        EXPECT_FALSE(trigger(m.state, 44));
    }
}

TEST(SceneOpcodes, SetSpeakerStopsOnlyAnNpcInTheScene) {
    // `stops` lists the expected stop_npc_motion calls. The other effects checked below, such as
    // script control and the cleared trigger, are the same for all four codes, even when nobody is
    // stopped.
    struct Case {
        const char* what;
        std::uint8_t code;
        std::vector<std::string> stops;
    } cases[] = {
        {"an NPC in slot 3", kNpc, {"stop_npc_motion 3"}},
        {"the partner", kPartner, {}},
        {"an NPC not in the scene", 41, {}},
        {"a code of 200 or more, even when it resolves", 201, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptBuilder b;
        b.section(1).end_section();
        auto host = host_with(b);
        // Code 201 now resolves to slot 4, so the missing stop in that case comes from the range
        // of the code and not from a failed lookup.
        host.actors[201] = 4;
        auto m = started(host);
        set_trigger(m.state, 44, true);
        // Called directly, without an opcode or a frame, so what changes afterwards comes from
        // set_speaker alone.
        set_speaker(m, host, c.code);
        EXPECT_EQ(host.calls_starting("stop_npc_motion"), c.stops);
        EXPECT_TRUE(m.script_control);
        EXPECT_FALSE(trigger(m.state, 44));
        EXPECT_EQ(m.state.pstats[0], 3);
    }
}

TEST(SceneOpcodes, FadeoutHudYields) {
    // Only the operand 1 leaves the dialogue alone; 0 and 255 both clear it. All three end the
    // frame.
    for (const std::uint8_t b1 : {std::uint8_t{1}, std::uint8_t{0}, std::uint8_t{255}}) {
        SCOPED_TRACE(int{b1});
        ScriptBuilder b;
        b.section(1).raw({FADEOUT_HUD, b1}).raw({SET_PSTAT, 0, kPassed, 1}).end_section();
        auto host = host_with(b);
        auto m = started(host);
        frame(host, m);
        EXPECT_EQ(m.state.pstats[kPassed], 0);  // the frame ended
        // The opcode gives up the frame without entering a wait state, so the next frame goes
        // straight on behind it.
        EXPECT_EQ(m.wait, WaitState::Running);
        // This has to be counted before the second frame, since the end of the thread clears the
        // dialogue too and would add a call.
        EXPECT_EQ(host.calls_starting("clear_dialogue").size(), b1 == 1 ? 0u : 1u);
        frame(host, m);
        EXPECT_EQ(m.state.pstats[kPassed], 1);
    }
}

TEST(SceneOpcodes, TextBoxModeAndOrigin) {
    ScriptBuilder b;
    // Mode 2 comes first, with 30, and mode 1 follows with 99. If each mode stored its last
    // operand, the timer would end at 99 and not at 30.
    b.section(1).raw({SET_TEXTBOX_MODE, 0, 2, 30}).raw({SET_TEXTBOX_MODE, 0, 1, 99});
    b.raw(cat({{SET_TEXTBOX_ORIGIN, 0}, w(100), w(0xFFEC), w(300)})).end_section();
    auto host = host_with(b);
    auto m = started(host);
    run_to_end(host, m);
    EXPECT_EQ(m.box_mode, 1);
    EXPECT_EQ(m.box_timer, 30);  // only mode 2 sets the timer
    // The recorded line prints the second word unsigned, 65516, while box_origin holds the same 16
    // bits as the signed value -20.
    EXPECT_EQ(host.calls_starting("set_text_box_origin"),
              std::vector<std::string>{"set_text_box_origin 100 65516 300"});
    EXPECT_EQ(host.box_origin, (std::array<std::int16_t, 3>{100, -20, 300}));
}

// ---- Waiting for entities ----

TEST(SceneOpcodes, WaitForEntity) {
    using Step = std::function<void(RecordingHost&, ScriptMachine&)>;
    // The tamer is actor slot 0, which is why the steps below end this walk by clearing
    // motion.commands[0].
    const Bytes walk = cat({{ENTITY_WALK_TO, kTamer}, w(100), w(200), {4, 0}});
    // The slot given here is the index into motion.objects that object_done(k) clears later.
    const auto move_object = [](std::uint8_t slot) { return cat({{MOVE_OBJECT_TO, slot, 7, 0, 20, 0}, w(10), w(20)}); };
    // Stands for the partner routine reporting that it is finished, the event codes 201 and 213
    // wait for.
    const Step report = [](RecordingHost&, ScriptMachine& m) { m.routine_done = true; };
    const auto object_done = [](std::size_t k) {
        return Step([k](RecordingHost& h, ScriptMachine&) { h.motion.objects[k] = false; });
    };
    // Each row runs `before`, then waits for `code`. An empty `steps` means there is nothing to
    // wait for and the thread passes in its second frame.
    struct Case {
        const char* what;
        Bytes before;  // code before the wait
        std::uint8_t code;
        bool routine_done;        // before the section runs
        std::vector<Step> steps;  // each keeps the wait but the last, which ends it
    } cases[] = {
        {"201 after the partner routine 2 waits for its report", {CALL_ZENDRAK_ROUTINE, 2}, 201, true, {report}},
        {"201 without a routine goes on", {}, 201, true, {}},
        {"213 waits for a new report", {}, 213, true, {report}},
        {"205 waits on moving object 2", move_object(2), 205, true, {object_done(2)}},
        {"205 does not wait on object 3", move_object(3), 205, true, {}},
        {"202 while a door moves", {ROTATE_3D_OBJECT, 0, 0, 1}, 202, true, {[](RecordingHost& h, ScriptMachine&) {
             h.motion.door = false;
         }}},
        {"255 until every scripted motion is over",
         cat({walk, move_object(4)}),
         255,
         true,
         {object_done(4), [](RecordingHost& h, ScriptMachine&) { h.motion.commands[0] = false; }}},
        {"255 also waits for the partner routine", {CALL_ZENDRAK_ROUTINE, 10}, 255, true, {report}},
        {"an actor waits for its command", walk, kTamer, true, {[](RecordingHost& h, ScriptMachine&) {
             h.motion.commands[0] = false;
         }}},
        {"200 waits for the camera",
         cat({{MOVE_CAMERA_TO, 3}, w(10), w(20)}),
         200,
         true,
         {[](RecordingHost& h, ScriptMachine&) { h.motion.camera = false; }}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptBuilder b;
        // The mark directly follows the wait, so it stays 0 for as long as the wait holds the
        // thread.
        b.section(1).raw(c.before).raw({WAIT_FOR_ENTITY, c.code}).raw({SET_PSTAT, 0, kPassed, 1}).end_section();
        auto host = host_with(b);
        // With this on, the host's motion flags follow the opcodes that start movements, and the
        // steps end a movement by clearing its flag.
        host.motion_rules = true;
        host.doors = 1;
        auto m = started(host);
        // Partner routine 2 or 10 sets the flag back to false when it is called, so code 201 or
        // 255 waits although the row starts with true. Code 213 waits even when the flag is true
        // on entry.
        m.routine_done = c.routine_done;
        frame(host, m);
        // WAIT_FOR_ENTITY ends its frame even when nothing is moving, so no row may have passed
        // yet, not even those without steps.
        ASSERT_EQ(m.state.pstats[kPassed], 0);
        // A frame runs before each step to prove that the wait still holds. For code 255 with a
        // walk and object 4, ending the object is not enough: one more frame has to wait before
        // the walk ends too.
        for (const Step& step : c.steps) {
            frame(host, m);
            ASSERT_EQ(m.state.pstats[kPassed], 0) << "waits before its step";
            step(host, m);
        }
        frame(host, m);
        EXPECT_EQ(m.state.pstats[kPassed], 1);
    }
}

TEST(SceneOpcodes, PartnerRoutines) {
    // `started` tells whether the host accepts the routine. Routines 2 and 10 do not use it, since
    // they become requests with a number read from a pstat.
    struct Case {
        const char* what;
        std::uint8_t routine;
        bool started;  // the host starts it
        std::vector<std::string> calls;
        bool routine_done;
    } cases[] = {
        {"2 asks for the routine of pstat 5", 2, false, {"request_partner_routine 7"}, false},
        {"10 asks for the routine of pstat 254", 10, false, {"request_partner_routine 9"}, false},
        {"others go to the host, which starts them", 3, true, {"call_zendrak_routine 3"}, false},
        {"or does not", 11, false, {"call_zendrak_routine 11"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptBuilder b;
        b.section(1).raw({CALL_ZENDRAK_ROUTINE, c.routine}).end_section();
        auto host = host_with(b);
        // The host starts only the routines listed here. Routine 3 is listed and leaves
        // routine_done false until it reports; routine 11 is not, so the flag becomes true and a
        // later wait for 201 would not hang.
        if (c.started) host.zendrak_routines = {c.routine};
        State s;
        // The two pstats hold different numbers so that the calls show which one was read: 7 for
        // routine 2, 9 for routine 10.
        s.pstats[5] = 7;
        s.pstats[254] = 9;
        auto m = started(host, s);
        ASSERT_TRUE(step(host, m));
        EXPECT_EQ(calls_of(host, {"request_partner_routine", "call_zendrak_routine"}), c.calls);
        EXPECT_EQ(m.routine_done, c.routine_done);
        EXPECT_TRUE(m.script_control);
    }
}

// ---- Battles and warps ----

TEST(SceneOpcodes, StartBattle) {
    // Keys are translated only when pstat 250 is 1. Then {40, 41, 255} becomes {3, 255, 255}: 40
    // sits in slot 3, 41 is not in the scene, and 255 stays. With pstat 250 at 0 the same kind of
    // keys are left as they are.
    struct Case {
        const char* what;
        std::int16_t started;
        std::uint8_t scripted;             // pstat 250
        std::array<std::uint8_t, 3> keys;  // pstats 251..253
        std::int16_t started_after;
        std::array<std::uint8_t, 3> keys_after;
    } cases[] = {
        {"one more battle", 5, 0, {kNpc, 1, 2}, 6, {kNpc, 1, 2}},
        {"9999 battles stay 9999", 9999, 0, {0, 0, 0}, 9999, {0, 0, 0}},
        {"scripted opponents become actor slots", 0, 1, {kNpc, 41, 255}, 1, {3, 255, 255}},
        {"the tamer and the partner", 0, 1, {kPartner, kTamer, kNpc}, 1, {1, 0, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptBuilder b;
        b.section(1).raw({START_BATTLE, 0}).raw({SET_PSTAT, 0, kPassed, 1}).end_section();
        auto host = host_with(b);
        State s;
        // The counter stops at 9999 and does not wrap or grow further; below that each
        // START_BATTLE adds one.
        s.game.battles_started = c.started;
        s.pstats[250] = c.scripted;
        std::copy(c.keys.begin(), c.keys.end(), s.pstats.begin() + 251);
        auto m = started(host, s);
        frame(host, m);
        EXPECT_EQ(m.wait, WaitState::InBattle);
        EXPECT_EQ(m.state.pstats[kPassed], 0);
        EXPECT_EQ(m.state.game.battles_started, c.started_after);
        EXPECT_TRUE(std::equal(c.keys_after.begin(), c.keys_after.end(), m.state.pstats.begin() + 251));
        frame(host, m);  // the field system serves the battle: nothing runs here
        EXPECT_EQ(m.state.pstats[kPassed], 0);
    }
}

TEST(SceneOpcodes, WarpsPushTheirReturnAndWait) {
    // TELEPORT names only the first pstat: 60 holds the map, and the one after it, 61, the exit.
    State s;
    s.pstats[60] = 12;
    s.pstats[61] = 3;
    struct Case {
        const char* what;
        Bytes code;
        // `section` is the return section on the link stack. WARP_TO brings its own as the last
        // operand, here 9, while TELEPORT has none and pushes 255.
        std::uint8_t section, map, exit;
    } cases[] = {
        {"WARP_TO", {WARP_TO, 21, 4, 9}, 9, 21, 4},
        {"TELEPORT by pstats", {TELEPORT, 60}, 255, 12, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptBuilder b;
        b.section(1).raw(c.code).raw({SET_PSTAT, 0, kPassed, 1}).end_section();
        auto host = host_with(b);
        auto m = started(host, s);
        // A pattern in the high byte shows that the warp replaces only the low byte with the exit:
        // for WARP_TO the result is 0xAB04.
        m.delay = 0xAB00;
        const auto y = step(host, m);
        ASSERT_TRUE(y);
        EXPECT_EQ(*y, Yield::Warp);
        EXPECT_EQ(m.wait, WaitState::Warp);
        EXPECT_EQ(m.wait_arg, c.map);
        EXPECT_EQ(m.delay, 0xAB00 | c.exit);
        EXPECT_EQ(m.link_stack, (std::vector<LinkEntry>{{LinkKind::ReturnSection, c.section, 0, 0}}));

        // With a full link stack the warp fails before it waits.
        auto full = started(host, s);
        // Filling the stack to its depth makes the push of the return section fail. The wait must
        // still be Running then, so the push has to come before the wait state is set.
        full.link_stack.assign(kLinkStackDepth, LinkEntry{});
        const auto failed = step(host, full);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().message, "script stack overflow");
        EXPECT_EQ(full.wait, WaitState::Running);
    }
}

// ---- Spawns ----

Bytes spawn_item_code(std::uint8_t item, std::int16_t x, std::int16_t y) {
    // The casts turn signed tiles into the words of the script, so callers can pass negative
    // values.
    return cat({{SPAWN_ITEM, item}, w(static_cast<std::uint16_t>(x)), w(static_cast<std::uint16_t>(y))});
}

// Twelve bytes in all. One fixed word, 0x1234, lies between x and z; the report line shows only x
// and z, so a mix-up of the words would appear there.
Bytes spawn_chest_code(std::uint8_t item, std::int16_t x, std::int16_t z, std::uint16_t facing, std::uint16_t trigger) {
    return cat({{SPAWN_CHEST, item},
                w(static_cast<std::uint16_t>(x)),
                w(0x1234),
                w(static_cast<std::uint16_t>(z)),
                w(facing),
                w(trigger)});
}

TEST(SceneOpcodes, ItemsChestsAndWalls) {
    ScriptBuilder b;
    b.section(1).raw(spawn_item_code(0x07, 0, 0));
    // Eleven more items after the one in slot 0, but only slots 1 to 10 are left. The item with i
    // = 11 finds no slot and leaves a log entry, not a line.
    for (int i = 1; i < 12; ++i) b.raw(spawn_item_code(0x08, static_cast<std::int16_t>(i), 2));
    b.raw(spawn_chest_code(0x21, -50, 50, 0x400, 600));
    b.raw(spawn_chest_code(0x22, 150, -150, 0, 601));  // its trigger is set: opened
    // Seven more chests after the first two, for eight slots in all: six are placed and the last
    // one is refused.
    for (int i = 2; i < 9; ++i) b.raw(spawn_chest_code(0x23, 0, 0, 0, 900));
    // A rectangle of width 0 is still reported but blocks no cell, so only the second one, 2 wide
    // and 1 high from (3, 4), adds to host.blocked.
    b.raw(cat({{SET_RECT_IMPASSABLE, 0}, w(3), w(0xFFFF), {0, 2}}));
    b.raw(cat({{SET_RECT_IMPASSABLE, 0}, w(3), w(4), {2, 1}}));
    b.end_section();
    auto host = host_with(b);
    State s;
    set_trigger(s, 601, true);
    auto m = started(host, s);
    run_to_end(host, m);

    // Tiles are 100 units wide and placed by their centre: column 0 is x = -4950, and row 0 is z =
    // 4950, as z falls while rows rise. The first chest fits this in reverse: x = -50 is column 49
    // and z = 50 is row 49.
    EXPECT_EQ(host.items[0], (scene::PlacedItem{true, 0, 0, -4950, 0, 4950, 0x07}));
    EXPECT_EQ(host.lines[0], "Item 0x07 lies at tile (0, 0) (slot 0)");
    EXPECT_EQ(host.lines[10], "Item 0x08 lies at tile (10, 2) (slot 10)");
    EXPECT_EQ(host.chests[0].column, 49);
    EXPECT_EQ(host.chests[0].row, 49);
    EXPECT_EQ(host.chests[0].x, -50);
    EXPECT_EQ(host.chests[0].z, 50);
    EXPECT_EQ(host.chests[0].front_column, 45);
    EXPECT_EQ(host.lines[11], "Chest 0x21 at (-50, 50) turned 1024, trigger 600 (slot 0)");
    EXPECT_EQ(host.lines[12], "Chest 0x22 at (150, -150) turned 0, trigger 601, opened (slot 1)");
    EXPECT_EQ(host.chests[1].state, scene::kChestOpened);
    EXPECT_EQ(host.logs, (std::vector<std::string>{"SPAWN_ITEM 0x08: no free slot", "SPAWN_CHEST 0x23: no free slot"}));
    EXPECT_EQ(host.lines[19], "Walls: tiles 3,-1 0x2");
    EXPECT_EQ(host.lines[20], "Walls: tiles 3,4 2x1");
    EXPECT_EQ(host.blocked, (std::vector<scene::Cell>{{3, 4}, {4, 4}}));
    // Eleven items, eight chests and two walls; the refused item and chest add no line.
    EXPECT_EQ(host.lines.size(), 21u);
}

// ---- The text box on the scene's rules ----

// A host whose box follows the scene's rules; `frame_with` runs one frame
// with the given pad words.
void frame_with(RecordingHost& host, ScriptMachine& m, std::uint16_t pressed, std::uint16_t held) {
    // Both words stay on the host until they are set again. `pressed` stands for new presses and
    // `held` for what is down, and the boxes tell the two apart.
    host.pressed = pressed;
    host.held = held;
    frame(host, m);
}

TEST(SceneOpcodes, CrossHeldFromThePreviousBoxDoesNotCloseTheNext) {
    // Two sized boxes: the first closes on Cross, the second opens at once.
    ScriptBuilder b;
    b.section(1).raw({SET_TEXTBOX_SIZE, kTamer, 10, 2}).show_textbox();
    b.raw({SET_TEXTBOX_SIZE, kTamer, 10, 2}).show_textbox().raw({SET_PSTAT, 0, kPassed, 1}).end_section();
    auto host = host_with(b);
    // Without the box rules the host would not decide from the pad words when a box closes.
    host.box_rules = true;
    auto m = started(host);
    frame_with(host, m, 0, 0);                  // the first box
    frame_with(host, m, 0, 0);                  // Cross is not held
    frame_with(host, m, kPadCross, kPadCross);  // closes it; the second box opens
    ASSERT_EQ(host.calls_starting("open_text_box").size(), 2u);
    ASSERT_TRUE(host.box);
    EXPECT_EQ(m.wait, WaitState::TextBox);
    // Neither a repeated press nor a held button closes the second box, as Cross has been down
    // since before it opened. It takes one frame without Cross and then a new press.
    frame_with(host, m, kPadCross, kPadCross);  // held, pressed again by the pad's repeat
    frame_with(host, m, 0, kPadCross);
    EXPECT_EQ(m.state.pstats[kPassed], 0);
    frame_with(host, m, 0, 0);  // let go
    EXPECT_EQ(m.state.pstats[kPassed], 0);
    frame_with(host, m, kPadCross, kPadCross);
    EXPECT_EQ(m.state.pstats[kPassed], 1);
    // One sound for each box that closed; the presses that were ignored made none.
    EXPECT_EQ(host.sounds, (std::vector<SoundRequest>{{0, 3}, {0, 3}}));
}

TEST(SceneOpcodes, UpFromTheFirstOfThreeChoicesTakesTheThird) {
    ScriptBuilder b;
    b.section(1).set_selection({"one", "two", "three"}).end_section();
    // Each choice leads to its own label and writes its own number, so the final pstat names the
    // branch that was taken.
    b.label("one").raw({SET_PSTAT, 0, kPassed, 1}).end_section();
    b.label("two").raw({SET_PSTAT, 0, kPassed, 2}).end_section();
    b.label("three").raw({SET_PSTAT, 0, kPassed, 3}).end_section();
    auto host = host_with(b);
    host.box_rules = true;
    auto m = started(host);
    frame_with(host, m, 0, 0);
    // Up on the first row wraps round to the last, and the wait stays on Selection until Cross is
    // pressed.
    frame_with(host, m, kPadUp, kPadUp);
    EXPECT_EQ(m.wait, WaitState::Selection);
    frame_with(host, m, kPadCross, kPadCross);
    EXPECT_EQ(m.state.pstats[kPassed], 3);
    EXPECT_EQ(host.sounds, (std::vector<SoundRequest>{{0, 2}, {0, 3}}));
}

TEST(SceneOpcodes, ASecondWalkCommandReplacesTheFirst) {
    ScriptBuilder b;
    b.section(1).raw(cat({{ENTITY_WALK_TO, kNpc}, w(100), w(200), {4, 0}}));
    b.raw(cat({{ENTITY_WALK_TO, kTamer}, w(1), w(2), {3, 0}}));
    // The same actor gets a second command within the frame, before the first could finish. 0xFF9C
    // is x = -100.
    b.raw(cat({{ENTITY_WALK_TO_WITH_CAMERA, kNpc}, w(0xFF9C), w(50), {8, 0}}));
    b.raw({ENTITY_LOOK_AT_ENTITY, 0, kPartner, 41});  // 41 is not in the scene: dropped
    b.end_section();
    auto host = host_with(b);
    auto m = started(host);
    frame(host, m);
    // The whole command is compared: nothing of the first walk, neither speed 4 nor the missing
    // camera, may survive. The tamer's command in slot 0 is not touched by it.
    EXPECT_EQ(host.commands[3],
              (ActorCommand{.kind = ActorCommandKind::WalkToPoint, .speed = 8, .x = -100, .z = 50, .camera = true}));
    EXPECT_EQ(host.commands[0], (ActorCommand{.kind = ActorCommandKind::WalkToPoint, .speed = 3, .x = 1, .z = 2}));
    EXPECT_FALSE(host.commands[1]);
}

// ---- What the other scene opcodes hand to the host ----

TEST(SceneOpcodes, OperandsReachTheHost) {
    struct Case {
        const char* what;
        // Words for actor targets are signed, so 0xFF38 arrives as -200, but the camera's 65000
        // stays unsigned. MOVE_OBJECT_TO hands its time on last, after x and z, although it comes
        // before them in the code.
        Bytes code;
        std::vector<std::string> calls;  // the host's calls after the section's start
    } cases[] = {
        {"LOAD_ZENDRAK does nothing", {LOAD_ZENDRAK, 5}, {}},
        {"SET_ZENDRAK: slot, then type", {SET_ZENDRAK, 2, 130, 1}, {"load_npc 2 130 1"}},
        {"UNLOAD_ENTITY", {UNLOAD_ENTITY, kNpc}, {"unload_actor 40"}},
        {"ENTITY_LOOK_AT_ENTITY", {ENTITY_LOOK_AT_ENTITY, 9, kNpc, kTamer}, {"command_actor 40 look_at 253"}},
        {"ENTITY_SET_ROTATION", cat({{ENTITY_SET_ROTATION, kNpc}, w(0xC00)}), {"set_actor_rotation 40 3072"}},
        {"ENTITY_WALK_TO",
         cat({{ENTITY_WALK_TO, kNpc}, w(0xFF38), w(300), {6, 0}}),
         {"command_actor 40 kind 0 target 0 speed 6 to (-200, 300) camera false"}},
        {"ENTITY_WALK_TO_ENTITY",
         {ENTITY_WALK_TO_ENTITY, kNpc, kTamer, 5},
         {"command_actor 40 kind 1 target 253 speed 5 to (0, 0) camera false"}},
        {"ENTITY_WALK_TO_ENTITY_WITH_CAMERA",
         {ENTITY_WALK_TO_ENTITY_WITH_CAMERA, kTamer, kNpc, 2},
         {"command_actor 253 kind 1 target 40 speed 2 to (0, 0) camera true"}},
        {"ENTITY_MOVE_TO",
         cat({{ENTITY_MOVE_TO, kPartner}, w(10), w(0xFFF6), {9, 0}}),
         {"command_actor 252 kind 3 target 0 speed 9 to (10, -10) camera false"}},
        {"ENTITY_MOVE_TO_AXIS",
         cat({{ENTITY_MOVE_TO_AXIS, kNpc}, w(0xFE0C), {1, 7}}),
         {"command_actor 40 kind 4 at -500 axis 1 7 speed 0 camera false"}},
        {"ENTITY_MOVE_TO_AXIS_WITH_CAMERA",
         cat({{ENTITY_MOVE_TO_AXIS_WITH_CAMERA, kNpc}, w(500), {0, 2}}),
         {"command_actor 40 kind 4 at 500 axis 0 2 speed 0 camera true"}},
        {"PLAY_ANIMATION", {PLAY_ANIMATION, 0, kNpc, 12}, {"play_actor_animation 40 12"}},
        {"SET_AUTOTALK on an NPC", {SET_AUTOTALK, 0, kNpc, 2}, {"set_autotalk 3 2"}},
        {"SET_AUTOTALK on the tamer does nothing", {SET_AUTOTALK, 0, kTamer, 2}, {}},
        {"SET_AUTOTALK on an NPC not in the scene", {SET_AUTOTALK, 0, 41, 2}, {}},
        {"MOVE_CAMERA_TO", cat({{MOVE_CAMERA_TO, 4}, w(1000), w(65000)}), {"move_camera 1000 65000 4"}},
        {"MOVE_CAMERA_TO_ENTITY", {MOVE_CAMERA_TO_ENTITY, 0, kNpc, 6}, {"follow_camera 3 6"}},
        {"MOVE_CAMERA_TO_ENTITY, not in the scene", {MOVE_CAMERA_TO_ENTITY, 0, 41, 6}, {}},
        {"SET_OBJ_VISIBILITY below the count", {SET_OBJ_VISIBILITY, 0, 2, 1}, {"set_object_visibility 2 1"}},
        {"SET_OBJ_VISIBILITY at the count", {SET_OBJ_VISIBILITY, 0, 3, 1}, {}},
        {"MOVE_OBJECT_TO", cat({{MOVE_OBJECT_TO, 1, 6, 0, 25, 0}, w(0xFF9C), w(40)}), {"move_object 1 6 -100 40 25"}},
        {"SPAWN_SPRITE_AT_ENTITY", {SPAWN_SPRITE_AT_ENTITY, kNpc, 3, 17}, {"spawn_sprite_at_actor 40 3 17"}},
        {"PLAY_SOUND", {PLAY_SOUND, 0, 5, 21}, {"queue_sound 5 21"}},
        {"SET_BGM", {SET_BGM, 14}, {"request_music true 14 false"}},
        {"SET_BGM 255 is silence", {SET_BGM, 255}, {"request_music false 255 false"}},
        {"STOP_BGM", {STOP_BGM, 3}, {"request_music false 255 false"}},
        {"SPAWN_BOULDER", {SPAWN_BOULDER, 0}, {"spawn_boulder"}},
        {"DESPAWN_BOULDER", {DESPAWN_BOULDER, 0}, {"despawn_boulder"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Guards the table itself: a row with an operand too many or too few would be decoded with
        // bytes of the next instruction.
        ASSERT_EQ(script::fixed_length(c.code[0]), c.code.size());
        ScriptBuilder b;
        b.section(1).raw(c.code).end_section();
        auto host = host_with(b);
        // Three objects make index 2 the last valid one; index 3 is dropped without a call.
        host.objects = 3;
        auto m = started(host);
        host.calls.clear();
        // A single step and not a frame, so the calls made when the section ends do not mix with
        // those of the opcode.
        const auto y = step(host, m);
        ASSERT_TRUE(y) << y.error().message;
        EXPECT_EQ(*y, Yield::Next);
        EXPECT_EQ(host.calls, c.calls);
        // Rows that expect no call are dropped silently, without a log entry either.
        EXPECT_TRUE(host.logs.empty());
    }
}

TEST(SceneOpcodes, TheBoulderRollsAndEndsTheFrame) {
    ScriptBuilder b;
    // The first move comes before the spawn on purpose, to show that moving a missing boulder is
    // allowed.
    b.section(1).raw(cat({{MOVE_BOULDER, 0}, w(10), w(20)})).raw({SPAWN_BOULDER, 0});
    b.raw(cat({{MOVE_BOULDER, 0}, w(0xFFF6), w(20)})).raw({SET_PSTAT, 0, kPassed, 1}).end_section();
    auto host = host_with(b);
    auto m = started(host);
    frame(host, m);  // no boulder yet: nothing moves, but the frame ends
    EXPECT_TRUE(host.lines.empty());
    // This frame runs both the spawn and the second move, whose first operand 0xFFF6 is -10, the
    // roll in the line below. The move ends the frame, so the mark waits for the third one.
    frame(host, m);
    EXPECT_EQ(host.lines, std::vector<std::string>{"Boulder: at (-310, -500, 2020), roll -10"});
    EXPECT_EQ(m.state.pstats[kPassed], 0);
    frame(host, m);
    EXPECT_EQ(m.state.pstats[kPassed], 1);
}

}  // namespace
}  // namespace kq::vm
