#pragma once
// Battles for tests: a small move table whose moves cover the battle's
// rules, and fighters of a test creature type that can use them.

#include <cstdint>
#include <memory>

#include "formats/battle/battle.hpp"

namespace kq::test {

// Move ids of the test table.
inline constexpr std::uint8_t kMoveJab = 0;      // power 20, cost 2, kind 2, specialty 0
inline constexpr std::uint8_t kMoveSlam = 1;     // power 40, cost 5, kind 2, specialty 1
inline constexpr std::uint8_t kMoveCall = 2;     // power 40, cost 1, kind 3, specialty 2
inline constexpr std::uint8_t kMoveReserve = 3;  // power 10, cost 0, kind 4 (uses `reserve`)
inline constexpr std::uint8_t kMoveAimed = 4;    // power 30, cost 3, kind 2, needs a target
inline constexpr std::uint8_t kMoveCheap = 5;    // power 20, cost 0, kind 1, specialty 3
inline constexpr std::uint8_t kMoveHold = 45;
inline constexpr std::uint8_t kMoveFinisher = 60;  // power 200, kind 2

// The test creature type (and type 60, which has the special code 60): move
// code 46 + id for ids 0..5, code 51 the hold move, code 52 the finisher.
inline constexpr std::uint16_t kTestType = 5;
inline constexpr std::uint8_t kCodeJab = 46;
inline constexpr std::uint8_t kCodeSlam = 47;
inline constexpr std::uint8_t kCodeCall = 48;
inline constexpr std::uint8_t kCodeReserve = 49;
inline constexpr std::uint8_t kCodeAimed = 50;
inline constexpr std::uint8_t kCodeCheap = 51;
inline constexpr std::uint8_t kCodeHold = 52;
inline constexpr std::uint8_t kCodeFinisher = 53;

// Type 5's first specialty is 0, type 6's is 3; the specialty table's value
// of row r, column c is 10 + r + c, except [0][3] = 2 and [3][0] = 15.
std::shared_ptr<const moves::MoveTable> battle_move_table();

// A fighter of the test type with slots Jab, Slam, Call and the finisher,
// HP and MP 100, Brains 999, Speed 100, radius 100.
battle::Fighter test_fighter();

// The partner and `enemies` enemies, all test fighters, on the test table.
battle::Battle test_battle(std::size_t enemies);

}  // namespace kq::test
