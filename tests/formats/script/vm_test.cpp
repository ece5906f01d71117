/*
 * Runs small hand-built scripts through a script interpreter and checks where each thread goes,
 * what it asks of its host and how it ends. ScriptBuilder assembles the bytes, start_section puts
 * a ScriptMachine at a section, and run_frame executes instructions until a wait, the end of the
 * thread or an error. The evidence is the machine's fields plus the calls and logs kept by
 * RecordingHost. A second path, run_frame_alt and step_alt, runs from a ScriptTable without a
 * host. Expected addresses follow from byte layout, so inserting an instruction or section shifts
 * them. The closing test covers trigger bits and operand reads.
 */
#include "formats/script/vm.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "formats/script/script.hpp"
#include "support/recording_host.hpp"
#include "support/script_builder.hpp"

namespace kq::vm {
namespace {

using test::Bytes;
using test::RecordingHost;
using test::ScriptBuilder;

constexpr std::uint8_t kNop = 17;      // UNUSED: does nothing
// The log names the script and the offset but not the operand byte. The varying second bytes in
// the tests (0, 1, 2 and so on) are therefore only marks for the reader, and the address alone
// tells which instruction ran.
constexpr std::uint8_t kLogged = 46;   // UNUSED of length 2: logs that it is not modelled
constexpr std::uint8_t kStop = 5;      // named "STOP"
constexpr std::uint8_t kControl = 38;  // SET_TEXTBOX_SIZE: takes script control

// A host whose DG table holds an empty script 0 and the given scripts 1..n.
RecordingHost host_with(Bytes maphead, std::vector<Bytes> dg) {
    // Inserting at the front makes the first given script number 1. Index 0 has to be filled
    // because script number 0 is read from MAPHEAD, not from this table. The four bytes hold no
    // section, and each section in a script adds four more, so code starts at 8 with one section
    // and at 12 with two.
    dg.insert(dg.begin(), Bytes{0, 0, 0xff, 0xff});
    return RecordingHost(std::move(maphead), std::move(dg));
}

Bytes empty_maphead() { return ScriptBuilder().build(); }

// Returns a thread ready for its first run_frame. The check on stopped does not end the test, so
// if the section is not found the caller goes on with a stopped machine, on which run_frame
// succeeds and does nothing. Owner 0 means the thread was not started by talking.
ScriptMachine started(RecordingHost& host, std::uint16_t script, std::uint16_t section, std::uint8_t owner = 0) {
    ScriptMachine m;
    start_section(m, host, script, section, owner);
    EXPECT_FALSE(m.stopped);
    return m;
}

// ---- The frame loop ----

TEST(FrameLoop, StepBudgetOf20000) {
    // The budget counts instructions, END_SECTION included. 19999 one-byte no-ops plus END_SECTION
    // make exactly 20000 steps and pass. With 20000 no-ops the END_SECTION would be step 20001, so
    // the frame fails even though the script was about to end.
    struct Case {
        std::size_t nops;
        bool end_section;
        bool runs_away;
    } cases[] = {{20000, false, true}, {19999, true, false}, {20000, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nops);
        ScriptBuilder b;
        b.section(7).label("start").repeat(kNop, c.nops);
        if (c.end_section) b.end_section();
        b.raw({kStop});
        auto host = host_with(empty_maphead(), {b.build()});
        // Each case gets a new host and machine, so logs and the stopped flag cannot carry over
        // from the case before.
        auto m = started(host, 1, 7);
        const auto frame = run_frame(host, m);
        if (c.runs_away) {
            ASSERT_FALSE(frame);
            // The reported address is that of the instruction that would have run next. Each no-op
            // is one byte long, so 20000 steps move the pc by 20000 from the label.
            EXPECT_EQ(frame.error().message,
                      fmt::format("script 1 section 7 runs away at 0x{:x}", b.offset_of("start") + 20000));
            // Running away is reported as an error only; the machine itself is not marked as
            // stopped.
            EXPECT_FALSE(m.stopped);
        } else {
            ASSERT_TRUE(frame) << frame.error().message;
            EXPECT_TRUE(m.stopped);
            EXPECT_TRUE(host.logs.empty());  // the STOP after END_SECTION never ran
        }
    }
}

// DELAY always ends its own frame, so a delay of 0 acts like a delay of 1 and both resume on frame
// 2. Above that, a delay of n resumes on frame n + 1.
TEST(FrameLoop, DelayResumesOnTheRightFrame) {
    struct Case {
        std::uint16_t frames;
        int resumes_on;  // frame number of the instruction after DELAY; DELAY runs on frame 1
    } cases[] = {{0, 2}, {1, 2}, {2, 3}, {3, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        auto host = host_with(empty_maphead(),
                              {ScriptBuilder().section(1).delay(c.frames).raw({kLogged, 0}).end_section().build()});
        auto m = started(host, 1, 1);
        int resumed = 0;
        // Six frames are more than the longest case needs. A delay that never ends leaves resumed
        // at 0 and fails the comparison below instead of looping for ever.
        for (int frame = 1; frame <= 6 && resumed == 0; ++frame) {
            ASSERT_TRUE(run_frame(host, m));
            if (!host.logs.empty()) resumed = frame;
        }
        EXPECT_EQ(resumed, c.resumes_on);
        EXPECT_TRUE(m.stopped);
        // The section's code starts at 8 and DELAY takes four bytes, which puts the logged
        // instruction at 0xc.
        EXPECT_EQ(host.logs, std::vector<std::string>{"UNUSED (0x2e) at script 1 0xc not modelled"});
    }
}

TEST(FrameLoop, StoppedThreadDoesNothing) {
    auto host = host_with(empty_maphead(), {});
    ScriptMachine m;
    // A new machine is already stopped. The nonzero timer shows that run_frame leaves before the
    // per-frame bookkeeping, not merely before the first instruction.
    m.box_timer = 5;
    ASSERT_TRUE(run_frame(host, m));
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(m.box_timer, 5);
}

// The section holds a single no-op and no END_SECTION, which does not matter: the text box wait
// holds the thread for all three frames, so no instruction is reached.
TEST(FrameLoop, MirrorsTextValuesAndCountsTheBoxTimer) {
    auto host = host_with(empty_maphead(), {ScriptBuilder().section(1).raw({kNop}).build()});
    auto m = started(host, 1, 1);
    m.state.game.money = 1234;
    m.state.game.merit = -7;
    m.points = 99;
    m.box_mode = 2;
    m.box_timer = 2;
    m.wait = WaitState::TextBox;
    host.box_done = false;
    ASSERT_TRUE(run_frame(host, m));
    EXPECT_EQ(host.mirrored, (TextValues{1234, 99, -7}));
    // While a shop counter is set, its price takes the place of points in the mirrored values.
    // Money and merit stay as they were.
    m.shop = ShopCounter{.price = -3};
    ASSERT_TRUE(run_frame(host, m));
    EXPECT_EQ(host.mirrored, (TextValues{1234, -3, -7}));
    ASSERT_TRUE(run_frame(host, m));
    // The timer ran out once it was below 2 before the frame's decrement.
    EXPECT_EQ(host.calls_starting("text_box_done"),
              (std::vector<std::string>{"text_box_done 2 false", "text_box_done 2 true", "text_box_done 2 true"}));
    EXPECT_EQ(m.box_timer, 0);
}

// Each row sets up a wait by hand and runs one frame. A released thread continues within that same
// frame, so it both logs and reaches END_SECTION. A held one does neither and keeps its wait
// state. Values outside the enumeration also hold the thread.
TEST(FrameLoop, WaitStatesThatHoldOrRelease) {
    struct Case {
        const char* what;
        WaitState wait;
        std::uint8_t wait_arg;
        bool box_done;
        bool busy;
        bool routine_done;
        bool runs;
    } cases[] = {
        {"text box open", WaitState::TextBox, 0, false, false, true, false},
        {"text box closed", WaitState::TextBox, 0, true, false, true, true},
        {"actor busy", WaitState::Actor, 9, true, true, true, false},
        {"actor done", WaitState::Actor, 9, true, false, true, true},
        {"everything done, routine running", WaitState::Actor, 255, true, false, false, false},
        {"everything done, routine done", WaitState::Actor, 255, true, false, true, true},
        {"routine running", WaitState::Routine, 0, true, false, false, false},
        {"routine done", WaitState::Routine, 0, true, false, true, true},
        {"host routine", WaitState::HostRoutine, 0, true, false, true, false},
        {"warp", WaitState::Warp, 0, true, false, true, false},
        {"battle", WaitState::InBattle, 0, true, false, true, false},
        {"not a wait state", static_cast<WaitState>(12), 0, true, false, true, false},
        {"not a wait state either", static_cast<WaitState>(254), 0, true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = host_with(empty_maphead(), {ScriptBuilder().section(1).raw({kLogged, 0}).end_section().build()});
        auto m = started(host, 1, 1);
        m.wait = c.wait;
        // For the Actor wait this is the number of the actor to wait for. 255 stands for
        // everything and also requires routine_done, while a wait on one actor does not look at
        // that flag.
        m.wait_arg = c.wait_arg;
        m.routine_done = c.routine_done;
        host.box_done = c.box_done;
        if (c.busy) host.busy_actors.insert(c.wait_arg);
        ASSERT_TRUE(run_frame(host, m));
        EXPECT_EQ(host.logs.size(), c.runs ? 1u : 0u);
        EXPECT_EQ(m.stopped, c.runs);
        if (!c.runs) {
            EXPECT_EQ(m.wait, c.wait);
        }
    }
}

// The answer's index is clamped to the last target, so 7 with three targets lands on the third.
// Cancelling ignores the index and continues after the whole instruction, and a pending answer
// leaves the wait in place.
TEST(FrameLoop, SelectionJumpsToTheChosenTarget) {
    struct Case {
        const char* what;
        std::vector<std::string> targets;
        TextBoxAnswer answer;
        std::string lands;  // "" = still waiting
    } cases[] = {
        {"first", {"a", "b", "c"}, {AnswerKind::Chosen, 0}, "a"},
        {"third", {"a", "b", "c"}, {AnswerKind::Chosen, 2}, "c"},
        {"beyond the last", {"a", "b", "c"}, {AnswerKind::Chosen, 7}, "c"},
        {"no targets: index 0", {}, {AnswerKind::Chosen, 3}, "a"},
        {"cancelled: after the instruction", {"a", "b"}, {AnswerKind::Cancelled, 1}, "after"},
        {"pending", {"a", "b"}, {AnswerKind::Pending, 0}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptBuilder b;
        b.section(1).label("start");
        // With no targets the first word read is the one after the count byte.
        if (c.targets.empty())
            b.raw({script::SET_SELECTION, 0}).address_of("a").raw(test::script_text(1)).u16(0);
        else if (c.targets.size() == 2)
            b.set_selection({"a", "b"});
        else
            b.set_selection({"a", "b", "c"});
        b.label("after").raw({kLogged, 1}).end_section();
        b.label("a").raw({kLogged, 2}).end_section();
        b.label("b").raw({kLogged, 3}).end_section();
        b.label("c").raw({kLogged, 4}).end_section();
        auto host = host_with(empty_maphead(), {b.build()});
        auto m = started(host, 1, 1);
        ASSERT_TRUE(run_frame(host, m));
        EXPECT_EQ(m.wait, WaitState::Selection);
        EXPECT_EQ(m.wait_arg, c.targets.size());
        const std::uint64_t at = b.offset_of("start");
        // saved_pc points past the opcode and the count byte, at the first target word. The jump
        // is looked up from there on a later frame, once the answer is known.
        EXPECT_EQ(m.saved_pc, at + 2);
        // The text follows two leading bytes, two bytes for each target and one more word. With
        // three targets that is 2 + 6 + 2, so it starts 10 bytes into the instruction.
        EXPECT_EQ(host.calls_starting("show_text"),
                  std::vector<std::string>{fmt::format("show_text 1 0x{:x} 253", at + 2 * c.targets.size() + 4)});
        host.answer = c.answer;
        ASSERT_TRUE(run_frame(host, m));
        EXPECT_EQ(host.calls_starting("text_box_answer").back(), fmt::format("text_box_answer {}", c.targets.size()));
        if (c.lands.empty()) {
            EXPECT_EQ(m.wait, WaitState::Selection);
            EXPECT_TRUE(host.logs.empty());
        } else {
            ASSERT_EQ(host.logs.size(), 1u);
            EXPECT_EQ(host.logs[0], fmt::format("UNUSED (0x2e) at script 1 0x{:x} not modelled", b.offset_of(c.lands)));
        }
    }
}

TEST(FrameLoop, SelectionFailsWhenItsScriptIsGone) {
    auto host =
        host_with(empty_maphead(), {ScriptBuilder().section(1).set_selection({"a"}).label("a").end_section().build()});
    auto m = started(host, 1, 1);
    ASSERT_TRUE(run_frame(host, m));
    // Leaves only script 0 in the table. The waiting machine keeps an address, not the target
    // itself, so the next frame has to read script 1 again and must report its absence.
    host.dg.resize(1);
    EXPECT_EQ(run_frame(host, m).error().message, "script vanished");
}

// Operand words are little-endian, so 0xff, 0x7f is address 0x7fff. The truncated DELAY has three
// of its four bytes. JUMP_TO_FILE takes a script word and then a section word, and the two are
// checked in that order, each with its own message.
TEST(FrameLoop, StepErrorsEndTheFrame) {
    struct Case {
        const char* what;
        Bytes code;
        std::string error;
    } cases[] = {
        {"jump past the script", {script::JUMP_TO, 0, 0xff, 0x7f}, "no instruction at 0x7fff"},
        {"truncated instruction", {script::DELAY, 0, 1}, "DELAY at 0x8 runs past the script"},
        {"jump to a missing script", {script::JUMP_TO_FILE, 0, 9, 0, 1, 0}, "no script 9"},
        {"jump to a missing section", {script::JUMP_TO_FILE, 0, 1, 0, 2, 0}, "script 1 has no section 2"},
        {"return without a call", {script::JUMP_RETURN, 0}, "JUMP_RETURN without a call at 0x8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = host_with(empty_maphead(), {ScriptBuilder().section(1).raw(c.code).build()});
        auto m = started(host, 1, 1);
        const auto frame = run_frame(host, m);
        ASSERT_FALSE(frame);
        EXPECT_EQ(frame.error().message, c.error);
    }
    // Calls step directly on a machine that start_section never set up, to show that the script
    // number is checked again at each instruction and not just when a thread starts.
    auto host = host_with(empty_maphead(), {});
    ScriptMachine m;
    m.stopped = false;
    m.script = 3;
    EXPECT_EQ(step(host, m).error().message, "no script 3");
}

// ---- The link stack ----

TEST(LinkStack, CallsReturnAcrossScripts) {
    // The operand bytes 0 to 3 mark the expected order of execution: into the local subroutine,
    // back, into script 2, back. All of it happens in one frame, since calls and returns do not
    // yield.
    ScriptBuilder one;
    one.section(1)
        .label("start")
        .jump_and_link("sub")
        .raw({kLogged, 1})
        .jump_to_file_and_link(2, 5)
        .raw({kLogged, 3})
        .end_section();
    one.label("sub").raw({kLogged, 0}).jump_return();
    ScriptBuilder two;
    two.section(5).raw({kLogged, 2}).jump_return();
    auto host = host_with(empty_maphead(), {one.build(), two.build()});
    auto m = started(host, 1, 1);
    ASSERT_TRUE(run_frame(host, m));
    ASSERT_EQ(host.logs.size(), 4u);
    const std::uint64_t start = one.offset_of("start");
    EXPECT_EQ(host.logs[0], fmt::format("UNUSED (0x2e) at script 1 0x{:x} not modelled", one.offset_of("sub")));
    EXPECT_EQ(host.logs[1], fmt::format("UNUSED (0x2e) at script 1 0x{:x} not modelled", start + 4));
    EXPECT_EQ(host.logs[2], "UNUSED (0x2e) at script 2 0x8 not modelled");
    // The return address is the end of the calling instruction: 4 bytes for the local call, 2 for
    // the logged instruction and 6 for the call into another script make 12.
    EXPECT_EQ(host.logs[3], fmt::format("UNUSED (0x2e) at script 1 0x{:x} not modelled", start + 12));
    EXPECT_TRUE(m.stopped);
    EXPECT_TRUE(m.link_stack.empty());
}

// The instruction calls itself, so each step pushes an entry and nothing pops one. The push that
// finds the stack full fails and leaves it at kLinkStackDepth entries.
TEST(LinkStack, NinthEntryOverflows) {
    ScriptBuilder b;
    b.section(1).label("again").jump_and_link("again");
    auto host = host_with(empty_maphead(), {b.build()});
    auto m = started(host, 1, 1);
    const auto frame = run_frame(host, m);
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error().message, "script stack overflow");
    EXPECT_EQ(m.link_stack.size(), kLinkStackDepth);
}

// SECTION_ON_EXIT pushes an entry that is not a call. JUMP_RETURN takes it off before finding that
// it has the wrong kind, so the entry is lost as well as the jump refused. SECTION_ON_EXIT is two
// bytes long, hence the address 0xa.
TEST(LinkStack, ReturnAfterSectionOnExitDropsTheEntry) {
    auto host = host_with(empty_maphead(), {ScriptBuilder().section(1).section_on_exit(4).jump_return().build()});
    auto m = started(host, 1, 1);
    m.state.pstats[0] = 3;
    m.saved_mode = 1;
    const auto frame = run_frame(host, m);
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error().message, "JUMP_RETURN without a call at 0xa");
    EXPECT_TRUE(m.link_stack.empty());
    EXPECT_EQ(m.state.pstats[0], 1);  // SECTION_ON_EXIT put the field mode back
}

// END_SECTION with a prepared link stack. Script 1 has sections 3 and 254,
// script 2 has section 3 only, MAPHEAD's word 0 is 0x40.
TEST(LinkStack, EndSectionPopsUntilAnEntryDecides) {
    const Bytes maphead = ScriptBuilder().head(0x40).section(3).end_section().build();
    const Bytes one = ScriptBuilder().section(3).raw({kNop}).section(254).end_section().build();
    const Bytes two = ScriptBuilder().section(3).end_section().build();
    // Call entries are discarded by end_section, so the address 0x99 must never show up as a pc.
    const auto call = [](std::uint16_t script) { return LinkEntry{LinkKind::CallReturn, 0, script, 0x99}; };
    const LinkEntry handler{LinkKind::EndHandler, 0, 0, 0};
    // A return entry carries only a section number. The script comes from end_script at the moment
    // of the pop, except for section 255, which goes to MAPHEAD's return point whatever end_script
    // is.
    const auto ret = [](std::uint8_t section) { return LinkEntry{LinkKind::ReturnSection, section, 0, 0}; };
    // Entries are popped from the back until one decides. With a return entry, a handler and a
    // call, the call is dropped, the handler runs section 254 of end_script, and the return entry
    // stays for that handler's own END_SECTION. A handler that cannot be found is skipped
    // silently, but a return section that cannot be found is an error. The address 13 is 12 for
    // the two-section header plus the no-op, and 0x3e is MAPHEAD's word 0 minus 2.
    struct Case {
        const char* what;
        std::vector<LinkEntry> stack;  // newest last
        std::uint16_t end_script;
        Result<Yield> yield;
        bool stopped;
        std::uint16_t script;
        std::uint64_t pc;
        std::size_t left;
    } cases[] = {
        {"empty", {}, 0, Yield::EndFrame, true, 0, 0, 0},
        {"two calls", {call(1), call(2)}, 0, Yield::EndFrame, true, 0, 0, 0},
        {"handler found", {ret(3), handler, call(1)}, 1, Yield::Next, false, 1, 13, 1},
        {"handler missing, then a return section", {ret(3), handler}, 2, Yield::EndFrame, false, 2, 8, 0},
        {"handler of a missing script, then empty", {handler}, 9, Yield::EndFrame, true, 0, 0, 0},
        {"return to MAPHEAD's return point", {call(1), ret(255)}, 2, Yield::EndFrame, false, 0, 0x3e, 1},
        {"return section in MAPHEAD", {ret(3)}, 0, Yield::EndFrame, false, 0, 8, 0},
        {"return section missing", {ret(4)}, 1, invalid_data("script 1 has no section 4"), false, 0, 0, 0},
        {"return section of a missing script", {ret(4)}, 7, invalid_data("no script 7"), false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto host = host_with(maphead, {one, two});
        ScriptMachine m;
        m.stopped = false;
        m.link_stack = c.stack;
        m.end_script = c.end_script;
        const auto got = end_section(m, host);
        EXPECT_EQ(got, c.yield);
        EXPECT_EQ(m.stopped, c.stopped);
        EXPECT_EQ(m.link_stack.size(), c.left);
        // The script and pc columns count only where the thread goes on; the zeros in the stopping
        // and failing rows are not expectations.
        if (got && !c.stopped) {
            EXPECT_EQ(m.script, c.script);
            EXPECT_EQ(m.pc, c.pc);
        }
    }
}

// SET_SCRIPT does not jump. It records script and map and pushes a handler entry, and the
// section's END_SECTION then runs section 254 of script 2 in the same frame.
TEST(LinkStack, SetScriptRunsItsHandlerWhenTheSectionEnds) {
    const Bytes handler_script = ScriptBuilder().section(254).raw({kLogged, 9}).end_section().build();
    auto host = host_with(empty_maphead(),
                          {ScriptBuilder().section(1).set_script(2, 40).end_section().build(), handler_script});
    auto m = started(host, 1, 1);
    ASSERT_TRUE(run_frame(host, m));
    EXPECT_EQ(m.end_script, 2);
    EXPECT_EQ(m.map_id, 40);
    EXPECT_EQ(host.calls_starting("check_script_map"), std::vector<std::string>{"check_script_map 40"});
    EXPECT_EQ(host.logs, std::vector<std::string>{"UNUSED (0x2e) at script 2 0x8 not modelled"});
    EXPECT_TRUE(m.stopped);

    host.script_map_error = "SET_SCRIPT names map 40 in map 12";
    m = started(host, 1, 1);
    EXPECT_EQ(run_frame(host, m).error().message, "SET_SCRIPT names map 40 in map 12");
    // The machine was started afresh, so the one entry comes from this run: the handler had
    // already been pushed when the map check failed.
    EXPECT_EQ(m.link_stack.size(), 1u);
}

// ---- Starting and stopping ----

TEST(Thread, StartSectionSetsUpTheThread) {
    auto host = host_with(empty_maphead(), {ScriptBuilder().section(0x105).end_section().build()});
    ScriptMachine m;
    // start_section copies this mode to saved_mode, from which it is restored when the thread
    // stops.
    m.state.pstats[0] = 2;
    m.wait = WaitState::Delay;
    m.routine_done = false;
    m.script_control = true;
    m.link_stack = {LinkEntry{}};
    start_section(m, host, 1, 0x105, 1);
    EXPECT_FALSE(m.stopped);
    EXPECT_EQ(m.wait, WaitState::Running);
    EXPECT_TRUE(m.routine_done);
    EXPECT_EQ(m.speaker, kTamer);
    EXPECT_EQ(m.section, 0x105);
    EXPECT_EQ(m.owner, 1);
    EXPECT_EQ(m.saved_mode, 2);
    EXPECT_FALSE(m.script_control);
    EXPECT_EQ(m.script, 1);
    EXPECT_EQ(m.pc, 8u);
    EXPECT_EQ(m.link_stack.size(), 1u);  // the link stack is not touched
    EXPECT_EQ(host.calls, std::vector<std::string>{"clear_script_requests"});

    // A missing section, a missing script and an empty MAPHEAD each leave the thread stopped.
    // Nothing is returned or logged, so callers have to look at stopped.
    for (const auto& [script, section] : {std::pair{1, 0x106}, std::pair{2, 0x105}, std::pair{0, 0x105}}) {
        start_section(m, host, static_cast<std::uint16_t>(script), static_cast<std::uint16_t>(section), 0);
        EXPECT_TRUE(m.stopped);
    }
    EXPECT_TRUE(host.logs.empty());
}

TEST(Thread, ScriptControlAndStop) {
    struct Case {
        const char* what;
        std::uint8_t owner;
        bool trigger44;
        bool turns;
    } cases[] = {
        {"started by talking", 1, false, true},
        {"talking, trigger 44 set", 1, true, false},
        {"not by talking", 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto host =
            host_with(empty_maphead(),
                      {ScriptBuilder().section(0x0207).raw({kControl, 0, 0, 0, kControl, 0, 0, 0, kStop}).build()});
        ScriptMachine m;
        m.state.pstats[0] = 1;
        // Trigger 44 suppresses the turn for one thread only: it is clear again afterwards, as the
        // check below shows for all rows.
        set_trigger(m.state, 44, c.trigger44);
        // The low byte of the section number names the actor that was talked to, so 0x0207 makes
        // actor 7 and actor 253 face each other.
        start_section(m, host, 1, 0x0207, c.owner);
        ASSERT_TRUE(run_frame(host, m));
        EXPECT_TRUE(m.stopped);
        // Two control opcodes, yet one turn: only the first takes control.
        if (c.turns)
            EXPECT_EQ(host.calls_starting("command_actor"),
                      (std::vector<std::string>{"command_actor 7 look_at 253", "command_actor 253 look_at 7"}));
        else
            EXPECT_TRUE(host.calls_starting("command_actor").empty());
        EXPECT_FALSE(trigger(m.state, 44));
        ASSERT_FALSE(host.logs.empty());
        // Two four-byte control instructions from offset 8 put the stop opcode at 0x10.
        EXPECT_EQ(host.logs.back(), "opcode 0x05 at 0x10 stops the script");
        // Stop: pstat 0 back, actors released, clock running again, dialogue cleared.
        EXPECT_EQ(m.state.pstats[0], 1);
        EXPECT_TRUE(m.state.game.clock.running);
        EXPECT_FALSE(m.script_control);
        const auto& calls = host.calls;
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "release_actors"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "clear_dialogue"), 1);
    }
}

TEST(Thread, ScriptControlStopsTheClockUntilTheThreadEnds) {
    auto host = host_with(empty_maphead(),
                          {ScriptBuilder().section(1).raw({kControl, 0, 0, 0}).delay(1).end_section().build()});
    auto m = started(host, 1, 1);
    // Set after starting, so that the zero found at the end must come from running and ending the
    // thread.
    m.keeper_section_set = 1;
    // The delay keeps the thread alive past this frame, which makes the state under script control
    // visible: mode 3 and a halted clock. The second frame ends the section and undoes both.
    ASSERT_TRUE(run_frame(host, m));
    EXPECT_TRUE(m.script_control);
    EXPECT_EQ(m.state.pstats[0], 3);
    EXPECT_FALSE(m.state.game.clock.running);
    ASSERT_TRUE(run_frame(host, m));
    EXPECT_TRUE(m.stopped);
    EXPECT_TRUE(m.state.game.clock.running);
    EXPECT_EQ(m.state.pstats[0], 0);
    EXPECT_EQ(m.keeper_section_set, 0);
    EXPECT_EQ(host.calls_starting("release_actors").size(), 1u);
}

TEST(Thread, QuietAndUnmodelledOpcodes) {
    const std::vector<std::uint8_t> quiet{17, 18, 107, 121, 252, 253};
    const std::vector<std::uint8_t> unmodelled{46, 84, 91, 92, 95, 109, 110, 111, 125};
    for (const bool logged : {false, true}) {
        for (std::uint8_t op : logged ? unmodelled : quiet) {
            SCOPED_TRACE(int{op});
            // Takes the length from the opcode table so that END_SECTION directly follows the
            // instruction. An opcode without a fixed length would throw here, so it cannot simply
            // be added to the lists.
            Bytes code(script::fixed_length(op).value(), 0);
            code[0] = op;
            auto host = host_with(empty_maphead(), {ScriptBuilder().section(1).raw(code).end_section().build()});
            auto m = started(host, 1, 1);
            ASSERT_TRUE(run_frame(host, m));
            EXPECT_TRUE(m.stopped);
            std::vector<std::string> expected;
            if (logged)
                expected.push_back(
                    fmt::format("{} (0x{:02x}) at script 1 0x8 not modelled", script::opcode_name(op), op));
            EXPECT_EQ(host.logs, expected);
        }
    }
}

TEST(Thread, EveryStopOpcodeStops) {
    for (int op = 0; op < 256; ++op) {
        const auto code = static_cast<std::uint8_t>(op);
        if (!script::is_stop(code)) continue;
        SCOPED_TRACE(op);
        // Stop opcodes without a fixed length are given a single byte, which is enough because the
        // opcode stops the thread without needing operands.
        Bytes instr(script::fixed_length(code).value_or(1), 0);
        instr[0] = code;
        auto host = host_with(empty_maphead(), {ScriptBuilder().section(1).raw(instr).raw({kLogged, 0}).build()});
        auto m = started(host, 1, 1);
        EXPECT_EQ(step(host, m), Yield::EndFrame);
        EXPECT_TRUE(m.stopped);
        EXPECT_EQ(host.logs, std::vector<std::string>{fmt::format("opcode 0x{:02x} at 0x8 stops the script", op)});
    }
}

// ---- The host of the set-up scripts ----

TEST(SecondHost, RunsWithoutAScene) {
    ScriptBuilder b;
    b.section(55)
        .label("start")
        .raw({kControl, 0, 0, 0})
        .set_selection({"first", "second"})
        .label("second")
        .raw({kStop})
        .label("first")
        .raw({script::DELAY, 0, 3, 0})
        .end_section();
    const Bytes maphead = empty_maphead();
    std::vector<Bytes> dg = {Bytes{0, 0, 0xff, 0xff}, b.build()};
    const ScriptTable table{maphead, dg};
    RecordingHost host(maphead, dg);
    ScriptMachine m;
    // The host serves only to start the thread; run_frame_alt below is given the machine and the
    // table alone.
    start_section(m, host, 1, 55, 0);

    auto got = run_frame_alt(m, table, 2);  // the selection, then its first target and the delay
    ASSERT_TRUE(got) << got.error().message;
    // With no scene to answer it, the selection takes its first target at once. The 2 is its
    // target count and start + 6 its saved address: four bytes of control, then opcode and count.
    // Both survive the later calls. The delay still reads 3, as it is not reduced in the call that
    // sets it.
    EXPECT_EQ(*got, (AltFrameResult{WaitState::Delay, 2, 3, b.offset_of("start") + 6u}));
    got = run_frame_alt(m, table, 2);
    EXPECT_EQ(got->wait, WaitState::Delay);
    EXPECT_EQ(got->delay, 1);
    // Only 1 is left of the delay, so 5000 overshoots; the remainder ends at 0, not below, and the
    // section runs to its end in the same call.
    got = run_frame_alt(m, table, 5000);
    EXPECT_EQ(*got, (AltFrameResult{WaitState::Running, 2, 0, b.offset_of("start") + 6u}));
    EXPECT_TRUE(m.stopped);
    EXPECT_TRUE(m.state.game.clock.running);
}

TEST(SecondHost, SkipsTheSceneWaitsAndStepsAlone) {
    const Bytes maphead = ScriptBuilder().section(238).raw({kNop}).raw({kLogged, 0}).end_section().build();
    const std::vector<Bytes> dg = {Bytes{0, 0, 0xff, 0xff}};
    const ScriptTable table{maphead, dg};
    // These three waits hold a thread in run_frame. Here they are dropped and the section runs
    // through to its end.
    for (WaitState w : {WaitState::HostRoutine, WaitState::Warp, WaitState::InBattle}) {
        RecordingHost host(maphead, dg);
        ScriptMachine m;
        start_section(m, host, 0, 238, 0);
        m.wait = w;
        ASSERT_TRUE(run_frame_alt(m, table, 1));
        EXPECT_TRUE(m.stopped);
    }
    RecordingHost host(maphead, dg);
    ScriptMachine m;
    start_section(m, host, 0, 238, 0);
    EXPECT_EQ(step_alt(m, table), Yield::Next);
    EXPECT_EQ(step_alt(m, table), Yield::Next);
    EXPECT_EQ(step_alt(m, table), Yield::EndFrame);
    EXPECT_TRUE(m.stopped);
}

}  // namespace
}  // namespace kq::vm

namespace kq::vm {
namespace {

TEST(ScriptValues, TriggersAndOperandsStayInBounds) {
    State s;
    for (std::uint32_t n : {0u, 7u, 8u, 44u, 799u}) {
        set_trigger(s, n, true);
        EXPECT_TRUE(trigger(s, n)) << n;
    }
    // Triggers are packed eight to a byte, lowest bit first: 0 and 7 give 0x81 in byte 0, 8 is bit
    // 0 of byte 1, and 799 is bit 7 of byte 99, the last one.
    EXPECT_EQ(s.triggers[0], 0x81);
    EXPECT_EQ(s.triggers[1], 0x01);
    EXPECT_EQ(s.triggers[99], 0x80);
    const auto before = s.triggers;
    // Numbers from 800 up are ignored on writing and read as false, so the array must come out
    // unchanged.
    set_trigger(s, 800, true);
    set_trigger(s, 0xffffffffu, true);
    EXPECT_EQ(s.triggers, before);
    EXPECT_FALSE(trigger(s, 800));
    set_trigger(s, 7, false);
    EXPECT_EQ(s.triggers[0], 0x01);

    // The 32-bit operand starts at offset 2 and is little-endian and signed, so fe ff ff ff reads
    // as -2. A read that does not fit entirely gives 0, not a partial value: the word at 5 has one
    // byte present, and the three-byte instruction below holds a 1 that is not returned.
    const Bytes instr = {42, 0, 0xfe, 0xff, 0xff, 0xff};
    EXPECT_EQ(operand_i32(instr), -2);
    EXPECT_EQ(operand_u16(instr, 4), 0xffff);
    EXPECT_EQ(operand_u16(instr, 5), 0);  // past the instruction
    EXPECT_EQ(operand_u8(instr, 6), 0);
    EXPECT_EQ(operand_i32(Bytes{42, 0, 1}), 0);
}

}  // namespace
}  // namespace kq::vm
