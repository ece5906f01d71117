#pragma once
// A training host for tests: it owns the scene data the session touches
// (spark slots, burst pool, slot machine, generator), answers from settable
// fields and writes every operation it receives as one line into `calls`.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "formats/state/training.hpp"

namespace kq::test {

struct TrainingScene {
    training::SparkSlots sparks{};
    training::BurstPool pool{};
    std::optional<training_slots::SlotMachine> slots;
    std::uint32_t rng = 1;
};

class RecordingTrainingHost : public training::TrainingHost {
public:
    explicit RecordingTrainingHost(TrainingScene& scene);

    // Answers. A walk arrives after `walk_frames` orders of the same walk.
    int walk_frames = 1;
    bool on_screen = true;
    std::optional<std::array<std::int16_t, 2>> screen_point = std::array<std::int16_t, 2>{100, 140};

    // One line an operation, for example "play_animation 1 27", "walk_to 1 post",
    // "look_at partner", "queue_sound 0x0908".
    std::vector<std::string> calls;
    // The calls that start with `prefix`.
    std::vector<std::string> calls_starting(const std::string& prefix) const;
    // Sound codes queued, in order.
    std::vector<std::uint16_t> sounds;
    // The last offset given to shift_equipment.
    std::array<std::int16_t, 2> equipment{};

    void play_animation(std::uint8_t actor, std::uint16_t n) override;
    void set_heading(std::uint8_t actor, std::uint16_t angle) override;
    void set_actor_flag(std::uint8_t actor, bool on) override;
    void face_equipment(std::uint8_t actor, std::uint8_t toward) override;
    void look_at(std::optional<training::GroundXZ> point) override;
    bool walk_to(std::uint8_t actor, training::PackedTarget target) override;
    bool partner_on_screen() override;
    std::optional<std::array<std::int16_t, 2>> partner_screen_point() override;
    void set_partner_position(std::int32_t x, std::int32_t y, std::int32_t z) override;
    void show_props(std::uint8_t first, std::uint8_t count, bool on) override;
    void shift_equipment(std::int16_t dx, std::int16_t dy) override;
    void burst(training::WorldPoint point) override;
    void queue_sound(std::uint16_t code) override;
    void start_slots(std::int16_t stat) override;

private:
    std::optional<std::pair<std::uint8_t, training::PackedTarget>> walking_;
    int walked_ = 0;
};

}  // namespace kq::test
