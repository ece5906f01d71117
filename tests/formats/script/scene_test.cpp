#include "formats/script/scene.hpp"

#include <gtest/gtest.h>

#include "support/script_builder.hpp"

namespace kq::scene {
namespace {

using test::Bytes;

Bytes words(std::initializer_list<std::uint32_t> ws, std::size_t size) {
    Bytes out;
    for (auto w : ws) bytes::put_le32(out, w);
    out.resize(std::max(out.size(), size), 0xee);
    return out;
}

TEST(DgScripts, CutsEachScriptFromTheTable) {
    const Bytes a = {1, 2, 3};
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
    EXPECT_EQ(count_dg_scripts(words({16, 16, 8, 16}, 16)), 1u);  // script 1 ends before it starts
}

}  // namespace
}  // namespace kq::scene
