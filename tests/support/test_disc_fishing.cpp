#include "support/test_disc_fishing.hpp"

#include <string>
#include <vector>

#include "formats/psx/vram.hpp"
#include "formats/script/map_table.hpp"
#include "support/fishing_builder.hpp"
#include "support/map_builder.hpp"
#include "support/tim_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::test {

namespace {

// A model of `objects` objects, each one flat grey triangle.
Bytes flat_model(std::size_t objects) {
    TmdParts parts;
    for (std::size_t i = 0; i < objects; ++i) {
        TmdObjectParts object{.vertices = {{0, 0, 0}, {100, 0, 0}, {0, -100, 0}}};
        object.packets.push_back(
            packet(TmdPolygon{.mode = 0x20, .flag = 1, .colours = {0x606060}, .vertices = {0, 1, 2}}));
        parts.objects.push_back(std::move(object));
    }
    return build_tmd(parts);
}

// The spots' picture: the sample sprites' texels on page 8 and their
// palettes on row 500.
Bytes spot_picture() {
    vram::Vram vram;
    put_fishing_sprites(vram, fishing_data());
    Bytes file = vram_tim(vram, 512, 0, 64, 256);
    const Bytes palettes = vram_tim(vram, 0, 500, 1024, 1);
    file.insert(file.end(), palettes.begin(), palettes.end());
    return file;
}

// The sample fishing data with spot 6's reach lowered below where the aimed
// cast of the fishing run lands (about 400 from the tamer), so that a hooked
// fish is reeled in before it is caught.
fishing::FishingData test_disc_fishing_data() {
    fishing::FishingData data = fishing_data();
    for (fishing::FishingSpot& spot : data.spots) {
        if (spot.id == 6) spot.value = 150;
    }
    return data;
}

}  // namespace

void put_test_disc_fishing(ExeBuilder& exe, std::uint8_t map_flags) {
    MapTableRow map = map_row(kTestDiscFishingMapId, std::string(kTestDiscFishingMapName), 1, 0);
    map.sound_bank = map_flags;
    put_map_table(exe, {map});
    AddressImage overlay = fish_rel_image();
    put_fishing_data(overlay, exe, test_disc_fishing_data());
}

void add_test_disc_fishing(DiscBuilder& disc, const Bytes& map, const Bytes& tfs) {
    const std::string stem = map_table::map_stem_path(kTestDiscFishingMapId, std::string(kTestDiscFishingMapName));
    disc.add_file(stem + ".MAP", map);
    disc.add_file(stem + ".TFS", tfs);
    ExeBuilder scratch;
    AddressImage overlay = fish_rel_image();
    put_fishing_data(overlay, scratch, test_disc_fishing_data());
    disc.add_file("/FISH_REL.BIN", overlay.image());
    const Bytes picture = spot_picture();
    disc.add_file("/FISH/SPOT6.TIM", picture);
    disc.add_file("/FISH/SPOT8.TIM", picture);
    disc.add_file("/ETCDAT/SAO.TMD", flat_model(4));
    disc.add_file("/ETCDAT/SEA.TMD", flat_model(5));
}

}  // namespace kq::test
