// Feeds arbitrary bytes to the readers of a field map: every MAP section
// reader, the camera built from the set-up, the NPC table, the TFS reader
// with its index image, palettes and background, and the battle overlay's
// text reader. Traps when a reader's
// result breaks what it promises.
//
// Input: byte 0 holds the image counts (A in bits 0-1, B in bits 2-3),
// byte 1 the NPC flags, bytes 2..5 the length of the MAP part (taken modulo
// what is left); the MAP bytes follow, then the TFS bytes.
#include <cstdint>
#include <span>

#include "base/bytes.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/map.hpp"
#include "formats/script/map_camera.hpp"
#include "formats/script/npc.hpp"

namespace map = kq::map;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 6) return 0;
    static kq::vram::Vram vram = kq::vram::new_vram();
    const std::uint8_t a = data[0] & 3;
    const std::uint8_t b = (data[0] >> 2) & 3;
    const std::uint8_t flags = data[1];
    const std::span<const std::uint8_t> rest(data + 6, size - 6);
    const std::size_t split = kq::bytes::le32(data + 2) % (rest.size() + 1);
    const auto map_bytes = rest.first(split);
    const auto tfs_bytes = rest.subspan(split);

    (void)map::load_images(vram, map_bytes, a, b);
    if (const auto objects = map::read_objects(map_bytes, a, b)) {
        if ((a + b == 0) != !objects->has_value()) __builtin_trap();
    }
    (void)map::read_exits(map_bytes, a, b);
    if (const auto grid = map::read_collision(map_bytes, a, b); grid && grid->size() != map::kCollisionSize) {
        __builtin_trap();
    }
    if (const auto npcs = kq::npc::load_table(map_bytes, a, b, flags)) {
        if (npcs->size() > kq::npc::kMaxNpcs) __builtin_trap();
        for (const auto& npc : *npcs) {
            if (npc.waypoints.size() != static_cast<std::uint16_t>(npc.words[33])) __builtin_trap();
        }
    }
    (void)map::overlay_text(rest, map::kBattleOverlayAddress + static_cast<std::uint32_t>(split));

    const auto setup = map::read_setup(map_bytes);
    if (!setup) return 0;
    for (std::uint32_t i = 0; i < 4; ++i) (void)map::read_light(*setup, i);
    if (const auto camera = map::camera_from_tables(*setup)) {
        const auto& v = setup->stored_view_point;
        (void)map::project_to_image(*camera, {double(v[0]), double(v[1]), double(v[2])});
        (void)map::scroll_to_center(*camera, {v[0], v[1], v[2]});
        (void)map::clamp_scroll(*camera, {setup->grid_width * 64u, setup->grid_height * 64u});
    }
    if (setup->grid.size() != std::size_t{setup->grid_width} * setup->grid_height || setup->grid.size() > 35) {
        __builtin_trap();
    }
    const auto tfs = map::read_tfs(tfs_bytes, *setup);
    if (!tfs) return 0;
    const std::size_t pixels = std::size_t{tfs->image_width} * tfs->image_height;
    if (map::tfs_cell_index(*tfs).size() != pixels) __builtin_trap();
    const auto tile = map::tfs_tile(*tfs, tfs->palette_count - 1);
    if (!tile || tile->size() != pixels) __builtin_trap();
    if (map::tfs_palette(*tfs, tfs->palette_count)) __builtin_trap();
    return 0;
}
