/*
 * Checks how a save becomes JSON text, how that text is read back, and how the path of a numbered
 * slot is formed. Writing tests pass a built save through test::save_text and look at the exact
 * characters, or read the text back and compare whole saves. Reading tests hand texts to
 * read_text; edited makes most of the faulty ones by changing one valid save. The messages carry a
 * line and column, which at_offset, after and after_close work out from the same text, so they
 * need not be counted by hand when the saved fields change. Byte positions and record order both
 * rest on Json being the ordered kind, which keeps keys as they were written.
 */
#include "formats/state/save.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

#include "support/golden_text.hpp"
#include "support/save_builder.hpp"
#include "support/source_dir.hpp"
#include "support/temp_dir.hpp"

namespace kq::save {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Reads a text held in memory, unlike test::read_text, which takes the path of a file.
Result<Save> read_text(const std::string& text) {
    // The span only borrows the bytes of `text`, and its length comes from size(), so a NUL inside
    // the text reaches the reader instead of ending it.
    return from_json(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// " at line L column C" once the first `end` bytes of `text` are read.
std::string at_offset(const std::string& text, std::size_t end) {
    std::size_t line = 1, column = 0;
    // An `end` past the text stops at its last byte.
    for (std::size_t i = 0; i < end && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Counts from 0, so occurrence 1 is the second match. Each search resumes one byte after the
// previous match. A needle that is not there is recorded as a test failure, but the function still
// returns npos.
std::size_t find_nth(const std::string& text, const std::string& needle, int occurrence) {
    std::size_t at = text.find(needle);
    for (int i = 0; i < occurrence && at != std::string::npos; ++i) at = text.find(needle, at + 1);
    EXPECT_NE(at, std::string::npos) << needle;
    return at;
}

// The position just after the n-th (from 0) occurrence of `needle`.
std::string after(const std::string& text, const std::string& needle, int occurrence = 0) {
    // The needle's size is added because faults in a single value are reported at its last byte.
    // In `{"version": -1}` the -1 ends at byte 14, hence column 14.
    return at_offset(text, find_nth(text, needle, occurrence) + needle.size());
}

// A valid save text changed through a DOM, and printed the way the writer
// prints (two-space indentation).
std::string edited(const std::function<void(Json&)>& edit) {
    // Parsing into the ordered Json keeps the writer's key order. With a sorting type, dump would
    // move the keys, and the texts that turn records into arrays would hold their values in the
    // wrong order.
    Json j = Json::parse(test::save_text(test::populated_save()));
    edit(j);
    return j.dump(2);
}

// ---- Writing ----

TEST(SaveJson, GoldenText) {
    // The golden file is found from the place of this source file, so the test does not depend on
    // the folder it is run from.
    const fs::path golden = test::source_dir(__FILE__) / "save_golden.json";
    const std::string actual = test::save_text(test::populated_save());
    EXPECT_TRUE(test::matches_golden_text(golden, actual));
}

TEST(SaveJson, LayoutOfTheStartAndOfSpecialValues) {
    Save s;
    // A name is saved as a list of numbers, not as a JSON string. The one set here shows a filled
    // list, while the partner's name, left empty, shows that an empty list stays on one line as
    // [].
    s.tamer_name = {65, 66};
    const std::string text = test::save_text(s);
    EXPECT_TRUE(
        text.starts_with("{\n  \"version\": 1,\n  \"tamer_name\": [\n    65,\n    66\n  ],\n"
                         "  \"partner_name\": [],\n  \"tamer\": [\n    [\n      0,\n      0,\n      0\n"
                         "    ],\n    0\n  ],\n"))
        << text.substr(0, 200);
    // The text ends at the closing brace with no newline after it.
    EXPECT_TRUE(text.ends_with("  \"tamer_path\": null,\n  \"main_state\": 0\n}")) << text.substr(text.size() - 100);
    EXPECT_NE(text.find("\"immortal_hour\": null,"), std::string::npos);
    EXPECT_NE(text.find("\"battle_records\": []"), std::string::npos);
    EXPECT_NE(text.find("\"running\": true,"), std::string::npos);
    EXPECT_NE(text.find("\"skavit_trigger\": false,"), std::string::npos);
    // The indentation is part of the check: eight spaces before the numbers and six before the
    // bracket place this list two records deep, inside the game record of the state.
    EXPECT_NE(text.find("\"custom_rng\": [\n        0,\n        1297445\n      ],"), std::string::npos);

    s.state.game.piles.piles[0].size = -3;
    // The newline straight after -3, with no comma, also shows that the size is the last key of
    // its record.
    EXPECT_NE(test::save_text(s).find("\"size\": -3\n"), std::string::npos);
}

TEST(SaveJson, RoundTrips) {
    struct Case {
        const char* what;
        Save save;
    } cases[] = {
        {"defaults", Save{}},
        {"populated", test::populated_save()},
        {"every number at its minimum", test::bounded_save(false)},
        {"every number at its maximum", test::bounded_save(true)},
    };
    // ASSERT_TRUE leaves the whole test at the first text that does not read, so `*back` is
    // reached only when there is a save in it. The later cases do not run then.
    for (const auto& c : cases) {
        auto back = read_text(test::save_text(c.save));
        ASSERT_TRUE(back) << c.what << ": " << back.error().message;
        EXPECT_EQ(*back, c.save) << c.what;
    }
}

TEST(SaveJson, RuntimeFieldsAreNotSaved) {
    Save s = test::populated_save();
    // These five fields are given values that must not reach the text. The result is compared with
    // a fresh populated save, so any of them that was written and read back would make the two
    // differ.
    s.state.game.kind_energy_bytes = {{1, 2, 3}};
    s.state.game.exe_byte_table = {9};
    s.state.game.exe_word_table[0] = 5;
    s.state.game.item_evolution_pending = 1;
    s.state.game.piles.pending_pile_positions = {{100, -200}};
    auto back = read_text(test::save_text(s));
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_EQ(*back, test::populated_save());
    EXPECT_TRUE(back->state.game.kind_energy_bytes.empty());
    // The field comes back with its starting value 0x7fff, neither the 5 set above nor 0, so
    // reading builds on a default save and does not clear what the text leaves out.
    EXPECT_EQ(back->state.game.exe_word_table[0], 0x7fff);
}

// The text is JSON to a reader that no one here wrote: Python's json module
// reads it and, printing with the same indentation, gives the same text.
TEST(SaveJson, PythonReadsTheSameValues) {
    // The shell command ends with a non-zero status when there is no python3, and the test is then
    // skipped instead of failed.
    if (std::system("command -v python3 >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "python3 is not installed (scripts/install-deps.sh installs it)";
    }
    // The process id in the name keeps runs at the same time from sharing the two files.
    const fs::path dir = fs::temp_directory_path() / ("kq-save-json-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const Save& s : {test::populated_save(), test::bounded_save(true), test::bounded_save(false)}) {
        const std::string text = test::save_text(s);
        test::write_text(dir / "in.json", text);
        const std::string cmd = "python3 -m json.tool --indent 2 '" + (dir / "in.json").string() + "' '" +
                                (dir / "out.json").string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
        const std::string python = test::read_text(dir / "out.json");
        // The tool ends its output with a newline, which the writer does not, so one is added
        // before comparing.
        EXPECT_EQ(python, text + "\n");
        auto back = read_text(python);
        ASSERT_TRUE(back) << back.error().message;
        EXPECT_EQ(*back, s);
    }
    fs::remove_all(dir);
}

// ---- Reading ----

TEST(SaveJson, VersionIsCheckedFirst) {
    // The version outranks the other fields: version 0 is reported even though the name beside it
    // has the wrong type. It does not outrank the syntax: `{"version": 2} x` is a syntax error at
    // the x, not a refusal of version 2. A missing field is placed at the closing bracket, where
    // it is first known to be absent, and a duplicate at the end of the second key, before its
    // value. `[2]` shows that the version is also found as the first value of an array.
    struct Case {
        std::string text;
        std::string message;
    } cases[] = {
        {"{\"version\": 2}", "save version 2 (this build reads 1)"},
        {"{\"version\": 0, \"tamer_name\": \"x\"}", "save version 0 (this build reads 1)"},
        {"{\"version\": 1}", "save: missing field `tamer_name` at line 1 column 14"},
        {"{\"tamer_name\": []}", "save: missing field `version` at line 1 column 18"},
        {"{\"version\": -1}", "save: invalid value: integer `-1`, expected u32 at line 1 column 14"},
        {"{\"version\": \"1\"}", "save: invalid type: string \"1\", expected u32 at line 1 column 15"},
        {"{\"version\": 1, \"version\": 1}", "save: duplicate field `version` at line 1 column 24"},
        {"[2]", "save version 2 (this build reads 1)"},
        {"[]", "save: invalid length 0, expected struct Head with 1 element at line 1 column 2"},
        {"7", "save: invalid type: integer `7`, expected struct Head at line 1 column 1"},
        {"",
         "save: syntax error while parsing value - unexpected end of input; expected '[', '{', or a literal"
         " at line 1 column 1"},
        {"not json", "save: syntax error while parsing value - invalid literal; last read: 'no' at line 1 column 2"},
        {"{\"version\": 2} x",
         "save: syntax error while parsing value - invalid literal; last read: '2} x'; expected end of input at line 1"
         " column 16"},
        {"{\"version\": 2}\n{}",
         "save: syntax error while parsing value - unexpected '{'; expected end of input at line 2 column 1"},
    };
    for (const auto& c : cases) {
        auto s = read_text(c.text);
        ASSERT_FALSE(s) << c.text;
        EXPECT_EQ(s.error().message, c.message) << c.text;
    }
}

// The position just after the bracket that closes the array or object that
// follows the n-th occurrence of `key` (the texts here hold no brackets in
// strings).
std::string after_close(const std::string& text, const std::string& key, int occurrence = 0) {
    // The search starts at the key itself, so a key that includes its own bracket, such as
    // `"piles": [`, starts from that bracket.
    std::size_t i = text.find_first_of("[{", find_nth(text, key, occurrence));
    // The depth rises at each opening bracket and falls at each closing one, and the loop stops
    // where it returns to 0. For `"a": [[1], 2]` it goes 1, 2, 1, 0 and stops at the last bracket.
    // The kinds of bracket need not be told apart, because the text is valid JSON.
    for (int depth = 0; i < text.size(); ++i) {
        if (text[i] == '[' || text[i] == '{') ++depth;
        if ((text[i] == ']' || text[i] == '}') && --depth == 0) break;
    }
    // `i` is the closing bracket itself, and at_offset wants the number of bytes read, so the
    // bracket is counted with + 1.
    return at_offset(text, i + 1);
}

TEST(SaveJson, ReaderMessages) {
    // An edit that changes nothing gives the plain valid text. The second `money` has to be put in
    // as text, since a Json object cannot hold the same key twice.
    std::string duplicate = edited([](Json&) {});
    const std::string lead = "\"game\": {\n";
    // The extra key goes in as the first of the game record, so the `money` the writer printed
    // becomes the second one. That is where the reader must complain, and why the case below asks
    // for occurrence 1.
    duplicate.insert(duplicate.find(lead) + lead.size(), "      \"money\": 5,\n");

    struct Case {
        const char* what;
        std::string text;
        std::string reason;
        // The key may take in the value, as in `"size": 128`, which both picks the right place
        // among many equal keys and puts the position at the end of the value. `"cards": {` stops
        // at the brace, because an object in place of a list is refused as soon as it opens.
        std::string key;  // where the fault lies: after this text...
        int occurrence;
        // True for wrong lengths and missing fields, which the reader can report only once the
        // array or object has closed. Wrong types and ranges are reported at the value itself.
        bool close;  // ...or after the bracket closing its value
    } cases[] = {
        {"duplicate key", duplicate, "duplicate field `money`", "\"money\"", 1, false},
        {"99 triggers", edited([](Json& j) { j["state"]["triggers"].erase(0); }),
         "invalid length 99, expected the array's length", "\"triggers\"", 0, true},
        {"257 pstats", edited([](Json& j) { j["state"]["pstats"].push_back(0); }),
         "invalid length 257, expected the array's length", "\"pstats\"", 0, true},
        {"5 daily bytes", edited([](Json& j) { j["state"]["daily"].erase(0); }),
         "invalid length 5, expected the array's length", "\"daily\"", 0, true},
        {"99 piles", edited([](Json& j) { j["state"]["game"]["piles"]["piles"].erase(5); }),
         "invalid length 99, expected the array's length", "\"piles\": [", 0, true},
        {"29 bag types", edited([](Json& j) { j["state"]["game"]["inventory"]["types"].erase(0); }),
         "invalid length 29, expected an array of length 30", "\"types\"", 0, true},
        {"31 bag amounts", edited([](Json& j) { j["state"]["game"]["inventory"]["amounts"].push_back(1); }),
         "invalid length 31, expected an array of length 30", "\"amounts\"", 0, true},
        {"3 partner moves", edited([](Json& j) { j["state"]["game"]["partner"]["moves"].erase(0); }),
         "invalid length 3, expected an array of length 4", "\"moves\"", 0, true},
        {"7 fish records", edited([](Json& j) { j["state"]["game"]["fish_records"].erase(0); }),
         "invalid length 7, expected an array of length 8", "\"fish_records\"", 0, true},
        {"byte above 255", edited([](Json& j) { j["state"]["game"]["tamer_level"] = 256; }),
         "invalid value: integer `256`, expected u8", "\"tamer_level\": 256", 0, false},
        {"negative byte", edited([](Json& j) { j["state"]["game"]["inventory"]["size"] = -1; }),
         "invalid value: integer `-1`, expected u8", "\"size\": -1", 0, false},
        {"i16 below its range", edited([](Json& j) { j["state"]["game"]["merit"] = -32769; }),
         "invalid value: integer `-32769`, expected i16", "\"merit\": -32769", 0, false},
        {"u32 above its range", edited([](Json& j) { j["state"]["game"]["rng"] = 4294967296; }),
         "invalid value: integer `4294967296`, expected u32", "\"rng\": 4294967296", 0, false},
        {"i8 pile size 128", edited([](Json& j) { j["state"]["game"]["piles"]["piles"][3]["size"] = 128; }),
         "invalid value: integer `128`, expected i8", "\"size\": 128", 0, false},
        {"fraction", edited([](Json& j) { j["state"]["game"]["money"] = 1.5; }),
         "invalid type: floating point `1.5`, expected i32", "\"money\": 1.5", 0, false},
        {"flag as number", edited([](Json& j) { j["state"]["game"]["clock"]["running"] = 1; }),
         "invalid type: integer `1`, expected a boolean", "\"running\": 1", 0, false},
        {"null where a number belongs", edited([](Json& j) { j["state"]["game"]["partner"]["hp"] = nullptr; }),
         "invalid type: null, expected i16", "\"hp\": null", 0, false},
        {"name as a string", edited([](Json& j) { j["tamer_name"] = "AB"; }),
         "invalid type: string \"AB\", expected a sequence", "\"tamer_name\": \"AB\"", 0, false},
        {"record as number", edited([](Json& j) { j["state"]["game"]["trail"] = 5; }),
         "invalid type: integer `5`, expected struct Trail", "\"trail\": 5", 0, false},
        {"record as string", edited([](Json& j) { j["state"] = "x"; }),
         "invalid type: string \"x\", expected struct State", "\"state\": \"x\"", 0, false},
        {"list as object", edited([](Json& j) { j["state"]["cards"] = Json::object(); }),
         "invalid type: map, expected a sequence", "\"cards\": {", 0, false},
        {"missing clock key", edited([](Json& j) { j["state"]["game"]["clock"].erase("minute"); }),
         "missing field `minute`", "\"clock\"", 0, true},
        {"missing game", edited([](Json& j) { j["state"].erase("game"); }), "missing field `game`", "\"state\"", 0,
         true},
        {"clock array too short", edited([](Json& j) {
             // Nine values for ten fields. The seventh is a boolean because a number there would
             // be refused for its type before the length was known.
             j["state"]["game"]["clock"] = Json::array({0, 1, 2, 3, 4, 5, true, 7, 8});
         }),
         "invalid length 9, expected struct Clock with 10 elements", "\"clock\"", 0, true},
        {"trail array too long", edited([](Json& j) {
             j["state"]["game"]["trail"] = Json::array({1, 2, 3, 4, 5});
         }),
         "invalid length 5, expected struct Trail with 4 elements", "\"trail\"", 0, true},
        {"place too short", edited([](Json& j) {
             // The place is a pair of a list and a number. Only the list is given, so the length
             // reported is the outer 1, not the inner 3.
             j["tamer"] = Json::array({Json::array({1, 2, 3})});
         }),
         "invalid length 1, expected a tuple of size 2", "\"tamer\"", 0, true},
        {"cell of 3", edited([](Json& j) {
             j["tamer_path"]["start"] = Json::array({1, 2, 3});
         }),
         "invalid length 3, expected an array of length 2", "\"start\"", 0, true},
        {"tamer path as number", edited([](Json& j) { j["tamer_path"] = 0; }),
         "invalid type: integer `0`, expected struct TamerPath", "\"tamer_path\": 0", 0, false},
    };
    for (const auto& c : cases) {
        auto s = read_text(c.text);
        ASSERT_FALSE(s) << c.what;
        // The position is worked out from the faulty text itself, after the edit, because an edit
        // can move the lines that follow it.
        const std::string at = c.close ? after_close(c.text, c.key, c.occurrence) : after(c.text, c.key, c.occurrence);
        EXPECT_EQ(s.error().message, "save: " + c.reason + at) << c.what;
    }

    // The version, 1, is accepted, and the two empty lists are valid names, so the first fault is
    // that the array ends at its third value.
    auto short_save = read_text("[1, [], []]");
    ASSERT_FALSE(short_save);
    EXPECT_EQ(short_save.error().message,
              "save: invalid length 3, expected struct Save with 8 elements at line 1 column 11");
}

TEST(SaveJson, MissingKeysWithDefaults) {
    // A partner of its kind alone, no kept bytes, no battle records, no fish
    // records, no immortal hour, no tamer path and no main state.
    const std::string text = edited([](Json& j) {
        // The kind is the one field given here; the other fields of the partner must take their
        // defaults.
        j["state"]["game"]["partner"] = Json::object({{"kind", 7}});
        j["state"].erase("kept");
        j["state"].erase("battle_records");
        j["state"]["game"].erase("fish_records");
        j["state"]["game"].erase("immortal_hour");
        j.erase("tamer_path");
        j.erase("main_state");
    });
    auto s = read_text(text);
    ASSERT_TRUE(s) << s.error().message;
    // A partner built in code with only its kind set gives the expected defaults, so the test need
    // not repeat them.
    game_state::Partner partner;
    partner.kind = 7;
    EXPECT_EQ(s->state.game.partner, partner);
    EXPECT_EQ(s->state.kept, (std::array<std::uint8_t, 128>{}));
    EXPECT_TRUE(s->state.battle_records.empty());
    EXPECT_EQ(s->state.game.fish_records, (std::array<std::int16_t, 8>{}));
    EXPECT_FALSE(s->state.game.immortal_hour);
    EXPECT_FALSE(s->tamer_path);
    EXPECT_EQ(s->main_state, 0);
    // Everything else as written.
    Save expected = test::populated_save();
    // The expected save is changed in just the places the text left out, so the final comparison
    // also shows that a missing key does not disturb its neighbours.
    expected.state.game.partner = partner;
    expected.state.kept = {};
    expected.state.battle_records.clear();
    expected.state.game.fish_records = {};
    expected.state.game.immortal_hour.reset();
    expected.tamer_path.reset();
    expected.main_state = 0;
    EXPECT_EQ(*s, expected);

    // A battle record of its kind alone.
    auto one = read_text(edited([](Json& j) { j["state"]["battle_records"] = Json::array({{{"zendrak", 3}}}); }));
    ASSERT_TRUE(one) << one.error().message;
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(one->state.battle_records.size(), 1u);
    EXPECT_EQ(one->state.battle_records[0], (game_state::BattleRecord{.zendrak = 3}));
}

TEST(SaveJson, UnknownKeysAreSkipped) {
    const std::string text = edited([](Json& j) {
        j["state"]["comment"] = "hand-edited";
        // The nested `version` must count neither as the save's own version, which would refuse
        // the text, nor as a duplicate of it.
        j["extra"] = Json::array({Json::object({{"version", 9}}), nullptr});
        // Unknown keys are tried at the top, in the state and in a nested record, since each
        // record has to skip its own.
        j["state"]["game"]["partner"]["nickname"] = Json::array({1, 2});
    });
    auto s = read_text(text);
    ASSERT_TRUE(s) << s.error().message;
    EXPECT_EQ(*s, test::populated_save());
}

TEST(SaveJson, RecordsAsArraysInKeyOrder) {
    const Save original = test::populated_save();
    const std::string text = edited([](Json& j) {
        // Each of these records as the list of its values.
        auto as_array = [](Json& record) {
            // The list is built apart and assigned at the end, because `record` is still being
            // walked while its values are copied.
            Json a = Json::array();
            for (auto& [key, value] : record.items()) a.push_back(value);
            record = a;
        };
        as_array(j["state"]["game"]["trail"]);
        as_array(j["state"]["game"]["clock"]);
        as_array(j["state"]["game"]["piles"]["piles"][4]);
        as_array(j["tamer_path"]);
        // A partner of three values: the rest have defaults.
        j["state"]["game"]["partner"] = Json::array({9, 100, -100});
    });
    auto s = read_text(text);
    ASSERT_TRUE(s) << s.error().message;
    Save expected = original;
    // The three values fill the first three fields in key order: kind 9, offense 100, defense
    // -100.
    expected.state.game.partner = {.kind = 9, .offense = 100, .defense = -100};
    EXPECT_EQ(*s, expected);

    // The whole save as an array, its last two values left out.
    Json whole = Json::parse(test::save_text(original));
    Json values = Json::array();
    for (auto& [key, value] : whole.items()) values.push_back(value);
    // Done twice, this drops the main state and then the tamer path, the last two keys of the
    // text. Both have defaults, so an array may end before them.
    values.erase(values.size() - 1);
    values.erase(values.size() - 1);
    auto from_array = read_text(values.dump(2));
    ASSERT_TRUE(from_array) << from_array.error().message;
    expected = original;
    // The values left out must read as an absent path and a main state of 0, the same as when
    // their keys are missing from an object.
    expected.tamer_path.reset();
    expected.main_state = 0;
    EXPECT_EQ(*from_array, expected);
}

TEST(SaveJson, AbsentTamerPathIsNull) {
    Save s = test::populated_save();
    s.tamer_path.reset();
    const std::string text = test::save_text(s);
    EXPECT_NE(text.find("\"tamer_path\": null,"), std::string::npos);
    auto back = read_text(text);
    ASSERT_TRUE(back) << back.error().message;
    EXPECT_FALSE(back->tamer_path);
}

TEST(SaveJson, HostileTexts) {
    // Deep nesting in a skipped value, a huge number, a long name.
    std::string deep = "{\"version\": 1, \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    auto s = read_text(deep);
    ASSERT_FALSE(s);
    // An ordinary missing field is expected, which shows that the reader went through all the
    // nesting to the final brace: 20 bytes before the brackets, 200000 brackets and the brace make
    // column 200021.
    EXPECT_EQ(s.error().message, "save: missing field `tamer_name` at line 1 column 200021");

    // One more than the largest unsigned 64-bit integer. The parser turns such a number into a
    // floating point one, so the fault is its type and not its range.
    auto big = read_text("{\"version\": 18446744073709551616}");
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error().message,
              "save: invalid type: floating point `1.8446744073709552e+19`, expected u32 at line 1 column 32");

    // Too large even for a double, so the parser itself refuses it, before any type is looked at.
    auto overflow = read_text("{\"version\": 1e999}");
    ASSERT_FALSE(overflow);
    EXPECT_EQ(overflow.error().message, "save: number overflow parsing '1e999' at line 1 column 17");

    // The length is given because a string made from the literal alone would end at the NUL. The
    // 15 bytes are 13 up to the 1, the NUL and the closing brace.
    const std::string nul("{\"version\": 1\0}", 15);
    auto with_nul = read_text(nul);
    ASSERT_FALSE(with_nul);
    // Only the start is compared, so the parser's wording for the NUL is left open.
    EXPECT_TRUE(with_nul.error().message.starts_with("save: syntax error")) << with_nul.error().message;
}

// ---- Slot paths ----

TEST(SavePaths, NumberedJsonPath) {
    // `n` counts from 0 and the file names from 1, so 14 gives slot15. Digits at the end of the
    // name are replaced, not added to: slot12 with 2 becomes slot3, and 777 with 1 becomes 2. A
    // name without digits gets the number appended, except that the extension becomes .json
    // whatever it was, even when there was none.
    struct Case {
        const char* base;
        unsigned n;
        const char* path;
    } cases[] = {
        {"saves/slot1.json", 0, "saves/slot1.json"},   {"saves/slot1.json", 1, "saves/slot2.json"},
        {"saves/slot1.json", 14, "saves/slot15.json"}, {"game.json", 1, "game2.json"},
        {"/a/b/slot12.json", 2, "/a/b/slot3.json"},    {"saves/slot1", 1, "saves/slot2.json"},
        {"saves/slot1.dat", 3, "saves/slot4.json"},    {"saves/777.json", 1, "saves/2.json"},
    };
    for (const auto& c : cases) EXPECT_EQ(numbered_json_path(c.base, c.n), fs::path(c.path)) << c.base << " " << c.n;
}

}  // namespace
}  // namespace kq::save
