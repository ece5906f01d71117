// Feeds arbitrary bytes, as each overlay file in turn, to the readers of the
// shop overlay (naming grids, shop values), STD_REL.BIN (tournament and
// bracket tables), the battle overlay (caption, shouts) and the evolution
// overlay, the training overlay, the field tables of the battle overlay and
// the curling overlay KAR_REL.BIN (its tables, texts and sheet records, and
// a short match on tables that load) and the fishing overlay FISH_REL.BIN
// (its data, where its spots show water, and a short outing at each spot
// with its pictures), with a boot executable of zeros beside them (holding
// the curling square-root curve for the match).
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "formats/battle/battle_text.hpp"
#include "formats/battle/command_shout.hpp"
#include "formats/effects/evo_sequence.hpp"
#include "formats/menus/naming.hpp"
#include "formats/menus/shop.hpp"
#include "formats/minigames/curling.hpp"
#include "formats/minigames/curling_draw.hpp"
#include "formats/minigames/curling_driver.hpp"
#include "formats/minigames/fishing.hpp"
#include "formats/minigames/fishing_draw.hpp"
#include "formats/minigames/fishing_rod.hpp"
#include "formats/script/map.hpp"
#include "formats/state/training.hpp"
#include "formats/tournament/bracket.hpp"
#include "formats/tournament/tournament.hpp"

namespace {

// A PS-X EXE whose text of zeros covers 0x80100000..0x80140000.
std::vector<std::uint8_t> zero_exe() {
    constexpr std::uint32_t text_address = 0x80100000;
    constexpr std::uint32_t text_size = 0x40000;
    std::vector<std::uint8_t> exe(2048 + text_size, 0);
    std::memcpy(exe.data(), "PS-X EXE", 8);
    for (int i = 0; i < 4; ++i) {
        exe[0x18 + i] = static_cast<std::uint8_t>(text_address >> (8 * i));
        exe[0x1c + i] = static_cast<std::uint8_t>(text_size >> (8 * i));
    }
    return exe;
}

// The zero executable with the square-root curve of the curling tables.
std::vector<std::uint8_t> curling_exe() {
    std::vector<std::uint8_t> exe = zero_exe();
    for (std::uint32_t i = 0; i < 192; ++i) {
        const auto v = static_cast<std::uint16_t>(std::lround(4096.0 * std::sqrt((i + 64.0) / 64.0)));
        const std::size_t at = 2048 + (kq::curling::kSqrtTableAddress - 0x80100000) + 2 * i;
        exe[at] = static_cast<std::uint8_t>(v);
        exe[at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    return exe;
}

// A camera that arrives at once and scrolls nothing.
class StillCamera : public kq::curling_match::Camera {
public:
    bool pan_to_point(std::int32_t, std::int32_t, std::uint8_t) override { return true; }
    void follow_point(const kq::curling::Vec3&, const kq::curling::Vec3&) override {}
    void scroll_by(std::int32_t, std::int32_t) override {}
};

// A short match on the overlay's tables: the layout, the throws, the stones
// and the opponent meet whatever numbers the file holds.
void play_curling(std::span<const std::uint8_t> overlay, const std::vector<std::uint8_t>& exe) {
    auto tables = kq::curling::load_tables(overlay, exe);
    auto texts = kq::curling_draw::load_texts(overlay, exe);
    auto sheet = kq::curling::load_sheet_tables(overlay);
    if (!tables || !texts || !sheet) return;
    std::uint32_t rng = overlay.empty() ? 1 : overlay[0];
    auto match =
        kq::curling::new_match(kq::curling::random_layout(*tables, 0, rng), *tables, std::move(*texts), *sheet, {});
    kq::vecmath::MathTables math;
    for (std::size_t i = 0; i < math.atan.size(); ++i) math.atan[i] = static_cast<std::int16_t>(i / 2);
    StillCamera camera;
    std::uint16_t last = 0;
    for (int frame = 0; frame < 400 && !match.finished; ++frame) {
        const std::uint16_t held = frame % 10 == 0 ? kq::curling::kPadCross : 0;
        (void)kq::curling_view::drive(match, math, held, held & last, camera, rng, std::nullopt);
        (void)kq::curling_draw::stone_list(match);
        last = held;
    }
}

// A tamer who stands at (0, 0, 1300) and plays every animation for six
// frames, under a camera over a 640 x 480 picture.
struct FishingScene {
    kq::game_state::GameState game;
    std::vector<kq::fishing::SoundRequest> sounds;
    kq::map::MapCamera camera = kq::map::ViewCamera::look_at({0, -1000, -1000}, {0, 0, 0}, 300).value();
    std::array<std::uint32_t, 2> scroll{};
    kq::vecmath::MathTables math;
    kq::item_box::ItemBoxTables items;
    kq::font::Font font;

    FishingScene() {
        camera.width = 640;
        camera.height = 480;
        for (std::size_t i = 0; i < math.atan.size(); ++i) math.atan[i] = static_cast<std::int16_t>(i / 2);
        for (std::size_t i = 0; i < math.sqrt.size(); ++i) math.sqrt[i] = static_cast<std::uint8_t>(std::sqrt(i));
        for (std::uint16_t t = 0; t < 80; ++t) items.items.push_back({.category = static_cast<std::uint16_t>(t % 3)});
        items.names.assign(80, {0x82, 0x60});
        game.inventory.size = 30;
        for (std::uint8_t i = 0; i < 30; ++i) {
            game.inventory.types[i] = static_cast<std::uint8_t>(38 + 3 * (i % 11));
            game.inventory.amounts[i] = 2;
        }
    }
};

class StillTamer : public kq::fishing::FishingHost {
public:
    explicit StillTamer(FishingScene& s)
        : kq::fishing::FishingHost(s.game, s.sounds, s.camera, s.scroll, s.math, s.items, s.font) {}
    int left = 0;
    std::int32_t turned = 0;
    bool start_anim(std::uint32_t) override {
        left = 6;
        return true;
    }
    bool anim_playing() override { return left > 0; }
    bool anim_finished() override { return left == 0; }
    void release_anim_hold() override {}
    kq::fishing::HandPose bone_pose(std::uint32_t bone) override {
        return {{0, -100, 1240}, {bone == kq::fishing::kGripBone ? 1707 : 0, 0, 0}};
    }
    kq::fishing::Vec3 tamer_position() override { return {0, 0, 1300}; }
    std::int32_t tamer_heading() override { return turned; }
    void set_tamer_heading(std::int32_t h) override { turned = h; }
    void log(std::string_view) override {}
};

// The fishing data, its water test over a grid of view-plane points, and a
// short outing at each spot with a cast every few frames, the school and
// its pictures on a VRAM of zeros.
void play_fishing(std::span<const std::uint8_t> overlay, const std::vector<std::uint8_t>& exe) {
    const auto data = kq::fishing::load(overlay, exe);
    if (!data) return;
    static const kq::vram::Vram vram;
    for (const kq::fishing::FishingSpot& spot : data->spots) {
        const auto id = static_cast<std::int16_t>(spot.id);
        for (std::int32_t y = -300; y <= 300; y += 37) {
            for (std::int32_t x = -500; x <= 500; x += 41) (void)data->in_water(id, {x, y}, 240);
        }
        FishingScene scene;
        scene.game.clock.hour = static_cast<std::int16_t>(spot.point[0] / 100);
        StillTamer host(scene);
        kq::fishing::FishingState state = kq::fishing::build_entry(*data, id);
        state.data = *data;
        kq::fishing::rod_out(state, 1);
        std::uint16_t last = 0;
        for (int frame = 0; frame < 400; ++frame) {
            // Cross to choose, cast and strike, held through the fight with
            // a breath every tenth frame; now and then Triangle.
            std::uint16_t held = frame % 2 == 0 ? 0x40 : 0;
            if (state.rod_state == kq::fishing::kRodFight) held = frame % 10 == 0 ? 0 : 0x40;
            if (state.rod_state == kq::fishing::kRodWait) held = 0;
            if (frame % 97 == 0) held = 0x10;
            (void)kq::fishing::update(state, host, held & ~last, held);
            last = held;
            if (host.left > 0) --host.left;
            if (frame % 80 == 0) {
                (void)kq::fishing::draw_picture(state, state.data, id, vram, scene.items, scene.font, std::nullopt, 300,
                                                scene.camera, scene.scroll);
                (void)kq::fishing::serpent_segments(state, state.data);
            }
            if (state.rod_state == kq::fishing::kRodAway) kq::fishing::rod_out(state, 2);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> exe = zero_exe();
    const std::span<const std::uint8_t> bytes(data, size);
    (void)kq::naming::load_tables(bytes, exe);
    (void)kq::shop::load_tables(bytes);
    (void)kq::tournament::load_tables(bytes);
    (void)kq::bracket::load_tables(bytes);
    (void)kq::battle_text::load(bytes);
    (void)kq::command_shout::load(bytes, exe);
    (void)kq::evo_sequence::load(exe, bytes);
    (void)kq::training::load_tables(bytes);
    (void)kq::map::load_field_tables(bytes, exe);
    static const std::vector<std::uint8_t> kar_exe = curling_exe();
    play_curling(bytes, kar_exe);
    play_fishing(bytes, exe);
    return 0;
}
