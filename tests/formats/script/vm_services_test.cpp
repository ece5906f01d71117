// The services of the scene's wait states: the end of a battle, forgotten
// moves, medals, the shop counter and the discard chooser.

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

#include "formats/script/script.hpp"
#include "formats/script/vm.hpp"
#include "support/cup_builder.hpp"
#include "support/psx_rng.hpp"
#include "support/recording_host.hpp"
#include "support/script_builder.hpp"

namespace kq::vm {
namespace {

using test::Bytes;
using test::RecordingHost;
using test::ScriptBuilder;
using namespace kq::script;

// The value tells where the thread ended up: 1 and 2 come from the MAPHEAD sections 1246 and 1251,
// and 9 from the DG section after the code under test.
constexpr std::uint8_t kMark = 101;  // the pstat the sections below write

// MAPHEAD with the text sections 1240 (lines 0..7) and 1243 (lines 0..5),
// whose line k's text lies at 0x100 + k (0x200 + k), the counters' text
// sections 1220..1238 (`ScriptBuilder::text_section`), and the code sections
// 1246 (mark 1) and 1251 (mark 2), each present only when asked for.
Bytes maphead(bool texts = true, bool lost = true, bool skyrel = true) {
    // The flags leave out parts so that a test can see what a routine does without them: the
    // texts, the section after a lost battle, or the section after a Skyrel flight.
    ScriptBuilder b;
    if (texts) {
        b.section(1240);
        for (std::uint16_t k = 0; k < 8; ++k) b.u16(0).u16(0x100 - 2 + k);
        b.section(1243);
        for (std::uint16_t k = 0; k < 6; ++k) b.u16(0).u16(0x200 - 2 + k);
    }
    if (texts) {
        for (std::uint16_t id = 1220; id <= 1238; ++id) b.text_section(id);
    }
    if (lost) b.section(1246).raw({SET_PSTAT, 0, kMark, 1}).end_section();
    if (skyrel) b.section(1251).raw({SET_PSTAT, 0, kMark, 2}).end_section();
    return b.build();
}

// DG script 1, section 1: `code`, then mark 9 and the end.
RecordingHost host_for(const Bytes& code, Bytes head = maphead()) {
    // `code` may be empty; the section then only writes mark 9. That is used by tests which set
    // the wait state by hand or call a service directly.
    ScriptBuilder b;
    b.section(1).raw(code).raw({SET_PSTAT, 0, kMark, 9}).end_section();
    return RecordingHost(std::move(head), {Bytes{0, 0, 0xff, 0xff}, b.build()});
}

// The state is copied in, so one State can start several threads and stays unchanged for
// comparisons, as with the equipped moves in the forget tests.
ScriptMachine started(RecordingHost& host, State state = {}) {
    ScriptMachine m;
    m.state = std::move(state);
    start_section(m, host, 1, 1, 0);
    EXPECT_FALSE(m.stopped);
    return m;
}

// A failed frame is reported with its error message, but the assertion returns only from here and
// the calling test goes on. Tests that expect an error call run_frame themselves.
void frame(RecordingHost& host, ScriptMachine& m) {
    const auto f = run_frame(host, m);
    ASSERT_TRUE(f) << f.error().message;
}

// ---- The end of a battle ----

// A thread waiting for the battle of START_BATTLE.
ScriptMachine in_battle(RecordingHost& host, State state) {
    // Runs the one frame that carries out START_BATTLE. The thread is then parked behind that
    // instruction, so resuming it leads to mark 9 unless the outcome sends it elsewhere.
    auto m = started(host, std::move(state));
    frame(host, m);
    EXPECT_EQ(m.wait, WaitState::InBattle);
    return m;
}

TEST(ResumeAfterBattle, Lost) {
    State s;
    // One life left, so this loss is the last one and also sets the lifetime to 0. The second run
    // below has three lives and keeps its lifetime of 200.
    s.game.partner.lives = 1;
    s.game.partner.lifetime = 200;
    s.game.inventory.size = 12;
    for (std::size_t i = 0; i < 10; ++i) {
        s.game.inventory.types[i] = static_cast<std::uint8_t>(i + 1);
        // An amount of 1 makes each item taken empty its slot, so the filled slots can be counted
        // afterwards: 10 minus 3 leaves 7.
        s.game.inventory.amounts[i] = 1;
    }
    auto host = host_for({START_BATTLE, 0});
    auto m = in_battle(host, s);
    ASSERT_TRUE(resume_after_battle(m, host, kOutcomeLost));
    // Pstat 255 carries the result to the scripts: 255 for a loss, 0 for a flight and 1 for a win
    // or a draw.
    EXPECT_EQ(m.state.pstats[255], 255);
    EXPECT_EQ(m.state.pstats[200], 3);  // 10 filled slots: 10 * 15 / 50 items taken
    std::size_t left = 0;
    for (std::size_t i = 0; i < 10; ++i) left += m.state.game.inventory.types[i] != game_state::kEmptySlot;
    EXPECT_EQ(left, 7u);
    EXPECT_EQ(m.state.game.partner.lives, 0);
    EXPECT_EQ(m.state.game.partner.lifetime, 0);  // the last life was lost
    EXPECT_EQ(m.wait, WaitState::Running);
    // The thread has been moved to MAPHEAD, which is script 0, but nothing has run there yet; the
    // next frame does that. The mark then reads 1 and not 9, so the DG section is not continued.
    EXPECT_EQ(m.script, 0);
    frame(host, m);
    EXPECT_EQ(m.state.pstats[kMark], 1);  // MAPHEAD section 1246

    // The first thread worked on a copy, so `s` still has its full inventory and its lifetime;
    // only the lives change.
    s.game.partner.lives = 3;
    auto host3 = host_for({START_BATTLE, 0});
    auto m3 = in_battle(host3, s);
    ASSERT_TRUE(resume_after_battle(m3, host3, kOutcomeLost));
    EXPECT_EQ(m3.state.game.partner.lives, 2);
    EXPECT_EQ(m3.state.game.partner.lifetime, 200);

    // MAPHEAD without section 1246: the service returns an error naming the section instead of
    // letting the thread run on.
    auto bare = host_for({START_BATTLE, 0}, maphead(true, false));
    auto m4 = in_battle(bare, s);
    const auto failed = resume_after_battle(m4, bare, kOutcomeLost);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "script 0 has no section 1246");
}

TEST(ResumeAfterBattle, Fled) {
    State s;
    // Four different numbers, so that each use can be recognized: the flight leads back to screen
    // 12 by exit 7, and exit 4 then becomes the previous exit. The old previous exit has to be
    // read before it is overwritten, or the warp would use 4.
    s.game.trail = {.screen = 30, .previous_screen = 12, .exit = 4, .previous_exit = 7};
    s.game.battles_fled = 2;
    auto host = host_for({START_BATTLE, 0});
    auto m = in_battle(host, s);
    ASSERT_TRUE(resume_after_battle(m, host, kOutcomeFled));
    EXPECT_EQ(m.state.pstats[255], 0);
    EXPECT_EQ(m.state.game.battles_fled, 3);
    EXPECT_EQ(m.wait, WaitState::Warp);
    EXPECT_EQ(m.wait_arg, 12);
    EXPECT_EQ(m.delay & 0xFF, 7);                    // the old previous exit
    EXPECT_EQ(m.state.game.trail.previous_exit, 4);  // then the exit
    // Like TELEPORT, the flight pushes section 255 as its return, as it has no section of its own
    // to name.
    EXPECT_EQ(m.link_stack.back(), (LinkEntry{LinkKind::ReturnSection, 255, 0, 0}));

    // The counter of fled battles is capped at 9999.
    s.game.battles_fled = 9999;
    auto m2 = in_battle(host, s);
    ASSERT_TRUE(resume_after_battle(m2, host, kOutcomeFled));
    EXPECT_EQ(m2.state.game.battles_fled, 9999);

    // A full link stack fails before the warp waits.
    auto m3 = in_battle(host, s);
    // No room for the return entry. The error must come before the thread enters the warp wait and
    // before the trail changes, so the previous exit is still 7 below.
    m3.link_stack.assign(kLinkStackDepth, LinkEntry{});
    const auto failed = resume_after_battle(m3, host, kOutcomeFled);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "script stack overflow");
    EXPECT_EQ(m3.wait, WaitState::Running);
    EXPECT_EQ(m3.state.game.trail.previous_exit, 7);
}

TEST(ResumeAfterBattle, WonOrDrawn) {
    // Only the lost and fled outcomes are special; 2, 3 and even 7 count as won. Trigger 1 decides
    // what follows: clear, the camera returns and the thread waits; set, NPC slots 2 to 9 are
    // stopped and the thread runs on at once.
    struct Case {
        const char* what;
        std::uint8_t outcome;
        bool trigger1;
        bool tamer_in_scene;
        std::vector<std::string> calls;
        WaitState wait;
    } cases[] = {
        {"won: the camera goes back to the tamer", 2, false, true, {"follow_camera 0 10"}, WaitState::Actor},
        {"a draw counts as won", 3, false, true, {"follow_camera 0 10"}, WaitState::Actor},
        {"any other value too", 7, false, true, {"follow_camera 0 10"}, WaitState::Actor},
        {"no tamer: no camera, but the wait", 2, false, false, {}, WaitState::Actor},
        {"trigger 1: the NPCs stop instead",
         2,
         true,
         true,
         {"stop_npc_motion 2", "stop_npc_motion 3", "stop_npc_motion 4", "stop_npc_motion 5", "stop_npc_motion 6",
          "stop_npc_motion 7", "stop_npc_motion 8", "stop_npc_motion 9"},
         WaitState::Running},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State s;
        set_trigger(s, 1, c.trigger1);
        auto host = host_for({START_BATTLE, 0});
        // Without the tamer there is nobody to follow, so no camera call is made, yet the thread
        // still enters the same wait.
        if (!c.tamer_in_scene) host.actors.erase(kTamer);
        auto m = in_battle(host, s);
        // Drops the calls made up to the battle, so the comparison sees only those of the resume.
        host.calls.clear();
        ASSERT_TRUE(resume_after_battle(m, host, c.outcome));
        EXPECT_EQ(m.state.pstats[255], 1);
        EXPECT_EQ(host.calls, c.calls);
        EXPECT_EQ(m.wait, c.wait);
        if (c.wait == WaitState::Actor) {
            // 200 is the code with which WAIT_FOR_ENTITY waits for the camera.
            EXPECT_EQ(m.wait_arg, 200);
        }
        // The motion rules come on with the camera already at rest, so the wait ends in the next
        // frame and the thread reaches mark 9. The row with trigger 1 is not waiting and gets
        // there in the same frame.
        host.motion_rules = true;
        host.motion.camera = false;  // the camera is back
        frame(host, m);
        EXPECT_EQ(m.state.pstats[kMark], 9);
    }
}

// ---- Forgotten moves ----

void learn(State& s, std::initializer_list<std::uint8_t> moves) {
    // learn_move may add more than the number given, since some moves come with a partner move, so
    // a list can end up longer than the one passed in.
    for (const std::uint8_t n : moves) learn_move(s, n);
}

TEST(ForgetMoves, AMoveAndItsPairGoWithTheirSlot) {
    State s;
    learn(s, {48, 3});  // 48 comes with 44: the list is 3, 44, 48
    s.game.partner.kind = 5;
    // Slots 1 and 2 both hold the move that will be forgotten. Only the first of them is emptied
    // to 255; the second keeps its code.
    s.game.partner.moves = {47, 48, 48, 255};        // codes 47 and 48: ids 1 and 2 of the kind's techniques
    s.game.rng = test::rng_state_for_value(0x7fff);  // the last of the list: 48
    partner::TechniqueRecord record;
    // Links the kind's technique ids to moves: id 1 is move 20 and id 2 is move 48. Code 48 in a
    // slot thus means id 2, which happens to be move 48 as well.
    record.bytes[1] = 20;
    record.bytes[2] = 48;
    auto host = host_for({});
    host.techniques[5] = record;
    auto m = started(host, s);
    testing::internal::CaptureStdout();
    // Called directly, so the number to forget is not worked out first; one call forgets one move,
    // shows its text and puts the thread into the wait.
    ASSERT_TRUE(forget_move(m, host));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "script: lostAllLives: move 0x30 forgotten\n");
    EXPECT_EQ(m.state.pstats[243], 48);
    // Three moves were learned in effect (3, 44 and 48), and only bit 3 is left.
    EXPECT_EQ(learned_set(m.state), std::uint64_t{1} << 3);                                  // 44 went with 48
    EXPECT_EQ(m.state.game.partner.moves, (std::array<std::uint8_t, 4>{47, 255, 48, 255}));  // the first slot only
    EXPECT_EQ(m.wait, WaitState::ForgetMoves);
    EXPECT_EQ(m.speaker, kNobody);
    EXPECT_EQ(host.calls_starting("show_text"), std::vector<std::string>{"show_text 0 0x107 255"});

    // The set-up host's twin keeps the equipped moves and prints nothing.
    State t;
    learn(t, {1, 2, 3});  // three moves at tamer level 0: one to forget
    t.game.partner.kind = 5;
    t.game.partner.moves = {47, 48, 49, 255};
    // Each equipped code now stands for one of the learned moves. Whichever of the three is
    // picked, a slot would have to change if this path cleared slots, so the comparison at the end
    // does not depend on the random choice.
    record.bytes[1] = 1;
    record.bytes[2] = 2;
    record.bytes[3] = 3;
    auto quiet = host_for({CALL_ROUTINE, 47});
    quiet.techniques[5] = record;
    auto m2 = started(quiet, t);
    testing::internal::CaptureStdout();
    // Routine 47 runs on the script set alone here, without the recording host. One move is still
    // forgotten, 3 down to 2.
    ASSERT_TRUE(run_frame_alt(m2, quiet.scripts(), 1));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(learned_move_count(m2.state), 2u);
    EXPECT_EQ(m2.state.game.partner.moves, t.game.partner.moves);
}

TEST(ForgetMoves, ThreeMovesShowThreeTexts) {
    State s;
    for (std::uint8_t n = 0; n < 15; ++n) learn_move(s, n);  // 15 moves at tamer level 0: three to forget
    auto host = host_for({CALL_ROUTINE, 47});
    auto m = started(host, s);
    testing::internal::CaptureStdout();
    // The routine stores how many moves must go in pstat 244 and forgets the first one at once.
    // Each later frame that finds the box closed counts down and forgets the next: 3, 2, 1.
    frame(host, m);
    EXPECT_EQ(m.state.pstats[244], 3);
    frame(host, m);
    EXPECT_EQ(m.state.pstats[244], 2);
    frame(host, m);
    EXPECT_EQ(m.state.pstats[244], 1);
    EXPECT_EQ(host.calls_starting("clear_dialogue").size(), 0u);
    // The count runs out here. The wait clears the dialogue, and in the same frame the thread
    // writes its mark and ends, which clears it a second time.
    frame(host, m);  // the third box closes: the thread runs on
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(host.calls_starting("show_text").size(), 3u);
    // 15 moves less three; none of those picked took a partner move along.
    EXPECT_EQ(learned_move_count(m.state), 12u);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
    EXPECT_EQ(host.calls_starting("clear_dialogue").size(), 2u);  // the wait's end and the thread's
    EXPECT_EQ(m.state.pstats[kMark], 9);
    EXPECT_TRUE(m.stopped);

    // While the box stays open the wait goes on.
    auto waiting = host_for({CALL_ROUTINE, 47});
    // The host now reports the box as still open, so neither the count nor the wait state may
    // change however many frames run.
    waiting.box_done = false;
    auto m2 = started(waiting, s);
    testing::internal::CaptureStdout();
    frame(waiting, m2);
    frame(waiting, m2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(m2.wait, WaitState::ForgetMoves);
    EXPECT_EQ(m2.state.pstats[244], 3);

    // A count beyond the moves left ends the wait with nothing to forget.
    auto empty = host_for({});
    auto m4 = started(empty, State{});
    // The wait is set by hand with a count of 2 but no learned moves. The service must stop there
    // and not look for a move to pick, so no text is shown and the thread goes on.
    m4.wait = WaitState::ForgetMoves;
    m4.state.pstats[244] = 2;
    testing::internal::CaptureStdout();
    frame(empty, m4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(empty.calls_starting("show_text").empty());
    EXPECT_EQ(m4.state.pstats[kMark], 9);

    // Without its text the routine fails.
    auto bare = host_for({CALL_ROUTINE, 47}, maphead(false));
    auto m3 = started(bare, s);
    testing::internal::CaptureStdout();
    const auto failed = run_frame(bare, m3);
    // The capture has to be ended before the assertions: gtest allows one capture of stdout at a
    // time, and a failing ASSERT would leave this one open for the next test.
    testing::internal::GetCapturedStdout();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "MAPHEAD has no section 0x4d8");
}

TEST(Medals, TheWaitEndsWhenNoMedalIsDue) {
    State s;
    // Medals 0 and 1 are both earned, but the check stops at medal 0 once it
    // is given.
    for (std::uint32_t t = 15; t <= 25; ++t) set_trigger(s, t, true);
    auto host = host_for({CALL_ROUTINE, 22});
    // The box stays open over two frames, which must not give the medal again or end the wait.
    host.box_done = false;
    auto m = started(host, s);
    testing::internal::CaptureStdout();
    frame(host, m);
    frame(host, m);
    EXPECT_EQ(m.wait, WaitState::Medals);  // the box is still open
    host.box_done = true;
    frame(host, m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "script: Medal: 0 (medal 0x0)\n");
    EXPECT_EQ(host.calls_starting("show_text"), std::vector<std::string>{"show_text 0 0x200 255"});
    EXPECT_EQ(host.calls_starting("clear_dialogue").size(), 2u);  // the wait's end and the thread's
    EXPECT_EQ(m.state.pstats[kMark], 9);
}

// ---- The shop counter ----

TEST(ShopCounters, TheCountersTheThreadOpens) {
    // The routine number and the triggers together choose the counter: routine 8 becomes Recycle
    // with trigger 3, and routine 14 has three forms depending on triggers 3 and 4. A view_section
    // of 0 means the counter has none.
    struct Case {
        const char* what;
        std::uint8_t routine;
        std::vector<std::uint32_t> triggers;
        shop::ShopKind kind;
        std::uint16_t section, view_section;
        std::uint8_t card_mode = shop::kNoCardMode;
    } cases[] = {
        {"Merit", 1, {}, shop::ShopKind::Merit, 1236, 1224},
        {"Kepra", 2, {}, shop::ShopKind::Kepra, 1238, 0},
        {"Buy", 8, {}, shop::ShopKind::Buy, 1224, 1224},
        {"Recycle", 8, {3}, shop::ShopKind::Recycle, 1224, 1224},
        {"Jukebox", 9, {}, shop::ShopKind::Jukebox, 1238, 0},
        {"Skyrel", 10, {}, shop::ShopKind::Skyrel, 1238, 1224},
        {"Keeper", 11, {}, shop::ShopKind::Keeper, 1237, 0},
        {"the album sale", 14, {3, 4}, shop::ShopKind::CardSell, 1235, 1230, shop::kAlbumSale},
        {"the card of the day", 14, {4}, shop::ShopKind::CardBuy, 1235, 1230, shop::kCardOfTheDay},
        {"a card pack", 14, {}, shop::ShopKind::CardBuy, 1235, 1230, shop::kCardPack},
        {"the schedule", 18, {}, shop::ShopKind::Schedule, 1240, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State s;
        // Becomes the owner of the counter. The NPC's type, 130 here, is looked up through
        // npc_types below.
        s.pstats[254] = 6;  // the shopkeeper, an NPC of type 130
        s.pstats[249] = 1;  // the Kepra page
        // The triggers of the row are set along with trigger 9, which only the Kepra row checks,
        // as the middle flag of its page.
        for (const std::uint32_t t : c.triggers) set_trigger(s, t, true);
        set_trigger(s, 9, true);  // the second trade of page 1
        auto host = host_for({CALL_ROUTINE, c.routine});
        // The host offers goods, prices, songs and cups to all rows, so the checks below also
        // prove that a counter takes only the data of its own kind and leaves the rest empty.
        host.npc_types = {{6, 130}};
        host.goods = {1, 2, 3};
        host.prices = {4, 5, 6, 7};
        host.songs = {29, 0, 29, 1};
        host.class_prices = {10, 20, 30, 40, 50};
        // 180 bytes are 30 days of six entries, and 0xff marks an entry without a cup. With no cup
        // data at all the schedule would not open and would log a line.
        host.cups = Bytes(180, 0xff);
        auto m = started(host, s);
        frame(host, m);
        // The counter is read through m.shop below, so the test has to stop here if none was
        // opened.
        ASSERT_EQ(m.wait, WaitState::Shop);
        ASSERT_TRUE(m.shop);
        const shop::ShopCounter& counter = *m.shop;
        EXPECT_EQ(counter.kind, c.kind);
        EXPECT_EQ(counter.section, c.section);
        EXPECT_EQ(counter.view_section, c.view_section);
        EXPECT_EQ(counter.owner, 6);
        EXPECT_EQ(counter.card_mode, c.card_mode);
        EXPECT_EQ(counter.merit_mode, c.routine == 1);
        EXPECT_EQ(counter.recycle, c.kind == shop::ShopKind::Recycle);
        EXPECT_EQ(counter.log.kind, shop::kNoLog);
        EXPECT_EQ(counter.step, 0);
        EXPECT_EQ(counter.wait, shop::kWaitNone);
        EXPECT_EQ(counter.catalog, (c.routine == 1 || c.routine == 8 ? Bytes{1, 2, 3} : Bytes{}));
        EXPECT_EQ(counter.cards, (c.routine == 1 || c.routine == 14 ? Bytes{4, 5, 6, 7} : Bytes{}));
        EXPECT_EQ(counter.card_prices,
                  (c.routine == 14 ? std::array<std::int32_t, 5>{10, 20, 30, 40, 50} : std::array<std::int32_t, 5>{}));
        EXPECT_EQ(counter.songs, (c.routine == 9 ? Bytes{29, 0, 29, 1} : Bytes{}));
        EXPECT_EQ(counter.schedule.has_value(), c.routine == 18);
        EXPECT_EQ(counter.registration.has_value(), c.routine == 18);
        if (c.routine == 2) {
            EXPECT_EQ(counter.page, 1);
            EXPECT_EQ(counter.page_flags, (std::array<std::uint8_t, 3>{0, 1, 0}));  // triggers 8, 9, 10
            // The page is read once and the pstat reset to 255, so a page asked for here does not
            // carry over to a later visit.
            EXPECT_EQ(m.state.pstats[249], 255);
        }
        if (c.routine == 9) {
            ASSERT_TRUE(counter.list);
            // Songs are pairs of a cue and a flag, so four bytes make two rows, 0 and 1.
            EXPECT_EQ(counter.list->entries, (std::vector<std::uint16_t>{0, 1}));
            EXPECT_EQ(counter.song, shop::kNoSong);  // no music plays
        }
        EXPECT_TRUE(host.logs.empty());  // no "not modelled" line
    }
}

TEST(ShopCounters, TheCardCountersSectionAndTheSongPlaying) {
    {
        SCOPED_TRACE("routine 15 picks the card counter's section, 16 drops it");
        State s;
        s.pstats[254] = 6;
        // Routine 15 does not end the frame, so the counter of routine 14 opens in the same one.
        // NPC type 153 leads to section 1221; without the choice, or after routine 16 dropped it,
        // the section is 1230.
        auto host = host_for({CALL_ROUTINE, 15, CALL_ROUTINE, 14});
        host.npc_types = {{6, 153}};
        auto m = started(host, s);
        frame(host, m);
        ASSERT_TRUE(m.shop);
        EXPECT_EQ(m.shop->view_section, 1221);
        auto h2 = host_for({CALL_ROUTINE, 15, CALL_ROUTINE, 16, CALL_ROUTINE, 14});
        h2.npc_types = {{6, 153}};
        auto m2 = started(h2, s);
        frame(h2, m2);
        ASSERT_TRUE(m2.shop);
        EXPECT_EQ(m2.shop->view_section, 1230);
    }
    // The song playing is found among the songs by its cue (kind 0 at
    // 10:00: the song with flag 0).
    struct Case {
        std::size_t row;
        std::uint8_t top, cursor;
    } cases[] = {{2, 0, 2}, {5, 0, 5}, {9, 4, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        State s;
        s.pstats[245] = 0;
        s.game.clock.hour = 10;
        auto host = host_for({CALL_ROUTINE, 9});
        // Twelve pairs that match neither the cue nor the flag; only the pair of the row under
        // test, at bytes 2 * row and 2 * row + 1, is changed to cue 30 with flag 0.
        host.songs.assign(24, 1);
        host.songs[2 * c.row] = 30;
        host.songs[2 * c.row + 1] = 0;
        host.playing = 30;
        auto m = started(host, s);
        frame(host, m);
        ASSERT_TRUE(m.shop);
        EXPECT_EQ(m.shop->song, c.row);
        // Both fields start at the same row, so the song already playing counts as the one
        // applied.
        EXPECT_EQ(m.shop->song_applied, c.row);
        EXPECT_EQ(m.shop->list->top, c.top);
        EXPECT_EQ(m.shop->list->cursor, c.cursor);
    }
}

TEST(ShopCounters, TheScheduleNeedsCupData) {
    auto host = host_for({CALL_ROUTINE, 18});
    auto m = started(host);
    // Nothing opens and no wait starts: the thread reports the lack of data and reaches its mark
    // in this same frame.
    frame(host, m);
    EXPECT_FALSE(m.shop);
    EXPECT_EQ(host.logs, std::vector<std::string>{"tournament schedule: no cup data"});
    EXPECT_EQ(m.state.pstats[kMark], 9);

    // With a registration standing (trigger 37) nothing is asked.
    State s;
    // This host has no cup data either, yet nothing is logged, so the trigger is tested before the
    // data is looked at.
    set_trigger(s, 37, true);
    auto h2 = host_for({CALL_ROUTINE, 18});
    auto m2 = started(h2, s);
    frame(h2, m2);
    EXPECT_TRUE(h2.logs.empty());
    EXPECT_EQ(m2.state.pstats[kMark], 9);
}

// A thread whose counter runs frame by frame on the host's answers and the
// pad words given, one a frame.
struct CounterRun {
    // The thread is started on this member after the struct has been built, so that host and
    // thread stay together over several runs.
    RecordingHost host;
    ScriptMachine m;

    void run(std::initializer_list<std::uint16_t> pads) {
        for (const std::uint16_t pad : pads) {
            // A pad word lasts one frame and is then cleared, so a press is not seen twice. Only
            // new presses are given; `held` is left alone.
            host.pressed = pad;
            frame(host, m);
            host.pressed = 0;
        }
    }
};

TEST(ShopCounters, ARunThroughTheMachine) {
    {
        SCOPED_TRACE("three of item 0x26 bought at 90: the deal's line");
        State s;
        s.game.money = 1000;
        s.game.inventory.size = 10;
        // Trigger 384 plus the item number puts an item on sale, here 0x26. It is still set after
        // the deal, so buying does not use up the stock.
        set_trigger(s, 384 + 0x26, true);
        CounterRun r{host_for({CALL_ROUTINE, 8})};
        // The goods are records of 12 bytes indexed by item number, with the price at the start;
        // 48 records are enough to hold item 0x26.
        r.host.goods.assign(12 * 0x30, 0);
        r.host.goods[12 * 0x26] = 90;
        r.m = started(r.host, s);
        // The zeros let the counter open its lists and boxes. The first 0x40 picks the item, the
        // two 0x1000 take the amount to three, and the last 0x40 buys: 1000 - 3 * 90 = 730.
        r.run({0, 0, 0, 0, 0x40, 0x1000, 0x1000, 0x40});
        EXPECT_EQ(r.host.logs, std::vector<std::string>{"shop: Buy 3 x item 0x26, money now 730"});
        EXPECT_EQ(r.m.state.game.money, 730);
        EXPECT_EQ(r.m.state.game.inventory.count_of(0x26), 3);
        EXPECT_TRUE(trigger(r.m.state, 384 + 0x26));  // the stock stays
        // Choosing row 2 of the menu leaves the counter. The log stays at one entry, so closing
        // does not report the deal again.
        r.host.answer = {AnswerKind::Chosen, 2};
        r.run({0, 0, 0});
        EXPECT_FALSE(r.m.shop);
        EXPECT_EQ(r.m.state.pstats[kMark], 9);
        EXPECT_EQ(r.host.logs.size(), 1u);
    }
    {
        SCOPED_TRACE("Kepra page 1 row 2 sets trigger 10, and 14 once 5..13 are all set");
        for (const bool others : {false, true}) {
            State s;
            s.pstats[249] = 1;
            s.game.inventory.size = 10;
            s.game.inventory.types[0] = 17;
            s.game.inventory.amounts[0] = 1;
            // Trigger 10 is left clear in both runs, as it belongs to the trade being made: page 1
            // covers triggers 8 to 10, and row 2 is the last. With `others` true it is the only
            // one missing from 5 to 13.
            for (std::uint32_t t = 5; t <= 13; ++t) set_trigger(s, t, others && t != 10);
            CounterRun r{host_for({CALL_ROUTINE, 2})};
            r.m = started(r.host, s);
            // Two presses of Down reach row 2, and 0x40 takes the trade.
            r.run({0, 0, 0, 0x4000, 0x4000, 0x40, 0, 0, 0, 0});
            EXPECT_FALSE(r.m.shop);
            EXPECT_TRUE(trigger(r.m.state, 10));
            EXPECT_EQ(trigger(r.m.state, 14), others);
            // The 14 here is an item number and has nothing to do with trigger 14 above: item 17
            // is handed over and item 14 received.
            EXPECT_EQ(r.m.state.game.inventory.count_of(14), 1);
            EXPECT_EQ(r.m.state.game.inventory.count_of(17), 0);
            EXPECT_EQ(r.m.state.pstats[kMark], 9);
        }
    }
    {
        SCOPED_TRACE("a paid flight: pstats 247 and 248, then section 1251");
        State s;
        s.game.money = 1200;
        set_trigger(s, 190, true);  // the second route: map 70, exit 9
        CounterRun r{host_for({CALL_ROUTINE, 10})};
        r.m = started(r.host, s);
        // One press of Cross without moving the cursor takes the route opened by trigger 190. The
        // flight costs 1000 of the 1200.
        r.run({0, 0, 0, 0x40, 0, 0, 0});
        EXPECT_FALSE(r.m.shop);
        EXPECT_EQ(r.m.state.game.money, 200);
        EXPECT_EQ(r.m.state.pstats[247], 70);
        EXPECT_EQ(r.m.state.pstats[248], 9);
        // Mark 2 shows that the thread went to MAPHEAD section 1251 and did not return to the code
        // behind the routine.
        EXPECT_EQ(r.m.state.pstats[kMark], 2);
        EXPECT_EQ(r.host.logs, std::vector<std::string>{"Skyrel: to map 70 exit 9"});
    }
}

// DG script 1 with section 1 (routine 18, then mark 9) and its cups in
// section 10: cup 0 takes kind 9, cup 1 asks for five met kinds, cup 2's
// second list holds kind 9.
RecordingHost schedule_host() {
    ScriptBuilder b;
    b.section(1).raw({CALL_ROUTINE, 18}).raw({SET_PSTAT, 0, kMark, 9}).end_section();
    // The cups are written into the same script that calls the routine, so the schedule is read
    // from the script the thread is running.
    test::cup_section(
        b, {test::CupSpec{0, {}, {9}, {}, std::nullopt}, test::CupSpec{0, {5, 0, 0, 0, 0}, {9}, {}, Bytes{1, 2}},
            test::CupSpec{0, {}, {4}, {9}, std::nullopt}});
    RecordingHost host(maphead(), {Bytes{0, 0, 0xff, 0xff}, b.build()});
    // A day takes six entries, starting at day * 6. All are cleared to 0xff first, so only days 3
    // and 4 have cups.
    host.cups = Bytes(180, 0xff);
    (*host.cups)[3 * 6] = 1;  // day 3: cup 1, then cup 0
    (*host.cups)[3 * 6 + 1] = 0;
    (*host.cups)[4 * 6] = 2;  // day 4: cup 2
    return host;
}

TEST(ShopCounters, TheScheduleFromTheScriptsCups) {
    State s;
    s.game.clock.day = 3;
    s.game.clock.hour = 9;
    s.game.partner.kind = 9;
    CounterRun r{schedule_host()};
    r.m = started(r.host, s);
    // One frame runs the routine, which opens the counter and works out the schedule; no pad input
    // has been handled yet.
    r.run({0});
    ASSERT_TRUE(r.m.shop);
    ASSERT_TRUE(r.m.shop->schedule);
    const shop::TournamentSchedule& t = *r.m.shop->schedule;
    // Cup 1 comes first in the data of day 3, but it is left out because its five met kinds are
    // not there, and cup 0 moves up to the first entry. 0x40 marks a cup whose first list takes
    // the partner, 0x80 one whose second list does. Each day again fills six entries, so tomorrow
    // starts at index 6.
    EXPECT_EQ(t.days[0], 0x40) << "today: cup 1 is closed, cup 0 takes the partner";
    EXPECT_EQ(t.days[1], 0xff);
    EXPECT_EQ(t.days[6], 0x80 | 2) << "tomorrow: cup 2's second list holds the partner";
    EXPECT_EQ(t.days[12], 0xff);
    EXPECT_EQ(t.day_value, 3);
    EXPECT_EQ(t.kind, 9);
    // The table has 23 entries although the script defines only three cups; the rest stay empty.
    // An entry holds the first list of its cup, so cup 2 shows kind 4 and not 9.
    ASSERT_EQ(t.cup_kinds.size(), 23u);
    EXPECT_EQ(t.cup_kinds[0], Bytes{9});
    EXPECT_EQ(t.cup_kinds[2], Bytes{4});
    EXPECT_TRUE(t.cup_kinds[3].empty());

    // Cross on today's cup 0, then yes: the registration.
    r.run({0, 0x40, 0, 0});
    // Set only now, after the question has come up; answer 0 is yes.
    r.host.answer = {AnswerKind::Chosen, 0};
    r.run({0, 0, 0, 0});
    EXPECT_FALSE(r.m.shop);
    EXPECT_EQ(r.m.state.pstats[3], 0) << "the cup";
    EXPECT_EQ(r.m.state.pstats[2], 3) << "the day";
    EXPECT_EQ(r.m.state.pstats[4], 9) << "the kind";
    // This is the trigger that keeps routine 18 from asking again while a registration stands.
    EXPECT_TRUE(trigger(r.m.state, 37));
    EXPECT_TRUE(trigger(r.m.state, 40)) << "the partner may enter";
    EXPECT_EQ(r.host.logs, std::vector<std::string>{"tournament: registered for cup 0 (day 0x03)"});
}

TEST(ShopCounters, WhatAClosingCounterLeaves) {
    const auto all_but = [](State& s, std::uint32_t missing) {
        // Sets triggers 5 to 13 except `missing`. Passing 0, which lies outside that range, sets
        // all nine.
        for (std::uint32_t t = 5; t <= 13; ++t) set_trigger(s, t, t != missing);
    };
    // `setup` prepares the state before the thread starts, `counter` changes the open counter just
    // before it closes, and `check` looks at the thread afterwards.
    struct Case {
        const char* what;
        std::function<void(State&)> setup;
        std::function<void(shop::ShopCounter&)> counter;
        std::vector<std::string> logs;
        std::function<void(const ScriptMachine&)> check;
    } cases[] = {
        {"a deal is reported",
         [](State&) {},
         [](shop::ShopCounter& c) {
             // In order: kind 0, which is reported as Buy, item 10 (0x0a), amount 3 and the money
             // that is left.
             c.log = {0, 10, 3, 500};
         },
         {"shop: Buy 3 x item 0x0a, money now 500"},
         [](const ScriptMachine&) {}},
        {"a registration",
         [](State&) {},
         [](shop::ShopCounter& c) {
             // In order: the flag, day 5, kind 6, a second flag and cup 2. With the first flag at
             // 1 all of triggers 37 to 40 end up set.
             c.registration = shop::Registration{1, 5, 6, 1, 2};
         },
         {"tournament: registered for cup 2 (day 0x05)"},
         [](const ScriptMachine& m) {
             for (const std::uint32_t t : {37u, 38u, 39u, 40u}) EXPECT_TRUE(trigger(m.state, t)) << t;
             EXPECT_EQ(m.state.pstats[2], 5);
             EXPECT_EQ(m.state.pstats[4], 6);
         }},
        {"a registration flag of 0 clears trigger 40",
         [](State& s) { set_trigger(s, 40, true); },
         [](shop::ShopCounter& c) {
             // With flag 0 the registration is not made: no log entry, trigger 37 stays clear and
             // trigger 40 is taken back.
             c.registration = shop::Registration{0, 5, 6, 0, 2};
         },
         {},
         [](const ScriptMachine& m) {
             EXPECT_FALSE(trigger(m.state, 40));
             EXPECT_FALSE(trigger(m.state, 37));
         }},
        {"flag 2 leaves trigger 40",
         [](State& s) { set_trigger(s, 40, true); },
         [](shop::ShopCounter& c) { c.registration = shop::Registration{}; },
         {},
         [](const ScriptMachine& m) { EXPECT_TRUE(trigger(m.state, 40)); }},
        {"its trigger completes 5..13: 14 is set",
         [&](State& s) { all_but(s, 9); },
         [](shop::ShopCounter& c) {
             // The counter's own trigger has to be set before 5 to 13 are tested; the other way
             // round, trigger 14 would be missed on this visit.
             c.set_trigger = 1;
             c.trigger = 9;
         },
         {},
         [](const ScriptMachine& m) { EXPECT_TRUE(trigger(m.state, 14)); }},
        {"5..13 all set: 14 is set",
         [&](State& s) { all_but(s, 0); },
         [](shop::ShopCounter&) {},
         {},
         [](const ScriptMachine& m) { EXPECT_TRUE(trigger(m.state, 14)); }},
        {"one of them clear: 14 stays clear",
         [&](State& s) { all_but(s, 12); },
         [](shop::ShopCounter& c) {
             // The counter sets a trigger outside the range, which works, but 12 is still clear
             // and so 14 must stay clear.
             c.set_trigger = 1;
             c.trigger = 300;
         },
         {},
         [](const ScriptMachine& m) {
             EXPECT_FALSE(trigger(m.state, 14));
             EXPECT_TRUE(trigger(m.state, 300));
         }},
        {"trigger 800 is no trigger",
         [](State&) {},
         [](shop::ShopCounter& c) {
             c.set_trigger = 1;
             // Beyond the last trigger: the number is ignored, and the comparison with a fresh
             // State shows that no other bit was changed in its place.
             c.trigger = 800;
         },
         {},
         [](const ScriptMachine& m) { EXPECT_EQ(m.state.triggers, State{}.triggers); }},
        {"a Skyrel journey continues in section 1251",
         [](State&) {},
         [](shop::ShopCounter& c) {
             c.travel = true;
             // The low byte is the map and the high byte the exit: 38 + 9 * 256 = 2342.
             c.travel_to = 38 | (9 << 8);
         },
         {"Skyrel: to map 38 exit 9"},
         [](const ScriptMachine& m) {
             EXPECT_EQ(m.state.pstats[247], 38);
             EXPECT_EQ(m.state.pstats[248], 9);
             EXPECT_EQ(m.state.pstats[kMark], 2);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        State s;
        c.setup(s);
        // The keeper's counter serves as a plain carrier, since the fields set by the rows are
        // handled in the same way when it closes.
        auto host = host_for({CALL_ROUTINE, 11});
        auto m = started(host, s);
        frame(host, m);
        ASSERT_TRUE(m.shop);
        m.shop->step = 2;  // the keeper's step that closes
        // Comes after the frame that opened the counter, because opening builds a new one and
        // would overwrite these fields.
        c.counter(*m.shop);
        // One frame closes the counter, applies what it left and lets the thread run to its end.
        frame(host, m);
        EXPECT_FALSE(m.shop);
        EXPECT_EQ(m.wait, WaitState::Running);
        EXPECT_EQ(host.logs, c.logs);
        EXPECT_EQ(host.calls_starting("clear_dialogue").size(), 2u);  // the counter's end and the thread's
        c.check(m);
    }
}

TEST(ShopCounters, ASkyrelJourneyWithoutItsSectionRunsOn) {
    // Only section 1251 is missing. Unlike the lost battle without section 1246, this is no error:
    // the two pstats are still written and the thread goes on where it was.
    auto host = host_for({CALL_ROUTINE, 10}, maphead(true, true, false));
    auto m = started(host);
    frame(host, m);
    m.shop->step = 2;  // the step that closes
    m.shop->travel = true;
    m.shop->travel_to = 105;  // map 105, exit 0
    frame(host, m);
    EXPECT_EQ(m.state.pstats[247], 105);
    EXPECT_EQ(m.state.pstats[248], 0);
    EXPECT_EQ(m.state.pstats[kMark], 9);  // after the instruction that opened the counter
    EXPECT_TRUE(m.stopped);

    // A thread in wait state 10 without a counter runs on.
    auto h2 = host_for({});
    auto m2 = started(h2);
    // The wait is set by hand with no counter behind it. The thread must leave the wait by itself,
    // or it would hang there.
    m2.wait = WaitState::Shop;
    frame(h2, m2);
    EXPECT_EQ(m2.state.pstats[kMark], 9);
}

// ---- The discard chooser ----

TEST(DiscardWait, ThrowingAnItemAway) {
    State s;
    s.game.inventory.size = 4;
    s.game.inventory.types[0] = 3;  // kept: it cannot be sold
    s.game.inventory.amounts[0] = 1;
    s.game.inventory.types[1] = 2;
    s.game.inventory.amounts[1] = 4;
    // A value that is no answer of the chooser, so the checks can see that it is replaced only
    // after the last yes. Trigger 3 is set for the same reason: a completed choice clears it.
    s.pstats[254] = 0x40;
    set_trigger(s, 3, true);
    auto host = host_for({CALL_ROUTINE, 0});
    host.goods.assign(12 * 4, 0);
    // Byte 9 of an item's record decides whether it can be sold and therefore thrown away. It is
    // set for item 2 and left 0 for item 3, so the first row is refused.
    host.goods[12 * 2 + 9] = 1;
    auto m = started(host, s);
    testing::internal::CaptureStdout();
    frame(host, m);  // the chooser starts
    frame(host, m);  // its list is built
    const auto press = [&](std::uint16_t pad) {
        // The chooser gets both words, as for a button that has just gone down.
        host.pressed = host.held = pad;
        frame(host, m);
    };
    press(kPadCross);  // the first row cannot go
    press(kPadDown);
    press(kPadCross);  // the second can: "throw it away?"
    // The question is open but not answered, so neither the pstat nor the trigger may have changed
    // yet.
    EXPECT_EQ(m.wait, WaitState::Discard);
    EXPECT_TRUE(trigger(m.state, 3));
    EXPECT_EQ(m.state.pstats[254], 0x40);
    press(kPadCross);  // yes
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "script: discard: pstat 0xFE = 0x02\n");
    // The answer is the item's type, 2, and not its row in the list, which would be 1.
    EXPECT_EQ(m.state.pstats[254], 2);
    EXPECT_FALSE(trigger(m.state, 3));
    EXPECT_FALSE(m.discard);
    EXPECT_EQ(m.state.pstats[kMark], 9);
    // One sound a press, in order: the refusal, the move down, the choice and the yes.
    EXPECT_EQ(host.sounds, (std::vector<SoundRequest>{{0, 11}, {0, 2}, {0, 3}, {0, 3}}));
}

TEST(DiscardWait, AnEmptyBagOrNoChooser) {
    State s;
    s.pstats[254] = 0x40;
    auto host = host_for({CALL_ROUTINE, 0});
    auto m = started(host, s);
    testing::internal::CaptureStdout();
    // The first frame starts the chooser; the second builds the list, finds it empty and closes at
    // once, so no press is needed.
    frame(host, m);
    frame(host, m);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "script: discard: pstat 0xFE = 0xff\n");
    // 255 stands for no item and replaces the value set before.
    EXPECT_EQ(m.state.pstats[254], 255);
    EXPECT_TRUE(trigger(m.state, 3));  // an empty list closes with the cancel flag set
    EXPECT_EQ(m.state.pstats[kMark], 9);

    auto h2 = host_for({});
    auto m2 = started(h2, s);
    // No chooser exists behind this wait, so it ends without an answer: the pstat keeps its value,
    // which is still printed, and the cancel flag is not set.
    m2.wait = WaitState::Discard;
    testing::internal::CaptureStdout();
    frame(h2, m2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "script: discard: pstat 0xFE = 0x40\n");
    EXPECT_EQ(m2.state.pstats[254], 0x40);
    EXPECT_FALSE(trigger(m2.state, 3));
    EXPECT_EQ(m2.state.pstats[kMark], 9);
}

}  // namespace
}  // namespace kq::vm
