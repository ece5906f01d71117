/*
 * Reads creature rows out of the boot executable and turns one row, its MMD file and its
 * ALLTIM.TIM record into an animated creature. Each table, name and skeleton is reached by address
 * through payload, which keeps the read inside the executable's text. load_model then uploads the
 * texture, splits the MMD, points the model at the uploaded texture and hands the rest pose to the
 * player. From there place_and_idle changes the player's poses, and posed_mesh and bone_position
 * compute from whatever poses it holds when they are called.
 */
#include "formats/psx/zendrak.hpp"

#include "base/bytes.hpp"
#include "formats/psx/tim.hpp"

namespace kq::zendrak {

namespace {

using View = std::span<const std::uint8_t>;

// Up to eight characters and the zero that ends them.
constexpr std::size_t kNameField = 9;
// A 4-byte bone count, two 16-bit sizes, three single bytes and a 16-bit value: 4 + 4 + 3 + 2.
constexpr std::size_t kRecordBytes = 13;

// n bytes at a PlayStation address, wholly inside the executable's text.
Result<View> payload(const exe::PsxExe& exe, std::uint32_t address, std::uint64_t n) {
    const std::uint64_t text = exe.text_address;
    const std::uint64_t size = exe.text_size;
    // The order of the tests matters: an address below the text must be refused before address -
    // text is formed, since the unsigned difference would wrap. Comparing n with the room left
    // avoids a sum that could overflow.
    if (address < text || address - text > size || n > size - (address - text)) {
        return invalid_data("0x{:08x}+{} lies outside the executable payload", address, n);
    }
    // parse_psx_exe has checked that the file holds the whole text.
    return exe.bytes.subspan(static_cast<std::size_t>(exe::kHeaderSize + (address - text)),
                             static_cast<std::size_t>(n));
}

bool is_stem_byte(std::uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

Result<std::string> read_name(const exe::PsxExe& exe, std::uint32_t address) {
    // All nine bytes must lie in the text, even when the name is shorter.
    KQ_TRY(const View field, payload(exe, address, kNameField));
    std::size_t length = 0;
    while (length < field.size() && field[length] != 0) ++length;
    if (length == field.size()) return invalid_data("file name longer than 8");
    if (length == 0) return invalid_data("file name is not an ISO stem");
    for (std::size_t i = 0; i < length; ++i) {
        // The name becomes part of the path built by mmd_path, so only ASCII letters and digits
        // pass; a dot or a slash fails.
        if (!is_stem_byte(field[i])) return invalid_data("file name is not an ISO stem");
    }
    return std::string(field.begin(), field.begin() + static_cast<std::ptrdiff_t>(length));
}

Result<std::vector<BoneLink>> read_skeleton(const exe::PsxExe& exe, std::uint32_t address, std::size_t bones) {
    KQ_TRY(const View pairs, payload(exe, address, 2 * std::uint64_t{bones}));
    std::vector<BoneLink> skeleton(bones);
    for (std::size_t b = 0; b < bones; ++b) {
        const auto object = static_cast<std::int8_t>(pairs[2 * b]);
        const std::uint8_t parent = pairs[2 * b + 1];
        // -1 is the one negative index allowed and means the bone has no object; its link then
        // holds flag 0 and index 255.
        if (object < -1) return invalid_data("bone {} object index {}", b, object);
        // A parent needs a smaller index than its child, and 255 means none. Bone 0 can thus only
        // be a root, bone 3 accepts 0 to 2 or 255, and the links cannot form a loop.
        if (parent != 255 && parent >= b) return invalid_data("bone {} parent does not precede it", b);
        skeleton[b] = BoneLink{static_cast<std::uint8_t>(object != -1 ? 1 : 0), static_cast<std::uint8_t>(object),
                               static_cast<std::uint8_t>(parent != 255 ? 1 : 0), parent};
    }
    return skeleton;
}

Result<std::uint32_t> word(View data, std::uint64_t offset) {
    const auto v = bytes::u32_at(data, offset);
    if (!v) return invalid_data("truncated word at 0x{:x}", offset);
    return *v;
}

// Types outside the list get no value at all, which callers can tell apart from 0.
std::optional<std::uint16_t> type_extra_of(std::uint16_t index) {
    switch (index) {
        case 9:
        case 104:
        case 133: return 30;
        case 21:
        case 106:
        case 143: return 40;
        case 69:
        case 101: return 16;
        case 127: return 44;
        default: return std::nullopt;
    }
}

}  // namespace

Result<CreatureType> read_creature_type(std::span<const std::uint8_t> exe_bytes, const exe::ExeLayout& layout,
                                        std::uint32_t index) {
    KQ_TRY(const exe::PsxExe exe, exe::parse_psx_exe(exe_bytes));
    // Puts the type number in front of a message. Name, bone count and skeleton errors go through
    // it; a payload read that fails directly in this function returns its message unchanged.
    auto wrapped = [index](const Error& e) {
        return with_message(e, fmt::format("zendrak type {}: {}", index, e.message));
    };

    CreatureType type;
    type.index = static_cast<std::uint16_t>(index);
    KQ_TRY(const View name_pointer, payload(exe, layout.pointer_table_a + 4u * index, 4));
    auto name = read_name(exe, bytes::le32(name_pointer.data()));
    if (!name) return wrapped(name.error());
    type.name = std::move(*name);

    KQ_TRY(const View record, payload(exe, layout.record_table + layout.record_size * index, kRecordBytes));
    const std::uint32_t bones = bytes::le32(record.data());
    // Checked before the count sizes the skeleton vector, so a bad record cannot request a huge
    // allocation.
    if (bones > kMaxBones) return wrapped(Error{ErrorKind::InvalidData, fmt::format("bone count {}", bones)});
    type.radius = bytes::le16(record.data() + 4);
    type.second_size = bytes::le16(record.data() + 6);
    type.extra_a = record[8];
    type.extra_b = record[9];
    type.extra_c = record[10];
    // Offset 11 is odd, so the value has to be assembled from the byte pointer, not read through a
    // 16-bit one.
    type.extra_d = bytes::le16(record.data() + 11);

    // A row without bones is accepted and its skeleton pointer is not read; load_model refuses
    // such a type later, through rest_pose.
    if (bones > 0) {
        KQ_TRY(const View skeleton_pointer, payload(exe, layout.pointer_table_b + 4u * index, 4));
        auto skeleton = read_skeleton(exe, bytes::le32(skeleton_pointer.data()), bones);
        if (!skeleton) return wrapped(skeleton.error());
        type.skeleton = std::move(*skeleton);
    }
    return type;
}

Result<std::vector<CreatureType>> read_creature_types(std::span<const std::uint8_t> exe_bytes,
                                                      const exe::ExeLayout& layout) {
    std::vector<CreatureType> rows;
    rows.reserve(kCreatureTypeCount);
    for (std::uint32_t i = 0; i < kCreatureTypeCount; ++i) {
        KQ_TRY(CreatureType row, read_creature_type(exe_bytes, layout, i));
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string mmd_path(const CreatureType& type) {
    // Integer division groups the files by thirty: type 113 lies in MMD3.
    return fmt::format("/CHDAT/MMD{}/{}.MMD", type.index / 30, type.name);
}

Result<MmdSections> split_mmd(std::span<const std::uint8_t> mmd) {
    KQ_TRY(const std::uint32_t tmd_offset, word(mmd, 0));
    KQ_TRY(const std::uint32_t anim_offset, word(mmd, 4));
    // The two offsets fill the first 8 bytes, so the TMD cannot start before 8. Both sections must
    // be non-empty and 4-byte aligned, and the strict order keeps the subtraction below from
    // wrapping.
    if (tmd_offset < 8 || tmd_offset >= anim_offset || anim_offset >= mmd.size() || tmd_offset % 4 != 0 ||
        anim_offset % 4 != 0) {
        return invalid_data("invalid MMD section offsets {}, {}", tmd_offset, anim_offset);
    }
    KQ_TRY(model::TmdModel tmd, model::parse_tmd(mmd.subspan(tmd_offset, anim_offset - tmd_offset)));
    // The animation part still points into mmd, so the caller's bytes must outlive it.
    return MmdSections{std::move(tmd), mmd.subspan(anim_offset)};
}

Result<std::vector<model::BonePose>> rest_pose(std::span<const std::uint8_t> section, std::size_t bone_count) {
    if (bone_count == 0) return invalid_data("skeleton has no bones");
    KQ_TRY(const std::uint32_t first, word(section, 0));
    // The section's first word is the offset of animation 0, and the records start 2 bytes into
    // it. The sum is made in 64 bits so that a large offset cannot wrap past the range check.
    const std::uint64_t start = std::uint64_t{first} + 2;
    if (bone_count > 1 && !bytes::in_range(section.size(), start, 12 * std::uint64_t{bone_count - 1})) {
        return invalid_data("rest pose extends past the animation table");
    }
    // Pose 0, the root, keeps its default values because the file stores no record for it here.
    std::vector<model::BonePose> poses(bone_count);
    for (std::size_t k = 1; k < bone_count; ++k) {
        // Each record is six signed 16-bit values, three angles and then three translations. Bone
        // 1 reads at start and bone 2 at start + 12.
        const std::uint8_t* p = section.data() + start + 12 * (k - 1);
        auto v = [p](std::size_t i) { return static_cast<std::int16_t>(bytes::le16(p + 2 * i)); };
        poses[k].rotation = gte::AngleTriple::of(v(0), v(1), v(2));
        poses[k].translation = {v(3), v(4), v(5)};
    }
    return poses;
}

Result<CreatureModel> load_model(const CreatureType& type, std::span<const std::uint8_t> mmd,
                                 std::span<const std::uint8_t> alltim, TexturePlacement placement) {
    const std::uint64_t record_start = std::uint64_t{type.index} * kAlltimRecordSize;
    // Records sit at fixed places by type, so type 2 needs bytes 36864 to 55295. A file ending
    // inside the record is refused.
    if (alltim.size() < record_start + kAlltimRecordSize) {
        return invalid_data("ALLTIM.TIM has no record for this type");
    }
    vram::Vram vram = vram::new_vram();
    KQ_TRY(const tim::Tim texture, tim::parse(alltim.subspan(record_start, kAlltimRecordSize)));
    const std::uint16_t page = placement.page();
    const std::uint16_t clut = placement.clut();
    // Page 21 gives column 5 * 64 = 320 and row 1 * 256 = 256, each plus its offset. The v offset
    // is below 256, so the OR acts as an addition.
    const auto x = static_cast<std::uint16_t>((page & 0xfu) * 64u + placement.u_offset());
    const auto y = static_cast<std::uint16_t>((((page >> 4) & 0xffu) << 8) | placement.v_offset());
    const auto clut_x = static_cast<std::uint16_t>((clut & 0x3fu) * 16u);
    const auto clut_y = static_cast<std::uint16_t>((clut >> 6) & 0x3ffu);
    KQ_CHECK(tim::upload_at(vram, texture, x, y, clut_x, clut_y));

    KQ_TRY(MmdSections sections, split_mmd(mmd));
    // Must agree with the upload above: both take their position from the same placement, so
    // changing one alone would separate the model from its texture.
    model::retarget_textures(placement.words(), sections.tmd, kAuthoredClut);
    KQ_TRY(std::vector<model::BonePose> poses, rest_pose(sections.animation, type.skeleton.size()));
    // Pose 0 exists for certain here, as rest_pose fails on an empty skeleton.
    if (type.index == 113) poses[0].scale = {6144, 6144, 6144};
    // The origin fits pages 16 to 31, the lower half of VRAM: page 21 gives 21 * 64 - 1024 = 320,
    // the page's left edge without the u offset.
    const anim::TextureOrigin origin{static_cast<std::uint16_t>(std::uint32_t{page} * 64u - 1024u),
                                     static_cast<std::uint16_t>(placement.v_offset() + 256u)};
    anim::AnimPlayer player(sections.animation, std::move(poses), origin);
    return CreatureModel{std::move(sections.tmd), type.skeleton, std::move(vram), std::move(player),
                         type_extra_of(type.index)};
}

Status place_and_idle(CreatureModel& model, const gte::Vec3& position, std::int16_t heading) {
    anim::set_root_position(model.player, position);
    model::BonePose& root = model.player.poses[0];
    // Replaces the middle angle only; the root keeps its x and z rotation.
    root.rotation = gte::AngleTriple::of(root.rotation.x(), heading, root.rotation.z());
    // Position and heading are already written when this fails, so an error does not restore the
    // earlier placement.
    KQ_TRY(const bool started, anim::start_animation(model.player, 0));
    if (!started) return invalid_data("type has no animation 0");
    return {};
}

Result<model::PosedMesh> posed_mesh(const CreatureModel& model) {
    return model::build_posed_mesh(model.objects, model.skeleton, model.player.poses);
}

Result<model::Vec3d> bone_position(const CreatureModel& model, std::size_t bone) {
    KQ_TRY(const std::vector<model::Vec3d> positions, model::bone_positions(model.skeleton, model.player.poses));
    // Guards the index below, which relies on bone_positions giving one position for each bone of
    // the skeleton.
    if (bone >= model.skeleton.size()) return invalid_data("no bone {}", bone);
    return positions[bone];
}

}  // namespace kq::zendrak
