#pragma once
// What the field scene keeps of its closing sequences: the death and
// rebirth's slot, the lives box, the shards and sparks, the egg box and the
// egg it chose, and the farewell.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "formats/menus/main_menu.hpp"
#include "formats/story/egg_box.hpp"
#include "formats/story/ending.hpp"
#include "formats/story/lives_box.hpp"
#include "formats/story/yova.hpp"

namespace kq::yova {

// A death was reported; the sequence starts on the next run.
struct Start {
    bool operator==(const Start&) const = default;
};
// The death is over; the screen is held black.
struct UnderBlack {
    bool operator==(const UnderBlack&) const = default;
};
// Start (0), Dying (1), UnderBlack (2), Hatching (3).
using YovaPhase = std::variant<Start, DeathRun, UnderBlack, HatchRun>;

struct StoryState {
    std::optional<YovaPhase> phase;
    scene_view::LivesBox lives_box;
    std::optional<std::uint32_t> chosen_egg;  // the egg box's egg, taken by the rebirth
    std::uint32_t rng = 0;                    // the scene's own generator
    std::uint32_t pair_rng = 1;               // the burst sparks' generator
    ShardField shards;
    std::vector<Spark> sparks;
    std::uint8_t darkness = 0;
    bool hold = false;
    bool fade_hold = false;
    bool death_flag = false;
    bool iris_on = false;
    std::int32_t iris = 0;
    std::uint8_t resume = 0;
    std::uint8_t egg_box_request = 0;
    std::optional<yova_view::EggBox> egg_box;
    bool egg_box_changed = false;
    // The partner's palettes as they were when the death's fade began.
    std::vector<std::uint16_t> partner_palette;
    std::optional<ending_view::FarewellState> farewell;
    std::uint8_t leave_to_title = 0;
    // The ending's open menu and the scene event that opened it (53 the
    // clear-data prompt, 54 the Save Machine); the Save Machine opens with
    // its message rather than its question when the flag is set (no script
    // sets it yet).
    std::optional<main_menu::MainMenu> ending_menu;
    std::uint8_t ending_event = 0;
    std::uint8_t save_machine_message = 0;
};

}  // namespace kq::yova
