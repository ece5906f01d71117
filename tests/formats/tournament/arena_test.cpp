#include "formats/tournament/arena.hpp"

#include <gtest/gtest.h>

#include "support/exe_builder.hpp"

namespace kq::arena {
namespace {

using test::ExeBuilder;

TEST(ArenaTables, FourSignExtendedValues) {
    ExeBuilder b;
    b.put_u16(0x8013b8d4, 0xffff).put_i16(0x8013b8d6, 1200).put_u16(0x8013b8d8, 0x8000).put_i16(0x8013b8da, 7);
    const auto t = load_tables(b.build());
    ASSERT_TRUE(t) << t.error().message;
    EXPECT_EQ(t->values, (std::array<std::int32_t, 4>{-1, 1200, -32768, 7}));
}

TEST(ArenaTables, Failures) {
    struct Case {
        const char* what;
        test::Bytes file;
        const char* message;
    } cases[] = {
        {"no header", test::Bytes(4096, 0), "not a PS-X EXE"},
        {"text ends before the table", ExeBuilder(0x80100000, 0x3b8d4).build(), "0x8013b8d4 is outside the executable"},
        {"file ends inside the table", ExeBuilder(0x80100000, 0x3b8d6).build(),
         "0x8013b8d4+8 runs past the executable"},
    };
    for (const Case& c : cases) {
        const auto t = load_tables(c.file);
        ASSERT_FALSE(t) << c.what;
        EXPECT_EQ(t.error().message, c.message) << c.what;
    }
}

}  // namespace
}  // namespace kq::arena
