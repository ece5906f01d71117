// The scene state: a new one, the script actor codes and the save-slot look-up.

#include "game/scene_view/overworld.hpp"

#include <gtest/gtest.h>

#include "formats/state/save.hpp"
#include "game/scene_view/map_scene.hpp"
#include "support/temp_dir.hpp"

namespace kq::scene_view {
namespace {

// Checks the starting values of the scene state and two look-ups that answer with a slot number.
// Overworld::create takes the map's field and an optional walk queue, and ready() depends on that
// queue and on map_change. The look-ups work on hand-filled NPC slots and on files in a temporary
// directory.
TEST(Overworld, ANewSceneIsIdleWithTheMapsFieldAndTheQueue) {
    MapField field;
    // Values unlike the defaults, so a field that was dropped or reset would compare unequal.
    field.collision.assign(10000, 7);
    field.exits[3].x = 99;
    const Overworld scene = Overworld::create(field, WalkQueue{{0x1000, 2}});
    EXPECT_EQ(scene.map_field, field);
    ASSERT_TRUE(scene.walk_queue);
    EXPECT_EQ(scene.walk_queue->size(), 1u);
    EXPECT_TRUE(scene.script_machine.stopped);
    EXPECT_EQ(scene.script_machine, vm::ScriptMachine{});
    EXPECT_EQ(scene.map_change, 2);
    EXPECT_EQ(scene.praise_kind, 2);
    for (const std::uint8_t none : {scene.message_step, scene.sub_screen, scene.talk_slot, scene.battle_outcome,
                                    scene.debug_outcome, scene.poop_step, scene.sleep_step, scene.feed_step,
                                    scene.evolution_step, scene.pickup_state, scene.chest_state}) {
        EXPECT_EQ(none, 255);
    }
    EXPECT_EQ(scene.death_scene, -1);
    EXPECT_EQ(scene.scripted_sequence, -1);
    // The OR is 0 only if all four words are 0.
    EXPECT_EQ(scene.pad_held | scene.pad_pressed | scene.pad2_held | scene.pad2_pressed, 0);
    EXPECT_EQ(scene.substate.start_words[1], 0x0909ccccu) << "the sub-record starts reset";
    EXPECT_FALSE(scene.ready()) << "scripted input is left";
    EXPECT_TRUE(Overworld::create({}, std::nullopt).ready());
    Overworld changing = Overworld::create({}, std::nullopt);
    changing.map_change = 0;
    EXPECT_FALSE(changing.ready());
}

TEST(ActorSlots, TamerPartnerAndTheFirstLoadedNpcOfACode) {
    MapScene map;
    // Bit 0 is the loaded flag and the code sits from bit 8 up, so a loaded 0x21 gives 0x2101.
    const auto npc = [](std::uint8_t code, bool loaded) { return NpcSlot{(loaded ? 1u : 0u) | (code << 8u), 9}; };
    map.npc_slots[0] = npc(0xfc, true);  // an NPC named like the partner
    map.npc_slots[1] = npc(0x21, false);
    map.npc_slots[3] = npc(0x21, true);
    map.npc_slots[6] = npc(0x21, true);  // the same code again: the lower slot wins
    map.npc_slots[7] = npc(0xfd, true);
    // An NPC's actor slot is its index plus 2: code 0x21 skips the unloaded slot 1 and finds slot
    // 3, giving 5. Codes 0xfc and 0xfd give 1 and 0 even though loaded NPCs carry them.
    const struct {
        std::uint8_t code;
        std::optional<std::uint8_t> slot;
    } cases[] = {{0xfc, 1}, {0xfd, 0}, {0x21, 5}, {0x22, std::nullopt}, {0x00, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(actor_slot_for_code(map, c.code), c.slot) << int{c.code};
}

TEST(FirstFreeSaveSlot, TheCachedSlotOrTheFirstMissingFile) {
    test::TempDir dir("save-slots");
    SaveSlot slots{false, 0, dir.path() / "slot1.json"};
    EXPECT_EQ(first_free_save_slot(slots), 0u);
    dir.write("slot1.json", std::vector<std::uint8_t>{'{', '}'});
    dir.write("slot2.json", std::vector<std::uint8_t>{'{', '}'});
    // Slots count from 0, so 2 stands for the third file.
    EXPECT_EQ(first_free_save_slot(slots), 2u);
    // One byte that is no JSON is enough, because presence counts and not content.
    for (unsigned n = 2; n < 15; ++n)
        dir.write(save::numbered_json_path(slots.base, n).filename(), std::vector<std::uint8_t>{1});
    // The same answer as for an empty directory, so a caller cannot tell the two apart by it.
    EXPECT_EQ(first_free_save_slot(slots), 0u) << "all fifteen present";
    slots.cached = true;
    slots.slot = 9;
    EXPECT_EQ(first_free_save_slot(slots), 9u);
}

}  // namespace
}  // namespace kq::scene_view
