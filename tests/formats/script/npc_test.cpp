// The NPC table of a MAP file.
#include "formats/script/npc.hpp"

#include <gtest/gtest.h>
#include <string>

#include "support/error_text.hpp"
#include "support/map_builder.hpp"

namespace kq::npc {
namespace {

using test::Bytes;
using test::error_of;

// Each of the 42 words starts as 1000 plus its index, so a value read back tells which word it
// came from: home() giving 1002, 1003 and 1004 means words 2 to 4. Words 1, 34 and 35 are then
// overwritten with the kind and two leg actions.
test::NpcParts npc(std::int16_t kind, std::vector<std::array<std::int16_t, 3>> waypoints) {
    test::NpcParts parts;
    for (std::int16_t i = 0; i < 42; ++i) parts.words[i] = static_cast<std::int16_t>(1000 + i);
    parts.words[1] = kind;
    parts.words[34] = 1;
    parts.words[35] = -1;  // 0xFFFF: back to leg 0
    parts.waypoints = std::move(waypoints);
    return parts;
}

// A given count is stored in place of the number of records, so a test can promise more NPCs than
// it supplies, as in map_with({}, 9).
Bytes map_with(const std::vector<test::NpcParts>& npcs, std::optional<std::int16_t> count = std::nullopt,
               bool images = true) {
    test::MapParts parts;
    if (images) parts.images = {Bytes(4, 0)};  // the table only needs its offset word
    parts.entities = test::entity_section({}, npcs, count);
    return test::build_map(parts);
}

TEST(NpcTable, RecordsAndTheirWaypoints) {
    const Bytes map = map_with(
        {npc(3, {{1, 2, 3}, {-4, -5, -6}}), npc(12, {}), npc(0, std::vector<std::array<std::int16_t, 3>>(64))});
    const auto records = load_table(map, 1, 0, 0x80).value();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].kind(), 3);
    EXPECT_EQ(records[0].home(), (std::array<std::int16_t, 3>{1002, 1003, 1004}));
    EXPECT_EQ(records[0].range(), 1008);
    // Word 33 was filled with 1033; reading 2 shows that it holds the waypoint count, here the two
    // points given.
    EXPECT_EQ(records[0].words[33], 2);
    EXPECT_EQ(records[0].leg_action(0), 1);
    EXPECT_EQ(records[0].leg_action(1), 0xffff);
    EXPECT_EQ(records[0].waypoints, (std::vector<Waypoint>{{1, 2, 3}, {-4, -5, -6}}));
    EXPECT_EQ(records[1].kind(), 12);
    EXPECT_TRUE(records[1].waypoints.empty());
    EXPECT_EQ(records[2].waypoints.size(), 64u);
    // A map without images has its entity word at word 1.
    EXPECT_EQ(load_table(map_with({npc(5, {})}, std::nullopt, false), 0, 0, 0xff).value().size(), 1u);
}

TEST(NpcTable, TheFlagAndTheChecks) {
    const Bytes map = map_with({npc(3, {{1, 2, 3}})});
    // Without the flag no NPCs, but the offset word and the count still count.
    EXPECT_TRUE(load_table(map, 1, 0, 0x7f).value().empty());
    const std::uint32_t entities = static_cast<std::uint32_t>(map[12] | (map[13] << 8));
    auto cut = [&](std::size_t n) { return Bytes(map.begin(), map.begin() + static_cast<std::ptrdiff_t>(n)); };
    // The entity word takes bytes 12 to 15, so 15 bytes leave it one short. The flags are 0 here
    // and the load still fails.
    EXPECT_EQ(error_of(load_table(cut(15), 1, 0, 0)), "MAP offset table has no entity offset");
    // The count is the two bytes at offset 120 of the section; 121 bytes cut it in half.
    EXPECT_EQ(error_of(load_table(cut(entities + 121), 1, 0, 0)), "MAP NPC table is truncated");

    // After the count a record takes 42 words, 84 bytes, and a waypoint three words, 6 bytes. So
    // 122 + 84 + 6 is the shortest section that holds one NPC with one waypoint.
    const struct {
        const char* name;
        Bytes map;
        std::string error;
    } cases[] = {
        {"record cut", cut(entities + 122 + 83), "MAP NPC table is truncated"},
        {"waypoint cut", cut(entities + 122 + 84 + 5), "MAP NPC table is truncated"},
        {"whole", cut(entities + 122 + 84 + 6), "ok"},
        {"nine NPCs", map_with({}, 9), "MAP NPC count 9 is outside 0..8"},
        {"negative count", map_with({}, -1), "MAP NPC count -1 is outside 0..8"},
        {"eight promised, none there",
         [] {
             Bytes m = map_with({}, 8);
             // The built map has to be longer than 10000 bytes, or the unsigned subtraction wraps
             // to a huge size.
             m.resize(m.size() - 10000);
             return m;
         }(),
         "MAP NPC table is truncated"},
        {"65 waypoints", map_with({[] {
             auto n = npc(0, {});
             // Only the stated count is raised, to one above the 64 that the first test accepts.
             n.waypoint_count = 65;
             return n;
         }()}),
         "MAP NPC waypoint count 65"},
        {"negative waypoints", map_with({[] {
             auto n = npc(0, {});
             n.waypoint_count = -2;
             return n;
         }()}),
         "MAP NPC waypoint count -2"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(load_table(c.map, 1, 0, 0x80)), c.error) << c.name;
}

}  // namespace
}  // namespace kq::npc
