#pragma once
// What the test disc's tables give its battles.

#include <cstdint>

namespace kq::test {

// The item the tamer may throw in a battle: its record's use class is the
// battle's.
inline constexpr std::uint8_t kTestDiscBattleItem = 0x30;

}  // namespace kq::test
