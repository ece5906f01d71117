#pragma once
// A new game's first steps on the synthetic test disc: what the new-game
// set-up section gives the first partner, the first map's two NPCs (one that
// talks, one that fights), and the care tables that make the first partner
// sleepy from the start of the first day.

#include <array>
#include <cstdint>
#include <string_view>

#include "support/exe_builder.hpp"
#include "support/script_builder.hpp"

namespace kq::test {

// The first map's welcome, once a game (the head section's part below,
// skipped once trigger kTestDiscWelcomeTrigger is set, which it sets): the
// first partner's stats (SET_STAT, max HP and HP, max MP and MP, offense,
// defense, speed, brains), move 0 learned (LEARN_MOVE; the player sets it on
// the Zendrak page) and two pieces of food in the new game's bag
// (GIVE_ITEM).
struct FirstPartnerStats {
    std::int16_t max_hp, max_mp, offense, defense, speed, brains;
};
inline constexpr FirstPartnerStats kTestDiscFirstPartnerStats{200, 100, 400, 100, 400, 100};
inline constexpr std::uint8_t kTestDiscFirstPartnerMove = 0;
inline constexpr std::uint8_t kTestDiscNewGameFood = 0x27;
inline constexpr std::uint8_t kTestDiscNewGameFoodCount = 2;
inline constexpr std::uint16_t kTestDiscWelcomeTrigger = 730;

// The boot executable's stat caps (its word table of 23 caps, one a script
// stat): 999 for the four battle stats, 9999 for HP and MP, 100 for the
// care values, 9999 for the merit and the counters.
void put_test_disc_stat_caps(ExeBuilder& exe);

// The first map's head section places two of map 15's NPCs (SET_ZENDRAK,
// both type 1): NPC 0, the fighter of section 21, and NPC 2 at (500, 0,
// 200), whose talk (section 23, on Cross) shows one line in the default box.
// Section 21, NPC 0's talk, names NPC 0 by its code (21) as the opponent
// and starts the battle, as section 49 does.
inline constexpr std::uint16_t kTestDiscTalkerSection = 23;
inline constexpr std::uint8_t kTestDiscTalkerSlot = 2;
inline constexpr std::string_view kTestDiscTalkerText = "WELCOME";
inline constexpr std::uint16_t kTestDiscFighterSection = 21;
inline constexpr std::uint8_t kTestDiscFighterSlot = 0;
// The head section's NPC placements and the welcome, to append to the first
// map's section before its end.
void add_first_map_head(ScriptBuilder& script);
// Sections 21 and 23.
void add_first_map_talks(ScriptBuilder& script);

// The first partner's sleep: its kind (type 1) is a creature of stage 3,
// which keeps its class's sleep schedule, and class 0's schedule (every
// test-disc kind's class) is sleepy from 09:00 and awake at 07:00. A new
// game's partner is awake from 08:00 and sleepy from 09:00 on the first day.
// (A kind of stage 3 draws no random number when its schedule is set, as
// the younger kinds do: the game's random state runs one draw behind.)
inline constexpr std::uint8_t kTestDiscFirstPartnerStage = 3;
inline constexpr std::uint8_t kTestDiscSleepyHour = 9;
inline constexpr std::uint8_t kTestDiscWakingHour = 7;
void put_test_disc_sleep_schedule(ExeBuilder& exe);

}  // namespace kq::test
