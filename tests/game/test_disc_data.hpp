#pragma once
// The fixed data set of the synthetic test disc, loaded in the process, for
// the tests of the world and the scene: the disc as the test disc builder
// makes it, or a variant of it.

#include "game/main/game_data.hpp"
#include "support/test_disc.hpp"
#include "support/test_layouts.hpp"

namespace kq::test {

inline Result<main::GameData> load_test_disc_data(const DiscBuilder& disc = test_disc_builder(),
                                                  std::string_view partner = kTestDiscCreatureName) {
    const Bytes exe = test_disc_boot_exe();
    register_test_layout(exe);
    KQ_TRY(disc::DiscImage image, open_bytes(disc.build().image));
    return main::load_game_data(std::move(image), exe, partner);
}

// The test disc with map 15's MAP file (in both its folders) replaced.
inline DiscBuilder test_disc_with_map(const Bytes& map) {
    DiscBuilder disc = test_disc_builder();
    for (const std::string_view path : {kTestDiscMapIdPath, kTestDiscMapPath}) {
        disc.remove_file(std::string(path));
        disc.add_file(std::string(path), map);
    }
    return disc;
}
inline DiscBuilder test_disc_with_map(const MapParts& parts) { return test_disc_with_map(build_map(parts)); }

}  // namespace kq::test
