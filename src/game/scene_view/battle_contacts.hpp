#pragma once
// The contacts of the battle's moves until the effect engine's hit natives
// report them: every move the battle starts through the host (its effect
// loaded or not) touches its target a fixed number of frames after its
// start, so that field battles are decided. The effect host's contacts
// replace these.

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "formats/battle/battle_hits.hpp"

namespace kq::scene_view {

struct StandInContacts {
    // Frames from a move's start to its contact.
    static constexpr std::uint32_t kDelay = 6;

    struct Pending {
        std::uint32_t due = 0;
        std::uint32_t target = 0;
        battle_hits::Contact contact;

        bool operator==(const Pending&) const = default;
    };

    std::uint32_t clock = 0;
    std::uint32_t next_instance = 0;
    std::vector<Pending> pending;
    std::map<std::uint32_t, battle_hits::Contact> current;  // this frame's, by the entity touched

    // A move of `attacker` started with effect number `effect`: a move on a
    // target other than itself touches it kDelay frames later, each start
    // with an instance of its own (its low byte), so that the battle's hit
    // registry tells the contacts apart.
    void started(std::uint32_t attacker, bool has_target, std::uint32_t target, std::int32_t effect);
    // The contact of this frame on an entity.
    std::optional<battle_hits::Contact> contact(std::uint32_t entity) const;
    // Ends a battle frame: the contacts due reach their targets in the next.
    void end_frame();

    bool operator==(const StandInContacts&) const = default;
};

}  // namespace kq::scene_view
