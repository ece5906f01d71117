/*
 * Checks the script reader from its opcode table up to whole instructions. Decoding takes a byte
 * array and an offset and yields an opcode, that offset and a length, which comes from the table
 * for fixed opcodes and from the operands for the rest. The section list at the head of a script
 * is parsed as a whole before a section is looked up in it, and text lengths feed the decoding of
 * instructions that embed a text. Failures are compared by their full message, including the
 * offset, so a change of wording or of the order of checks shows up here.
 */
#include "formats/script/script.hpp"

#include <gtest/gtest.h>

#include "support/script_builder.hpp"

namespace kq::script {
namespace {

using test::Bytes;
using test::ScriptBuilder;

// ---- Opcode table ----

// Every opcode value, by runs of equal name and length (0 = no fixed length).
struct OpcodeRun {
    // Both ends are inclusive, and each run must start right after the one before it.
    int first, last;
    std::string_view name;
    // 0 stands for an empty result from fixed_length, both for opcodes sized by their operands and
    // for STOP values without a length.
    std::uint64_t length;
};
// A name does not settle the length: STOP is 4 bytes at 58 to 60, 2 bytes at 61 and 62, and has no
// length at 64 to 69. UNUSED likewise has 1 or 2 bytes, so runs of the same name may not be
// merged.
constexpr OpcodeRun kOpcodeRuns[] = {
    {0, 15, "STOP", 0},
    {16, 16, "SET_SELECTION", 0},
    {17, 18, "UNUSED", 1},
    {19, 19, "JUMP_AND_LINK", 4},
    {20, 20, "JUMP_TO_FILE_AND_LINK", 6},
    {21, 21, "JUMP_RETURN", 2},
    {22, 22, "JUMP_TO", 4},
    {23, 23, "JUMP_TO_FILE", 6},
    {24, 24, "SWITCH", 0},
    {25, 25, "IF", 0},
    {26, 26, "SHOW_TEXTBOX", 0},
    {27, 27, "SET_DIALOG_OWNER", 2},
    {28, 28, "SET_TRIGGER", 4},
    {29, 29, "UNSET_TRIGGER", 4},
    {30, 30, "SET_PSTAT", 4},
    {31, 31, "ADD_TO_PSTAT", 4},
    {32, 32, "REDUCE_PSTAT", 4},
    {33, 33, "STORE_MAP_ID", 2},
    {34, 34, "STORE_ZENDRAK_TYPE", 2},
    {35, 35, "SET_INVENTORY_SIZE", 2},
    {36, 36, "STORE_RANDOM", 4},
    {37, 37, "STORE_DATE", 2},
    {38, 38, "SET_TEXTBOX_SIZE", 4},
    {39, 39, "FADEOUT_HUD", 2},
    {40, 40, "GIVE_ITEM", 4},
    {41, 41, "REMOVE_ITEM", 4},
    {42, 42, "ADD_MONEY", 6},
    {43, 43, "REDUCE_MONEY", 6},
    {44, 44, "COMPARE_DATE", 10},
    {45, 45, "LEARN_MOVE", 2},
    {46, 46, "UNUSED", 2},
    {47, 47, "GIVE_CARD", 2},
    {48, 48, "TAKE_CARD", 2},
    {49, 49, "SET_MERIT", 4},
    {50, 50, "ADD_MERIT", 4},
    {51, 51, "REDUCE_MERIT", 4},
    {52, 52, "SET_STAT", 4},
    {53, 53, "ADD_STAT", 4},
    {54, 54, "REDUCE_STAT", 4},
    {55, 55, "ADVANCE_TO_DATE_AT", 2},
    {56, 57, "ADD_MINUTES_TO_DATE_AT", 6},
    {58, 60, "STOP", 4},
    {61, 62, "STOP", 2},
    {63, 63, "STORE_ZENDRAK_VALUE", 4},
    {64, 69, "STOP", 0},
    {70, 70, "LOAD_ZENDRAK", 2},
    {71, 71, "SET_ZENDRAK", 4},
    {72, 72, "UNLOAD_ENTITY", 2},
    {73, 73, "CALL_ZENDRAK_ROUTINE", 2},
    {74, 74, "WAIT_FOR_ENTITY", 2},
    {75, 75, "WARP_TO", 4},
    {76, 76, "ENTITY_LOOK_AT_ENTITY", 4},
    {77, 77, "ENTITY_SET_ROTATION", 4},
    {78, 78, "ENTITY_WALK_TO", 8},
    {79, 79, "MOVE_CAMERA_TO", 6},
    {80, 80, "MOVE_CAMERA_TO_ENTITY", 4},
    {81, 81, "ENTITY_WALK_TO_ENTITY", 4},
    {82, 82, "ENTITY_WALK_TO_WITH_CAMERA", 8},
    {83, 83, "ENTITY_WALK_TO_ENTITY_WITH_CAMERA", 4},
    {84, 84, "RESET_ENTITY_ORIGIN", 2},
    {85, 85, "SET_TEXTBOX_ORIGIN", 8},
    {86, 86, "PLAY_ANIMATION", 4},
    {87, 87, "SET_OBJ_VISIBILITY", 4},
    {88, 88, "TELEPORT", 2},
    {89, 89, "STOP", 0},
    {90, 90, "PLAY_SOUND", 4},
    {91, 92, "UNUSED", 2},
    {93, 93, "SET_BGM", 2},
    {94, 94, "STOP_BGM", 2},
    {95, 95, "UNUSED", 2},
    {96, 99, "STOP", 0},
    {100, 100, "CALL_ROUTINE", 2},
    {101, 101, "REMOVE_CONDITION", 2},
    {102, 102, "START_BATTLE", 2},
    {103, 103, "DELAY", 4},
    {104, 104, "SET_TEXTBOX_MODE", 4},
    {105, 105, "DEAL_DAMAGE", 2},
    {106, 106, "SET_AUTOTALK", 4},
    {107, 107, "DATA", 1},
    {108, 108, "ENTITY_MOVE_TO", 8},
    {109, 109, "ENTITY_MOVE_TO_ENTITY", 4},
    {110, 110, "ENTITY_MOVE_TO_WITH_CAMERA", 8},
    {111, 111, "ENTITY_MOVE_TO_ENTITY_WITH_CAMERA", 4},
    {112, 112, "ROTATE_3D_OBJECT", 4},
    {113, 113, "MOVE_OBJECT_TO", 10},
    {114, 114, "ENTITY_MOVE_TO_AXIS", 6},
    {115, 115, "ENTITY_MOVE_TO_AXIS_WITH_CAMERA", 6},
    {116, 116, "SPAWN_ITEM", 6},
    {117, 117, "SPAWN_CHEST", 12},
    {118, 118, "SPAWN_BOULDER", 2},
    {119, 119, "MOVE_BOULDER", 6},
    {120, 120, "DESPAWN_BOULDER", 2},
    {121, 121, "UNLOAD_ZENDRAK", 2},
    {122, 122, "COPY_PSTAT", 4},
    {123, 123, "SECTION_ON_EXIT", 2},
    {124, 124, "SET_RECT_IMPASSABLE", 8},
    {125, 125, "SPAWN_SPRITE_AT_LOCATION", 10},
    {126, 126, "SPAWN_SPRITE_AT_ENTITY", 4},
    {127, 250, "STOP", 0},
    {251, 251, "SET_SCRIPT", 6},
    {252, 253, "UNUSED", 1},
    {254, 254, "END_SECTION", 1},
    {255, 255, "END_SCRIPT", 1},
};

TEST(OpcodeTable, EveryNameAndLength) {
    int next = 0;
    for (const auto& run : kOpcodeRuns) {
        ASSERT_EQ(run.first, next) << "runs must cover every opcode in order";
        for (int op = run.first; op <= run.last; ++op) {
            const auto code = static_cast<std::uint8_t>(op);
            SCOPED_TRACE(op);
            EXPECT_EQ(opcode_name(code), run.name);
            // Being a stop follows from the name alone; a STOP with a fixed length is still one.
            EXPECT_EQ(is_stop(code), run.name == "STOP");
            if (run.length == 0)
                EXPECT_EQ(fixed_length(code), std::nullopt);
            else
                EXPECT_EQ(fixed_length(code), run.length);
        }
        next = run.last + 1;
    }
    // Catches a table that ends early. The check inside the loop finds gaps between runs but not
    // missing opcodes after the last run.
    EXPECT_EQ(next, 256);
}

TEST(OpcodeTable, FixedOpcodesDecodeToTheirLengthAndNoFurther) {
    for (int op = 0; op < 256; ++op) {
        const auto code = static_cast<std::uint8_t>(op);
        // The length of these four depends on a count, a text or a condition list, so zero bytes
        // would not give them a known size. They have their own tests below.
        if (op == SET_SELECTION || op == SWITCH || op == IF || op == SHOW_TEXTBOX) continue;
        // An opcode without a fixed length, which here can only be a STOP, decodes as a single
        // byte.
        const std::uint64_t length = fixed_length(code).value_or(1);
        SCOPED_TRACE(op);
        // Placed at offset 3 of a script that ends exactly after it, then one byte short.
        Bytes script(3 + length, 0);
        script[3] = code;
        auto ins = decode(script, 3);
        ASSERT_TRUE(ins) << ins.error().message;
        EXPECT_EQ(*ins, (ScriptInstruction{code, 3, length}));
        // Cutting a one-byte instruction would remove the opcode itself and leave the offset at
        // the end of the script, which is a different error.
        if (length < 2) continue;
        script.pop_back();
        ins = decode(script, 3);
        ASSERT_FALSE(ins);
        // These opcodes end in a 16-bit target that is read as a value, so the error names the
        // place of that word and not the instruction. JUMP_TO at 3 with length 4 has its target at
        // 3 + 4 - 2 = 5, and cutting one byte splits it.
        const bool names_word =
            op == JUMP_AND_LINK || op == JUMP_TO_FILE_AND_LINK || op == JUMP_TO || op == JUMP_TO_FILE;
        EXPECT_EQ(ins.error().message, names_word ? fmt::format("script ends inside a value at 0x{:x}", 3 + length - 2)
                                                  : fmt::format("{} at 0x3 runs past the script", opcode_name(code)));
    }
}

// ---- Section list ----

TEST(Sections, ListsAndFailures) {
    struct Case {
        const char* what;
        Bytes script;
        std::optional<ScriptSections> sections;
        // Compared only when no sections are expected; on success the string is left empty.
        std::string error;
    };
    // The list starts at byte 2 and holds pairs of 16-bit id and offset until an id of 0xffff. The
    // bytes 7, 1 read as 0x0107 = 263. Running out of bytes before the end mark is an error even
    // after complete pairs, and an offset must be below the script's size: 8 in a script of 8
    // bytes is refused.
    const Case cases[] = {
        {"only the end mark", {0, 0, 0xff, 0xff}, ScriptSections{}, ""},
        {"two sections", {0, 0, 1, 0, 10, 0, 7, 1, 11, 0, 0xff, 0xff, 0, 0}, ScriptSections{{1, 10}, {263, 11}}, ""},
        {"ends where the next id would be", {0, 0, 1, 0, 6, 0, 0}, std::nullopt, "script ends inside a value at 0x6"},
        {"list ends exactly at the end", {0, 0, 1, 0, 5, 0}, std::nullopt, "script ends inside a value at 0x6"},
        {"no room for the first id", {0, 0}, std::nullopt, "script ends inside a value at 0x2"},
        {"id without its offset", {0, 0, 1, 0, 9}, std::nullopt, "script ends inside a value at 0x4"},
        {"offset at the end",
         {0, 0, 2, 0, 8, 0, 0xff, 0xff},
         std::nullopt,
         "section 2 offset 0x8 is outside the script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = sections(c.script);
        if (c.sections) {
            ASSERT_TRUE(got) << got.error().message;
            EXPECT_EQ(*got, *c.sections);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message, c.error);
        }
    }
}

TEST(Sections, FindTakesTheFirstMatchAndNothingFromABrokenList) {
    const Bytes script =
        ScriptBuilder().section(4).end_section().section(4).end_section().section(9).end_section().build();
    // The list takes 2 + 3 * 4 + 2 = 16 bytes and each section is one byte long, so they lie at
    // 16, 17 and 18. Id 4 occurs twice and the earlier one wins.
    EXPECT_EQ(find_section(script, 4), 16);
    EXPECT_EQ(find_section(script, 9), 18);
    EXPECT_EQ(find_section(script, 5), std::nullopt);
    const Bytes broken = ScriptBuilder().unterminated().section(4).end_section().build();
    // Section 4 is listed, but the missing end mark makes the whole list invalid, so the lookup
    // finds nothing.
    EXPECT_EQ(find_section(broken, 4), std::nullopt);
}

TEST(Sections, ByteListStopsAboveTwoHundredFiftyThree) {
    const Bytes script = ScriptBuilder()
                             .section(11)
                             .raw({9, 9, 1, 2, 253, 254, 3})
                             .section(12)
                             .raw({0, 0, 0xff})
                             .section(13)
                             .raw({0, 0, 5})
                             .build();
    // The first two bytes of a section are skipped. 253 is still taken, 254 ends the list, and the
    // 3 behind it is not read.
    EXPECT_EQ(section_byte_list(script, 11), (Bytes{1, 2, 253}));
    EXPECT_EQ(section_byte_list(script, 12), Bytes{});
    EXPECT_EQ(section_byte_list(script, 13), Bytes{5});  // up to the end of the script
    // A missing section gives the same empty list as section 12, which exists but ends at once, so
    // the caller cannot tell the two apart.
    EXPECT_EQ(section_byte_list(script, 14), Bytes{});
}

TEST(Sections, MapheadEntries) {
    // Section 0x20 at offset 8 with two lines: u16 at 8 + 4 * line + 2.
    const Bytes script = ScriptBuilder().section(0x20).raw({0, 0, 0x34, 0x12, 0, 0, 0x78, 0x56}).build();
    ASSERT_EQ(find_section(script, 0x20), 8);
    EXPECT_EQ(maphead_entry(script, 0x20, 0), 0x1236u);
    EXPECT_EQ(maphead_entry(script, 0x20, 1), 0x567au);
    EXPECT_EQ(maphead_entry(script, 0x20, 2).error().message, "MAPHEAD 0x20 line 2 is outside MAPHEAD");
    EXPECT_EQ(maphead_entry(script, 0x21, 0).error().message, "MAPHEAD has no section 0x21");
    // A broken section list is reported as such and must not be turned into the message for a
    // missing section.
    EXPECT_EQ(maphead_entry(Bytes{0, 0}, 0x20, 0).error().message, "script ends inside a value at 0x2");
}

// ---- Texts ----

TEST(Text, LengthsAndLimits) {
    struct Case {
        const char* what;
        Bytes text;
        // Counts from the start of the text and includes the four bytes of the end: 2048 units
        // give 2 * 2048 + 4 = 4100.
        std::optional<std::uint64_t> length;
        std::string error;
    };
    Bytes wide = {3, 1, 13, 0, 13, 0, 0, 0};  // a four-byte unit hides a 13
    // The end is a unit with low byte 13 followed by one with low byte 0; the high bytes do not
    // matter, as 13, 5, 0, 9 shows. Both units must lie in the script, so 13, 0 at the very end is
    // an error. The limit of 2048 units stops a search through data that is not text.
    const Case cases[] = {
        {"end unit first", {13, 5, 0, 9}, 4, ""},
        {"13 not followed by 0 goes on", {13, 0, 1, 0, 13, 0, 0, 0}, 8, ""},
        {"four-byte unit", wide, 8, ""},
        {"2048 units before the end", test::script_text(2048), 4100, ""},
        {"2049 units", test::script_text(2049), std::nullopt, "text at 0x0 does not end"},
        {"runs out", {1, 0, 1, 0}, std::nullopt, "text at 0x0 runs past the script"},
        {"end unit at the very end", {13, 0}, std::nullopt, "text at 0x0 runs past the script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = text_length(c.text, 0);
        if (c.length) {
            ASSERT_TRUE(got) << got.error().message;
            EXPECT_EQ(*got, *c.length);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message, c.error);
        }
    }
}

// ---- Variable-length instructions ----

struct DecodeCase {
    const char* what;
    Bytes script;  // the instruction at offset 0
    // Empty when decoding must fail; error then holds the message.
    std::optional<std::uint64_t> length;
    std::string error;
};

void check_decodes(std::initializer_list<DecodeCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto got = decode(c.script, 0);
        if (c.length) {
            ASSERT_TRUE(got) << got.error().message;
            EXPECT_EQ(got->length, *c.length);
            // The opcode is compared too, so a right length reached under a wrong opcode does not
            // pass.
            EXPECT_EQ(got->opcode, c.script[0]);
        } else {
            ASSERT_FALSE(got);
            EXPECT_EQ(got.error().message, c.error);
        }
    }
}

// Takes the first array by value, so a text shared by several cases is not changed by joining.
Bytes cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Decode, SetSelection) {
    const Bytes text = test::script_text(1);  // 6 bytes
    // The length is 4 + 2 * choices + text + 2, which gives 4 + 0 + 6 + 2 = 12 and 4 + 4 + 6 + 2 =
    // 16. The two bytes after the text belong to the instruction; leaving them out would make the
    // next decode start inside it.
    check_decodes({
        {"no choices: text at 4", cat(cat({16, 0, 9, 9}, text), {0, 0}), 12, ""},
        {"two choices: text at 8", cat(cat({16, 2, 1, 0, 2, 0, 9, 9}, text), {0, 0}), 16, ""},
        {"no count byte", {16}, std::nullopt, "SET_SELECTION truncated"},
        {"second target cut", {16, 2, 1, 0, 2}, std::nullopt, "script ends inside a value at 0x4"},
        {"text missing", {16, 1, 1, 0, 9, 9}, std::nullopt, "text at 0x6 runs past the script"},
        {"tail missing", cat({16, 0, 9, 9}, text), std::nullopt, "SET_SELECTION at 0x0 runs past the script"},
    });
}

TEST(Decode, ShowTextbox) {
    // The instruction ends with its text: 2 + 4 = 6 bytes. An error inside the text is passed on
    // with the text's own offset, 2, and not the opcode's.
    check_decodes({
        {"text at 2", {26, 0, 13, 0, 0, 0}, 6, ""},
        {"text too long", cat({26, 0}, test::script_text(2049)), std::nullopt, "text at 0x2 does not end"},
    });
}

TEST(Decode, Switch) {
    // The length is 4 + 2 * count, so three targets make 10 bytes. A count of 0xffff fails at the
    // first target that is not there, at byte 6, since each target is checked against the script
    // and the count is not trusted.
    check_decodes({
        {"three targets", {24, 7, 3, 0, 1, 0, 2, 0, 3, 0}, 10, ""},
        {"no targets", {24, 7, 0, 0}, 4, ""},
        {"count cut", {24, 7, 3}, std::nullopt, "script ends inside a value at 0x2"},
        {"third target cut", {24, 7, 3, 0, 1, 0, 2, 0, 3}, std::nullopt, "script ends inside a value at 0x8"},
        {"count far beyond the script", {24, 7, 0xff, 0xff, 1, 0}, std::nullopt, "script ends inside a value at 0x6"},
    });
}

TEST(Decode, If) {
    // Conditions start at byte 2, and the terminator's two bytes count towards the length. Bits 3
    // to 5 of a condition's first byte choose its size and bits 6 and 7 do not affect it, so 0x88
    // is sized like 0x08. In the 0x20 group the low three bits decide as well: 6, 6, 4, 4, 6, 8, 2
    // and 2 bytes, with 2 + 2 around them, make 42. The terminator 25 is 0x19, in the same group
    // as the four-byte jump 0x18, so it has to be recognised before a size is chosen.
    check_decodes({
        {"terminator at 2", {25, 0, 25, 0}, 4, ""},
        {"terminator without its second byte", {25, 0, 25}, std::nullopt, "IF at 0x0 runs past the script"},
        {"trigger and pstat tests", {25, 0, 0x00, 0, 1, 0, 0x0a, 0, 3, 4, 25, 0}, 12, ""},
        {"jump if true", {25, 0, 0x10, 0, 8, 0, 25, 0}, 8, ""},
        {"jump target cut", {25, 0, 0x18, 0, 8}, std::nullopt, "script ends inside a value at 0x4"},
        {"extended tests 0..7",
         {25, 0,    0x20, 0, 0, 0, 0, 0,    0x21, 0, 0, 0, 0, 0, 0x22, 0,    0, 0,    0x23, 0,  0,
          0,  0x24, 0,    0, 0, 0, 0, 0x25, 0,    0, 0, 0, 0, 0, 0,    0x26, 0, 0x27, 0,    25, 0},
         42,
         ""},
        {"two-byte kinds", {25, 0, 0x28, 0, 0x30, 0, 0x38, 0, 25, 0}, 10, ""},
        {"combine bits do not change sizes", {25, 0, 0x88, 0, 1, 2, 0x40, 0, 1, 0, 25, 0}, 12, ""},
        {"no terminator", {25, 0, 0x00, 0, 1, 0}, std::nullopt, "IF at 0x0 runs past the script"},
        {"condition list over 4096 bytes", cat({25, 0}, Bytes(4100, 0x28)), std::nullopt, "IF at 0x0 does not end"},
    });
}

TEST(Decode, NoInstructionPastTheEnd) {
    // An offset equal to the script's size is already outside, which also covers offset 0 of an
    // empty script.
    EXPECT_EQ(decode(Bytes{0xfe}, 1).error().message, "no instruction at 0x1");
    EXPECT_EQ(decode(Bytes{}, 0).error().message, "no instruction at 0x0");
}

}  // namespace
}  // namespace kq::script
