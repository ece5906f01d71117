#pragma once
// Scripted pad input (--walk) of the title chain on the synthetic test disc,
// for the runs of the built program: from the landing to the main menu, and
// through the new game's talk and both namings to the first map (every
// answer yes, both names "A").

#include <string>

namespace kq::test {

// `step` n times, each after a comma.
inline std::string repeat_step(const std::string& step, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += "," + step;
    return out;
}

// Start once the landing has faded in.
inline const std::string kToTheMenu = "none:45,start:1,none:60";
// New game, each line of the talk closed with Cross, to the tamer's naming.
inline const std::string kToTheTamersNaming = kToTheMenu + ",cross:1,none:10" + repeat_step("none:8,cross:1", 8);
// One naming: clear the name, type "A", End, take it.
inline const std::string kNaming = ",none:3,square:1,none:1,cross:1,none:1,start:1,none:1,cross:1";
// To the game start on the first map.
inline const std::string kNewGame =
    kToTheTamersNaming + kNaming + repeat_step("none:8,cross:1", 3) + kNaming + repeat_step("none:8,cross:1", 4);
// From the landing: Continue, then the first slot.
inline const std::string kContinueFirstSlot = kToTheMenu + ",down:1,none:1,cross:1,none:2,cross:1";

}  // namespace kq::test
