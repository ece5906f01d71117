// The native calls of the effect scripts: the dispatcher's own numbers
// (arithmetic on vectors and angles, instance and UV-animation set-up, sound
// requests, parameter records) and the draw natives with the records they
// append. Every other number goes to `EfeEngine::call_object_native`.
//
// Arguments come from the value stack, one pop each, in the order listed;
// a native pops all its scalar arguments before it reads memory.
//
// The argument lists of the draw natives whose records only the scene reads:
//   18 mode, life, width, height, texture, extra; position, start colour,
//      end colour (vectors)
//   20 position, image, CLUT row, u, v, width, height, pivot x, pivot y,
//      angle (degrees), scale x, scale y, colour word 0x00BBGGRR
//   22 position, scale (4096 = 1.0), image, CLUT row, u, v, width, height, mode
//   31 image, rectangle address ({x, y, width, height} i16, then u, v bytes), depth
//   60 mode; colour, first point, second point (vectors)
//   65 centre, half width, half height, angle, u, v, texture width and
//      height, texture word, page word, colour word, mode
//   66 image, u, v, width, height, mode, grey; origin, first edge, second edge
//   70 mode, image, u, v, width, height; colour and the four corners (vectors)
//   82, 85 count, point list, half width, image, u, v
//   86 count, point list, half width, image, mode; colour (vector)
// A mode m of 4 or more is semi-transparent with blend mode m & 3 (natives 22,
// 60, 65, 66, 86, 87); native 70's mode is semi-transparent when not 0, with
// blend mode (m >> 5) & 3.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "formats/effects/efe_arith.hpp"
#include "formats/effects/efe_engine.hpp"
#include "formats/psx/vecmath.hpp"

namespace kq::efe_engine {

namespace {

using arith::saturate32;
using arith::u32;
using arith::wrap;

// Keeps the low 16 bits and sign-extends them, so 40000 becomes -25536. World coordinates put
// through this wrap around instead of saturating.
std::int32_t low16(std::int64_t v) { return static_cast<std::int16_t>(v); }
gte::Vec3 low16s(const gte::Vec3& v) { return {low16(v[0]), low16(v[1]), low16(v[2])}; }
// Each component is taken modulo 256, not clamped: 255 stays 255 and 256 becomes 0.
std::array<std::uint8_t, 3> colour_bytes(const gte::Vec3& c) {
    return {static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]), static_cast<std::uint8_t>(c[2])};
}
// Red sits in the lowest byte, so 0x00332211 gives {0x11, 0x22, 0x33}. The top byte is dropped.
std::array<std::uint8_t, 3> colour_word(std::int32_t w) {
    const auto v = u32(w);
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16)};
}
gte::AngleTriple angles_of(const gte::Vec3& v) { return gte::AngleTriple::of(v[0], v[1], v[2]); }

// Pops n scalar arguments, the first popped first.
template <std::size_t N>
EfeResult<std::array<std::int32_t, N>> pop_n(EfeEngine& e) {
    // out[0] is the value that was on top of the stack, which is why callers name their structured
    // bindings in pop order. Changing the order of those names changes which script argument each
    // one receives.
    std::array<std::int32_t, N> out{};
    for (std::int32_t& v : out) {
        KQ_TRY(v, e.pop());
    }
    return out;
}

// The screen-space depth test of a four-point record: the sum of the points'
// depths (z + 2000 of their low 16 bits with the fixed projection, else the
// camera depths) over 4, in sixteenths, within 33..4095.
bool depth_row_ok(const EfeEngine& e, const std::optional<MapView>& map, std::span<const gte::Vec3> points) {
    // The divisor below is a constant 4, so a caller must pass exactly four points. With the fixed
    // projection, four points at z = 0 sum to 8000, average 2000 and give row 125, which passes.
    // The accepted rows correspond to average depths from 528 to 65535.
    std::int64_t sum = 0;
    for (const gte::Vec3& p : points) {
        if (e.fixed_projection != 0) {
            sum += std::int64_t{low16(p[2])} + 2000;
        } else {
            sum += project_point(false, map, p).depth;
        }
    }
    const std::int64_t row = (sum / 4) >> 4;
    return row >= 33 && row <= 4095;
}

// The pixels of one world unit at a depth: 512 / depth with the fixed
// projection, the focal length / depth with the map camera.
std::int64_t pixels(const EfeEngine& e, const std::optional<MapView>& map, std::int64_t size, std::int64_t depth) {
    // A depth of zero or less gives size 0 and also keeps the division below from dividing by
    // zero. For example, size 100 at depth 2000 with the fixed projection is 100 * 512 / 2000 =
    // 25.6, cut to 25.
    if (depth <= 0) return 0;
    // Without a map the focal length is 0, so the size comes out as 0 pixels.
    const double focal = e.fixed_projection != 0 ? 512.0 : (map ? map->camera.focal : 0.0);
    const double px = static_cast<double>(size) * focal / static_cast<double>(depth);
    // The clamp has to come before the cast, because converting a double outside the integer's
    // range is undefined in C++. A focal length that makes the quotient infinite or NaN gives 0.
    return std::isfinite(px) ? static_cast<std::int64_t>(std::clamp(px, -1e9, 1e9)) : 0;
}

// Corners run top left, top right, bottom left, bottom right, matching the point order of the
// quads that use them. The far edge is the last texel inside the rectangle, hence the - 1: u = 240
// with w = 16 ends at 255. Sums past 255 wrap, so w = 32 there ends at 15.
std::array<std::array<std::uint8_t, 2>, 4> uv_rect(std::int32_t u, std::int32_t v, std::int32_t w, std::int32_t h) {
    const auto b = [](std::int64_t x) { return static_cast<std::uint8_t>(x); };
    return {{{b(u), b(v)},
             {b(std::int64_t{u} + w - 1), b(v)},
             {b(u), b(std::int64_t{v} + h - 1)},
             {b(std::int64_t{u} + w - 1), b(std::int64_t{v} + h - 1)}}};
}

// Mode 6 gives a semi-transparent primitive with blend mode 2. Mode 1 stays opaque, though its
// blend mode 1 is still written.
void set_mode(DrawPrimitive& p, std::int32_t m) {
    p.semi_transparent = m >= 4 ? 1 : 0;
    p.blend_mode = static_cast<std::uint8_t>(m & 3);
}

// The whole 320 x 240 screen, corners in the order of a quad.
constexpr std::array<std::array<std::int32_t, 2>, 4> kFullScreen = {{{0, 0}, {320, 0}, {0, 240}, {320, 240}}};

// --- non-drawing natives

EfeStatus n0_parameters(EfeEngine& e, std::uint8_t, EfeHost& host) {
    // Finds the parameter record for the creature kind of the instance's source fighter and points
    // inst->params just past its key. Records are 10 bytes long: a 2-byte key, then 8 bytes of
    // data.
    KQ_TRY(const std::int32_t table, e.pop());
    Instance* inst = e.current();
    // The key stays -1 when there is no instance, no source fighter in the table, or its kind is
    // 177 or more. Such a search matches a -1 entry in the table.
    std::int32_t key = -1;
    if (inst != nullptr && inst->source.present && inst->source.index < kFighterCount) {
        const EfeFighter f = host.fighter(inst->source.index);
        if (f.present && f.kind < 177) {
            key = f.kind;
            const auto remap = host.kind_remap();
            // The size test lets the remap be shorter than the kind list: kinds beyond its end
            // keep their own number, as do those with a negative entry.
            if (static_cast<std::size_t>(key) < remap.size() && remap[static_cast<std::size_t>(key)] >= 0) {
                key = remap[static_cast<std::size_t>(key)];
            }
        }
    }
    // The table ends at its first negative key; a table without one ends at
    // the segment's end with the address failure.
    for (std::uint32_t entry = u32(table);; entry += 10) {
        KQ_TRY(const std::int32_t k, e.load(entry, 2));
        // Equality is tested before the end of the table. With key -1, a closing -1 entry
        // therefore counts as a match and leaves e.result and e.pc alone, while a real kind that
        // reaches the same entry takes the failure branch below.
        if (k == key) {
            if (inst != nullptr) inst->params = entry + 2;
            return {};
        }
        if (k < 0) {
            // The failure branch still sets params, to the data after the closing key, so a script
            // that goes on reading parameters gets that record's values.
            e.result = -1;
            e.pc = 0;
            if (inst != nullptr) inst->params = entry + 2;
            return {};
        }
    }
}

// Sets up one UV animation of the current slot. The list holds a 4-byte count followed by 4-byte
// entries of which the low two bytes are read and summed; a count of 3 with entries 4, 4 and 8
// gives modulus 16.
EfeStatus n1_uv_state(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<3>(e));
    const auto [list, tag, index] = a;
    auto* states = e.slot_occupied(e.current_slot) ? &e.slots[e.current_slot]->uv_states : nullptr;
    // An empty slot or an index outside its states is reported to the script through result -2 and
    // pc 0, not as an engine error.
    if (states == nullptr || index < 0 || static_cast<std::size_t>(index) >= states->size()) {
        e.result = -2;
        e.pc = 0;
        return {};
    }
    UvAnimState& u = (*states)[static_cast<std::size_t>(index)];
    // A list of -1 changes the tag alone; the frame position, counters and list of a running
    // animation are kept.
    if (list == -1) {
        u.tag = tag;
        return {};
    }
    KQ_TRY(const std::int32_t n, e.load(u32(list), 4));
    std::int32_t sum = 0;
    for (std::int32_t k = 0; k < n; ++k) {
        KQ_TRY(const std::int32_t d, e.load(u32(list) + 4 + 4 * u32(k), 2));
        sum = wrap(std::int64_t{sum} + d);
    }
    // The state is written only after the whole list has been read, so a failing load leaves the
    // previous animation intact.
    u.tag = tag;
    u.frame_count = n;
    u.current_frame = 0;
    u.tick = 0;
    u.free_counter = 1;
    // A count below 1 skips the loop above and stores modulus 0. Code that divides by the modulus
    // has to allow for that.
    u.modulus = n < 1 ? 0 : sum;
    u.frame_list = u32(list) + 4;
    return {};
}

// The draw script is popped first and the frame script second. The word at the engine's base is
// cleared even when there is no current instance to take the two addresses.
EfeStatus n2_scripts(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<2>(e));
    KQ_CHECK(e.store(e.base, 4, 0));
    if (Instance* inst = e.current()) {
        inst->frame_script = u32(a[1]);
        inst->draw_script = u32(a[0]);
    }
    return {};
}

// Native numbers 11 and 15 have no effect beyond their two pops, which keep the value stack in
// step for the instructions that follow.
EfeStatus n_discard2(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<2>(e));
    (void)a;
    return {};
}
EfeStatus n_discard1(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<1>(e));
    (void)a;
    return {};
}
// Numbers 93 and 95 take no arguments. They need their own table entry because an unassigned
// number is forwarded to the object natives.
EfeStatus n_nothing(EfeEngine&, std::uint8_t, EfeHost&) { return {}; }

// Moves from vector c at time t0 to vector b at time t1, per component, and stores the result at
// dest. When t0 equals t1 the division is skipped and dest receives the zero vector, not either
// end point.
EfeStatus n12_interpolate(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<4>(e));
    const auto [dest, t, t1, t0] = a;
    KQ_TRY(const auto vectors, pop_n<2>(e));
    KQ_TRY(const gte::Vec3 b, e.load_vector(u32(vectors[0])));
    KQ_TRY(const gte::Vec3 c, e.load_vector(u32(vectors[1])));
    gte::Vec3 r{};
    const std::int64_t span = std::int64_t{t1} - t0;
    if (span != 0) {
        for (int i = 0; i < 3; ++i) {
            const std::int64_t d = wrap(std::int64_t{b[i]} - c[i]);
            // With c = 0, b = 100, t0 = 0 and t1 = 10, time 5 gives q = 50. The difference is at
            // most 2^31 in size and the time below 2^32, so their product fits in 64 bits.
            const std::int64_t q = wrap(d * (std::int64_t{t} - t0) / span);
            // Times outside the span wrap instead of extrapolating. In the example above, t = 10
            // gives 100 % 101 = 100, but t = 15 gives 150 % 101 = 49. The modulus is one further
            // from zero than d, so the end point itself is reachable and d = 0 divides by 1.
            std::int64_t m = d >= 0 ? q % (d + 1) : q % (d - 1);
            // The C++ remainder takes the sign of q, so a time before t0 lands on the wrong side
            // of c. Adding d brings it back between the ends: d = 100 and q = -10 give 90.
            if ((d >= 0 && m < 0) || (d < 0 && m > 0)) m += d;
            r[i] = wrap(std::int64_t{c[i]} + m);
        }
    }
    return e.store_vector(u32(dest), r);
}

EfeStatus n19_ground_point(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const gte::Vec3 p, e.pop_vec3());
    // Only x and z are kept; the height is dropped.
    e.ground_points.push_back({p[0], p[2]});
    return {};
}

// Writes the first and third components of the vector at dest and leaves the middle one, at dest +
// 4, as it was.
EfeStatus n25_polar(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<3>(e));
    const auto [r, angle, dest] = a;
    const std::int32_t b = wrap(128 - std::int64_t{angle});
    // The product wraps to 32 bits before the shift. With a factor of 4096 for 1.0, radius 100
    // comes back as 100, but a radius of 524288 overflows and turns negative.
    KQ_CHECK(e.store(u32(dest) + 8, 4, wrap(std::int64_t{r} * e.sin512(b)) >> 12));
    return e.store(u32(dest), 4, wrap(std::int64_t{r} * e.cos512(b)) >> 12);
}

// The arguments are a size, an offset added to parent_base, and an address used as it stands.
// Native 61 passes the same two places to copy in the opposite order, so the pair moves data both
// ways between an instance and its parent.
EfeStatus n26_from_parent(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<3>(e));
    return e.copy(e.parent_base + u32(a[1]), u32(a[2]), u32(a[0]), false);
}

EfeStatus n61_to_parent(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<3>(e));
    return e.copy(u32(a[2]), e.parent_base + u32(a[1]), u32(a[0]), true);
}

// A negative number requests nothing. Four numbers are registered together with the current
// instance's base, or 0 without an instance; the rest are queued as plain requests in call order.
EfeStatus n28_sound(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const std::int32_t k, e.pop());
    if (k < 0) return {};
    if (k == 18 || k == 32 || k == 33 || k == 34) {
        const Instance* inst = e.current();
        e.register_tracked_sound(u32(k), inst != nullptr ? inst->base : 0);
        return {};
    }
    e.sound_requests.push_back(k);
    return {};
}

// Reads the counter that native 1 sets to 1 when it starts an animation. An empty slot or an index
// out of range stores 0 instead of failing, so dest is written in these cases too.
EfeStatus n35_free_counter(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<2>(e));
    const auto [k, dest] = a;
    std::int32_t v = 0;
    if (e.slot_occupied(e.current_slot)) {
        const auto& states = e.slots[e.current_slot]->uv_states;
        if (k >= 0 && static_cast<std::size_t>(k) < states.size()) v = states[static_cast<std::size_t>(k)].free_counter;
    }
    return e.store(u32(dest), 4, v);
}

// Number 38 takes the sine and 39 the cosine. The mask reduces an angle of any size or sign to one
// turn of 4096 steps, so -1024 becomes 3072.
EfeStatus n38_sin_cos(EfeEngine& e, std::uint8_t number, EfeHost&) {
    KQ_TRY(const auto a, pop_n<3>(e));
    const auto [dest, r, angle] = a;
    const std::int32_t s = number == 38 ? gte::sin4096(angle & 4095) : gte::cos4096(angle & 4095);
    return e.store(u32(dest), 4, wrap(std::int64_t{r} * s) >> 12);
}

// Maps x from the range e1..e2 to from..to, clamping outside it. With from 0, to 100 and the range
// 10..20, x = 15 gives 50 and x = 25 gives 100. Equal ends give from, which avoids dividing by
// zero.
EfeStatus n40_map_range(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<6>(e));
    const auto [to, from, x, e1, e2, dest] = a;
    std::int32_t r = from;
    if (e1 != e2) {
        // Wide enough for any 32-bit arguments; the result keeps its low 32 bits.
        __extension__ using Wide = __int128;
        // The ends are sorted, so from belongs to the smaller one whichever way round the script
        // passes them. Swapping e1 and e2 does not reverse the mapping.
        const Wide lo = std::min(e1, e2);
        const Wide hi = std::max(e1, e2);
        const Wide c = std::clamp<Wide>(x, lo, hi);
        r = wrap(static_cast<std::int64_t>(from + (c - lo) * (Wide{to} - from) / (hi - lo)));
    }
    return e.store(u32(dest), 4, r);
}

// The bounds may come in either order, since random_between sorts them. The draw steps the second
// generator's states and leaves the scene's shared random cell alone.
EfeStatus n41_random_between(EfeEngine& e, std::uint8_t, EfeHost& host) {
    KQ_TRY(const auto a, pop_n<3>(e));
    const auto [b, low, dest] = a;
    return e.store(u32(dest), 4, host.random_between(low, b));
}

// The vector at y is both the left operand and the destination, so number 50 computes y - x and 54
// computes y >> x. Both vectors are loaded before the store, which keeps the result right when x
// and y are the same address.
EfeStatus n_vector_op(EfeEngine& e, std::uint8_t number, EfeHost&) {
    KQ_TRY(const auto a, pop_n<2>(e));
    const auto [x, y] = a;
    KQ_TRY(const gte::Vec3 va, e.load_vector(u32(x)));
    KQ_TRY(const gte::Vec3 vb, e.load_vector(u32(y)));
    gte::Vec3 r{};
    for (int i = 0; i < 3; ++i) {
        const std::int64_t p = va[i];
        const std::int64_t q = vb[i];
        switch (number) {
            case 48: r[i] = va[i]; break;
            case 49: r[i] = wrap(q + p); break;
            case 50: r[i] = wrap(q - p); break;
            case 51: r[i] = wrap(q * p); break;
            // The plain C++ division would be undefined for a zero divisor and for the smallest
            // integer divided by -1, and a script can produce both; hence the helper.
            case 52: r[i] = vecmath::mips_div(vb[i], va[i]); break;
            case 53: r[i] = vb[i] & va[i]; break;
            // The mask keeps the count in 0..31, since C++ leaves larger shifts undefined: a count
            // of 33 shifts by 1. The sign is kept, so -8 shifted by 1 is -4.
            default: r[i] = vb[i] >> (va[i] & 31); break;
        }
    }
    return e.store_vector(u32(y), r);
}

// Applies one scalar to all three components in place: 71 multiplies, 72 divides by s, and 73
// masks with it.
EfeStatus n_scalar_op(EfeEngine& e, std::uint8_t number, EfeHost&) {
    KQ_TRY(const auto a, pop_n<2>(e));
    const auto [s, dest] = a;
    KQ_TRY(const gte::Vec3 v, e.load_vector(u32(dest)));
    gte::Vec3 r{};
    for (int i = 0; i < 3; ++i) {
        switch (number) {
            case 71: r[i] = wrap(std::int64_t{v[i]} * s); break;
            case 72: r[i] = vecmath::mips_div(v[i], s); break;
            default: r[i] = v[i] & s; break;
        }
    }
    return e.store_vector(u32(dest), r);
}

// Draw natives read this flag when they run, so the order of calls in a script matters: records
// already appended are not projected again, and the flag holds for later calls until native 64
// clears it.
EfeStatus n63_fixed_on(EfeEngine& e, std::uint8_t, EfeHost&) {
    e.fixed_projection = 1;
    return {};
}
EfeStatus n64_fixed_off(EfeEngine& e, std::uint8_t, EfeHost&) {
    e.fixed_projection = 0;
    return {};
}

// --- draw natives

EfeStatus n3_model(EfeEngine& e, std::uint8_t number, EfeHost&) {
    KQ_TRY(const auto a, pop_n<2>(e));
    const auto [at, n] = a;
    KQ_TRY(const gte::Vec3 position, e.load_vector(u32(at)));
    KQ_TRY(const gte::Vec3 angles, e.load_vector(e.base + 16));
    // Angles and scale come from the instance's own memory, at base + 16 and base + 4, and only
    // the position from an argument. Natives 82 and 85 read the same base + 4 vector as an origin.
    KQ_TRY(const gte::Vec3 scale, e.load_vector(e.base + 4));
    const gte::FixedMatrix rotation =
        number == 3 ? gte::rot_matrix(angles_of(angles)) : vecmath::rot_matrix_yxz(angles_of(angles));
    ScreenModel m;
    m.slot = e.current_slot;
    // A negative object number becomes 0 here, because converting it directly to the unsigned
    // field would give a huge index.
    m.object = static_cast<std::uint64_t>(std::max(n, 0));
    m.matrix = gte::scale_matrix_rows(rotation, scale).m;
    m.position = position;
    m.screen_anchor = number == 79 ? 1 : 0;
    e.screen_models.push_back(m);
    return {};
}

// Takes eleven scalars, then the addresses of the colour and the position. Native 4 relies on this
// order when it pushes the first seven itself, so the two must change together.
EfeStatus n24_world_quad(EfeEngine& e, std::uint8_t, EfeHost& host) {
    KQ_TRY(const auto k, pop_n<11>(e));
    KQ_TRY(const auto addresses, pop_n<2>(e));
    KQ_TRY(const gte::Vec3 colour, e.load_vector(u32(addresses[0])));
    KQ_TRY(const gte::Vec3 position, e.load_vector(u32(addresses[1])));
    // The depth test and the stored quad both use the position wrapped to 16 bits, so a quad is
    // culled by the place where it is drawn.
    const gte::Vec3 packed = low16s(position);
    const std::int64_t d = project_point(e.fixed_projection != 0, host.map_view(), packed).depth;
    // The quarter depth must lie in 138..16393, which admits depths from 552 to 65575. Anything
    // else is skipped without an error.
    if (d < 4 || (d >> 2) < 138 || (d >> 2) > 16393) return {};
    e.quads.push_back(world_quad(e.current_slot, k, colour, packed));
    return {};
}

// Supplies the first seven scalars of native 24 from a width and a height; the other four and the
// two addresses are still on the stack from the script.
EfeStatus n4_sized_quad(EfeEngine& e, std::uint8_t, EfeHost& host) {
    KQ_TRY(const auto a, pop_n<2>(e));
    const auto [w, h] = a;
    // Room for all seven values is checked first, so a full stack fails before anything is pushed.
    if (e.values.size() + 7 > kValueStackDepth) return std::unexpected(EfeError::stack());
    // The last value pushed is popped first. For w = 32 and h = 16, native 24 reads 0, 5, 0, 16,
    // 8, 33, 17 and then the script's own arguments.
    for (const std::int64_t v : {std::int64_t{h} + 1, std::int64_t{w} + 1, std::int64_t{h / 2}, std::int64_t{w / 2},
                                 std::int64_t{0}, std::int64_t{5}, std::int64_t{0}}) {
        KQ_CHECK(e.push(wrap(v)));
    }
    return n24_world_quad(e, 24, host);
}

EfeStatus n18_timed_sprite(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<6>(e));
    const auto [mode, life, w, h, texture, extra] = a;
    KQ_TRY(const auto addresses, pop_n<3>(e));
    KQ_TRY(const gte::Vec3 position, e.load_vector(u32(addresses[0])));
    KQ_TRY(const gte::Vec3 start, e.load_vector(u32(addresses[1])));
    KQ_TRY(const gte::Vec3 end, e.load_vector(u32(addresses[2])));
    // Widened before abs, which is undefined for the smallest 32-bit integer. The sign of the mode
    // is ignored by this test but kept in the record.
    const std::int64_t m = std::abs(std::int64_t{mode});
    if (m != 0 && m != 1 && m != 32) return {};
    // The sprite takes the first free entry of a fixed pool. When every entry is in use, the
    // request is dropped and the script carries on.
    for (TimedSprite& t : e.timed_sprites) {
        if (t.in_use) continue;
        t = TimedSprite{true,
                        position,
                        mode,
                        0,
                        static_cast<std::uint16_t>(life),
                        {w, h},
                        texture,
                        static_cast<std::uint16_t>(extra),
                        colour_bytes(start),
                        colour_bytes(end)};
        break;
    }
    return {};
}

EfeStatus n20_image_sprite(EfeEngine& e, std::uint8_t, EfeHost& host) {
    KQ_TRY(const auto a, pop_n<13>(e));
    const auto [at, image, clut, u, v, w, h, px, py, angle, sx, sy, colour] = a;
    KQ_TRY(const gte::Vec3 position, e.load_vector(u32(at)));
    if (image > 4095 || image < 0) return {};
    const ScreenPoint s = project_point(e.fixed_projection != 0, host.map_view(), position);
    if (!s.visible || s.depth <= 0) return {};
    DrawPrimitive p;
    p.kind = 0;
    p.colour = colour_word(colour);
    // For kind 0 the four points are not corners: they hold the screen position, the pivot, the
    // size and the scale, in that order. A reader must check the kind before using them.
    p.points = {{{s.x, s.y}, {px, py}, {w, h}, {sx, sy}}};
    p.depth = s.depth / 16;
    p.image = static_cast<std::uint16_t>(image);
    p.clut_row = static_cast<std::int16_t>(clut);
    p.uv[0] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(v)};
    p.angle = angle;
    e.primitives.push_back(p);
    return {};
}

// Builds an upright quad around the projected position, sized by its depth. It is skipped unless
// the point is visible and its depth lies in 528..65535.
EfeStatus n22_sprite(EfeEngine& e, std::uint8_t, EfeHost& host) {
    KQ_TRY(const auto a, pop_n<9>(e));
    const auto [at, scale, image, clut, u, v, w, h, mode] = a;
    KQ_TRY(const gte::Vec3 position, e.load_vector(u32(at)));
    const auto map = host.map_view();
    const ScreenPoint s = project_point(e.fixed_projection != 0, map, position);
    const std::int64_t row = s.depth >> 4;
    if (!s.visible || row < 33 || row > 4095) return {};
    // With w = 64 and scale 2048 the width is 32 units; at depth 2000 with the fixed projection
    // that is 8 pixels, so hw = 4. Pixels are truncated before halving, so a 25-pixel sprite is
    // drawn 24 wide.
    const std::int64_t hw = pixels(e, map, (std::int64_t{w} * scale) >> 12, s.depth) / 2;
    const std::int64_t hh = pixels(e, map, (std::int64_t{h} * scale) >> 12, s.depth) / 2;
    DrawPrimitive p;
    p.kind = 1;
    p.colour = {128, 128, 128};
    set_mode(p, mode);
    const auto c = [](std::int64_t x) { return saturate32(x); };
    p.points = {{{c(s.x - hw), c(s.y - hh)},
                 {c(s.x + hw), c(s.y - hh)},
                 {c(s.x - hw), c(s.y + hh)},
                 {c(s.x + hw), c(s.y + hh)}}};
    p.depth = s.depth / 16;
    p.image = static_cast<std::uint16_t>(image);
    p.clut_row = static_cast<std::int16_t>(clut);
    // The texture rectangle uses the unscaled w and h, so scaling stretches the same texels.
    p.uv = uv_rect(u, v, w, h);
    e.primitives.push_back(p);
    return {};
}

// Appends a background of 11 by 9 tiles, each 32 pixels square, in centred coordinates.
EfeStatus n30_tiles(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<5>(e));
    const auto [grey, x, y, tile_map, codes] = a;
    // The remainder of a negative number is negative in C++, so the period is added and taken
    // again: x = -1 gives 319.
    const std::int32_t sx = static_cast<std::int32_t>(((std::int64_t{x} % 320) + 320) % 320);
    const std::int32_t sy = static_cast<std::int32_t>(((std::int64_t{y} % 256) + 256) % 256);
    // Tiles are collected apart and appended at the end, so a failing load part way through leaves
    // no partial background in the draw list.
    std::vector<DrawPrimitive> tiles;
    tiles.reserve(99);
    for (std::int32_t row = 0; row < 9; ++row) {
        for (std::int32_t col = 0; col < 11; ++col) {
            // The tile map has 8 rows spaced 11 bytes apart, and the column wraps at 10, so the
            // last byte of each row is not read.
            const std::uint32_t cell = u32(((row + (sy >> 5)) % 8) * 11 + (col + (sx >> 5)) % 10);
            KQ_TRY(const std::int32_t tile, e.load(u32(tile_map) + cell, 1));
            // The tile byte is masked to 0..255 before it indexes the table of 2-byte codes. A
            // code's high byte selects the image and its low byte is the u of the tile, with v =
            // 0.
            KQ_TRY(const std::int32_t code, e.load(u32(codes) + 2 * u32(tile & 0xff), 2));
            const std::int32_t x0 = (sx & 31) - 192 + 32 * col;
            const std::int32_t y0 = (sy & 31) - 152 + 32 * row;
            DrawPrimitive p;
            p.kind = 1;
            const auto g = static_cast<std::uint8_t>(grey);
            p.colour = {g, g, g};
            p.centred = 1;
            p.points = {{{x0, y0}, {x0 + 32, y0}, {x0, y0 + 32}, {x0 + 32, y0 + 32}}};
            p.depth = 30;
            p.image = static_cast<std::uint16_t>((code >> 8) & 0xff);
            p.uv = uv_rect(code & 0xff, 0, 32, 32);
            tiles.push_back(p);
        }
    }
    e.primitives.insert(e.primitives.end(), tiles.begin(), tiles.end());
    return {};
}

EfeStatus n31_screen_rect(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<3>(e));
    const auto [image, rect, depth] = a;
    std::array<std::int32_t, 4> r{};
    for (std::uint32_t i = 0; i < 4; ++i) {
        KQ_TRY(r[i], e.load(u32(rect) + 2 * i, 2));
    }
    KQ_TRY(const std::int32_t u, e.load(u32(rect) + 8, 1));
    KQ_TRY(const std::int32_t v, e.load(u32(rect) + 9, 1));
    const auto [x, y, w, h] = r;
    DrawPrimitive p;
    p.kind = 1;
    p.colour = {128, 128, 128};
    p.centred = 1;
    p.points = {{{x, y}, {x + w, y}, {x, y + h}, {x + w, y + h}}};
    // The depth is stored as the script gave it, whereas projected primitives divide theirs by 16.
    // The rectangle is already in screen space, so no visibility or depth test applies.
    p.depth = depth;
    p.image = static_cast<std::uint16_t>(image);
    p.uv = uv_rect(u & 0xff, v & 0xff, w, h);
    e.primitives.push_back(p);
    return {};
}

EfeStatus n60_line(EfeEngine& e, std::uint8_t, EfeHost& host) {
    KQ_TRY(const std::int32_t mode, e.pop());
    KQ_TRY(const auto addresses, pop_n<3>(e));
    KQ_TRY(const gte::Vec3 colour, e.load_vector(u32(addresses[0])));
    KQ_TRY(const gte::Vec3 pa, e.load_vector(u32(addresses[1])));
    KQ_TRY(const gte::Vec3 pb, e.load_vector(u32(addresses[2])));
    const auto map = host.map_view();
    const ScreenPoint a = project_point(e.fixed_projection != 0, map, pa);
    const ScreenPoint b = project_point(e.fixed_projection != 0, map, pb);
    DrawPrimitive p;
    p.kind = 4;
    p.colour = colour_bytes(colour);
    set_mode(p, mode);
    p.points[0] = {a.x, a.y};
    p.points[1] = {b.x, b.y};
    // The depth is the mean of the two ends in sixteenths: 2000 and 1000 give 1500 >> 4 = 93.
    // Neither end is tested for visibility or range, so the line is appended wherever it falls.
    p.depth = static_cast<std::int32_t>(((std::int64_t{a.depth} + b.depth) / 2) >> 4);
    e.primitives.push_back(p);
    return {};
}

EfeStatus n65_polygon(EfeEngine& e, std::uint8_t, EfeHost& host) {
    KQ_TRY(const auto a, pop_n<12>(e));
    const auto [at, hw, hh, angle, u, v, tw, th, texture, page, colour, mode] = a;
    KQ_TRY(const gte::Vec3 centre, e.load_vector(u32(at)));
    // The rectangle corner builder: the corners of a 2hw x 2hh rectangle
    // turned by the angle in the x-y plane around the centre.
    const std::int64_t s = gte::sin4096(angle);
    const std::int64_t c = gte::cos4096(angle);
    PolygonItem item;
    const std::array<std::array<std::int64_t, 2>, 4> local = {{{-hw, -hh}, {hw, -hh}, {-hw, hh}, {hw, hh}}};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto [lx, ly] = local[i];
        // At angle 0 the sine is 0 and the cosine 4096, so the shift by 12 returns the plain
        // offsets. The corners all keep the centre's z: the rectangle turns within its plane and
        // never tilts in depth.
        item.points[i] = {saturate32(centre[0] + ((lx * c - ly * s) >> 12)),
                          saturate32(centre[1] + ((lx * s + ly * c) >> 12)), centre[2]};
    }
    if (!depth_row_ok(e, host.map_view(), item.points)) return {};
    item.uv = uv_rect(u, v, tw, th);
    // The first two flags follow the mode. The third is set by this native alone among those here
    // that append polygons; natives 70 and 86 write just the first two.
    item.flags = {static_cast<std::uint8_t>(mode >= 4 ? 1 : 0), static_cast<std::uint8_t>(mode & 3), 1, 0, 0, 0, 0, 0};
    item.texture = static_cast<std::uint16_t>(texture);
    item.page = static_cast<std::uint16_t>(page);
    item.colour = colour_word(colour);
    item.slot = static_cast<std::uint8_t>(e.current_slot);
    e.polygons.push_back(item);
    return {};
}

// Appends one quad, a parallelogram spanned by two edges from an origin. With origin 0 and edges
// (10, 0, 0) and (0, 20, 0), the last corner is (10, 20, 0).
EfeStatus n66_triangles(EfeEngine& e, std::uint8_t, EfeHost& host) {
    KQ_TRY(const auto a, pop_n<7>(e));
    const auto [image, u, v, w, h, mode, grey] = a;
    KQ_TRY(const auto addresses, pop_n<3>(e));
    KQ_TRY(const gte::Vec3 o, e.load_vector(u32(addresses[0])));
    KQ_TRY(const gte::Vec3 da, e.load_vector(u32(addresses[1])));
    KQ_TRY(const gte::Vec3 db, e.load_vector(u32(addresses[2])));
    std::array<gte::Vec3, 4> corners{};
    for (int i = 0; i < 3; ++i) {
        corners[0][i] = low16(o[i]);
        corners[1][i] = low16(std::int64_t{o[i]} + da[i]);
        corners[2][i] = low16(std::int64_t{o[i]} + db[i]);
        // The sum is formed in 64 bits and wrapped once at the end, so large edges cannot overflow
        // on the way.
        corners[3][i] = low16(std::int64_t{o[i]} + da[i] + db[i]);
    }
    const auto map = host.map_view();
    DrawPrimitive p;
    p.kind = 1;
    const auto g = static_cast<std::uint8_t>(grey);
    p.colour = {g, g, g};
    set_mode(p, mode);
    std::int64_t depth = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const ScreenPoint s = project_point(e.fixed_projection != 0, map, corners[i]);
        p.points[i] = {s.x, s.y};
        depth += s.depth;
    }
    p.depth = static_cast<std::int32_t>((depth / 4) >> 4);
    p.image = static_cast<std::uint16_t>(image);
    p.uv = uv_rect(u, v, w, h);
    e.primitives.push_back(p);
    return {};
}

// Draws a box, turned by the instance's angles, as twelve lines. The second vector holds half
// sizes, so the box extends that far on both sides of its centre.
EfeStatus n68_wire_box(EfeEngine& e, std::uint8_t, EfeHost& host) {
    KQ_TRY(const auto addresses, pop_n<3>(e));
    KQ_TRY(const gte::Vec3 colour, e.load_vector(u32(addresses[0])));
    KQ_TRY(const gte::Vec3 half, e.load_vector(u32(addresses[1])));
    KQ_TRY(const gte::Vec3 at, e.load_vector(u32(addresses[2])));
    KQ_TRY(const gte::Vec3 angles, e.load_vector(e.base + 16));
    const gte::FixedMatrix rotation = vecmath::rot_matrix_zyx(angles_of(angles));
    static constexpr std::array<std::array<std::int32_t, 3>, 8> kSigns = {
        {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}};
    // Each pair joins two corners whose signs differ on one axis only, and each corner occurs
    // three times. Reordering kSigns means rewriting this list.
    static constexpr std::array<std::array<std::size_t, 2>, 12> kEdges = {
        {{0, 1}, {1, 2}, {2, 3}, {5, 4}, {4, 7}, {7, 6}, {1, 5}, {5, 6}, {6, 2}, {4, 0}, {0, 3}, {3, 7}}};
    const auto map = host.map_view();
    std::array<std::array<std::int32_t, 2>, 8> screen{};
    for (std::size_t k = 0; k < 8; ++k) {
        gte::Vec3 corner{};
        for (int i = 0; i < 3; ++i) corner[i] = wrap(std::int64_t{kSigns[k][i]} * half[i]);
        const gte::Vec3 turned = vecmath::apply_matrix_translate(rotation, corner);
        gte::Vec3 world{};
        for (int i = 0; i < 3; ++i) world[i] = wrap(std::int64_t{turned[i]} + at[i]);
        const ScreenPoint s = project_point(e.fixed_projection != 0, map, world);
        screen[k] = {s.x, s.y};
    }
    for (const auto& [a, b] : kEdges) {
        DrawPrimitive p;
        p.kind = 4;
        p.colour = colour_bytes(colour);
        p.points[0] = screen[a];
        p.points[1] = screen[b];
        // All edges share one constant depth, so the distance of the box does not affect its place
        // among other primitives.
        p.depth = 34;
        e.primitives.push_back(p);
    }
    return {};
}

EfeStatus n70_four_points(EfeEngine& e, std::uint8_t, EfeHost& host) {
    KQ_TRY(const auto a, pop_n<6>(e));
    const auto [mode, image, u, v, w, h] = a;
    KQ_TRY(const auto addresses, pop_n<5>(e));
    KQ_TRY(const gte::Vec3 colour, e.load_vector(u32(addresses[0])));
    PolygonItem item;
    for (std::size_t i = 0; i < 4; ++i) {
        KQ_TRY(const gte::Vec3 p, e.load_vector(u32(addresses[i + 1])));
        // Corners are stored in reverse: the first address popped fills points[3] and so receives
        // the bottom right texture coordinate from uv_rect.
        item.points[3 - i] = low16s(p);
    }
    if (!depth_row_ok(e, host.map_view(), item.points)) return {};
    item.uv = uv_rect(u, v, w, h);
    item.flags[0] = mode != 0 ? 1 : 0;
    // The blend mode sits in bits 5 and 6 of the mode, so 0x20 means semi-transparent with blend
    // mode 1 and 0x60 blend mode 3.
    item.flags[1] = static_cast<std::uint8_t>((mode >> 5) & 3);
    item.image = static_cast<std::int16_t>(image);
    item.colour = colour_bytes(colour);
    item.slot = static_cast<std::uint8_t>(e.current_slot);
    e.polygons.push_back(item);
    return {};
}

EfeStatus n78_palette(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<4>(e));
    const auto [at, n, first, second] = a;
    // The upload holds 16 colours, so any other count is ignored before memory is read.
    if (n < 1 || n > 16) return {};
    PaletteUpload upload;
    for (std::int32_t k = 0; k < n; ++k) {
        std::array<std::int32_t, 4> c{};
        for (std::uint32_t i = 0; i < 4; ++i) {
            KQ_TRY(c[i], e.load(u32(at) + 8 * u32(k) + 2 * i, 2));
        }
        // Packs three 5-bit components and a top bit: 31, 31, 31, 0 gives 0x7fff. The components
        // are added without masking, so each must be 0..31 to stay inside its own field.
        upload.colours[static_cast<std::size_t>(k)] =
            static_cast<std::uint16_t>(c[0] + c[1] * 32 + c[2] * 1024 + (c[3] & 1) * 0x8000);
    }
    upload.slot = e.current_slot;
    upload.count = static_cast<std::uint64_t>(n);
    upload.first = first;
    upload.second = second;
    e.palettes.push_back(upload);
    return {};
}

EfeStatus n80_palette16(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<4>(e));
    const auto [i, table, second, ignored] = a;
    (void)ignored;
    PaletteUpload upload;
    for (std::uint32_t k = 0; k < 16; ++k) {
        // The index counts single colours, not whole palettes: i = 16 starts at the second group
        // of sixteen. The colours are already packed and are copied unchanged.
        KQ_TRY(const std::int32_t c, e.load(u32(table) + 2 * u32(i) + 2 * k, 2));
        upload.colours[k] = static_cast<std::uint16_t>(c);
    }
    upload.slot = e.current_slot;
    upload.count = 16;
    upload.second = second;
    e.palettes.push_back(upload);
    return {};
}

// One vertical strip quad between two world points.
PolygonItem strip(const EfeEngine& e, const gte::Vec3& a, const gte::Vec3& b, std::int32_t half_width) {
    // Widens the segment in y only: a point at y = 100 with half width 8 gives corners at 92 and
    // 108. The two corners of a come first, so u runs across the strip and v along it. Texture,
    // flags and colour are left to the caller.
    PolygonItem item;
    const auto lift = [&](const gte::Vec3& p, std::int64_t dy) {
        return gte::Vec3{p[0], saturate32(std::int64_t{p[1]} + dy), p[2]};
    };
    item.points = {lift(a, -half_width), lift(a, half_width), lift(b, -half_width), lift(b, half_width)};
    item.slot = static_cast<std::uint8_t>(e.current_slot);
    return item;
}

// Numbers 82 and 85 differ only in the axis order of the rotation. Points are turned by the
// instance's angles and moved by its origin before they are joined.
EfeStatus n82_strips(EfeEngine& e, std::uint8_t number, EfeHost& host) {
    KQ_TRY(const auto a, pop_n<6>(e));
    const auto [n, list, half_width, image, u, v] = a;
    KQ_TRY(const gte::Vec3 angles, e.load_vector(e.base + 16));
    KQ_TRY(const gte::Vec3 origin, e.load_vector(e.base + 4));
    const gte::FixedMatrix rotation =
        number == 82 ? vecmath::rot_matrix_zyx(angles_of(angles)) : vecmath::rot_matrix_yxz(angles_of(angles));
    // At most 16 points are read, which gives 15 strips. A zero or negative count reads none and
    // draws nothing.
    const std::int32_t count = std::min(n, 16);
    std::vector<gte::Vec3> points;
    for (std::int32_t k = 0; k < count; ++k) {
        KQ_TRY(const gte::Vec3 p, e.load_vector(u32(list) + 12 * u32(k)));
        const gte::Vec3 turned = gte::apply_matrix(rotation, p);
        points.push_back({wrap(std::int64_t{turned[0]} + origin[0]), wrap(std::int64_t{turned[1]} + origin[1]),
                          wrap(std::int64_t{turned[2]} + origin[2])});
    }
    const auto map = host.map_view();
    // Written as k + 1 < size because size - 1 would wrap to a huge value for an empty list.
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        PolygonItem item = strip(e, points[k], points[k + 1], half_width);
        // A segment that fails the depth test is left out on its own; its neighbours are still
        // drawn, so a chain can show gaps.
        if (!depth_row_ok(e, map, item.points)) continue;
        item.uv = uv_rect(u, v, 16, 16);
        item.image = static_cast<std::int16_t>(image);
        item.colour = {128, 128, 128};
        e.polygons.push_back(item);
    }
    return {};
}

// Unlike native 82, the points are used as world positions without rotation or origin. The colour
// is read before the count is tested, so a bad colour address fails even for a chain too short to
// draw.
EfeStatus n86_chain(EfeEngine& e, std::uint8_t, EfeHost& host) {
    KQ_TRY(const auto a, pop_n<6>(e));
    const auto [n, list, half_width, image, mode, colour_at] = a;
    KQ_TRY(const gte::Vec3 colour, e.load_vector(u32(colour_at)));
    if (n < 2) return {};
    const std::int32_t count = std::min(n, 11);  // at most ten polygons
    std::vector<gte::Vec3> points;
    for (std::int32_t k = 0; k < count; ++k) {
        KQ_TRY(const gte::Vec3 p, e.load_vector(u32(list) + 12 * u32(k)));
        points.push_back(p);
    }
    const auto map = host.map_view();
    for (std::size_t k = 0; k + 1 < points.size(); ++k) {
        PolygonItem item = strip(e, points[k], points[k + 1], half_width);
        if (!depth_row_ok(e, map, item.points)) continue;
        item.uv = uv_rect(0, 0, 16, 16);
        item.flags[0] = mode >= 4 ? 1 : 0;
        item.flags[1] = static_cast<std::uint8_t>(mode & 3);
        item.image = static_cast<std::int16_t>(image);
        item.colour = colour_bytes(colour);
        e.polygons.push_back(item);
    }
    return {};
}

// Covers the screen with one colour. Nothing is projected, and the script's depth is stored
// unscaled.
EfeStatus n87_fill(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const auto a, pop_n<3>(e));
    const auto [mode, colour_at, depth] = a;
    KQ_TRY(const gte::Vec3 colour, e.load_vector(u32(colour_at)));
    DrawPrimitive p;
    p.kind = 3;
    p.colour = colour_bytes(colour);
    set_mode(p, mode);
    p.points = kFullScreen;
    p.depth = depth;
    e.primitives.push_back(p);
    return {};
}

EfeStatus n92_flash(EfeEngine& e, std::uint8_t, EfeHost&) {
    KQ_TRY(const std::int32_t k, e.pop());
    DrawPrimitive p;
    p.kind = 2;
    // Only the low byte of the argument is kept, so 256 gives brightness 0.
    p.brightness = static_cast<std::uint8_t>(k);
    p.points = kFullScreen;
    e.primitives.push_back(p);
    return {};
}

// Adapts the engine's member function to the signature of the table and passes the number on,
// since one entry serves many natives.
EfeStatus to_object_natives(EfeEngine& e, std::uint8_t number, EfeHost& host) {
    return e.call_object_native(number, host);
}

NativeTable make_table() {
    NativeTable t{};
    // Must come first: it gives every number a handler, and the assignments below then replace the
    // ones handled here. Where several numbers share a function, it tells them apart by its number
    // argument.
    t.fill(to_object_natives);
    t[0] = n0_parameters;
    t[1] = n1_uv_state;
    t[2] = n2_scripts;
    t[3] = t[77] = t[79] = n3_model;
    t[4] = n4_sized_quad;
    t[11] = t[15] = n_discard2;
    t[12] = n12_interpolate;
    t[18] = n18_timed_sprite;
    t[19] = n19_ground_point;
    t[20] = n20_image_sprite;
    t[22] = n22_sprite;
    t[24] = n24_world_quad;
    t[25] = n25_polar;
    t[26] = n26_from_parent;
    t[28] = n28_sound;
    t[30] = n30_tiles;
    t[31] = n31_screen_rect;
    t[35] = n35_free_counter;
    t[38] = t[39] = n38_sin_cos;
    t[40] = n40_map_range;
    t[41] = n41_random_between;
    t[42] = t[67] = n_discard1;
    for (int n = 48; n <= 54; ++n) t[static_cast<std::size_t>(n)] = n_vector_op;
    t[60] = n60_line;
    t[61] = n61_to_parent;
    t[63] = n63_fixed_on;
    t[64] = n64_fixed_off;
    t[65] = n65_polygon;
    t[66] = n66_triangles;
    t[68] = n68_wire_box;
    t[70] = n70_four_points;
    t[71] = t[72] = t[73] = n_scalar_op;
    t[78] = n78_palette;
    t[80] = n80_palette16;
    t[82] = t[85] = n82_strips;
    t[86] = n86_chain;
    t[87] = n87_fill;
    t[92] = n92_flash;
    t[93] = t[95] = n_nothing;
    return t;
}

}  // namespace

const NativeTable& builtin_natives() {
    // Built on the first call and then shared; C++ guarantees that this initialisation runs once
    // even with several threads. The returned reference stays valid until the program's statics
    // are destroyed.
    static const NativeTable table = make_table();
    return table;
}

}  // namespace kq::efe_engine
