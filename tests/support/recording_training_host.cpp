/*
 * Turns the operations a training session asks for into text lines in `calls`, so that a test can
 * check what was asked and in what order. The two partner queries answer from settable fields;
 * they and `shift_equipment` leave no line. Bursts and slot starts also act on the inherited pool,
 * slot machine and generator, which the constructor takes from the scene.
 */
#include "support/recording_training_host.hpp"

#include <fmt/format.h>

namespace kq::test {

RecordingTrainingHost::RecordingTrainingHost(TrainingScene& scene)
    : TrainingHost(scene.sparks, scene.pool, scene.slots, scene.rng) {}

// The match is plain text: "walk_to 1" also finds "walk_to 10 5 5", so a prefix meant for one
// actor has to end with a space.
std::vector<std::string> RecordingTrainingHost::calls_starting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.starts_with(prefix)) out.push_back(c);
    return out;
}

void RecordingTrainingHost::play_animation(std::uint8_t actor, std::uint16_t n) {
    calls.push_back(fmt::format("play_animation {} {}", actor, n));
}

void RecordingTrainingHost::set_heading(std::uint8_t actor, std::uint16_t angle) {
    calls.push_back(fmt::format("set_heading {} {}", actor, angle));
}

void RecordingTrainingHost::set_actor_flag(std::uint8_t actor, bool on) {
    calls.push_back(fmt::format("set_actor_flag {} {}", actor, on ? "on" : "off"));
}

void RecordingTrainingHost::face_equipment(std::uint8_t actor, std::uint8_t toward) {
    calls.push_back(fmt::format("face_equipment {} {}", actor, toward));
}

void RecordingTrainingHost::look_at(std::optional<training::GroundXZ> point) {
    calls.push_back(point ? fmt::format("look_at {} {}", point->x, point->z) : std::string("look_at partner"));
}

// Counts orders in a row for the same actor and target and reports arrival from order number
// `walk_frames` on: with 3 the answers are false, false, true, true. Just one walk is remembered,
// so orders that alternate between two actors restart the count each time.
bool RecordingTrainingHost::walk_to(std::uint8_t actor, training::PackedTarget target) {
    if (target == training::kPostTarget) {
        calls.push_back(fmt::format("walk_to {} post", actor));
    } else {
        // The low and high halves are each read as signed, so 0xffff0064 is logged as 100 and -1.
        calls.push_back(fmt::format("walk_to {} {} {}", actor, static_cast<std::int16_t>(target & 0xffff),
                                    static_cast<std::int16_t>(target >> 16)));
    }
    const auto order = std::pair{actor, target};
    if (walking_ != order) {
        walking_ = order;
        walked_ = 0;
    }
    return ++walked_ >= walk_frames;
}

bool RecordingTrainingHost::partner_on_screen() { return on_screen; }

std::optional<std::array<std::int16_t, 2>> RecordingTrainingHost::partner_screen_point() { return screen_point; }

void RecordingTrainingHost::set_partner_position(std::int32_t x, std::int32_t y, std::int32_t z) {
    calls.push_back(fmt::format("set_partner_position {} {} {}", x, y, z));
}

void RecordingTrainingHost::show_props(std::uint8_t first, std::uint8_t count, bool on) {
    calls.push_back(fmt::format("show_props {} {} {}", first, count, on ? "on" : "off"));
}

void RecordingTrainingHost::shift_equipment(std::int16_t dx, std::int16_t dy) { equipment = {dx, dy}; }

void RecordingTrainingHost::burst(training::WorldPoint point) {
    // Runs before the line is written, because the line ends in "dropped" when no burst was
    // started.
    const bool started = training::start_burst(pool, point, rng);
    calls.push_back(fmt::format("burst {} {} {}{}", point[0], point[1], point[2], started ? "" : " dropped"));
}

void RecordingTrainingHost::queue_sound(std::uint16_t code) {
    sounds.push_back(code);
    calls.push_back(fmt::format("queue_sound 0x{:04x}", code));
}

void RecordingTrainingHost::start_slots(std::int16_t stat) {
    slots = training_slots::start(stat, {}, rng);
    calls.push_back(fmt::format("start_slots {}", stat));
}

}  // namespace kq::test
