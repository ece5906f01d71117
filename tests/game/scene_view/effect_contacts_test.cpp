// The contacts the battle reads from the effects' hit events: one a fighter
// and frame, in the order the engine made them, none lost, each use of an
// effect told apart from the slot's earlier uses.

#include "game/scene_view/effect_contacts.hpp"

#include <gtest/gtest.h>

namespace kq::scene_view {
namespace {

using battle_hits::Contact;
using efe_engine::HitEvent;

TEST(EffectContacts, EachHitEventIsOneFramesContactOfItsTarget) {
    EffectContacts contacts;
    // An enemy (key 2) and a second one (key 3) both hit the partner (key 1)
    // in the same frame; a falling drop without a source hits key 2.
    const std::vector<HitEvent> events = {
        {.target = 1, .source = 2, .slot = 3, .instance = 1},
        {.target = 1, .source = 3, .slot = 5, .instance = 0},
        {.target = 2, .source = 10, .slot = efe_engine::kDropHitSlot, .instance = 4},
    };
    contacts.take(events);
    EXPECT_FALSE(contacts.contact(1)) << "not before the frame ends";
    contacts.end_frame();
    EXPECT_EQ(contacts.contact(1), (Contact{2, 3, 1, 3}));
    EXPECT_EQ(contacts.contact(2), (Contact{10, 377, 4, 377})) << "a drop's effect number is 377";
    EXPECT_FALSE(contacts.contact(3));
    contacts.end_frame();
    EXPECT_EQ(contacts.contact(1), (Contact{3, 5, 0, 5})) << "the second hit on the partner a frame later";
    EXPECT_FALSE(contacts.contact(2)) << "a contact lasts one frame";
    contacts.end_frame();
    EXPECT_FALSE(contacts.contact(1));
    EXPECT_TRUE(contacts.pending.empty());
}

TEST(EffectContacts, AContactNamesTheUseThatStartedItsInstance) {
    EffectContacts contacts;
    const std::vector<std::uint32_t> first = {0, 1};
    const std::vector<std::uint32_t> second = {0};
    contacts.started(4, first);
    const HitEvent hit{.target = 1, .source = 2, .slot = 4, .instance = 1};
    EXPECT_EQ(contacts.contact_of(hit).instance, 0) << "the slot's first use";
    contacts.started(4, second);  // instance 0 again, for the second use
    EXPECT_EQ(contacts.contact_of({.target = 1, .source = 2, .slot = 4, .instance = 0}).instance, 1);
    EXPECT_EQ(contacts.contact_of(hit).instance, 0) << "instance 1 still belongs to the first use";
    EXPECT_EQ(contacts.contact_of({.target = 1, .source = 2, .slot = 6, .instance = 7}).instance, 7)
        << "an instance no use started keeps its number";
    for (int i = 0; i < 255; ++i) contacts.started(4, second);
    EXPECT_EQ(contacts.contact_of({.target = 1, .source = 2, .slot = 4, .instance = 0}).instance, 0)
        << "use 256: the low byte";
    contacts.started(16, second);  // no such slot: nothing
    EXPECT_EQ(contacts.uses[4], 257u);
}

}  // namespace
}  // namespace kq::scene_view
