#include "formats/tournament/champion.hpp"

namespace kq::arena {

namespace {

constexpr std::array<std::int32_t, kChampionTiles> kTileX = {-760, -560, -360, -160, 40, 190, 360, 560, 740};
constexpr std::uint16_t kTileDestX = 840;
constexpr std::uint16_t kFinalStripX = 888;
constexpr std::uint16_t kFirstStripX = 886;

constexpr std::uint16_t tile_dest(std::size_t k) { return static_cast<std::uint16_t>(kTileDestX + 6 * k); }

// The eye's distance in front of the partner: 800 plus twice its radius.
constexpr std::int32_t eye_distance(std::int32_t radius) { return gte::wrap32(-800 - 2 * std::int64_t{radius}); }

}  // namespace

std::array<std::int16_t, 40> ease_in_out() {
    std::array<std::int16_t, 40> out{};
    constexpr std::int64_t n = 39;
    for (std::int64_t i = 0; i < 40; ++i) {
        // 2560 t^2 (3 - 2 t) with t = i / 39, in integers.
        out[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(2560 * i * i * (3 * n - 2 * i) / (n * n * n));
    }
    return out;
}

std::array<std::int16_t, kTurnCurveLength> turn_curve() {
    std::array<std::int16_t, kTurnCurveLength> out{};
    const auto half = ease_in_out();
    for (std::size_t i = 0; i < half.size(); ++i) out[i] = half[i];
    for (std::size_t i = 0; i <= 38; ++i) out[40 + i] = static_cast<std::int16_t>(5120 - half[38 - i]);
    return out;
}

NewChampionScene new_champion_scene(std::span<const std::uint16_t> camera_y, std::int32_t size, std::int32_t radius) {
    NewChampionScene out;
    ChampionScene& s = out.scene;
    s.turn_curve = turn_curve();
    for (const std::uint16_t v : camera_y) s.camera_y.push_back(static_cast<std::int16_t>(v));
    for (std::size_t k = 0; k < kChampionTiles; ++k) s.tiles[k] = {kTileX[k], 200, 1980, 0, 0};
    s.size = size;
    s.radius = radius;
    s.eye = {0, -200, eye_distance(radius)};
    s.target = {0, gte::wrap32(-2 * std::int64_t{size} / 3), 0};
    for (std::size_t k = 0; k < kChampionTiles; ++k) out.moves.push_back({kFinalStripX, tile_dest(k)});
    return out;
}

namespace {

void step_banner(ChampionScene& s, ChampionStep& out) {
    const std::int32_t g = s.frame;
    const std::int32_t f = ++s.frame;
    for (std::size_t k = 0; k < kChampionTiles; ++k) {
        const auto kk = static_cast<std::int32_t>(k);
        std::int32_t& d = s.tile_steps[k];
        if (f >= 61 + kk && d < 11) {
            const auto source = d == 10 ? kFinalStripX : static_cast<std::uint16_t>(kFirstStripX - 2 * d);
            out.moves.push_back({source, tile_dest(k)});
            ++d;
        }
        if (f >= 5 * kk) {
            ChampionTile& t = s.tiles[k];
            if (g == 5 * kk + 4) t.shown = 1;
            t.angle = f < 5 * kk + 20 ? static_cast<std::uint16_t>((t.angle + 512) & 0xFFF) : 0;
        }
    }
    if (f > 96) {
        s.frame = 0;
        s.phase = 1;
        out.fighter = FighterRequest{33, 0};
    }
}

void step_rise(ChampionScene& s, ChampionStep& out) {
    const std::int32_t g = s.frame;
    ++s.frame;
    for (ChampionTile& t : s.tiles) {
        if (t.y < 600) t.y += 50;
    }
    s.champion_y -= 25;
    if (s.frame >= 80) {
        out.fighter = FighterRequest{42, 1};
        s.frame = 0;
        s.phase = 2;
        return;
    }
    const std::int32_t a = s.turn_curve[static_cast<std::size_t>(g)] & 0xFFF;
    // Two thirds of twice the size through the high word of a fixed-point
    // product, as the console divides by three.
    const std::int64_t twice = 2 * std::int64_t{s.size};
    const auto h = static_cast<std::int32_t>((twice * 0x55555555LL) >> 32);
    s.target[1] = gte::wrap32(std::int64_t{s.champion_y} + (std::int64_t{h} - twice) / 2);
    const gte::FixedMatrix turn = gte::rot_matrix(gte::AngleTriple::of(0, a, 0));
    const gte::Vec3 eye = gte::apply_matrix(turn, {0, 0, eye_distance(s.radius)});
    s.eye[0] = eye[0];
    s.eye[2] = eye[2];
}

void step_climb(ChampionScene& s, bool playing) {
    if (playing) {
        if (s.frame > 20) s.done = 1;
        return;
    }
    if (s.eye[1] > -2000 && s.frame >= 0 && static_cast<std::size_t>(s.frame) < s.camera_y.size()) {
        s.eye[1] = 2 * std::int32_t{s.camera_y[static_cast<std::size_t>(s.frame)]};
    }
    ++s.frame;
    if (s.frame < 8) {
        s.focal += 20;
    } else if (s.frame > 20) {
        s.done = 1;
    }
}

}  // namespace

ChampionStep step_champion_scene(ChampionScene& scene, bool playing) {
    ChampionStep out;
    switch (scene.phase) {
        case 0: step_banner(scene, out); break;
        case 1: step_rise(scene, out); break;
        default: step_climb(scene, playing); break;
    }
    return out;
}

ChampionTick champion_tick(std::uint8_t& wait, bool running) {
    if (wait < 255) ++wait;
    if (!running) {
        if (wait <= 10) return ChampionTick::wait;
        wait = 0;
        return ChampionTick::build;
    }
    return wait <= 18 ? ChampionTick::camera : ChampionTick::step;
}

}  // namespace kq::arena
