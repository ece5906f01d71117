#pragma once
// The shop on the scene's picture: once a frame the shop view draws the
// counter that the script thread holds, a counter preview that the scene
// asks for, or the script's item chooser, as a 320 x 240 image on the
// overlay layer, and removes the image when none of them is open.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "engine/app.hpp"
#include "engine/world.hpp"
#include "formats/menus/shop.hpp"
#include "formats/script/vm.hpp"
#include "formats/text/shop_screens.hpp"

namespace kq::main {
struct GameData;
}

namespace kq::scene_view {
struct Overworld;
}

namespace kq::shop_view {

using Bytes = std::vector<std::uint8_t>;

// The overlay depth of the shop's image: behind the message box (-0.9).
inline constexpr float kShopLayerDepth = -1.0f;

// The MAPHEAD sections of the shop's own texts.
inline constexpr std::uint16_t kKeeperSection = 1237;
inline constexpr std::uint16_t kKepraSection = 1238;
inline constexpr std::uint16_t kChooserSection = 1240;

// What the image shows: the counter (the thread's or a preview's) or the
// item chooser; the image is drawn again only when this changes.
struct ShopShown {
    std::optional<shop::ShopCounter> counter;
    std::optional<vm::DiscardChooser> chooser;

    bool operator==(const ShopShown&) const = default;
};

// Component of the layer entity that carries the shop's image.
struct ShopLayer {
    ShopShown shown;
};

// The lines of line `line` of MAPHEAD section `section`, decoded with the
// game's names and values and no speaker; none when the section has no such
// line. A failure of the text's decoding is returned.
Result<std::vector<Bytes>> line_lines(const main::GameData& data, const scene_view::Overworld& scene,
                                      std::uint16_t section, std::uint8_t line);

// The cup names of the tournament calendar.
std::vector<Bytes> schedule_names(const main::GameData& data);

// The image of an open counter: the title (line 6 of its view section, 7
// for Merit), and by kind the keeper's two panels with their titles (lines 4
// and 5 of section 1237), the trader's exchange list (titled by line 15 of
// section 1238), the tournament calendar, or the main screen.
Result<Bytes> build_texts(const scene_view::Overworld& scene, const main::GameData& data, const vram::Vram& vram,
                          const shop::ShopCounter& counter);

// The image of the item chooser, its prompt being line 0 of section 1240.
Result<Bytes> build_chooser(const scene_view::Overworld& scene, const main::GameData& data, const vram::Vram& vram,
                            const vm::DiscardChooser& chooser);

// What the shop view shows this frame, none when nothing is open.
std::optional<ShopShown> shown_now(const scene_view::Overworld& scene);

// The system, in the scene's per-frame set. A drawing failure reaches the
// app's error line ("kq-game: ...") once, and the layer keeps its picture.
Status shop_view_system(engine::World& world);

struct ShopViewPlugin {
    void build(engine::App& app) const;
};

}  // namespace kq::shop_view
