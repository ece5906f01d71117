/*
 * Plays the scene's part for the effect engine from arrays indexed by fighter key. A test fills
 * them through place or directly; the engine's changes are logged and written back, so later
 * queries see them. Queries and setters accept a key out of range, giving an empty answer or
 * changing nothing.
 */
#include "support/recording_efe_host.hpp"

#include <fmt/format.h>

namespace kq::test {

// Unlike the queries, this throws on a key out of range, through at(). It replaces the whole actor
// but leaves the fighter's hit flag as it was.
void RecordingEfeHost::place(std::uint32_t key, const gte::Vec3& position, std::uint16_t kind, std::int16_t hp,
                             std::int16_t heading) {
    fighters.at(key) = {true, kind, hp};
    Actor a;
    a.skeleton = {model::BoneLink{}};
    model::BonePose root;
    root.translation = position;
    root.rotation = gte::AngleTriple::of(0, heading, 0);
    a.poses = {root};
    a.object_count = 1;
    actors.at(key) = std::move(a);
    on_screen.at(key) = true;
}

efe_engine::EfeFighter RecordingEfeHost::fighter(std::uint32_t key) {
    return key < fighters.size() ? fighters[key] : efe_engine::EfeFighter{};
}

bool RecordingEfeHost::hit_flag(std::uint32_t key) { return key < hits.size() && hits[key]; }

void RecordingEfeHost::set_hit_flag(std::uint32_t key) {
    calls.push_back(fmt::format("set_hit_flag {}", key));
    if (key < hits.size()) hits[key] = true;
}

std::optional<efe_engine::KindSize> RecordingEfeHost::kind_size(std::uint32_t kind) {
    if (kind >= kinds.size()) return std::nullopt;
    return kinds[kind];
}

std::optional<efe_engine::EfeActor> RecordingEfeHost::actor(std::uint32_t key) {
    if (key >= actors.size() || !actors[key]) return std::nullopt;
    const Actor& a = *actors[key];
    return efe_engine::EfeActor{a.skeleton, a.poses, a.hidden, a.object_count};
}

void RecordingEfeHost::set_actor_heading(std::uint32_t key, std::int16_t heading) {
    calls.push_back(fmt::format("set_actor_heading {} {}", key, heading));
    if (key >= actors.size() || !actors[key] || actors[key]->poses.empty()) return;
    // Only the middle angle of the first bone changes; the other two are kept. The request is
    // logged even if there is no actor to turn.
    auto& rotation = actors[key]->poses[0].rotation;
    rotation = gte::AngleTriple::of(rotation.x(), heading, rotation.z());
}

bool RecordingEfeHost::actor_on_screen(std::uint32_t key) {
    return has_actor(key) && key < on_screen.size() && on_screen[key];
}

}  // namespace kq::test
