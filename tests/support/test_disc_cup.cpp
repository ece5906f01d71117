#include "support/test_disc_cup.hpp"

#include <string>
#include <tuple>
#include <vector>

#include "formats/tournament/tournament.hpp"
#include "support/cup_builder.hpp"
#include "support/tim_builder.hpp"

namespace kq::test {

std::vector<TestCreature> test_disc_cup_creatures() {
    std::vector<TestCreature> out;
    for (const auto& [type, name, colour] : {std::tuple{kTestDiscRubyType, kTestDiscRubyName, kTestDiscRubyColour},
                                             std::tuple{kTestDiscJadeType, kTestDiscJadeName, kTestDiscJadeColour},
                                             std::tuple{kTestDiscOpalType, kTestDiscOpalName, kTestDiscOpalColour}}) {
        // The bare bone keeps its rest record in every pose.
        AnimSectionParts poses = test_disc_field_animations(true, true);
        for (std::optional<Animation>& pose : poses.animations) {
            if (pose) pose->records = {BoneRecord{}};
        }
        TestCreature figure = test_disc_field_figure(
            test_disc_figure(type, std::string(name), kTestDiscPalWidth, kTestDiscPalHeight, colour, colour, poses));
        figure.row.skeleton.push_back({-1, 0});
        out.push_back(std::move(figure));
    }
    return out;
}

void add_cup_sections(ScriptBuilder& script) {
    // Cup 0 is listed without entrants; the test disc's cup takes the
    // figure to be its champion and lists its two entrants.
    std::vector<CupSpec> cups(kTestDiscCup + 1u);
    cups[kTestDiscCup] = CupSpec{.value = 100,
                                 .block = {},
                                 .kinds_a = {static_cast<std::uint8_t>(kTestDiscRubyType)},
                                 .kinds_b = {},
                                 .entrants = Bytes(kTestDiscCupEntrants.begin(), kTestDiscCupEntrants.end())};
    cup_section(script, cups);
    const auto lo = [](std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xff); };
    const auto hi = [](std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); };
    script.section(kTestDiscCupSection)
        .raw({30, 0, 3, kTestDiscCup})                                           // SET_PSTAT 3: the cup
        .raw({100, 6})                                                           // CALL_ROUTINE 6: enter it
        .raw({28, 0, lo(kTestDiscCupDoneTrigger), hi(kTestDiscCupDoneTrigger)})  // SET_TRIGGER
        .end_section();
}

void put_cup_level(AddressImage& std_rel) {
    std_rel.put_u16(tournament::kHeadWordsAddress + 2 * kTestDiscCup, kTestDiscCupLevel);
}

void add_test_disc_cup(DiscBuilder& disc) {
    disc.add_file("/STD/CUP" + std::to_string(kTestDiscCup) + ".BIN",
                  build_tim(tim16(kTestDiscCupTitleX, kTestDiscCupTitleY, 16, 16,
                                  std::vector<std::uint16_t>(256, kTestDiscCupTitleColour))));
}

}  // namespace kq::test
