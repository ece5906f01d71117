// The built-in effects: the families that run without a script once a native
// call or the battle has started them, their step on every advancing tick and
// the records the drawing pass makes of them; the projection they share with
// the draw natives.
#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/effects/efe_arith.hpp"
#include "formats/effects/efe_engine.hpp"
#include "formats/psx/vecmath.hpp"

namespace kq::efe_engine {

namespace {

using arith::saturate32;

constexpr std::int32_t kScreenCentreX = 160;
constexpr std::int32_t kScreenCentreY = 120;
// Ticks a glow lives. step_builtins picks a new frame and object whenever the remaining count is a
// multiple of 4, so 24 gives six picks, the first on the glow's first step.
constexpr std::int32_t kRingParticleCount = 24;

// The range is tested before the cast because converting an out-of-range double to an integer is
// undefined. The fraction is dropped toward 0, so -2.9 becomes -2, and NaN becomes 0.
std::int32_t truncate_saturate(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}
map::Vec3d to_double(const gte::Vec3& p) {
    return {static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2])};
}
// Keeps the low 16 bits and does not clamp, so 40000 becomes -25536.
std::int16_t low16(std::int64_t v) { return static_cast<std::int16_t>(v); }
Point16 point16(const gte::Vec3& p) { return {low16(p[0]), low16(p[1]), low16(p[2])}; }
std::array<std::uint8_t, 3> unpack(std::uint32_t colour) {
    return {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
            static_cast<std::uint8_t>(colour >> 16)};
}
// The first channel goes in the lowest byte, matching unpack: (255, 96, 32) becomes 0x2060FF.
std::uint32_t pack(const std::array<std::uint8_t, 3>& c) {
    return c[0] | static_cast<std::uint32_t>(c[1]) << 8 | static_cast<std::uint32_t>(c[2]) << 16;
}
// The integer divisions make the accepted depths run from 1408 (88 * 16) to 66415 (4150 * 16 +
// 15).
bool depth_in_window(std::int32_t depth) { return depth / 16 >= 88 && depth / 16 <= 4150; }

// The projection scale of the sprites: 8 x the map camera's projection
// distance (8 without a map).
std::int32_t sprite_scale(const std::optional<MapView>& map) {
    // The focal length loses its fraction before the multiplication, so 300.9 gives 2400.
    return map ? saturate32(std::int64_t{8} * truncate_saturate(map->camera.focal)) : 8;
}

// Moves the origin from the corner of the screen to its centre, the form that project_sprite and
// particle_item are given.
CameraPoint centred(const ScreenPoint& p) { return {p.x - kScreenCentreX, p.y - kScreenCentreY, p.depth}; }

// The vertices of the ring entries' pulsing shapes, 4096 units from the
// centre (the shape's scale brings them to at most 256): shape 0 a flat ring
// of 24 points around its centre, shape 1 two stacked rings of 24, shape 2
// an upright ring of 20.
const std::array<std::vector<gte::Vec3>, 3>& shape_vertices() {
    // Built once, on the first call, and kept for the life of the program, so the returned
    // reference stays valid.
    static const std::array<std::vector<gte::Vec3>, 3> shapes = [] {
        std::array<std::vector<gte::Vec3>, 3> s;
        s[0].push_back({0, 0, 0});
        for (int k = 0; k < 24; ++k) {
            // A turn is 4096, so the 24 points lie 170 or 171 apart after truncation and point 6
            // falls exactly on the quarter turn, 1024.
            const std::int32_t a = k * 4096 / 24;
            s[0].push_back({gte::cos4096(a), 0, gte::sin4096(a)});
            s[1].push_back({gte::cos4096(a), 0, gte::sin4096(a)});
        }
        for (int k = 0; k < 24; ++k) {
            // 85 is half of the 170 step, which puts each point of the second ring between two of
            // the first; halving the cosine and sine gives it half the radius.
            const std::int32_t a = k * 4096 / 24 + 85;
            s[1].push_back({gte::cos4096(a) / 2, -4096, gte::sin4096(a) / 2});
        }
        for (int k = 0; k < 20; ++k) {
            const std::int32_t a = k * 4096 / 20;
            s[2].push_back({gte::cos4096(a), gte::sin4096(a), 0});
        }
        return s;
    }();
    return shapes;
}

// The points of a shape that flash as sprites on the entry's second frame.
std::span<const gte::Vec3> shape_points(std::uint8_t shape) {
    // The arrays are static because the returned span merely points at them. A shape above 2 gets
    // an empty span and so flashes nothing.
    static const std::array<gte::Vec3, 2> a = {{{0, 0, 0}, {0, -100, 0}}};
    static const std::array<gte::Vec3, 3> b = {{{0, 0, 0}, {0, -100, 0}, {0, -200, 0}}};
    static const std::array<gte::Vec3, 2> c = {{{-60, 0, 0}, {60, 0, 0}}};
    switch (shape) {
        case 0: return a;
        case 1: return b;
        case 2: return c;
        default: return {};
    }
}

// Sprites on the ring entries' second frame and dots of their pulsing shape.
void emit_ring_entries(EfeEngine& engine, const MapView& map) {
    const std::int64_t a = sprite_scale(map);
    for (const RingEntry& e : engine.ring_pool) {
        if (e.in_use != 1) continue;
        const std::array<std::uint8_t, 3> colour = {static_cast<std::uint8_t>(e.colour_word),
                                                    static_cast<std::uint8_t>(e.colour_word >> 8), e.colour_byte};
        const auto counter = static_cast<std::int64_t>(e.counter);
        // The flash lasts a single tick, as step_builtins adds 1 to the counter on every step.
        if (counter == 2) {
            for (const gte::Vec3& offset : shape_points(e.shape)) {
                const map::Vec3d p = {double(e.position[0]) + offset[0], double(e.position[1]) + offset[1],
                                      double(e.position[2]) + offset[2]};
                const std::int64_t l = truncate_saturate(map.camera.to_view_space(p)[2]);
                // Besides culling, the lower limit keeps the division below away from 0 and the
                // upper one lets the depth fit the sprite's field.
                if (l < 528 || l > 65535) continue;
                // Dividing before the factor of 63 drops the fraction. A scale of 2400, a point
                // size of 60 and a depth of 1000 give 144 * 63 = 9072, hence a sprite 9072 / 1024
                // + 1 = 9 wide. A quotient of 16 gives 1008 and is culled below; 17 gives 1071 and
                // is drawn.
                const std::int64_t m = a * e.point_size / l * 63;
                const auto image = map::project_to_image(map.camera, p);
                if (m <= 1023 || !image) continue;
                const std::int64_t x = truncate_saturate((*image)[0]) - std::int64_t{map.scroll[0]} - kScreenCentreX;
                const std::int64_t y = truncate_saturate((*image)[1]) - std::int64_t{map.scroll[1]} - kScreenCentreY;
                // Off-screen positions are dropped and not clamped, so a sprite never sticks to
                // the edge.
                if (std::abs(x) > 1023 || std::abs(y) > 511) continue;
                EfeSprite s;
                s.x = static_cast<std::int32_t>(x);
                s.y = static_cast<std::int32_t>(y);
                s.width = s.height = saturate32(m / 1024 + 1);
                s.depth = static_cast<std::int32_t>(l);
                s.extra = static_cast<std::uint16_t>(e.height);
                s.blend = 64;
                s.colour = colour;
                s.kind = 1;
                engine.sprites.push_back(s);
            }
        }
        // The shape test guards the index into the three vertex lists. With a counter of 0 or
        // more, a lifetime of 0 fails the second test, which keeps it out of the division below.
        if (e.shape < 3 && counter < e.lifetime) {
            // Counter 12 of a lifetime of 24 gives 12 * 110 / 24 = 55. The sine of this step sets
            // the size of the shape.
            const std::int32_t progress = static_cast<std::int32_t>((counter * 110 / e.lifetime) % 111);
            const std::int64_t scale = engine.sin512(progress) >> 7;
            const auto faded = unpack(colour_fade(pack(colour), static_cast<std::int32_t>(counter), e.lifetime));
            for (const gte::Vec3& v : shape_vertices()[e.shape]) {
                gte::Vec3 p{};
                // A vertex component of 4096 with a scale of 32 ends up 4096 * 32 / 512 = 256
                // units from the entry's position.
                for (int i = 0; i < 3; ++i) p[i] = saturate32(std::int64_t{e.position[i]} + v[i] * scale / 512);
                // Each dot is tested by its own depth, so a shape that crosses a limit is drawn in
                // part.
                if (!depth_in_window(project_point(false, map, p).depth)) continue;
                EfeItem dot;
                dot.type = 1;
                dot.colour = faded;
                dot.first = point16(p);
                dot.size = 40;
                engine.items.push_back(dot);
            }
        }
    }
}

}  // namespace

// Projects a point in one of two ways: a fixed view that needs no map, or the map's camera less
// the map scroll. The depth is filled in before the point is judged, so a result that is not
// visible can still carry a usable depth, while x and y mean something only when visible is set.
ScreenPoint project_point(bool fixed_projection, const std::optional<MapView>& map, const gte::Vec3& point) {
    ScreenPoint out;
    if (fixed_projection) {
        const std::int64_t d = std::int64_t{point[2]} + 2000;
        out.depth = saturate32(d);
        // A z of -1999 gives d = 1, the smallest divisor let through; anything lower would divide
        // by 0 or mirror the point. For the point (100, 0, 560), d is 2560 and x is 100 * 512 /
        // 2560 + 160 = 180.
        if (point[2] < -1999) return out;
        out.x = saturate32(std::int64_t{point[0]} * 512 / d + kScreenCentreX);
        out.y = saturate32(std::int64_t{point[1]} * 512 / d + kScreenCentreY);
        out.visible = true;
        return out;
    }
    // Without a map there is no camera, so the point stays invisible with its default depth.
    if (!map) return out;
    const map::Vec3d p = to_double(point);
    out.depth = truncate_saturate(map->camera.to_view_space(p)[2]);
    const auto image = map::project_to_image(map->camera, p);
    if (!image) return out;
    out.x = saturate32(std::int64_t{truncate_saturate((*image)[0])} - map->scroll[0]);
    out.y = saturate32(std::int64_t{truncate_saturate((*image)[1])} - map->scroll[1]);
    out.visible = true;
    return out;
}

// Builds a point from three separately addressed words, keeping the low 16 bits of each. A
// negative offset works through unsigned wrapping: base 0x100 with offset -4 reads at 0xFC. A
// component that cannot be loaded becomes 0 and the others are still read.
Point16 load_effect_word(const EfeEngine& engine, const std::array<std::int32_t, 3>& offsets, std::uint32_t base) {
    Point16 out{};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto v = engine.load(base + static_cast<std::uint32_t>(offsets[i]), 4);
        out[i] = v ? low16(*v) : 0;
    }
    return out;
}

// --- pools and the starts of the battle

void EfeEngine::release_slot(std::uint32_t kind, std::int32_t index, std::uint64_t value) {
    // Rejects the -1 that means no slot before the index turns unsigned.
    if (index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    const auto release = [&](auto& pool) {
        // The slot must still hold the value it was claimed with, so a late release does not clear
        // an entry that has since passed to another owner.
        if (i < pool.size() && pool[i].in_use != 0 && pool[i].value == value) pool[i] = {};
    };
    switch (kind) {
        case 1: release(mark_pool); break;
        case 2: release(ring_pool); break;
        case 3: release(status_pool); break;
        default: break;
    }
}

// Takes the first free timer and returns its index, or -1 when all are busy. The same actor may
// hold several. The index is good until the timer reaches its limit, when step_builtins frees the
// slot by itself.
std::int32_t EfeEngine::claim_aura(std::uint32_t actor) {
    for (std::size_t i = 0; i < single_timers.size(); ++i) {
        if (single_timers[i].in_use) continue;
        single_timers[i] = {true, actor, 0, kAuraFrames};
        return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Any index outside the pool is ignored, so the -1 of a failed claim_aura may be passed straight
// in.
void EfeEngine::release_aura(std::int32_t index) {
    if (index >= 0 && static_cast<std::size_t>(index) < single_timers.size()) single_timers[index] = {};
}

namespace {
// Spark colours by the move's specialty.
constexpr std::array<std::array<std::uint8_t, 3>, 8> kSpecialtyColours = {{
    {255, 255, 255},
    {255, 96, 32},
    {64, 160, 255},
    {96, 255, 96},
    {255, 240, 96},
    {200, 96, 255},
    {255, 128, 192},
    {160, 160, 160},
}};
}  // namespace

// Records a request and returns its slot, or -1 when every emitter is busy. The spark itself is
// made by the next step_builtins, which also frees the emitter, so the index is short-lived.
std::int32_t EfeEngine::hit_spark(std::uint32_t actor, std::uint8_t specialty) {
    for (std::size_t i = 0; i < spark_emitters.size(); ++i) {
        if (spark_emitters[i].in_use) continue;
        // The mask keeps the index within the eight colours, so a specialty of 9 uses entry 1.
        spark_emitters[i] = {true, actor, 0, kSpecialtyColours[specialty & 7]};
        return static_cast<std::int32_t>(i);
    }
    return -1;
}

// Claims an entry of the ring pool for the actor and sets it up; step_builtins and the ring
// drawing then treat it like any other entry. Returns -1 when no slot could be claimed.
std::int32_t EfeEngine::aura_sparkle(std::uint32_t actor, EfeHost& host) {
    const std::uint32_t i = claim_slot(2, actor, 0, host);
    if (i == kNoEntry) return -1;
    RingEntry& e = ring_pool[i];
    e.shape = 1;
    e.lifetime = 24;
    // A limit above 0 lets step_builtins retire the entry by itself, at counter 24 once its
    // countdown has run out.
    e.phase_limit = 24;
    e.position = host.actor_position(actor);
    // Subtracting half the height from y puts the entry at the middle of the fighter.
    e.position[1] = saturate32(std::int64_t{e.position[1]} - host.fighter_size(actor).height / 2);
    e.point_size = 60;
    e.colour_word = 0xFFFF;
    e.colour_byte = 0xA0;
    return static_cast<std::int32_t>(i);
}

// --- stepping

void EfeEngine::step_bursts(EfeHost& host) {
    for (Burst& b : bursts) {
        if (!b.in_use) continue;
        const auto word = load(b.address, 4);
        // The word at the burst's address is its sign of life: when it cannot be read or holds -1,
        // the burst ends before any ray is touched.
        if (!word || *word == -1) {
            b = {};
            continue;
        }
        // A ray with a length below 1 is free. The break at the end of the body restarts at most
        // one of them a tick, so the rays set off one after another.
        for (BurstRay& ray : b.rays) {
            if (ray.length >= 1) continue;
            // Three separate statements fix the order of the random draws; the mask keeps each
            // angle within one turn of 4096.
            const std::int32_t ax = host.rand15() & 4095;
            const std::int32_t ay = host.rand15() & 4095;
            const std::int32_t az = host.rand15() & 4095;
            const gte::FixedMatrix m = vecmath::rot_matrix_zyx(gte::AngleTriple::of(ax, ay, az));
            ray.length = b.start_length;
            ray.speed = b.start_speed;
            // The direction is the matrix's third column scaled down to fit a signed byte. 4096 >>
            // 5 is 128, one too many, so it is clamped to 127, while -4096 gives exactly -128.
            for (int i = 0; i < 3; ++i)
                ray.direction[i] = static_cast<std::int8_t>(std::clamp(m.m[i][2] >> 5, -128, 127));
            break;
        }
        // A ray restarted above already moves in this same tick. The length changes before the
        // speed does: length 100, speed 10 and deceleration 2 give 90, 82, 76. Unsigned
        // subtraction makes overflow wrap, where signed overflow would be undefined.
        for (BurstRay& ray : b.rays) {
            if (ray.length <= 0) continue;
            ray.length = static_cast<std::int32_t>(static_cast<std::uint32_t>(ray.length) -
                                                   static_cast<std::uint32_t>(ray.speed));
            ray.speed = static_cast<std::int32_t>(static_cast<std::uint32_t>(ray.speed) -
                                                  static_cast<std::uint32_t>(b.deceleration));
        }
        // A countdown that starts at 0 or below would never reach 0: it ends at once.
        if (--b.countdown <= 0) b = {};
    }
}

// Advances every scriptless pool by one tick except the bursts, which step_bursts handles. The
// order of the loops matters: glows made by ring entries are first stepped on the next tick, as
// the glow loop has already run, while new sparks and puffs are aged in the tick that makes them.
void EfeEngine::step_builtins(EfeHost& host) {
    for (Particle& p : particles) {
        if (!p.in_use) continue;
        if (p.count < 1) {
            p = {};
            continue;
        }
        if (p.count % 4 == 0) {
            p.frame = host.rand15() % 9;
            const auto a = host.actor(p.actor);
            // With 5 objects the pick is 1 plus a remainder by 4, so 1 to 4: object 0 is left out.
            const std::int32_t n = a ? a->object_count : 1;
            p.object = 1 + script_remainder(host.rand15(), n - 1);
        }
        --p.count;
    }

    for (RingEntry& e : ring_pool) {
        if (e.in_use != 1) continue;
        ++e.counter;
        // Lowered before it is tested, so the checks below see the new value.
        if (e.countdown > 0) --e.countdown;
        if (e.counter == 9 || e.counter == 12) {
            // Two bursts into the free particles, 12 and then 8 of them: each
            // glows on an object of the entry's owner (none: at the origin).
            const std::uint32_t count = e.counter == 9 ? 12 : 8;
            // The entry's value is 64 bits wide; anything above kNoFighter is cut down to it, so
            // the narrowing cast cannot turn a large value into a real fighter's number.
            const auto owner = static_cast<std::uint32_t>(std::min<std::uint64_t>(e.value, kNoFighter));
            for (std::uint32_t k = 0; k < count; ++k) {
                const auto free =
                    std::find_if(particles.begin(), particles.end(), [](const Particle& p) { return !p.in_use; });
                // When the pool is full, the rest of the burst is dropped.
                if (free == particles.end()) break;
                *free = {true, owner, k % 9, kRingParticleCount, static_cast<std::int32_t>(1 + k)};
            }
        } else if (e.mode == 1 && e.countdown >= 1 && e.countdown <= 4) {
            // The circle widens as the countdown runs out: 64 at 4, 128 at 3, 192 at 2 and 256 at
            // 1.
            const std::int64_t r = 64 * (5 - std::int64_t{e.countdown});
            for (int k = 0; k < 8; ++k) {
                // Eight points 512 apart make one turn of 4096.
                const std::int32_t a = k * 512;
                ground_points.push_back({saturate32(e.position[0] + (gte::cos4096(a) * r >> 12)),
                                         saturate32(e.position[2] + (gte::sin4096(a) * r >> 12))});
            }
        }
        // An entry without a phase limit (a status mark the battle claimed)
        // stays until the battle releases it.
        if (e.phase_limit > 0 && static_cast<std::int64_t>(e.counter) >= e.phase_limit && e.countdown <= 0) e = {};
    }

    for (SparkEmitter& emitter : spark_emitters) {
        if (!emitter.in_use) continue;
        // A new emitter starts at 0 and so reaches 1, the firing value, on its first step.
        emitter.counter = (emitter.counter + 1) % 30;
        if (emitter.counter != 1) continue;
        // With no free spark, the emitter is still cleared below and that hit shows nothing.
        const auto free = std::find_if(sparks.begin(), sparks.end(), [](const Spark& s) { return !s.in_use; });
        if (free != sparks.end()) {
            // Gives -50 to 49. The spark stores an offset from the actor, and draw_builtins adds
            // the actor's position each time, so the spark follows the actor.
            const std::int32_t dx = host.rand15() % 100 - 50;
            const std::int32_t dz = host.rand15() % 100 - 50;
            *free = {true, emitter.actor, {dx, -host.fighter_size(emitter.actor).height / 2, dz}, 0, emitter.colour};
        }
        // Its spark started, the emitter is free for the next hit.
        emitter = {};
    }

    for (Spark& s : sparks) {
        if (s.in_use && ++s.age >= kSparkFrames) s = {};
    }
    for (SingleTimer& t : single_timers) {
        if (t.in_use && ++t.counter >= t.limit) t = {};
    }
    for (Spinner& s : spinners) {
        if (!s.in_use) continue;
        // The arm angle counts 512 to the turn and the spin angle 4096; the masks wrap them, so an
        // arm at 511 goes on to 6.
        s.arm_angle = (s.arm_angle + 7) & 511;
        s.spin_angle = (s.spin_angle + 91) & 4095;
    }
    for (TrailEmitter& t : trail_emitters) {
        if (!t.in_use) continue;
        ++t.count;
        // The type is the emitter's stage: 0 makes puffs until the limit, 1 waits 7 ticks, 2 waits
        // 5 and then frees the slot. With a limit of 30, puffs come at 6, 12, 18, 24 and 30, and
        // the slot is free after tick 42.
        switch (t.type) {
            case 0:
                if (t.count % 6 == 0) {
                    const auto free = std::find_if(puffs.begin(), puffs.end(), [](const Puff& p) { return !p.in_use; });
                    // A puff that finds no free slot is skipped, not delayed.
                    if (free != puffs.end()) *free = {true, 0, t.point};
                }
                if (t.count >= t.limit) t.type = 1, t.count = 0;
                break;
            case 1:
                if (t.count >= 7) t.type = 2, t.count = 0;
                break;
            default:
                if (t.count > 4) t = {};
                break;
        }
    }
    for (Puff& p : puffs) {
        if (p.in_use && ++p.age >= kPuffFrames) p = {};
    }
    for (FallingDrop& d : falling_drops) {
        if (!d.in_use) continue;
        if (++d.age >= kDropFrames) {
            d = {};
            continue;
        }
        // The sum is cut back to 16 bits, so a coordinate wraps instead of clamping.
        for (int i = 0; i < 3; ++i) d.position[i] = static_cast<std::int16_t>(d.position[i] + d.velocity[i]);
        const std::int32_t hit =
            host.first_fighter_in_box(d.position, {45, 0, 45}, true, static_cast<std::int32_t>(d.actor), 1);
        // A fighter whose hit flag is already set does not stop the drop: it falls on and is
        // tested again next tick.
        if (hit < 0 || host.hit_flag(static_cast<std::uint32_t>(hit))) continue;
        const HitEvent event{static_cast<std::uint64_t>(hit),
                             clamp_actor(true, d.actor),
                             kDropHitSlot,
                             0,
                             d.position[0],
                             d.position[1],
                             d.position[2]};
        // A full event list keeps the drop falling, so its hit is not lost.
        if (!push_hit(event)) continue;
        // Set after the event was accepted, so the flag is not raised for a hit that was never
        // queued.
        host.set_hit_flag(static_cast<std::uint32_t>(hit));
        d = {};
    }
    for (TimedSprite& t : timed_sprites) {
        if (t.in_use && ++t.counter >= t.limit) t = {};
    }
}

// --- the drawing pass

void EfeEngine::draw_builtins(EfeHost& host) {
    // Appends draw records from the current state of the pools and leaves the pools as they are.
    // Spinners, puffs and bursts are handled first because they are attempted even without a map;
    // the sprites and glows after them need the map's camera.
    const std::optional<MapView> map = host.map_view();
    const auto project = [&](const gte::Vec3& p) { return project_point(false, map, p); };

    for (const Spinner& s : spinners) {
        if (!s.in_use) continue;
        const gte::Vec3 centre = host.actor_position(s.actor);
        const gte::FixedMatrix spin = gte::rot_matrix(gte::AngleTriple::of(0, s.spin_angle, 0));
        for (std::int32_t k = 0; k < 3; ++k) {
            // Three arms 170 apart, about a third of the 512-step turn. Only their places come
            // from this angle; all three share the one spin matrix.
            const std::int32_t arm = s.arm_angle + 170 * k;
            ModelItem item;
            item.object = 0;
            item.matrix = spin.m;
            // The sine table's 4096 stands for 1, so the arm is 200 units long.
            item.position = {saturate32(centre[0] + (std::int64_t{cos512(arm)} * 200 >> 12)), centre[1],
                             saturate32(centre[2] + (std::int64_t{sin512(arm)} * 200 >> 12))};
            item.model_slot = 0;
            model_items.push_back(item);
        }
    }
    for (const Puff& p : puffs) {
        if (!p.in_use) continue;
        ModelItem item;
        item.object = 1;
        // The puff swells with age, from 2048 at age 0 to 4096 at age 8.
        const std::int32_t size = 2048 + 256 * p.age;
        item.matrix = {gte::Vec3{size, 0, 0}, gte::Vec3{0, size, 0}, gte::Vec3{0, 0, size}};
        item.position = p.point;
        model_items.push_back(item);
    }

    for (const Burst& b : bursts) {
        if (!b.in_use) continue;
        // The centre lies right after the word that step_bursts tests. If it cannot be read, the
        // burst is skipped for this pass but not ended.
        const auto centre = load_vector(b.address + 4);
        if (!centre) continue;
        const std::int32_t s = b.start_length;
        for (const BurstRay& ray : b.rays) {
            if (ray.length <= 0) continue;
            const std::int64_t l = ray.length;
            // Distances are divided by the start length here and multiplied by it again in the
            // lambda below. With s = 64 and l = 32, mode 0 gives inner 512 / 64 = 8, and a
            // direction of 127 then moves the point 127 * 8 * 64 >> 11 = 31 units.
            const auto div = [&](std::int64_t a) { return vecmath::mips_div(saturate32(a), s); };
            std::int32_t inner = 0;
            std::int32_t outer = 0;
            // Modes 0 and 1 measure from the remaining length, so the ray closes in on the centre
            // as it shrinks; modes 2 and 3 measure from the length used up, so it travels outward.
            switch (b.mode & 3) {
                case 0: inner = div(16 * l), outer = div(16 * l + 112); break;
                case 1: inner = div(16 * l), outer = div(4 * l); break;
                case 2: inner = div(16 * (s - l)), outer = div(16 * (s - l) - 80); break;
                default: inner = div(16 * (s - l)), outer = div(4 * (s - l)); break;
            }
            const auto along = [&](std::int32_t distance) {
                gte::Vec3 p{};
                for (int i = 0; i < 3; ++i) {
                    p[i] =
                        saturate32(std::int64_t{(*centre)[i]} + (std::int64_t{ray.direction[i]} * distance * s >> 11));
                }
                return p;
            };
            const gte::Vec3 a = along(inner);
            const std::int32_t depth = project(a).depth;
            EfeItem item;
            item.colour = b.colour;
            item.first = point16(a);
            // Odd modes are drawn with two end points at any depth. Even modes get them beyond
            // 3999, become a single dot of size 25 from 1408 to 3999, and are left out when
            // nearer.
            if (depth > 3999 || (b.mode & 1) != 0) {
                item.type = 0;
                item.second = point16(along(outer));
            } else if (depth > 1407) {
                item.type = 1;
                item.size = 25;
            } else {
                continue;
            }
            items.push_back(item);
        }
    }

    // Everything below is placed through the camera, and emit_ring_entries takes the map by
    // reference, so this return must stay ahead of it.
    if (!map) return;
    const std::int32_t scale = sprite_scale(map);
    for (const TimedSprite& t : timed_sprites) {
        if (!t.in_use) continue;
        SpriteSource src;
        src.size = t.size;
        src.mode = t.mode;
        src.colour_start = t.colour_start;
        src.colour_end = t.colour_end;
        src.age = t.counter;
        src.life = t.limit;
        src.texture = t.texture;
        src.extra = t.extra;
        const EfeSprite sprite = project_sprite(src, centred(project(t.position)), scale, sine);
        if (sprite.kind != kSpriteCulled) sprites.push_back(sprite);
    }
    for (const Spark& s : sparks) {
        if (!s.in_use) continue;
        gte::Vec3 at = s.offset;
        // For an actor number that is not a fighter's, the offset itself serves as the world
        // position.
        if (s.actor < kFighterCount) {
            const gte::Vec3 root = host.actor_position(s.actor);
            for (int i = 0; i < 3; ++i) at[i] = saturate32(std::int64_t{root[i]} + s.offset[i]);
        }
        SpriteSource src;
        src.size = {400, 400};
        src.mode = 1;
        // The fade is worked out here from the spark's age, so start and end colour are set equal.
        src.colour_start = src.colour_end = unpack(colour_fade(pack(s.colour), s.age, kSparkFrames));
        src.age = s.age;
        src.life = kSparkFrames;
        const EfeSprite sprite = project_sprite(src, centred(project(at)), scale, sine);
        if (sprite.kind != kSpriteCulled) sprites.push_back(sprite);
    }
    for (const SingleTimer& t : single_timers) {
        if (!t.in_use) continue;
        gte::Vec3 at = host.actor_position(t.actor);
        // Centres the aura at half the fighter's height, the same level aura_sparkle uses.
        at[1] = saturate32(std::int64_t{at[1]} - host.fighter_size(t.actor).height / 2);
        SpriteSource src;
        src.size = {900, 900};
        src.mode = 4;
        src.colour_start = {255, 200, 64};
        src.colour_end = {255, 255, 255};
        src.age = t.counter;
        src.life = t.limit;
        const EfeSprite sprite = project_sprite(src, centred(project(at)), scale, sine);
        if (sprite.kind != kSpriteCulled) sprites.push_back(sprite);
    }
    emit_ring_entries(*this, *map);
    for (const Particle& p : particles) {
        if (!p.in_use) continue;
        // A glow sits on one object of the actor's model, so it follows that object's current
        // pose.
        const ScreenPoint at = project(host.actor_pose(p.actor, p.object).t);
        if (!at.visible || !depth_in_window(at.depth)) continue;
        const CameraPoint c = centred(at);
        // The depth test above limits depth / 16 to 4150, so it fits in 16 bits.
        items.push_back(particle_item(p.frame, p.count, {low16(c.x), low16(c.y)}, low16(at.depth / 16)));
    }
}

// Draws the ring entries and glows without a host. As no actor pose can be looked up here, every
// glow goes to the screen centre with depth 0, and a single depth test on the world origin decides
// for all of them. The ring entries are emitted before that test and do not depend on it.
void emit_pool_sprites(EfeEngine& engine, const std::optional<MapView>& map) {
    if (!map) return;
    emit_ring_entries(engine, *map);
    const std::int32_t origin_depth = truncate_saturate(map->camera.to_view_space({0, 0, 0})[2]);
    if (!depth_in_window(origin_depth)) return;
    for (const Particle& p : engine.particles) {
        if (p.in_use) engine.items.push_back(particle_item(p.frame, p.count, {0, 0}, 0));
    }
}

}  // namespace kq::efe_engine
