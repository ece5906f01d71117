#pragma once
// Creature models: the rows of the creature type table in the boot
// executable, the MMD file (a TMD and an animation section) named by a row,
// and the creature built from both and its texture record in ALLTIM.TIM: its
// model, skeleton, own VRAM and animation player in the rest pose.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/anim.hpp"
#include "formats/psx/exe.hpp"
#include "formats/psx/model.hpp"
#include "formats/psx/vram.hpp"

namespace kq::zendrak {

using model::BoneLink;

inline constexpr std::size_t kMaxBones = 64;
inline constexpr std::uint64_t kAlltimRecordSize = 18432;
// The CLUT word the creature models' texture references were authored for.
inline constexpr std::uint16_t kAuthoredClut = 0x7a00;
inline constexpr std::string_view kAlltimPath = "/CHDAT/ALLTIM.TIM";

// One row of the creature type table.
struct CreatureType {
    std::uint16_t index = 0;
    std::string name;  // the MMD file's stem
    std::vector<BoneLink> skeleton;
    std::uint16_t radius = 0;
    std::uint16_t second_size = 0;
    std::uint8_t extra_a = 0;
    std::uint8_t extra_b = 0;
    std::uint8_t extra_c = 0;
    std::uint16_t extra_d = 0;

    bool operator==(const CreatureType&) const = default;
};

// Where a creature's texture and palette go in its VRAM: bits 0-15 the
// texture-page word, 16-31 the CLUT word, 32-39 a u offset, 40-47 a v offset.
struct TexturePlacement {
    std::uint64_t bits = 0;

    static constexpr TexturePlacement of(std::uint16_t page, std::uint16_t clut, std::uint8_t u, std::uint8_t v) {
        return TexturePlacement{std::uint64_t{page} | (std::uint64_t{clut} << 16) | (std::uint64_t{u} << 32) |
                                (std::uint64_t{v} << 40)};
    }
    constexpr std::uint16_t page() const { return static_cast<std::uint16_t>(bits); }
    constexpr std::uint16_t clut() const { return static_cast<std::uint16_t>(bits >> 16); }
    constexpr std::uint8_t u_offset() const { return static_cast<std::uint8_t>(bits >> 32); }
    constexpr std::uint8_t v_offset() const { return static_cast<std::uint8_t>(bits >> 40); }
    // u low byte, v high byte.
    constexpr std::uint16_t uv_offset() const { return static_cast<std::uint16_t>(bits >> 32); }
    constexpr model::TextureWords words() const { return {page(), clut(), uv_offset()}; }
};

struct CreatureModel {
    model::TmdModel objects;
    std::vector<BoneLink> skeleton;
    vram::Vram vram;
    anim::AnimPlayer player;  // one pose a bone
    std::optional<std::uint16_t> type_extra;
};

// The two sections of an MMD file; the animation section is a view on the
// file's bytes.
struct MmdSections {
    model::TmdModel tmd;
    std::span<const std::uint8_t> animation;
};

// Row `index` of the table at the layout's addresses.
Result<CreatureType> read_creature_type(std::span<const std::uint8_t> exe_bytes, const exe::ExeLayout& layout,
                                        std::uint32_t index);
inline constexpr std::uint32_t kCreatureTypeCount = 180;
// Every row in type order, or the first bad row's message.
Result<std::vector<CreatureType>> read_creature_types(std::span<const std::uint8_t> exe_bytes,
                                                      const exe::ExeLayout& layout);
// "/CHDAT/MMD{index / 30}/{name}.MMD"
std::string mmd_path(const CreatureType& type);
Result<MmdSections> split_mmd(std::span<const std::uint8_t> mmd);
// One pose a bone: the root at rest, the others from animation 0's first
// keyframe records.
Result<std::vector<model::BonePose>> rest_pose(std::span<const std::uint8_t> section, std::size_t bone_count);
Result<CreatureModel> load_model(const CreatureType& type, std::span<const std::uint8_t> mmd,
                                 std::span<const std::uint8_t> alltim, TexturePlacement placement);
// Puts the creature at a position with a heading and starts animation 0.
Status place_and_idle(CreatureModel& model, const gte::Vec3& position, std::int16_t heading);
Result<model::PosedMesh> posed_mesh(const CreatureModel& model);
Result<model::Vec3d> bone_position(const CreatureModel& model, std::size_t bone);

}  // namespace kq::zendrak
