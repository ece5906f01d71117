#include "formats/effects/evo_cutscene.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace kq::evo_sequence {
namespace {

std::int32_t rand15(std::uint32_t& x) { return game_state::psx_rand(x); }

std::int32_t saturate_i32(double v) {
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::int32_t clamp_i32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// The camera on its orbit around the partner: the eye at the orbit angle,
// far enough for the creature's size and raised above it.
View orbit_view(const SequenceState& state, const Snapshot& partner) {
    const double radians = state.orbit * 2.0 * std::numbers::pi / 4096.0;
    const std::int64_t sin_a = std::lround(std::sin(radians) * 4096.0);
    const std::int64_t cos_a = std::lround(std::cos(radians) * 4096.0);
    const std::int64_t distance = std::int64_t{std::max(state.sizes.old_radius, state.sizes.old_second)} * 5 + 1200;
    View v = state.view;
    v.eye = {clamp_i32(partner.root[0] + sin_a * distance / 4096),
             clamp_i32(std::int64_t{partner.root[1]} - (std::int64_t{state.sizes.old_second} * 2 + 400)),
             clamp_i32(partner.root[2] + cos_a * distance / 4096)};
    v.target = {partner.root[0], clamp_i32(std::int64_t{partner.root[1]} - state.sizes.old_second), partner.root[2]};
    return v;
}

void start_flags(StepOutput& out) {
    out.sound_reset = true;
    out.sound_bank = kBankEvolution;
    out.sounds[0] = kSoundGlow;
    out.particle_group = 1;
}

void end_flags(StepOutput& out) {
    out.sound_reset = true;
    out.sound_bank = kBankMap;
    out.sounds[0] = kSoundEnd;
}

// The break-up: returns true when the sub-phase ends on this frame.
bool break_up(SequenceState& state, RandomState& random, const Snapshot& partner, std::int32_t f, StepOutput& out) {
    const auto k = static_cast<std::int32_t>(std::min<std::uint32_t>(partner.pieces_per_cycle, 18));
    if (f < kSwapFrame && f % 18 < k) release_piece(state, random.ps1, f, out);

    if (f >= 204 && f <= 263 && state.sizes.old_radius > 0) {
        const std::int64_t ratio = std::int64_t{state.sizes.new_radius} * kUnit / state.sizes.old_radius;
        const std::int32_t s = clamp_i32(kUnit + (ratio - kUnit) * (f - 204) / 59);
        state.scale = {s, s, s};
    }
    if (f >= 215 && f <= 283 && f % 2 == 0) out.scatter = true;
    if (f == kSwapFrame) {
        state.swapped = true;
        state.scale = {kUnit, kUnit, kUnit};
        std::fill(state.values.begin(), state.values.end(), kInPlace);
        state.global_value = 0;
        out.swap = true;
        out.debris = true;
        out.screen_effect = true;
    }
    if (f >= 295 && f <= 334) state.global_value = (16 * f - 4704) / 40;
    if (f == 354) {
        state.global_value = kOwnValues;
        state.view = state.start_view;
        return true;
    }
    return false;
}

}  // namespace

std::vector<std::uint32_t> build_order(std::size_t pieces, std::uint32_t& generator) {
    if (pieces == 0) return {};
    if (pieces == 1) return {0};
    std::vector<std::int32_t> keys(pieces, 4096);
    for (std::size_t i = 1; i < pieces; ++i) keys[i] = rand15(generator) & 0xfff;
    std::vector<std::uint32_t> order;
    order.reserve(pieces - 1);
    for (std::size_t n = 1; n < pieces; ++n) {
        std::size_t best = 1;
        for (std::size_t i = 2; i < pieces; ++i)
            if (keys[i] < keys[best]) best = i;
        order.push_back(static_cast<std::uint32_t>(best));
        keys[best] = 4096;
    }
    return order;
}

void release_piece(SequenceState& state, std::uint32_t& generator, std::int32_t frame, StepOutput& out) {
    while (state.cursor < state.order.size()) {
        const std::uint32_t piece = state.order[state.cursor++];
        if (piece >= state.pieces.size() || state.pieces[piece].shown == 0) continue;
        if (piece < state.values.size()) state.values[piece] = 0;
        out.released = piece;
        for (auto& flash : state.flashes) {
            if (!flash.in_use) {
                flash = {true, piece, 2 + rand15(generator) % 3};
                break;
            }
        }
        for (auto& timer : state.flights) {
            if (!timer.in_use) {
                timer = {true, kSwapFrame - frame, piece};
                break;
            }
        }
        return;
    }
}

std::vector<PieceFlash> piece_flashes(const SequenceState& state, std::uint32_t& generator) {
    std::vector<PieceFlash> out;
    for (const auto& flash : state.flashes)
        if (flash.in_use) out.push_back({flash.piece, static_cast<std::uint8_t>(55 + rand15(generator) % 200)});
    return out;
}

Result<StepOutput> step(SequenceState& state, RandomState& random, const Snapshot& partner) {
    StepOutput out;
    if (state.phase == kPhaseRun && state.sub_phase == kSubOver) {
        out.done = true;
        return out;
    }

    for (auto& slot : state.slots) {
        if (!slot.in_use) continue;
        ++slot.description.count;
        if (slot.description.count >= slot.description.length) slot = {};
    }
    age_centres(state.centres);
    for (auto& timer : state.flights) {
        if (!timer.in_use) continue;
        if (--timer.count < 0) timer = {};
    }
    for (auto& flash : state.flashes) {
        if (flash.in_use && --flash.frames <= 0) flash = {};
    }
    for (auto& particle : state.particles) ++particle.age;
    std::erase_if(state.particles, [](const Particle& p) { return p.age > kParticleLife; });

    const std::int32_t f = state.frame;
    bool next_sub_phase = false;
    if (state.phase == kPhaseStart) {
        // Each waiting sub-phase lasts 56 frames, so that the run begins at
        // the sequence's frame 112.
        if (f + 1 >= kStartWait) {
            next_sub_phase = true;
            if (state.sub_phase == 0) {
                state.sub_phase = 1;
                start_flags(out);
            } else {
                state.phase = kPhaseRun;
                state.sub_phase = 0;
                state.start_view = state.view;
                state.orbit = partner.heading;
                state.order = build_order(state.pieces.size(), random.ps1);
                state.cursor = 0;
                state.values.assign(state.pieces.size(), kInPlace);
            }
        }
    } else {
        const std::uint8_t sub_phase = state.sub_phase;
        switch (sub_phase) {
            case 0:
                out.light = static_cast<std::uint8_t>(std::min(f, 31) * 255 / 32);
                if (f >= 31) {
                    out.light = 255;
                    state.sub_phase = 1;
                    next_sub_phase = true;
                }
                break;
            case 1:
                out.light = 255;
                if (f >= 97) state.orbit += 22;
                state.view = orbit_view(state, partner);
                if (f >= 106) {
                    state.sub_phase = 2;
                    out.sounds[0] = kSoundBreak;
                    next_sub_phase = true;
                }
                break;
            case 2:
                out.light = 255;
                state.orbit += 22;
                state.view = orbit_view(state, partner);
                if (break_up(state, random, partner, f, out)) {
                    state.sub_phase = 3;
                    next_sub_phase = true;
                }
                break;
            default:
                end_flags(out);
                state.particles.clear();
                state.sub_phase = kSubOver;
                out.done = true;
                break;
        }
        if (!out.done && sub_phase >= 1) {
            out.camera_wanted = true;
            out.camera = state.view;
        }
        if (!state.swapped && state.total_frame >= kPaletteStart) out.palette_frame = state.total_frame;
    }

    out.flashes = piece_flashes(state, random.ps1);
    out.scale = state.scale;
    state.frame = next_sub_phase ? 0 : f + 1;
    ++state.total_frame;
    return out;
}

std::optional<Particle> scatter_particle(const Point& a, const Point& b, RandomState& random) {
    std::array<std::int64_t, 3> d{};
    std::int64_t length2 = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        d[i] = static_cast<std::int16_t>(a[i] - b[i]);
        length2 += d[i] * d[i];
    }
    if (length2 == 0) return std::nullopt;
    const std::int64_t m = 400 + random.pair.next() % 101;
    Particle p;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::int64_t base = b[i] + d[i] * m * m / length2;
        const std::int64_t jitter = static_cast<std::int64_t>(random.pair.next() % 161) - 80;
        p.base[i] = static_cast<std::int16_t>(base);
        p.position[i] = static_cast<std::int16_t>(base + jitter);
        p.source[i] = static_cast<std::int16_t>(b[i]);
    }
    p.lifetime = (rand15(random.ps1) & 0x7f) + 10;
    return p;
}

CentreRecord triangle_centres(std::span<const Triangle> triangles) {
    CentreRecord record;
    record.triangles.assign(triangles.begin(), triangles.end());
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const Triangle& tri = triangles[t];
        if (t > 0 && tri.kind == 2 && tri.group == triangles[t - 1].group) {
            record.centres.push_back(record.centres.back());
            continue;
        }
        Point centre{};
        for (std::size_t axis = 0; axis < 3; ++axis) {
            std::int64_t sum = 0;
            for (const auto& v : tri.vertices) sum += saturate_i32(static_cast<double>(v[axis]) * 4096.0);
            centre[axis] = static_cast<std::int32_t>(sum / 3);
        }
        record.centres.push_back(centre);
    }
    return record;
}

void age_centres(std::vector<CentreRecord>& centres) {
    for (auto& c : centres) ++c.age;
    std::erase_if(centres, [](const CentreRecord& c) { return c.age >= kCentreLife; });
}

std::array<std::int32_t, 3> random_offset(std::int32_t n, std::uint32_t& generator) {
    const std::int32_t x = rand15(generator) % 100;
    const std::int32_t y = rand15(generator) % 100;
    const std::int32_t z = rand15(generator) % 100;
    return {x, y, n + z};
}

std::vector<std::uint16_t> fade_colours(std::span<const std::uint16_t> colours, std::int32_t progress, std::int32_t p0,
                                        std::int32_t p1, const std::array<std::int32_t, 3>& target) {
    std::vector<std::uint16_t> out(colours.begin(), colours.end());
    if (p1 <= p0) return out;
    const std::int64_t p = std::clamp(progress, p0, p1);
    if (p == p0) return out;
    for (auto& colour : out) {
        if (colour == 0) {
            colour = 0x8000;
            continue;
        }
        std::uint16_t faded = colour & 0x8000;
        for (std::size_t ch = 0; ch < 3; ++ch) {
            const std::int64_t c = (colour >> (5 * ch)) & 31;
            const std::int64_t moved = c + target[ch] * ((p - p0) * (31 - c) / (p1 - p0)) / 100;
            faded |= static_cast<std::uint16_t>(std::clamp<std::int64_t>(moved, 0, 31) << (5 * ch));
        }
        colour = faded;
    }
    return out;
}

}  // namespace kq::evo_sequence

namespace kq::scene_view {

using namespace evo_sequence;

SequenceState evo_sequence_new(const View& view, const Sizes& sizes, std::vector<Piece> pieces) {
    SequenceState state;
    state.start_view = view;
    state.view = view;
    state.sizes = sizes;
    evo_set_pieces(state, std::move(pieces));
    return state;
}

void evo_push_centres(SequenceState& state, std::span<const Triangle> triangles) {
    if (state.centres.size() >= kMaxCentres) return;
    state.centres.push_back(triangle_centres(triangles));
}

std::vector<std::int32_t> evo_piece_values(const SequenceState& state) {
    std::vector<std::int32_t> out(state.pieces.size(), state.global_value);
    if (state.global_value != kOwnValues) return out;
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = i < state.values.size() ? state.values[i] : kInPlace;
    return out;
}

std::size_t evo_set_pieces(SequenceState& state, std::vector<Piece> pieces) {
    state.pieces = std::move(pieces);
    state.values.assign(state.pieces.size(), kInPlace);
    return state.pieces.size();
}

void evo_start_slot(SequenceState& state, const SlotDescription& description) {
    for (auto& slot : state.slots) {
        if (!slot.in_use) {
            slot = {true, description};
            return;
        }
    }
}

std::vector<std::uint16_t> evo_whitened_palette(std::span<const std::uint16_t> colours, std::int32_t frame,
                                                const std::array<std::int32_t, 3>& target) {
    return fade_colours(colours, std::min(frame, kPaletteEnd), kPaletteStart, kPaletteEnd, target);
}

SlotDescription evo_slot_from_points(const std::array<std::int32_t, 4>& first, const EvoSlotSource& second) {
    SlotDescription d;
    d.value = first[0];
    d.x = static_cast<std::int16_t>(second.point[0]);
    d.y = static_cast<std::int16_t>(second.point[1]);
    d.z = second.point[2];
    d.pair = {0, static_cast<std::int16_t>(second.flag != 0 ? 33 : 4000)};
    d.direction = {static_cast<std::int16_t>(first[1]), static_cast<std::int16_t>(first[2])};
    d.direction_z = first[3];
    return d;
}

SlotDescription evo_slot_at(const Point& point) {
    SlotDescription d;
    d.value = 819;
    d.x = static_cast<std::int16_t>(point[0]);
    d.y = static_cast<std::int16_t>(point[1]);
    d.z = point[2];
    d.pair = {1, -1};
    d.direction = {150, 150};
    d.direction_z = 150;
    return d;
}

}  // namespace kq::scene_view
