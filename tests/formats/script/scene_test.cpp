/*
 * Exercises the rules that scripts rely on in a scene: cutting one script out of the DG offset
 * table, placing props, telling whether an entity still has motion pending, and running the text
 * box. Props go into fixed slot arrays owned by the caller; a placement takes a free slot and
 * reports it with a line of text, or reports no slot when the array is full. The text box is a
 * state object that the calls update, so its tests depend on the order of calls: a held Cross must
 * be seen released before a press counts, and the cursor lives on between answers. Expected values
 * are written out as numbers instead of being computed by the code under test.
 */
#include "formats/script/scene.hpp"

#include <gtest/gtest.h>

#include "support/script_builder.hpp"

namespace kq::scene {
namespace {

using test::Bytes;

// Writes the words little-endian and pads with 0xee up to the given size; a size smaller than the
// words cuts nothing off. words({12, 14, 20}, 20) gives 12 bytes of table and 8 bytes of script
// data.
Bytes words(std::initializer_list<std::uint32_t> ws, std::size_t size) {
    Bytes out;
    for (auto w : ws) bytes::put_le32(out, w);
    out.resize(std::max(out.size(), size), 0xee);
    return out;
}

TEST(DgScripts, CutsEachScriptFromTheTable) {
    const Bytes a = {1, 2, 3};
    // An empty script is legal: its start and end offsets are equal, and the reader must return an
    // empty range for it, not an error.
    const Bytes b = {};
    const Bytes c = {9};
    const Bytes file = test::dg_file({a, b, c});
    EXPECT_EQ(count_dg_scripts(file), 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        const auto got = dg_script(file, i);
        ASSERT_TRUE(got) << got.error().message;
        const Bytes want = i == 0 ? a : i == 1 ? b : c;
        EXPECT_EQ(Bytes(got->begin(), got->end()), want);
    }
    EXPECT_EQ(dg_script(file, 3).error().message, "script 3 is outside the DG offset table");
}

// Word 0 is both the start of script 0 and the size of the table, since the data follows the table
// directly. Each script ends where the next word says, so the last word is only an end: 12 / 4 = 3
// words make 3 - 1 = 2 scripts. Script 0 is bytes 12 to 14 and script 1 is bytes 14 to 20.
TEST(DgScripts, TableOfTwelveBytesHoldsTwoScripts) {
    const Bytes file = words({12, 14, 20}, 20);
    EXPECT_EQ(count_dg_scripts(file), 2u);
    EXPECT_EQ(dg_script(file, 0)->size(), 2u);
    EXPECT_EQ(dg_script(file, 1)->size(), 6u);
    EXPECT_EQ(dg_script(file, 2).error().message, "script 2 is outside the DG offset table");
}

TEST(DgScripts, TableIsNeverTakenAsLargerThan8192Bytes) {
    // Word 0 claims 40000 bytes of table; every word points at the end of the
    // file, so every script is empty and valid.
    Bytes file(40000, 0);
    bytes::store_le32(file.data(), 40000);
    for (std::size_t i = 1; i < 10000; ++i) bytes::store_le32(file.data() + 4 * i, 40000);
    // The cap leaves 8192 / 4 = 2048 words, the last of which only ends a script, hence 2047.
    // Index 2046 reads words 2046 and 2047 and is the last one allowed.
    EXPECT_EQ(count_dg_scripts(file), 2047u);
    EXPECT_TRUE(dg_script(file, 2046));
    EXPECT_EQ(dg_script(file, 2047).error().message, "script 2047 is outside the DG offset table");
}

TEST(DgScripts, Failures) {
    struct Case {
        const char* what;
        Bytes file;
        std::uint32_t index;
        std::string error;
    };
    // Each row breaks one check. A first word of 4 leaves a table of one word, which holds no
    // script at all. The row with start 8 asks for script 1 because its range 8 to 20 is in order
    // and inside the file, so only the rule that data may not start inside the 12-byte table can
    // reject it.
    const Case cases[] = {
        {"shorter than a word", {12, 0, 0}, 0, "DG.SCN is shorter than its offset table"},
        {"table words past the file", {16, 0, 0, 0, 16, 0}, 0, "DG.SCN is shorter than its offset table"},
        {"word 0 below a table of two words", words({4, 8}, 8), 0, "script 0 is outside the DG offset table"},
        {"end before start", words({12, 11, 20}, 20), 0, "script 0: bad range 0xc..0xb"},
        {"start inside the table", words({12, 8, 20}, 20), 1, "script 1: bad range 0x8..0x14"},
        {"end past the file", words({12, 14, 0x30}, 20), 1, "script 1: bad range 0xe..0x30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = dg_script(c.file, c.index);
        ASSERT_FALSE(got);
        EXPECT_EQ(got.error().message, c.error);
    }
}

TEST(DgScripts, CountStopsAtTheFirstBadScript) {
    EXPECT_EQ(count_dg_scripts(Bytes{}), 0u);
    // The table has room for 16 / 4 - 1 = 3 scripts. Script 0 runs from 16 to 16 and is valid but
    // empty; script 1 runs from 16 to 8, so the count ends at 1 and script 2 is not counted. The
    // count thus depends on the ranges and not just on the table's size.
    EXPECT_EQ(count_dg_scripts(words({16, 16, 8, 16}, 16)), 1u);  // script 1 ends before it starts
}

// ---- Props that scripts place ----

std::uint64_t position_word(std::int16_t x, std::int16_t y, std::int16_t z) {
    // Each coordinate goes through uint16_t before it is widened. Widening -50 directly would
    // extend its sign through the upper bits and overwrite y and z in the OR; as 0xFFCE it stays
    // in its own 16 bits. The top 16 bits of the word stay zero.
    return std::uint64_t{static_cast<std::uint16_t>(x)} | (std::uint64_t{static_cast<std::uint16_t>(y)} << 16) |
           (std::uint64_t{static_cast<std::uint16_t>(z)} << 32);
}

// Tiles are 100 units wide and column 50 starts at x = 0. The division truncates and negative
// values then go one tile lower, so -50 gives 49 and -100 gives 50 - 1 - 1 = 48, where a floor
// would give 49. Rows grow as z falls and follow the same rule on -z. The chest is then put on the
// tile's centre: column 48 gives (48 - 50) * 100 + 50 = -150.
TEST(ScenePlacement, ChestsSnapToTheirTileAndFaceAFrontTile) {
    struct Case {
        const char* what;
        std::int16_t x, z;
        std::uint16_t facing;
        std::int16_t column, row;  // worked out by hand
        std::int32_t world_x, world_z;
        // The tile four steps away in the direction the chest faces. It is not clamped to the map:
        // a chest in row 99 with facing 0 has its front in row 103.
        std::int16_t front_column, front_row;
    } cases[] = {
        {"just below zero in x, above in z, a quarter turn", -50, 50, 0x400, 49, 49, -50, 50, 45, 49},
        {"facing 0: four rows on", -50, 50, 0x000, 49, 49, -50, 50, 49, 53},
        {"facing 0x800: four rows back", 250, -250, 0x800, 52, 52, 250, -250, 52, 48},
        {"facing 0xC00: four columns on", 0, 0, 0xC00, 50, 50, 50, -50, 54, 50},
        {"a facing between the quarters keeps its own tile", 0, 0, 0x100, 50, 50, 50, -50, 50, 50},
        {"x = -100 lies in column 48", -100, 100, 0, 48, 48, -150, 150, 48, 52},
        {"the far corner", 4999, -4999, 0, 99, 99, 4950, -4950, 99, 103},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ChestSlots slots;
        const auto slot = place_chest(slots, position_word(c.x, 77, c.z), c.facing, 0x21, 600, false);
        ASSERT_EQ(slot, std::optional<std::size_t>{0});
        const ChestSlot& chest = slots[0];
        EXPECT_EQ(chest.column, c.column);
        EXPECT_EQ(chest.row, c.row);
        EXPECT_EQ(chest.x, c.world_x);
        EXPECT_EQ(chest.y, 0);  // the y of the position word is not read
        EXPECT_EQ(chest.z, c.world_z);
        EXPECT_EQ(chest.front_column, c.front_column);
        EXPECT_EQ(chest.front_row, c.front_row);
        EXPECT_EQ(chest.facing, c.facing);
        EXPECT_EQ(chest.item, 0x21);
        EXPECT_EQ(chest.trigger, 600);
        EXPECT_EQ(chest.state, kChestClosed);
        EXPECT_EQ(chest.lid, 0);
    }
}

TEST(ScenePlacement, EightChestsAtMostAndOpenedOnes) {
    ChestSlots slots;
    // Fills every slot in order. Only chest 3 is placed as already opened, so the neighbours show
    // that the flag affects just its own slot.
    for (std::size_t i = 0; i < kChestSlots; ++i) {
        const HostText placed = spawn_chest(slots, static_cast<std::uint8_t>(i), position_word(-50, 0, 50), 0x400,
                                            static_cast<std::uint16_t>(700 + i), i == 3);
        ASSERT_EQ(placed.slot, std::optional<std::size_t>{i});
        if (i == 0) {
            EXPECT_EQ(placed.text, "Chest 0x00 at (-50, 50) turned 1024, trigger 700 (slot 0)");
        }
        if (i == 3) {
            EXPECT_EQ(placed.text, "Chest 0x03 at (-50, 50) turned 1024, trigger 703, opened (slot 3)");
        }
    }
    // An opened chest gets both the opened state and the opened lid value at once, with no
    // animation in between.
    EXPECT_EQ(slots[3].state, kChestOpened);
    EXPECT_EQ(slots[3].lid, kLidOpened);

    // A full array still yields a text, but the slot is empty, so callers must test the slot and
    // not the text.
    const HostText ninth = spawn_chest(slots, 0x2a, 0, 0, 1, false);
    EXPECT_EQ(ninth, (HostText{std::nullopt, "SPAWN_CHEST 0x2a: no free slot"}));

    // A slot the scene frees is taken again.
    slots[5].state = kChestFree;
    EXPECT_EQ(place_chest(slots, 0, 0, 0x2a, 1, false), std::optional<std::size_t>{5});
}

TEST(ScenePlacement, ItemsLieAtTheCentreOfTheirTile) {
    PlacedItems items;
    const HostText first = spawn_item(items, 0x07, 0, 0);
    EXPECT_EQ(first, (HostText{0, "Item 0x07 lies at tile (0, 0) (slot 0)"}));
    EXPECT_EQ(items[0], (PlacedItem{true, 0, 0, -4950, 0, 4950, 0x07}));
    // Tile numbers are not limited to the map: row -1 is accepted and its centre is z = -((-1 -
    // 50) * 100 + 50) = 5050, one tile beyond row 0 at 4950.
    EXPECT_EQ(spawn_item(items, 0x08, 99, -1).slot, std::optional<std::size_t>{1});
    EXPECT_EQ(items[1], (PlacedItem{true, 99, -1, 4950, 0, 5050, 0x08}));
    for (std::size_t i = 2; i < kItemSlots; ++i) ASSERT_TRUE(spawn_item(items, 0x09, 1, 1).slot);
    const HostText twelfth = spawn_item(items, 0x0a, 1, 1);
    EXPECT_EQ(twelfth, (HostText{std::nullopt, "SPAWN_ITEM 0x0a: no free slot"}));
    // Items use a flag where chests use a state; clearing it is enough for the slot to be taken
    // again.
    items[4].used = false;
    EXPECT_EQ(spawn_item(items, 0x0a, 1, 1).slot, std::optional<std::size_t>{4});
}

TEST(ScenePlacement, BlockedRectangles) {
    struct Case {
        const char* what;
        std::int16_t x, y;
        // Signed bytes, so a script byte of 0x80 or more arrives as a negative size. Such a
        // rectangle yields no cells, yet its text still shows the signed number.
        std::int8_t width, height;
        Walls walls;
    } cases[] = {
        {"two by two, row by row", 10, 20, 2, 2, {"Walls: tiles 10,20 2x2", {{10, 20}, {11, 20}, {10, 21}, {11, 21}}}},
        {"three wide, one high", -1, 5, 3, 1, {"Walls: tiles -1,5 3x1", {{-1, 5}, {0, 5}, {1, 5}}}},
        {"width 0 blocks nothing", 3, 4, 0, 2, {"Walls: tiles 3,4 0x2", {}}},
        {"height 0xFF is -1 and blocks nothing", 3, 4, 2, -1, {"Walls: tiles 3,4 2x-1", {}}},
        {"width 0x80 is -128", 3, 4, -128, 1, {"Walls: tiles 3,4 -128x1", {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(block_tiles(c.x, c.y, c.width, c.height), c.walls);
    }
    // 127 is the largest size a signed byte can hold; all 16129 cells must be returned, without a
    // limit on the list.
    EXPECT_EQ(block_tiles(0, 0, 127, 127).cells.size(), 127u * 127u);
}

TEST(ScenePlacement, MovingObjectsAndTheBoulder) {
    MovingObjects objects;
    // Index 10 is refused without an error: the result is a default HostText and no entry changes.
    // The next call shows that 9 is still accepted.
    EXPECT_EQ(move_object(objects, 10, 1, 0, 0, 5), HostText{});
    EXPECT_EQ(objects, MovingObjects{});
    // The entry's index and the object it moves are separate numbers: entry 9 carries object 4
    // here. The target goes into the entry's x and z, and the duration into its frames.
    EXPECT_EQ(move_object(objects, 9, 4, 100, -200, 30), (HostText{9, "Object move 9: object 4 to (100, -200) in 30"}));
    EXPECT_EQ(objects[9], (MovingObject{true, 100, -200, 4, 30}));

    Boulder boulder;
    // A default boulder is not present, so a move gives no text and leaves it untouched;
    // new_boulder must come first.
    EXPECT_EQ(move_boulder(boulder, 5, 5), std::nullopt);
    EXPECT_EQ(boulder, Boulder{});
    boulder = new_boulder();
    EXPECT_EQ(boulder, (Boulder{true, {-300, -500, 2000}, 0}));
    // The arguments are added to x and z: -300 + 40 = -260 and 2000 - 60 = 1940, while y stays at
    // -500. The roll drops by 10 on each call, even on one that moves by nothing.
    EXPECT_EQ(move_boulder(boulder, 40, -60), std::optional<std::string>{"Boulder: at (-260, -500, 1940), roll -10"});
    EXPECT_EQ(move_boulder(boulder, 0, 0), std::optional<std::string>{"Boulder: at (-260, -500, 1940), roll -20"});
}

// Code 200 asks about the camera, 202 about the door, and object codes map to the entry code -
// 203, so 205 is object 2 and 212 is object 9. Code 255 waits for actors, door and objects
// together but leaves out the camera. An ordinary actor is busy only when its own slot has a
// command.
TEST(SceneMotion, WhatEachEntityCodeWaitsFor) {
    PendingMotion nothing;
    PendingMotion camera;
    camera.camera = true;
    PendingMotion door;
    door.door = true;
    PendingMotion object2;
    object2.objects[2] = true;
    PendingMotion object9;
    object9.objects[9] = true;
    PendingMotion walking3;  // the NPC in slot 3 has a command
    walking3.commands[3] = true;
    // Despite its name this sets only one command, the one in slot 3 copied from walking3. That is
    // why the row for code 253 with slot 0 expects false.
    PendingMotion everything = walking3;
    everything.camera = everything.door = true;
    everything.objects.fill(true);

    struct Case {
        const char* what;
        const PendingMotion& pending;
        std::uint8_t code;
        // Empty when the entity has no slot in the scene; such an entity is never waited for,
        // otherwise a script could hang on it.
        std::optional<std::uint8_t> slot;
        bool busy;
    } cases[] = {
        {"the camera", camera, 200, std::nullopt, true},
        {"the camera, nothing pending", door, 200, std::nullopt, false},
        {"the door", door, 202, std::nullopt, true},
        {"the door, only the camera moves", camera, 202, std::nullopt, false},
        {"205 is moving object 2", object2, 205, std::nullopt, true},
        {"205 does not wait for object 9", object9, 205, std::nullopt, false},
        {"212 is moving object 9", object9, 212, std::nullopt, true},
        {"255 waits for an actor", walking3, 255, std::nullopt, true},
        {"255 waits for the door", door, 255, std::nullopt, true},
        {"255 waits for an object", object9, 255, std::nullopt, true},
        {"255 does not wait for the camera", camera, 255, std::nullopt, false},
        {"255 with nothing pending", nothing, 255, std::nullopt, false},
        {"201 never", everything, 201, std::nullopt, false},
        {"213 never", everything, 213, std::nullopt, false},
        {"251 never", everything, 251, std::nullopt, false},
        {"an actor with a command", walking3, 40, 3, true},
        {"an actor without one", walking3, 41, 4, false},
        {"an actor not in the scene", everything, 42, std::nullopt, false},
        {"the tamer", everything, 253, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(actor_busy(c.pending, c.code, c.slot), c.busy);
    }
}

// ---- The text box ----

TEST(SceneTextBox, GeometryOfTheSizeWord) {
    // Bit 0 of the word says whether the box is sized, the second byte gives the columns and the
    // bits from 16 up the rows. The last two fields keep the word's low half and the row count.
    EXPECT_EQ(text_box_geometry(0), (BoxGeometry{30, 162, 262, 59, 0, 0}));
    // Ten columns by three rows, centred: 155 - 60, (233 - 39) / 2, 130 x 46.
    EXPECT_EQ(text_box_geometry(1 + 256 * 10 + 65536 * 3), (BoxGeometry{95, 97, 130, 46, 0x0a01, 3}));
    // Width is 12 * columns + 10 and height 13 * rows + 7. No columns and one row give 10 x 20,
    // with x = 155 - 0 and y = (233 - 13) / 2 = 110.
    EXPECT_EQ(text_box_geometry(1 + 65536 * 1), (BoxGeometry{155, 110, 10, 20, 0x0001, 1}));
    // Bit 0 clear keeps the default box, whatever the other bits say.
    EXPECT_EQ(text_box_geometry(256 * 10 + 65536 * 3), (BoxGeometry{30, 162, 262, 59, 0x0a00, 3}));
}

TEST(SceneTextBox, OpeningPointsFromTheOriginOrTheSpeaker) {
    std::optional<std::array<std::int16_t, 3>> origin = std::array<std::int16_t, 3>{100, -20, 300};
    // The origin is passed by reference and wins over the speaker. Opening empties it, so it
    // serves one box only and the next box falls back to speaker 4.
    const TextBox from_point = open_text_box(0, origin, 4);
    EXPECT_EQ(from_point.anchor, (BoxAnchor{true, {100, -20, 300}, 0}));
    EXPECT_FALSE(origin);  // consumed
    const TextBox from_speaker = open_text_box(1 + 256 * 4 + 65536 * 2, origin, 4);
    EXPECT_EQ(from_speaker.anchor, (BoxAnchor{false, {}, 4}));
    EXPECT_TRUE(from_speaker.sized());
    // With neither an origin nor a speaker the box opens without an anchor, and code that reads
    // the anchor must allow for that.
    EXPECT_EQ(open_text_box(0, origin, std::nullopt).anchor, std::nullopt);
    EXPECT_FALSE(from_speaker.fully_open());
    EXPECT_TRUE(from_speaker.pages.empty());
    EXPECT_FALSE(from_speaker.page);
}

// A default box, fully open, with its one page shown and Cross let go.
TextBox ready_box() {
    // Sets just the fields that text_box_done checks, each to the value that lets Cross through.
    // Page 0 is the last page here; adding a second one makes the box wait again.
    TextBox box;
    box.open_frames = kBoxOpenFrames;
    box.pages = {{1}};
    box.page = 0;
    box.released = true;
    return box;
}

constexpr std::uint16_t kCross = vm::kPadCross;

TEST(SceneTextBox, WhenTheThreadMayLeaveTheBox) {
    // Changes one thing in a ready box, so a row that expects waiting has exactly one cause.
    const auto with = [](auto change) {
        TextBox box = ready_box();
        change(box);
        return box;
    };
    const vm::SoundRequest accept{0, 3};
    struct Case {
        const char* what;
        std::optional<TextBox> box;
        // The mode matters only for a default box: 0 waits for Cross, 1 leaves at once, 2 leaves
        // when the timer has run out and ignores Cross, and 3 does not leave. A sized box ignores
        // it, as the rows with modes 1 and 3 show.
        std::uint8_t mode;
        bool timer_out;
        std::uint16_t pressed, held;
        // In order: whether the thread may go on, whether the box closes, and the sound to play.
        // An empty value means keep waiting.
        BoxDone want;
    } cases[] = {
        {"no box", std::nullopt, 0, false, 0, 0, {true, false, std::nullopt}},
        {"Cross on a ready box", ready_box(), 0, false, kCross, kCross, {true, false, accept}},
        {"mode 0 waits for Cross", ready_box(), 0, false, 0, 0, {}},
        {"still opening", with([](TextBox& b) { b.open_frames = 4; }), 0, false, kCross, kCross, {}},
        {"still typing", with([](TextBox& b) { b.revealing = true; }), 0, false, kCross, kCross, {}},
        {"a page wait", with([](TextBox& b) { b.page_wait = true; }), 0, false, kCross, kCross, {}},
        {"no page yet", with([](TextBox& b) { b.page.reset(); }), 0, false, kCross, kCross, {}},
        {"a page still to come", with([](TextBox& b) { b.pages.push_back({2}); }), 0, false, kCross, kCross, {}},
        {"Cross held since the box opened", with([](TextBox& b) { b.released = false; }), 0, false, kCross, kCross, {}},
        {"mode 1 at once", ready_box(), 1, false, 0, 0, {true, false, std::nullopt}},
        {"mode 2 before the timer", ready_box(), 2, false, kCross, kCross, {}},
        {"mode 2 when the timer ran out", ready_box(), 2, true, 0, 0, {true, false, std::nullopt}},
        {"other modes never", ready_box(), 3, true, kCross, kCross, {}},
        {"a sized box waits for Cross",
         with([](TextBox& b) { b.geometry = text_box_geometry(0x10a01); }),
         1,
         true,
         0,
         0,
         {}},
        {"a sized box closes on Cross",
         with([](TextBox& b) { b.geometry = text_box_geometry(0x10a01); }),
         3,
         false,
         kCross,
         kCross,
         {true, true, accept}},
        {"a sized box with more text stays",
         with([](TextBox& b) {
             b.geometry = text_box_geometry(0x10a01);
             // More text to come lets the thread go on but keeps the box open, so the second field
             // of the result is false.
             b.more_text = true;
         }),
         0,
         false,
         kCross,
         kCross,
         {true, false, accept}},
    };
    // Not const, because text_box_done takes a pointer it can write through: it records in the box
    // that Cross was released.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(text_box_done(c.box ? &*c.box : nullptr, c.mode, c.timer_out, c.pressed, c.held), c.want);
    }
}

TEST(SceneTextBox, HeldCrossMustBeLetGoFirst) {
    TextBox box = ready_box();
    box.released = false;
    // Cross held from the box before, with the pad's repeat pressing it again.
    EXPECT_FALSE(text_box_done(&box, 0, false, kCross, kCross).done);
    // Without a press but with Cross still held the box remains unreleased. Only the next call,
    // with held at 0, sets the flag, and it returns false since mode 0 still needs a new press.
    EXPECT_FALSE(text_box_done(&box, 0, false, 0, kCross).done);
    EXPECT_FALSE(text_box_done(&box, 0, false, 0, 0).done);  // let go
    EXPECT_TRUE(box.released);
    EXPECT_TRUE(text_box_done(&box, 0, false, kCross, kCross).done);
}

TEST(SceneTextBox, Answers) {
    const vm::SoundRequest move{0, 2};
    struct Case {
        const char* what;
        std::uint8_t choices;
        // The presses are fed to one box in turn, which tests the cursor it keeps between calls.
        // Three Downs among 3 entries go 1, 2, 0.
        std::vector<std::uint16_t> presses;  // one a call
        vm::TextBoxAnswer want;
        std::optional<vm::SoundRequest> sound;  // of the last call
    } cases[] = {
        {"Cross takes the first entry", 3, {kCross}, {vm::AnswerKind::Chosen, 0}, vm::SoundRequest{0, 3}},
        {"Up from 0 of 3 is 2", 3, {vm::kPadUp, kCross}, {vm::AnswerKind::Chosen, 2}, vm::SoundRequest{0, 3}},
        {"Up moves and stays pending", 3, {vm::kPadUp}, {}, move},
        {"Down wraps round",
         3,
         {vm::kPadDown, vm::kPadDown, vm::kPadDown, kCross},
         {vm::AnswerKind::Chosen, 0},
         vm::SoundRequest{0, 3}},
        {"Triangle cancels",
         3,
         {vm::kPadDown, vm::kPadTriangle},
         {vm::AnswerKind::Cancelled, 0},
         vm::SoundRequest{0, 4}},
        {"no choices count as one", 0, {vm::kPadDown, kCross}, {vm::AnswerKind::Chosen, 0}, vm::SoundRequest{0, 3}},
        {"nothing pressed", 3, {0}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TextBox box = ready_box();
        BoxAnswer got;
        // Only the last result is kept; earlier calls count through the cursor they leave in the
        // box.
        for (const std::uint16_t p : c.presses) got = text_box_answer(&box, c.choices, p, p);
        EXPECT_EQ(got.answer, c.want);
        EXPECT_EQ(got.sound, c.sound);
        // The flag is set by any call on a ready box, including the row where nothing is pressed.
        EXPECT_TRUE(box.answering);
    }
    EXPECT_EQ(text_box_answer(nullptr, 3, kCross, kCross), BoxAnswer{});
    TextBox opening = ready_box();
    // A box that is not fully open ignores the press entirely and does not start answering, so the
    // same Cross cannot choose an entry before the choices are usable.
    opening.open_frames = 0;
    EXPECT_EQ(text_box_answer(&opening, 3, kCross, kCross), BoxAnswer{});
    EXPECT_FALSE(opening.answering);
}

TEST(SceneToilets, TenBuiltInToilets) {
    EXPECT_EQ(toilet(1), (ToiletRecord{-196, -1831, -392, -976}));
    EXPECT_EQ(toilet(6), (ToiletRecord{3494, -2583, 3489, -1895}));
    EXPECT_EQ(toilet(10), (ToiletRecord{-1371, 816, -1449, 1819}));
    // Numbers start at 1, so 0 and 11 are the first values outside the table on either side and
    // must give an empty result.
    EXPECT_EQ(toilet(0), std::nullopt);
    EXPECT_EQ(toilet(11), std::nullopt);
}

}  // namespace
}  // namespace kq::scene
