#include "support/test_disc_first_map.hpp"

#include "formats/state/needs.hpp"
#include "formats/text/text.hpp"
#include "support/test_disc.hpp"

namespace kq::test {

namespace {

constexpr std::uint32_t kStatCapsAddress = 0x80133a3c;

std::uint8_t lo(std::int32_t v) { return static_cast<std::uint8_t>(v & 0xff); }
std::uint8_t hi(std::int32_t v) { return static_cast<std::uint8_t>((v >> 8) & 0xff); }

void set_stat(ScriptBuilder& script, std::uint8_t stat, std::int16_t value) {
    script.raw({52, stat, lo(value), hi(value)});  // SET_STAT
}

}  // namespace

void put_test_disc_stat_caps(ExeBuilder& exe) {
    // Offense, defense, speed, brains; max HP and MP, HP and MP; tiredness,
    // happiness, discipline, energy, virus; lifetime; merit and the five
    // battle and tournament counters; weight, tamer level, lives.
    constexpr std::array<std::int16_t, 23> kCaps = {999, 999, 999,  999,  9999, 9999, 9999, 9999, 100, 100, 100, 100,
                                                    100, 999, 9999, 9999, 9999, 9999, 9999, 9999, 99,  10,  3};
    for (std::uint32_t i = 0; i < kCaps.size(); ++i) exe.put_i16(kStatCapsAddress + 2 * i, kCaps[i]);
}

void add_first_map_head(ScriptBuilder& script) {
    script.raw({71, kTestDiscFighterSlot, 1, 0});  // SET_ZENDRAK
    script.raw({71, kTestDiscTalkerSlot, 1, 0});
    // IF the welcome's trigger is set, jump past the welcome.
    script.raw({25, 0, 0x00, 0, lo(kTestDiscWelcomeTrigger), hi(kTestDiscWelcomeTrigger), 0x10, 0})
        .address_of("first-map-welcomed")
        .raw({25, 0});
    const FirstPartnerStats& s = kTestDiscFirstPartnerStats;
    set_stat(script, 4, s.max_hp);
    set_stat(script, 6, s.max_hp);
    set_stat(script, 5, s.max_mp);
    set_stat(script, 7, s.max_mp);
    set_stat(script, 0, s.offense);
    set_stat(script, 1, s.defense);
    set_stat(script, 2, s.speed);
    set_stat(script, 3, s.brains);
    script.raw({45, kTestDiscFirstPartnerMove});                                    // LEARN_MOVE
    script.raw({40, 0, kTestDiscNewGameFood, kTestDiscNewGameFoodCount});           // GIVE_ITEM
    script.raw({28, 0, lo(kTestDiscWelcomeTrigger), hi(kTestDiscWelcomeTrigger)});  // SET_TRIGGER
    script.label("first-map-welcomed");
}

void add_first_map_talks(ScriptBuilder& script) {
    Bytes text = {26, 0};  // SHOW_TEXTBOX
    const Bytes line = text::ascii_to_sjis(kTestDiscTalkerText);
    text.insert(text.end(), line.begin(), line.end());
    text.insert(text.end(), {13, 0, 0, 0});
    script.section(kTestDiscTalkerSection).raw(text).end_section();
    script.section(kTestDiscFighterSection)
        .raw({30, 0, 250, 1})                     // SET_PSTAT: the opponents are named
        .raw({30, 0, 251, kTestDiscFighterCode})  // NPC 0 by its code
        .raw({30, 0, 252, 255})
        .raw({30, 0, 253, 255})
        .raw({102, 0})  // START_BATTLE
        .end_section();
}

void put_test_disc_sleep_schedule(ExeBuilder& exe) {
    // Sleepy from 09:00, awake at 07:00, 2 hours awake; its hours asleep
    // are 0, so that the young kinds, whose sleepy hour comes 7 (or 3) hours
    // after their start and whose waking hour that many hours later, are
    // never sleepy, as without the schedule.
    const Bytes schedule = {kTestDiscSleepyHour, 0, kTestDiscWakingHour, 0, 2, 0};
    exe.put(needs::kSleepScheduleAddress, schedule);
    exe.put_u8(needs::kCreatureListAddress + 32 * kTestDiscCreatureType + 9, kTestDiscFirstPartnerStage);
}

}  // namespace kq::test
