#pragma once
// A fishing host for tests: it owns the game state, the sound list, a map
// camera over a 640 x 480 picture (the eye 1000 above and 1000 behind the
// origin, looking at it, focal length 300), the table math, the fishing
// item tables and the synthetic font; its tamer records every animation it
// is asked for and every trace line, plays an animation for
// `anim_lengths[n]` frames (0 when not given), and has the bones, position
// and heading a test gives it.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "formats/minigames/fishing_rod.hpp"

namespace kq::test {

// The context the host refers to, built before it.
struct FishingContext {
    game_state::GameState game_state;
    std::vector<fishing::SoundRequest> sound_list;
    map::MapCamera map_camera;
    std::array<std::uint32_t, 2> scroll_offset{};
    vecmath::MathTables math_tables;
    item_box::ItemBoxTables item_tables;
    font::Font text_font;

    FishingContext();
};

// The test camera alone.
map::MapCamera fishing_camera();

class RecordingFishingHost : private FishingContext, public fishing::FishingHost {
public:
    RecordingFishingHost();

    using FishingContext::game_state;
    using FishingContext::map_camera;
    using FishingContext::scroll_offset;
    using FishingContext::sound_list;

    std::vector<std::uint32_t> anims;  // every animation started
    std::set<std::uint32_t> missing;   // animations the tamer does not have
    std::map<std::uint32_t, int> anim_lengths;
    int anim_left = 0;  // frames the current animation still plays
    int releases = 0;   // held animations let go
    std::map<std::uint32_t, fishing::HandPose> bones;
    fishing::Vec3 position{};
    std::int32_t heading = 0;
    std::vector<std::string> lines;  // trace lines

    // One frame of the tamer's animation.
    void next_frame();
    // The trace lines that start with `prefix`.
    std::vector<std::string> lines_starting(const std::string& prefix) const;

    bool start_anim(std::uint32_t n) override;
    bool anim_playing() override { return anim_left > 0; }
    bool anim_finished() override { return anim_left == 0; }
    void release_anim_hold() override { ++releases; }
    fishing::HandPose bone_pose(std::uint32_t bone) override;
    fishing::Vec3 tamer_position() override { return position; }
    std::int32_t tamer_heading() override { return heading; }
    void set_tamer_heading(std::int32_t h) override { heading = h; }
    void log(std::string_view line) override { lines.emplace_back(line); }
};

}  // namespace kq::test
