#pragma once
// The effect engine's per-frame output and its built-in effects: the records
// the draw natives and the drawing pass append (each with its byte layout,
// little-endian), the hit events, the tables of the built-in families that
// run without a script once started, and the small rules shared with other
// scenes (sprite projection, colour fades, stepping toward a point).

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "formats/psx/gte.hpp"

namespace kq::efe_engine {

using Point16 = std::array<std::int16_t, 3>;

// ---- records of the native draw calls

// A model draw of natives 3, 77 and 79 (72 bytes): one TMD object of the
// slot's model. Bytes: 0 slot (u64), 8 object (u64), 16 matrix (9 x i32, rows
// in order, 4096 = 1.0), 52 position (3 x i32), 64 screen-anchor flag (u8),
// 65..71 zero.
struct ScreenModel {
    std::uint64_t slot = 0;
    std::uint64_t object = 0;
    std::array<gte::Vec3, 3> matrix{};
    gte::Vec3 position{};
    std::uint8_t screen_anchor = 0;  // 1: the position and matrix are in camera space

    std::array<std::uint8_t, 72> bytes() const;
    bool operator==(const ScreenModel&) const = default;
};

// A 56-byte world quad: native 24's record and the drawing pass's quads
// (`push_quad_primitive`), kept as their bytes. Offsets both fill: 16 the
// mode word (bit 30 semi-transparent, bits 28-29 the blend mode), 22 the
// position x and y (two i16), 26 its z (i16).
using WorldQuad = std::array<std::uint8_t, 56>;

// Native 24's record. k1..k11 are its eleven popped values; the colour and
// position are the low bytes and low halves of the two popped vectors.
WorldQuad world_quad(std::uint32_t slot, const std::array<std::int32_t, 11>& k, const gte::Vec3& colour,
                     const gte::Vec3& position);
// The drawing pass's quad: p1, p2, p5, p6, p8 16-bit values, w3 and w4 packed
// corner words, p7 a colour word. Returns bits 32-63 of w4.
std::uint32_t push_quad_primitive(std::vector<WorldQuad>& quads, std::int16_t p1, std::int16_t p2, std::uint64_t w3,
                                  std::uint64_t w4, std::int16_t p5, std::int16_t p6, std::uint16_t p7,
                                  std::int16_t p8);

// A 64-byte screen primitive; byte 0 is the kind:
//   0 an image sprite, rotated and scaled (native 20): `points` hold the
//     screen point, the pivot, the size (width, height) and the two scales
//     (1/4096), `angle` is in degrees;
//   1 a textured quad (natives 22, 30, 31, 66): four corners, image and CLUT
//     row, four (u, v), `centred` when the corners count from the screen centre;
//   2 the screen flash (native 92): the whole screen, `brightness` the byte;
//   3 a flat quad (native 87, the whole screen);
//   4 a line (natives 60, 68): `points[0]` and `points[1]`.
// Bytes: 0 kind, 1..3 colour R, G, B, 4 semi-transparent, 5 blend mode,
// 6 centred, 7 brightness, 8 four points (x, y as i32), 40 depth (i32, in
// sixteenths of the camera depth), 44 image (u16), 46 CLUT row (i16), 48 four
// (u, v) byte pairs, 56 angle (i32), 60..63 zero.
struct DrawPrimitive {
    std::uint8_t kind = 0;
    std::array<std::uint8_t, 3> colour{};
    std::uint8_t semi_transparent = 0;
    std::uint8_t blend_mode = 0;
    std::uint8_t centred = 0;
    std::uint8_t brightness = 0;
    std::array<std::array<std::int32_t, 2>, 4> points{};
    std::int32_t depth = 0;
    std::uint16_t image = 0;
    std::int16_t clut_row = 0;
    std::array<std::array<std::uint8_t, 2>, 4> uv{};
    std::int32_t angle = 0;

    std::array<std::uint8_t, 64> bytes() const;
    bool operator==(const DrawPrimitive&) const = default;
};

// A 96-byte textured four-point polygon in world space. Bytes: 0 four points
// (3 x i32 each), 48 zero, 56 four (u, v), 64 eight flag bytes (0
// semi-transparent, 1 blend mode, 2 explicit texture: `texture` and `page`
// are VRAM words, else `image` names an effect image), 72 texture word
// (u16), 74 colour R and G (u8 each), 76 colour B, 77 zero, 78 page word
// (u16), 80 image (i16), 82 slot (u8), 83..95 zero.
struct PolygonItem {
    std::array<gte::Vec3, 4> points{};
    std::array<std::array<std::uint8_t, 2>, 4> uv{};
    std::array<std::uint8_t, 8> flags{};
    std::uint16_t texture = 0;
    std::array<std::uint8_t, 3> colour{};
    std::uint16_t page = 0;
    std::int16_t image = 0;
    std::uint8_t slot = 0;

    std::array<std::uint8_t, 96> bytes() const;
    bool operator==(const PolygonItem&) const = default;
};

// A palette upload of natives 78 and 80: up to 16 PlayStation colours (bit
// 15 the semi-transparency bit, unused entries 0).
struct PaletteUpload {
    std::array<std::uint16_t, 16> colours{};
    std::uint64_t slot = 0;
    std::uint64_t count = 0;
    std::int32_t first = 0;
    std::int32_t second = 0;

    bool operator==(const PaletteUpload&) const = default;
};

// ---- records of the drawing pass

// A model item (64 bytes): one TMD object of one effect model. Bytes: 0
// object (i32), 4 zero, 8 matrix (9 x i32, rows in order, already scaled),
// 44 position (3 x i32), 56 model slot (u8), 57..63 zero.
struct ModelItem {
    std::int32_t object = 0;
    std::array<gte::Vec3, 3> matrix{};
    gte::Vec3 position{};
    std::uint8_t model_slot = 0;

    std::array<std::uint8_t, 64> bytes() const;
    bool operator==(const ModelItem&) const = default;
};

// A projected sprite (32 bytes). Bytes: 0 screen x and 4 screen y (i32, from
// the screen centre), 8 width and 12 height (i32), 16 depth (i32), 20 texture
// word (i32), 24 extra word (u16), 26 blend (u8), 27 colour R, G, B, 30 kind
// (0 when the mode's absolute value is 32, 1 otherwise, 2 culled), 31 zero.
struct EfeSprite {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t depth = 0;
    std::int32_t texture = 0;
    std::uint16_t extra = 0;
    std::uint8_t blend = 0;
    std::array<std::uint8_t, 3> colour{};
    std::uint8_t kind = 2;

    std::array<std::uint8_t, 32> bytes() const;
    bool operator==(const EfeSprite&) const = default;
};

inline constexpr std::uint8_t kSpriteCulled = 2;

// A 20-byte item. Types 0 (line) and 1 (dot) carry world points: bytes 0
// type, 1..3 colour R, G, B, 4 first point (3 x i16), 10 line: second point x
// and y; dot: bytes 12..15 the dot size (i32), 14 line: second point z, 16..19
// zero. Type 2 (particle image): 0 type, 2 screen point (x low, y high 16
// bits), 6 depth (i16, sixteenths), 8 u, v, width, height, 12 the row's two
// sizes (2 x i32).
struct EfeItem {
    std::uint8_t type = 0;
    std::array<std::uint8_t, 3> colour{};
    std::array<std::int16_t, 3> first{};
    std::array<std::int16_t, 3> second{};
    std::int32_t size = 0;
    std::array<std::int16_t, 2> screen{};
    std::int16_t depth = 0;
    std::array<std::uint8_t, 4> cell{};  // u, v, width, height
    std::array<std::int32_t, 2> sizes{};

    std::array<std::uint8_t, 20> bytes() const;
    bool operator==(const EfeItem&) const = default;
};

// One row of the particle image table (by the particle's frame 0..8).
struct ParticleLook {
    std::array<std::int32_t, 2> sizes{};
    std::uint8_t u = 0;
    std::uint8_t v = 0;
    std::uint8_t width = 0;  // width - 1 and height - 1 of the image
    std::uint8_t height = 0;
};
extern const std::array<ParticleLook, 9> kParticleLooks;
// The type-2 item of a particle of frame `frame` (0..8) and count `count`:
// u = the row's u + (count mod 4) x (width + 1).
EfeItem particle_item(std::uint32_t frame, std::int32_t count, std::array<std::int16_t, 2> screen, std::int16_t depth);

// A contact found by a hit native or a falling drop: at most 16 are held; the
// battle side reads and empties the list.
struct HitEvent {
    std::uint64_t target = 0;
    std::uint64_t source = 10;  // after the actor index clamp
    std::uint64_t slot = 0;     // 377 for a falling drop
    std::uint32_t instance = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int32_t z = 0;

    bool operator==(const HitEvent&) const = default;
};
inline constexpr std::size_t kHitEventLimit = 16;
inline constexpr std::uint64_t kDropHitSlot = 377;

// ---- the built-in families

struct BurstRay {
    std::int32_t length = 0;
    std::int32_t speed = 0;
    std::array<std::int8_t, 3> direction{};  // fractions of 128

    bool operator==(const BurstRay&) const = default;
};
// Native 16's burst of 20 rays around the object at `address`.
struct Burst {
    bool in_use = false;
    std::uint32_t address = 0;  // the object: word 0 ends the burst at -1, words 1..3 the centre
    std::int32_t countdown = 0;
    std::int16_t start_length = 0;
    std::int16_t start_speed = 0;
    std::int16_t deceleration = 0;
    std::array<std::uint8_t, 3> colour{};
    std::uint8_t mode = 0;  // 0..3: how the rays grow or shrink
    std::array<BurstRay, 20> rays{};

    bool operator==(const Burst&) const = default;
};

// Native 27's particle on an object of its actor.
struct Particle {
    bool in_use = false;
    std::uint32_t actor = 0;
    std::uint32_t frame = 0;  // 0..8, the image row
    std::int32_t count = 0;
    std::int32_t object = 0;

    bool operator==(const Particle&) const = default;
};

struct SparkEmitter {  // a hit spark waiting for its spark
    bool in_use = false;
    std::uint32_t actor = 0;
    std::int32_t counter = 0;
    std::array<std::uint8_t, 3> colour{};
};
struct Spark {
    bool in_use = false;
    std::uint32_t actor = 0;
    gte::Vec3 offset{};  // from the actor's root
    std::int32_t age = 0;
    std::array<std::uint8_t, 3> colour{};
};
inline constexpr std::int32_t kSparkFrames = 40;

struct SingleTimer {  // the finisher aura
    bool in_use = false;
    std::uint32_t actor = 0;
    std::int32_t counter = 0;
    std::int32_t limit = 0;
};
inline constexpr std::int32_t kAuraFrames = 80;

struct Spinner {
    bool in_use = false;
    std::uint32_t actor = 0;
    std::int32_t arm_angle = 0;   // 512 steps a turn, +7 a frame
    std::int32_t spin_angle = 0;  // 4096 steps a turn, +91 a frame
};

struct TrailEmitter {
    bool in_use = false;
    std::uint8_t type = 0;  // 0 emitting, 1 and 2 winding down
    std::int32_t count = 0;
    std::int32_t limit = 0;
    gte::Vec3 point{};
};
struct Puff {
    bool in_use = false;
    std::int32_t age = 0;
    gte::Vec3 point{};
};
inline constexpr std::int32_t kPuffFrames = 16;

struct FallingDrop {
    bool in_use = false;
    std::uint32_t actor = 0;  // the drop's own actor, never hit by it
    std::int32_t age = 0;
    Point16 position{};
    Point16 velocity{};
};
inline constexpr std::int32_t kDropFrames = 57;

// Native 18's timed sprite.
struct TimedSprite {
    bool in_use = false;
    gte::Vec3 position{};
    std::int32_t mode = 0;
    std::uint16_t counter = 0;
    std::uint16_t limit = 0;
    std::array<std::int32_t, 2> size{};
    std::int32_t texture = 0;
    std::uint16_t extra = 0;
    std::array<std::uint8_t, 3> colour_start{};
    std::array<std::uint8_t, 3> colour_end{};
};

// ---- shared rules

// The sine of a 512-step angle from a quarter-wave table (t[128] a quarter
// turn); an index beyond the table gives 0.
std::int32_t sine512(std::span<const std::int16_t> table, std::int32_t angle);

// What `project_sprite` draws.
struct SpriteSource {
    std::array<std::int32_t, 2> size{};  // its own size pair
    std::int32_t mode = 0;               // negative: not scaled by the depth
    std::array<std::uint8_t, 3> colour_start{};
    std::array<std::uint8_t, 3> colour_end{};
    std::int32_t age = 0;
    std::int32_t life = 0;
    std::int32_t angle = 0;        // the wobble's phase, 512 steps a turn
    std::int32_t depth_limit = 0;  // below 1: depth / 16 is the measure
    std::int32_t texture = 0;
    std::uint16_t extra = 0;
};
// A projected point: screen x and y from the screen centre, camera depth.
struct CameraPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t depth = 0;
};
EfeSprite project_sprite(const SpriteSource& sprite, const CameraPoint& point, std::int32_t scale,
                         std::span<const std::int16_t> sine);

// Colour fade of a packed 0x00BBGGRR colour: 0 when the lifetime is 0, else
// each channel x becomes x - ((x * age / lifetime) mod (x + 1)).
std::uint32_t colour_fade(std::uint32_t colour, std::int32_t age, std::int32_t lifetime);

// An actor number 1..9 with its valid flag stays, any other becomes 10.
constexpr std::uint64_t clamp_actor(bool valid, std::int64_t actor) {
    return valid && actor >= 1 && actor <= 9 ? static_cast<std::uint64_t>(actor) : 10;
}

// Whether the segment a-b touches the rectangle x0..x1, y0..y1 (closed).
bool segment_hits_rect(std::int16_t x0, std::int16_t y0, std::int16_t x1, std::int16_t y1, std::int16_t ax,
                       std::int16_t ay, std::int16_t bx, std::int16_t by);

// A mover of `step_toward`: armed on its first call with its per-axis steps.
struct StepMover {
    bool armed = false;
    std::int32_t step_x = 0;
    std::int32_t step_z = 0;

    bool operator==(const StepMover&) const = default;
};
// Moves (x, z) toward the target in `n` equal steps (n < 2 counts as 1). The
// first call arms the mover and does not move; each later call adds the steps
// and snaps an axis that reached or passed its target (or whose step is 0)
// onto it; true once both axes are there. The caller disarms the mover.
bool step_toward(StepMover& mover, std::array<std::int32_t, 2>& position, const std::array<std::int32_t, 2>& target,
                 std::int32_t n);

struct FadeParams {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t brightness = 0;
    std::int32_t visibility = 2;  // 0 hidden by the size test, 1 shown, 2 not drawn
};
// The fading square of an ageing sprite: f falls from 200 at age 0 to 0 at
// the lifetime; width 2f, height (f * 2016 >> 10) + 1, a brightness from f,
// and visibility by the projected size. A depth below 1 gives only visibility 2.
FadeParams fade_params(std::int32_t age, std::int32_t lifetime, std::int32_t size, std::int32_t scale,
                       std::int32_t depth);

}  // namespace kq::efe_engine
