#pragma once
// An effect host for tests: it owns plain copies of what the scene would give
// the engine (fighters, hit flags, kind sizes, actors with their bones, a map
// view, both random generators), answers from them by the engine's own host
// rules and writes every call that changes the scene as one line into `calls`.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/effects/efe_host.hpp"

namespace kq::test {

class RecordingEfeHost : public efe_engine::EfeHost {
public:
    struct Actor {
        std::vector<model::BoneLink> skeleton;
        std::vector<model::BonePose> poses;
        bool hidden = false;
        std::int32_t object_count = 0;
    };

    std::uint32_t cell = 0;
    std::array<std::uint32_t, 2> pair{};
    std::array<efe_engine::EfeFighter, efe_engine::kFighterCount> fighters{};
    std::array<bool, efe_engine::kFighterCount> hits{};
    std::vector<efe_engine::KindSize> kinds;  // by kind number
    std::vector<std::int16_t> remap;
    std::array<std::optional<Actor>, efe_engine::kFighterCount> actors;
    std::array<bool, efe_engine::kFighterCount> on_screen{};
    std::optional<efe_engine::MapView> map;

    // One line a call that changes the scene: "set_hit_flag 2",
    // "set_actor_heading 1 1024".
    std::vector<std::string> calls;

    // Puts fighter `key` on the field: present, of kind `kind` with `hp` hit
    // points, shown on the screen, its actor a single bone at `position`
    // facing `heading`.
    void place(std::uint32_t key, const gte::Vec3& position, std::uint16_t kind = 0, std::int16_t hp = 100,
               std::int16_t heading = 0);

    std::uint32_t& random_cell() override { return cell; }
    std::array<std::uint32_t, 2>& pair_states() override { return pair; }
    efe_engine::EfeFighter fighter(std::uint32_t key) override;
    bool hit_flag(std::uint32_t key) override;
    void set_hit_flag(std::uint32_t key) override;
    std::optional<efe_engine::KindSize> kind_size(std::uint32_t kind) override;
    std::span<const std::int16_t> kind_remap() override { return remap; }
    std::optional<efe_engine::EfeActor> actor(std::uint32_t key) override;
    void set_actor_heading(std::uint32_t key, std::int16_t heading) override;
    bool actor_on_screen(std::uint32_t key) override;
    std::optional<efe_engine::MapView> map_view() override { return map; }
};

}  // namespace kq::test
