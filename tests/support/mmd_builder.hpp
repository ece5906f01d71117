#pragma once
// Builders of creature files for tests: animation sections (offset table,
// first keyframes and instruction streams of every kind), MMD files (a TMD
// and an animation section behind two offsets), creature type rows in a
// synthetic boot executable, and /CHDAT/ALLTIM.TIM records.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/zendrak.hpp"
#include "support/disc_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/tim_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::test {

using Words = std::vector<std::uint16_t>;

// One keyframe entry: a bone, its ticks and the deltas of the channels it
// names (channel 0-8, in any order; written in channel order).
struct KeyEntry {
    std::uint8_t bone = 0;
    std::int16_t ticks = 0;
    std::vector<std::pair<std::uint8_t, std::int16_t>> deltas;
};

// Instruction words; `frame` is the frame (0..4095) at which each runs.
Words keyframe(std::uint16_t frame, const std::vector<KeyEntry>& entries);
// The loop count is the word's low byte, so it is also its frame.
Words loop_start(std::uint8_t count);
Words loop_end(std::uint16_t frame, std::uint16_t target_frame);
Words vram_copy(std::uint16_t frame, std::uint16_t a, std::uint16_t b, std::uint16_t c);
Words cue(std::uint16_t frame, std::uint16_t value);
// A word that never runs (frame 4095), so the stream has a next word to read.
Words stream_end();
Words join(const std::vector<Words>& parts);

// One bone's record of a first keyframe.
struct BoneRecord {
    std::array<std::int16_t, 3> scale{4096, 4096, 4096};  // written only in scaled animations
    std::array<std::int16_t, 3> rotation{};
    std::array<std::int16_t, 3> translation{};
};

struct Animation {
    bool scaled = false;
    std::uint16_t frame_count = 1;
    std::vector<BoneRecord> records;  // bones 1 to n - 1
    Words stream;
};

struct AnimSectionParts {
    std::vector<std::optional<Animation>> animations;  // empty optional: empty slot (offset 0)
    // The offset table's words as written; the builder's own when empty.
    std::optional<std::vector<std::uint32_t>> table;
};

// The table (one word a slot), then each animation, each at an even offset.
Bytes build_anim_section(const AnimSectionParts& parts);
// Where build_anim_section put animation k (0 for an empty slot).
std::vector<std::uint32_t> anim_offsets(const AnimSectionParts& parts);

// An MMD file: the two offsets, the TMD from offset 8 (padded to 4 bytes),
// then the animation section.
Bytes build_mmd(const Bytes& tmd, const Bytes& section);

// A creature type row of the boot executable's table.
struct CreatureRow {
    std::uint16_t index = 0;
    Bytes name;                                                  // stem bytes; the builder adds the terminating zero
    std::optional<std::uint32_t> bone_count;                     // skeleton.size() when empty
    std::vector<std::pair<std::int8_t, std::uint8_t>> skeleton;  // (object, parent) a bone
    std::uint16_t radius = 0;
    std::uint16_t second_size = 0;
    std::uint8_t extra_a = 0, extra_b = 0, extra_c = 0;
    std::uint16_t extra_d = 0;
};
Bytes stem(const std::string& text);

// Writes the row at the European table addresses: the name and the skeleton
// go to the string pool, their pointers and the record to the tables.
void put_creature_type(AddressImage& exe, const CreatureRow& row);
// Rows 0..179, each named "T{index}" with one bone, except those given.
void put_creature_types(AddressImage& exe, const std::vector<CreatureRow>& rows);

inline constexpr std::size_t kAlltimRecordSize = 18432;
// An ALLTIM.TIM of `records` records, with these TIM files at their records.
Bytes build_alltim(std::size_t records, const std::map<std::size_t, Bytes>& tims);

// A small creature for end-to-end tests and the test disc. Three bones in a
// chain, each carrying a one-triangle object (corners (0, 0, 0), (10, 0, 0),
// (0, 10, 0), textured at UVs (4, 2), (8, 2), (4, 6) for CLUT 0x7a00, page
// 0). Animation 0 sets bone 1 at (0, -100, 0) and bone 2 at (50, 0, 0),
// then from frame 1 moves the root 297 forward and turns bone 1 a quarter
// about y over 99 frames, while an endless loop from frame 2 emits one VRAM
// copy a frame (1 x 1 from the texture origin to 2 pixels right of it).
// Animation 1 is a 10-frame one-shot with a cue; slot 2 is empty. Its
// texture is a 4-bit 16 x 8 TIM whose pixel (x, y) is index (x + y) & 15.
struct TestCreature {
    CreatureRow row;
    Bytes mmd;
    Bytes tim;
    std::vector<std::uint16_t> clut;  // the TIM's 16 colours
};
// Other animations may be given in place of these.
TestCreature test_creature(std::uint16_t index, const std::string& name,
                           const std::optional<AnimSectionParts>& animations = std::nullopt);

// A creature that can fight: the test creature's bones, triangles and
// texture (radius 50) with every animation 0..61. The walks 35 and 36 carry
// the root kFighterStride forward (toward -z at heading 0) each of their 30
// frames; the others stand still for fighter_animation_frames frames: the
// moves 46..61 12, the hits 40 and 41 8, the cheer, fall and victory 42..44
// 20, the tamer's throw 6 15, every other 10.
inline constexpr std::uint8_t kFighterAnimations = 62;
inline constexpr std::int16_t kFighterStride = 60;
inline constexpr std::uint16_t kFighterWalkFrames = 30;
std::uint16_t fighter_animation_frames(std::uint8_t animation);
TestCreature fighter_creature(std::uint16_t index, const std::string& name);

// A creature loaded as the game loads it: its row read back from a boot
// executable, its MMD file and its ALLTIM.TIM record, the texture at
// `placement`.
Result<zendrak::CreatureModel> load_creature(const TestCreature& creature, zendrak::TexturePlacement placement);
inline constexpr std::int32_t kTestCreatureStride = 297;

}  // namespace kq::test
