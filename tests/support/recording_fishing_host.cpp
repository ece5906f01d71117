/*
 * Stands in for the tamer and the scene in fishing tests, with data built by FishingContext.
 * Animations are counted in frames: start_anim loads the count and next_frame, called by the test,
 * takes it down to 0.
 */
#include "support/recording_fishing_host.hpp"

#include "support/fishing_builder.hpp"
#include "support/font_builder.hpp"
#include "support/math_tables_builder.hpp"

namespace kq::test {

map::MapCamera fishing_camera() {
    map::MapCamera camera = map::ViewCamera::look_at({0, -1000, -1000}, {0, 0, 0}, 300).value();
    camera.width = 640;
    camera.height = 480;
    return camera;
}

FishingContext::FishingContext()
    : map_camera(fishing_camera()),
      math_tables(synthetic_math_tables()),
      item_tables(fishing_item_tables()),
      text_font(synthetic_font()) {
    game_state.inventory.size = 30;
}

// FishingContext is the first base, so its members are already built when FishingHost receives
// them.
RecordingFishingHost::RecordingFishingHost()
    : FishingContext(),
      fishing::FishingHost(game_state, sound_list, map_camera, scroll_offset, math_tables, item_tables, text_font) {}

void RecordingFishingHost::next_frame() {
    if (anim_left > 0) --anim_left;
}

std::vector<std::string> RecordingFishingHost::lines_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        if (line.starts_with(prefix)) out.push_back(line);
    }
    return out;
}

// A missing animation changes nothing: the current one runs on. With length 5, it finishes after
// five next_frame calls; without a length, at once.
bool RecordingFishingHost::start_anim(std::uint32_t n) {
    if (missing.count(n)) return false;
    anims.push_back(n);
    const auto length = anim_lengths.find(n);
    anim_left = length == anim_lengths.end() ? 0 : length->second;
    return true;
}

// A bone the test has not given sits at the tamer's position.
fishing::HandPose RecordingFishingHost::bone_pose(std::uint32_t bone) {
    const auto found = bones.find(bone);
    return found == bones.end() ? fishing::HandPose{position, {}} : found->second;
}

}  // namespace kq::test
