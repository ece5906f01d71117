/*
 * Recolours the loaded map when another palette is pending. The palette is taken out of MapScene,
 * then goes to the background, the VRAM row and the object quads in that order, since the quads
 * are cut again from that VRAM. Pictures are replaced inside the image assets they already use, so
 * sprites and materials keep their handles.
 */
#include "game/scene_view/palette.hpp"

#include <algorithm>
#include <optional>

#include "engine/assets.hpp"
#include "formats/psx/tim.hpp"
#include "formats/psx/vram.hpp"
#include "formats/script/map.hpp"
#include "formats/script/scene_helpers.hpp"
#include "game/scene_view/map_build.hpp"
#include "game/scene_view/map_scene.hpp"

namespace kq::scene_view {

Result<engine::Image> background_image(std::span<const std::int16_t> indices, std::uint32_t width, std::uint32_t height,
                                       std::span<const std::uint16_t> palette) {
    const std::vector<std::uint32_t> colours = map_indices(indices, palette);
    std::vector<std::uint8_t> rgba(colours.size() * 4);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const auto c = tim::color_to_rgba(static_cast<std::uint16_t>(colours[i]));
        // Four bytes per pixel: colour 3 fills bytes 12 to 15.
        std::copy(c.begin(), c.end(), rgba.begin() + static_cast<std::ptrdiff_t>(4 * i));
    }
    return engine::Image::from_rgba8(width, height, std::move(rgba));
}

Status palette_system(engine::World& world) {
    auto map = world.resource_mut<MapScene>();
    if (!map || !map.get().pending_palette) return {};
    // Copy the palette before the reset destroys it. Clearing the request first makes it run once,
    // even when a later step returns an error.
    const std::array<std::uint16_t, 256> palette = *map->pending_palette;
    map->pending_palette.reset();
    MapScene& m = *map;
    engine::Assets<engine::Image>& images = engine::assets<engine::Image>(world);

    // The background.
    const auto width = static_cast<std::uint32_t>(std::max(m.camera.width, 0));
    // A negative size would turn into a huge unsigned one.
    const auto height = static_cast<std::uint32_t>(std::max(m.camera.height, 0));
    for (auto [sprite] : world.query<const engine::Sprite, engine::With<MapBackground>>()) {
        // Built anew for each sprite, because the picture is moved into the image.
        KQ_TRY(engine::Image picture, background_image(m.background_indices, width, height, palette));
        if (engine::Image* image = images.get_mut(sprite.image)) *image = std::move(picture);
    }

    // VRAM row 480.
    KQ_CHECK(vram::upload_rect(m.vram, 0, map::kReservedClutRow, 256, 1, std::span<const std::uint16_t>(palette)));

    // The map objects.
    if (!m.objects) return {};
    const std::vector<map::ObjectImage>& records = m.objects->images;
    engine::Assets<engine::Material>& materials = engine::assets<engine::Material>(world);
    for (auto [quad, material] : world.query<const MapObjectQuad, const engine::MeshMaterial>()) {
        if (quad.image >= records.size()) continue;
        const engine::Material* made = materials.get(material.material);
        if (!made || !made->base_color_texture) continue;
        auto cut = object_images(records[quad.image], m.vram);
        if (!cut) return std::unexpected(std::move(cut.error()));
        // A semi-transparent quad whose record gives no such picture keeps its old image. The cut
        // is made per quad because the chosen picture is moved out of it.
        engine::Image* picture =
            quad.semi_transparent ? (cut->semi_transparent ? &*cut->semi_transparent : nullptr) : &cut->opaque;
        if (!picture) continue;
        if (engine::Image* image = images.get_mut(*made->base_color_texture)) *image = std::move(*picture);
    }
    return {};
}

}  // namespace kq::scene_view
