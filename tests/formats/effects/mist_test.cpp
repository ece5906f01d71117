// The maps that have mist.

#include "formats/effects/mist.hpp"

#include <gtest/gtest.h>

namespace kq::mist {
namespace {

TEST(Mist, MapsWithMist) {
    for (const std::int32_t map : {115, 116, 117, 118, 119, 121, 163, 220}) EXPECT_TRUE(mist_for_map(map)) << map;
    for (const std::int32_t map : {0, 114, 120, 122, 162, 164, 219, 221, -1, 65536 + 163})
        EXPECT_FALSE(mist_for_map(map)) << map;
}

}  // namespace
}  // namespace kq::mist
