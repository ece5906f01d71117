// The scene's script host in its present form.

#include "game/scene_view/scene_host.hpp"

#include <gtest/gtest.h>

#include "game/scene_view/map_scene.hpp"
#include "support/error_text.hpp"

namespace kq::scene_view {
namespace {

TEST(SceneHost, ServesTheDataSetsScriptsLogsAndChecksTheMap) {
    const std::vector<std::uint8_t> maphead = {1, 2, 3};
    const std::vector<std::vector<std::uint8_t>> dg = {{9}, {8, 8}};
    MapScene map;
    map.map_id = 15;
    SceneHost host(vm::ScriptTable{maphead, dg}, map);
    EXPECT_EQ(host.scripts().script(0)->size(), 3u);
    EXPECT_EQ(host.scripts().script(1)->size(), 2u);
    EXPECT_FALSE(host.scripts().script(2));
    EXPECT_EQ(test::error_of(host.check_script_map(15)), "ok");
    EXPECT_EQ(test::error_of(host.check_script_map(-3)), "SET_SCRIPT names map -3 in map 15");
    testing::internal::CaptureStdout();
    host.log("opcode 0x30 not modelled");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "script: opcode 0x30 not modelled\n");
    EXPECT_TRUE(host.text_box_done(0, false)) << "text boxes close at once for now";
    EXPECT_FALSE(host.actor_busy(0xfd));
}

}  // namespace
}  // namespace kq::scene_view
