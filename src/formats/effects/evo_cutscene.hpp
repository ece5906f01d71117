#pragma once
// The evolution cut-scene: the old model breaks into its triangles, the
// pieces fly off in a random order under a whitening light while the camera
// circles the partner, the model is swapped for the new kind's and the new
// pieces come back. `step` runs one 50 Hz frame of it and says what the
// scene must do; the scene owns the state and carries the requests out.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/state/game_state.hpp"

namespace kq::evo_sequence {

using Point = std::array<std::int32_t, 3>;

// A view of the scene's camera: the screen centre, the eye, the point it
// looks at and the focal length.
struct View {
    std::int32_t cx = 160;
    std::int32_t cy = 120;
    Point eye{};
    Point target{};
    std::int32_t focal = 256;

    bool operator==(const View&) const = default;
};

// One triangle of a model in model space.
struct Triangle {
    std::array<std::array<float, 3>, 3> vertices{};
    std::int32_t group = 0;
    std::uint8_t kind = 0;

    bool operator==(const Triangle&) const = default;
};

struct CentreRecord {
    std::vector<Triangle> triangles;
    std::vector<Point> centres;
    std::int32_t age = 0;

    bool operator==(const CentreRecord&) const = default;
};

inline constexpr std::size_t kMaxCentres = 30;
inline constexpr std::int32_t kCentreLife = 30;

// A scattered particle: its drawn point, the point it flies from, the point
// on the line it was scattered along, and its life in frames.
struct Particle {
    std::array<std::int16_t, 3> position{};
    std::array<std::int16_t, 3> source{};
    std::array<std::int16_t, 3> base{};
    std::int32_t lifetime = 0;
    std::int32_t age = 0;

    bool operator==(const Particle&) const = default;
};

inline constexpr std::int32_t kParticleLife = 85;

// A short-lived sprite effect's description (32 bytes and an 8-byte tail).
struct SlotDescription {
    std::uint32_t kind = 0;
    std::int32_t value = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int32_t z = 0;
    std::int16_t count = 0;  // frames shown so far
    std::int16_t length = 10;
    std::array<std::int16_t, 2> pair{};
    std::array<std::int16_t, 2> direction{};
    std::int32_t direction_z = 0;
    std::array<std::int16_t, 2> size{20, 20};
    std::int32_t size_z = 20;

    bool operator==(const SlotDescription&) const = default;
};

struct TimedSlot {
    bool in_use = false;
    SlotDescription description;

    bool operator==(const TimedSlot&) const = default;
};

struct FlightTimer {
    bool in_use = false;
    std::int32_t count = 0;
    std::uint32_t piece = 0;

    bool operator==(const FlightTimer&) const = default;
};

// A piece that is flashing: its number and the frames it still flashes.
struct FlashSlot {
    bool in_use = false;
    std::uint32_t piece = 0;
    std::int32_t frames = 0;

    bool operator==(const FlashSlot&) const = default;
};

// One piece of the old model: a triangle number and whether it is drawn.
struct Piece {
    std::uint32_t triangle = 0;
    std::uint8_t shown = 1;

    bool operator==(const Piece&) const = default;
};

inline constexpr std::int32_t kInPlace = 16;    // a piece value: the piece is in place
inline constexpr std::int32_t kOwnValues = 16;  // the global value: each piece uses its own
inline constexpr std::int32_t kUnit = 4096;

// The creature's sizes: the old kind's radius and second size, and the new
// kind's.
struct Sizes {
    std::int32_t old_radius = 0;
    std::int32_t old_second = 0;
    std::int32_t new_radius = 0;
    std::int32_t new_second = 0;

    bool operator==(const Sizes&) const = default;
};

inline constexpr std::uint8_t kPhaseStart = 0;
inline constexpr std::uint8_t kPhaseRun = 1;
inline constexpr std::uint8_t kSubOver = 4;

struct SequenceState {
    std::vector<Piece> pieces;
    std::vector<std::uint32_t> order;  // pieces in the order they fly off
    std::size_t cursor = 0;
    std::vector<std::int32_t> values;  // per piece, 0..16
    std::vector<CentreRecord> centres;
    std::vector<Particle> particles;
    std::array<TimedSlot, 12> slots{};
    std::array<FlightTimer, 16> flights{};
    std::array<FlashSlot, 2> flashes{};
    View start_view;
    View view;
    std::int32_t orbit = 0;  // 4096 a turn
    Sizes sizes;
    std::array<std::int32_t, 3> scale{kUnit, kUnit, kUnit};
    std::int32_t global_value = kOwnValues;
    std::uint8_t phase = kPhaseStart;
    std::uint8_t sub_phase = 0;
    std::int32_t frame = 0;        // within the sub-phase
    std::int32_t total_frame = 0;  // since the sequence's start
    bool swapped = false;

    bool operator==(const SequenceState&) const = default;
};

// The two random generators the cut-scene draws from: the console's and the
// pair stepped together.
struct RandomState {
    std::uint32_t ps1 = 0;
    game_state::CustomRandom pair;

    bool operator==(const RandomState&) const = default;
};

// What the scene tells the cut-scene about the partner each frame.
struct Snapshot {
    Point root{};
    std::int16_t heading = 0;
    bool posing = false;
    std::uint16_t animation = 0;
    bool ready = true;
    // Pieces that fly off in each 18-frame cycle.
    std::uint32_t pieces_per_cycle = 1;
};

inline constexpr std::uint8_t kBankMap = 0;        // the map's own effect bank again
inline constexpr std::uint8_t kBankEvolution = 1;  // bank 18
inline constexpr std::uint8_t kBankNone = 2;

// The sound-effect codes of the cut-scene (to be checked on a real disc):
// the glow at the start, the break-up and the end.
inline constexpr std::uint8_t kSoundGlow = 0x30;
inline constexpr std::uint8_t kSoundBreak = 0x31;
inline constexpr std::uint8_t kSoundEnd = 0x32;

struct PieceFlash {
    std::uint32_t piece = 0;
    std::uint8_t brightness = 0;  // 55..254

    bool operator==(const PieceFlash&) const = default;
};

// One frame's requests to the scene.
struct StepOutput {
    std::optional<View> camera;  // the camera block, when the sequence has its own
    bool sound_reset = false;
    std::uint8_t sound_bank = kBankNone;
    std::array<std::optional<std::uint8_t>, 3> sounds{};
    std::optional<std::uint32_t> particle_group;  // a bone number
    bool scatter = false;                         // particles to scatter this frame
    bool debris = false;
    std::optional<std::int32_t> palette_frame;  // a palette write for this frame
    std::optional<std::uint16_t> animation;
    std::array<std::int32_t, 3> scale{kUnit, kUnit, kUnit};
    bool screen_effect = false;
    std::uint8_t light = 0;
    bool camera_wanted = false;
    bool swap = false;
    bool done = false;
    std::optional<std::uint32_t> released;  // the piece that flew off
    std::vector<PieceFlash> flashes;

    bool operator==(const StepOutput&) const = default;
};

// Frames of the cut-scene's timeline.
inline constexpr std::int32_t kStartWait = 56;
inline constexpr std::int32_t kPaletteStart = 112;  // from the sequence's start
inline constexpr std::int32_t kPaletteEnd = 154;
inline constexpr std::int32_t kSwapFrame = 284;  // within the break-up

// Runs one frame. A state that is over gives the done request again.
Result<StepOutput> step(SequenceState& state, RandomState& random, const Snapshot& partner);

// The brightness of every flashing piece (55..254), one generator step each.
std::vector<PieceFlash> piece_flashes(const SequenceState& state, std::uint32_t& generator);

// Releases the next shown piece of the order at break-up frame `frame`;
// nothing when none is left.
void release_piece(SequenceState& state, std::uint32_t& generator, std::int32_t frame, StepOutput& out);

// The flight order: pieces 1..n-1 by ascending random 12-bit key (ties: the
// lower number); a single piece gives [0], no piece nothing.
std::vector<std::uint32_t> build_order(std::size_t pieces, std::uint32_t& generator);

// A particle on the line from `b` through `a`, or none when they coincide.
std::optional<Particle> scatter_particle(const Point& a, const Point& b, RandomState& random);

CentreRecord triangle_centres(std::span<const Triangle> triangles);
void age_centres(std::vector<CentreRecord>& centres);

// Two values 0..99 and n + 0..99.
std::array<std::int32_t, 3> random_offset(std::int32_t n, std::uint32_t& generator);

// Moves each non-zero 15-bit colour toward white by `target` percent per
// channel (red, green, blue) as the progress goes from p0 to p1; colour 0
// stays 0, with the semi-transparency bit once the progress has left p0.
std::vector<std::uint16_t> fade_colours(std::span<const std::uint16_t> colours, std::int32_t progress, std::int32_t p0,
                                        std::int32_t p1, const std::array<std::int32_t, 3>& target);

}  // namespace kq::evo_sequence

namespace kq::scene_view {

evo_sequence::SequenceState evo_sequence_new(const evo_sequence::View& view, const evo_sequence::Sizes& sizes,
                                             std::vector<evo_sequence::Piece> pieces);
void evo_push_centres(evo_sequence::SequenceState& state, std::span<const evo_sequence::Triangle> triangles);
std::vector<std::int32_t> evo_piece_values(const evo_sequence::SequenceState& state);
std::size_t evo_set_pieces(evo_sequence::SequenceState& state, std::vector<evo_sequence::Piece> pieces);
void evo_start_slot(evo_sequence::SequenceState& state, const evo_sequence::SlotDescription& description);
std::vector<std::uint16_t> evo_whitened_palette(std::span<const std::uint16_t> colours, std::int32_t frame,
                                                const std::array<std::int32_t, 3>& target);

// The source of a slot made from two points: a record of four words, and a
// point with a flag byte.
struct EvoSlotSource {
    evo_sequence::Point point{};
    std::uint8_t flag = 0;
};
evo_sequence::SlotDescription evo_slot_from_points(const std::array<std::int32_t, 4>& first,
                                                   const EvoSlotSource& second);
evo_sequence::SlotDescription evo_slot_at(const evo_sequence::Point& point);

}  // namespace kq::scene_view
