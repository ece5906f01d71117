/*
 * Builds creature files from the bottom up: small functions return the 16-bit words of one
 * instruction, join strings them into a stream, build_anim_section lays streams and bone records
 * behind an offset table, and build_mmd puts that section after a TMD. Two ready-made creatures
 * stand on top of these, the second derived from the first, and load_creature passes a creature's
 * parts through the zendrak readers. anim_offsets and build_anim_section work out the same layout
 * separately, so a change to a record or header size must be made in both.
 */
#include "support/mmd_builder.hpp"

#include <algorithm>
#include <gtest/gtest.h>

#include "base/bytes.hpp"
#include "formats/psx/exe.hpp"

namespace kq::test {

namespace {

// The opcode takes the top 4 bits and the frame the low 12: a cue at frame 5 is 0x4005. A frame
// above 4095 loses its high bits.
std::uint16_t word(std::uint16_t opcode, std::uint16_t frame) {
    return static_cast<std::uint16_t>((opcode << 12) | (frame & 0x0fffu));
}

}  // namespace

Words keyframe(std::uint16_t frame, const std::vector<KeyEntry>& entries) {
    Words out{word(0, frame)};
    for (const KeyEntry& e : entries) {
        auto deltas = e.deltas;
        // The entry word has one bit a channel and cannot tell their order, so the deltas must
        // follow in channel order. A channel may appear only once in an entry: a repeat would set
        // one bit but write two words.
        std::sort(deltas.begin(), deltas.end());
        // Bit 15 is set in each entry word and clear in the instruction words made here. The low 6
        // bits are the bone, and channels 0 to 8 take bits 14 down to 6: bone 1 with channel 4
        // gives 0x8401.
        std::uint16_t link = static_cast<std::uint16_t>(0x8000u | (e.bone & 0x3fu));
        for (const auto& [channel, delta] : deltas) link = static_cast<std::uint16_t>(link | (1u << (14 - channel)));
        out.push_back(link);
        out.push_back(static_cast<std::uint16_t>(e.ticks));
        for (const auto& [channel, delta] : deltas) out.push_back(static_cast<std::uint16_t>(delta));
    }
    return out;
}

Words loop_start(std::uint8_t count) { return {static_cast<std::uint16_t>((1u << 12) | count)}; }

Words loop_end(std::uint16_t frame, std::uint16_t target_frame) { return {word(2, frame), target_frame}; }
Words vram_copy(std::uint16_t frame, std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    return {word(3, frame), a, b, c};
}
Words cue(std::uint16_t frame, std::uint16_t value) { return {word(4, frame), value}; }
Words stream_end() { return {0x0fff}; }

Words join(const std::vector<Words>& parts) {
    Words out;
    for (const Words& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// For test_creature's own animations the three-slot table takes 12 bytes, so the first animation
// lies at 12. It is 2 + 2 * 12 + 2 * 15 = 56 bytes long, which puts the second at 68; the empty
// slot gets 0.
std::vector<std::uint32_t> anim_offsets(const AnimSectionParts& parts) {
    std::vector<std::uint32_t> out;
    std::uint32_t at = static_cast<std::uint32_t>(4 * parts.animations.size());
    for (const auto& a : parts.animations) {
        if (!a) {
            out.push_back(0);
            continue;
        }
        out.push_back(at);
        const std::uint32_t record = a->scaled ? 18 : 12;
        at += 2 + record * static_cast<std::uint32_t>(a->records.size()) +
              2 * static_cast<std::uint32_t>(a->stream.size());
    }
    return out;
}

Bytes build_anim_section(const AnimSectionParts& parts) {
    Bytes out;
    // A given table is cut or zero-filled by the resize below to one word a slot, so a test can
    // write false offsets while the animations stay where anim_offsets puts them.
    const std::vector<std::uint32_t> table = parts.table.value_or(anim_offsets(parts));
    for (std::uint32_t w : table) bytes::put_le32(out, w);
    // The animations follow the builder's own table, whatever table was written.
    out.resize(4 * parts.animations.size(), 0);
    for (const auto& a : parts.animations) {
        if (!a) continue;
        // Bit 15 tells that the records carry scales, which leaves 15 bits for the frame count:
        // 200 frames are 0x00c8, or 0x80c8 when scaled.
        bytes::put_le16(out, static_cast<std::uint16_t>((a->scaled ? 0x8000u : 0u) | (a->frame_count & 0x7fffu)));
        for (const BoneRecord& r : a->records) {
            if (a->scaled) {
                for (auto v : r.scale) bytes::put_le16(out, static_cast<std::uint16_t>(v));
            }
            for (auto v : r.rotation) bytes::put_le16(out, static_cast<std::uint16_t>(v));
            for (auto v : r.translation) bytes::put_le16(out, static_cast<std::uint16_t>(v));
        }
        for (std::uint16_t w : a->stream) bytes::put_le16(out, w);
    }
    return out;
}

Bytes build_mmd(const Bytes& tmd, const Bytes& section) {
    Bytes out;
    // Rounds up to a multiple of 4: 5 bytes become 8, and 8 stay 8. Both offsets count from the
    // start of the file.
    const std::uint32_t padded = static_cast<std::uint32_t>((tmd.size() + 3) / 4 * 4);
    bytes::put_le32(out, 8);
    bytes::put_le32(out, 8 + padded);
    out.insert(out.end(), tmd.begin(), tmd.end());
    out.resize(8 + padded, 0);
    out.insert(out.end(), section.begin(), section.end());
    return out;
}

Bytes stem(const std::string& text) { return Bytes(text.begin(), text.end()); }

void put_creature_type(AddressImage& exe, const CreatureRow& row) {
    const exe::ExeLayout& layout = exe::kEuropeanLayout;
    exe.put_u32(layout.pointer_table_a + 4u * row.index, exe.put_pooled(row.name));
    const std::uint32_t record = layout.record_table + layout.record_size * row.index;
    exe.put_u32(record, row.bone_count.value_or(static_cast<std::uint32_t>(row.skeleton.size())));
    exe.put_u16(record + 4, row.radius);
    exe.put_u16(record + 6, row.second_size);
    exe.put_u8(record + 8, row.extra_a);
    exe.put_u8(record + 9, row.extra_b);
    exe.put_u8(record + 10, row.extra_c);
    // extra_d sits at an odd offset: written byte by byte.
    exe.put_u8(record + 11, static_cast<std::uint8_t>(row.extra_d));
    exe.put_u8(record + 12, static_cast<std::uint8_t>(row.extra_d >> 8));
    Bytes skeleton;
    for (const auto& [object, parent] : row.skeleton) {
        skeleton.push_back(static_cast<std::uint8_t>(object));
        skeleton.push_back(parent);
    }
    // An empty skeleton gets a null pointer, and nothing goes to the pool for it.
    exe.put_u32(layout.pointer_table_b + 4u * row.index, skeleton.empty() ? 0 : exe.put_pooled(skeleton));
}

void put_creature_types(AddressImage& exe, const std::vector<CreatureRow>& rows) {
    for (std::uint16_t i = 0; i < 180; ++i) {
        // The first row given for an index wins; rows with an index of 180 or more are ignored.
        auto given = std::find_if(rows.begin(), rows.end(), [&](const CreatureRow& r) { return r.index == i; });
        if (given != rows.end()) {
            put_creature_type(exe, *given);
        } else {
            put_creature_type(exe,
                              CreatureRow{.index = i, .name = stem("T" + std::to_string(i)), .skeleton = {{0, 255}}});
        }
    }
}

Bytes build_alltim(std::size_t records, const std::map<std::size_t, Bytes>& tims) {
    Bytes out(records * kAlltimRecordSize, 0);
    for (const auto& [index, tim] : tims) {
        EXPECT_LT(index, records);
        EXPECT_LE(tim.size(), kAlltimRecordSize);
        // EXPECT_* records a failure without leaving the function, so the same limits are tested
        // again to keep the copy inside the output.
        if (index >= records || tim.size() > kAlltimRecordSize) continue;
        std::copy(tim.begin(), tim.end(), out.begin() + static_cast<std::ptrdiff_t>(index * kAlltimRecordSize));
    }
    return out;
}

namespace {

// Three objects of one textured triangle each, one a bone.
Bytes three_triangles() {
    TmdParts tmd;
    for (int i = 0; i < 3; ++i) {
        TmdObjectParts object{.vertices = {{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}};
        object.packets.push_back(packet(TmdPolygon{.mode = 0x24,
                                                   .flag = 1,
                                                   .uvs = {0x0204, 0x0208, 0x0604},
                                                   .clut = 0x7a00,
                                                   .tpage = 0x0000,
                                                   .colours = {0x808080},
                                                   .vertices = {0, 1, 2}}));
        tmd.objects.push_back(std::move(object));
    }
    return build_tmd(tmd);
}

// Two records serve three bones because the root, bone 0, has none.
const std::vector<BoneRecord> kChainRecords{BoneRecord{.translation = {0, -100, 0}},
                                            BoneRecord{.translation = {50, 0, 0}}};

}  // namespace

TestCreature test_creature(std::uint16_t index, const std::string& name,
                           const std::optional<AnimSectionParts>& animations) {
    TestCreature out;
    out.row = CreatureRow{.index = index,
                          .name = stem(name),
                          .skeleton = {{0, 255}, {1, 0}, {2, 1}},
                          .radius = 120,
                          .second_size = 80,
                          .extra_a = 1,
                          .extra_b = 2,
                          .extra_c = 3,
                          .extra_d = 0x1234};
    // The root's 297 over 99 ticks is 3 a frame, and 1024 is a quarter of the 4096 units in a
    // turn.
    Animation walk{
        .frame_count = 200,
        .records = kChainRecords,
        .stream = join({keyframe(1, {KeyEntry{0, 99, {{8, kTestCreatureStride}}}, KeyEntry{1, 99, {{4, 1024}}}}),
                        loop_start(255), vram_copy(2, 0x0000, 0x0101, 0x0200), loop_end(3, 2), stream_end()})};
    // The keyframe starts at frame 1 and runs 9 ticks, so it ends at frame 10, the animation's
    // frame count.
    Animation wave{.frame_count = 10,
                   .records = kChainRecords,
                   .stream = join({keyframe(1, {KeyEntry{2, 9, {{3, 512}}}}), cue(5, 0x0102), stream_end()})};
    out.mmd =
        build_mmd(three_triangles(),
                  build_anim_section(animations.value_or(AnimSectionParts{.animations = {walk, wave, std::nullopt}})));
    std::vector<std::uint8_t> indices(16 * 8);
    for (std::size_t y = 0; y < 8; ++y) {
        for (std::size_t x = 0; x < 16; ++x) indices[y * 16 + x] = static_cast<std::uint8_t>((x + y) & 15);
    }
    // 0x0842 adds 2 to each 5-bit colour component, so the palette is a grey ramp ending at
    // 0xfbde. Bit 15 makes entry 0 0x8000, since the PlayStation's GPU treats 0x0000 as
    // transparent.
    for (std::uint16_t i = 0; i < 16; ++i) out.clut.push_back(static_cast<std::uint16_t>(0x8000 | (i * 0x0842)));
    out.tim = build_tim(tim4(0, 0, 16, 8, indices, 0, 480, out.clut));
    return out;
}

std::uint16_t fighter_animation_frames(std::uint8_t animation) {
    if (animation == 35 || animation == 36) return kFighterWalkFrames;
    if (animation >= 46 && animation <= 61) return 12;
    if (animation == 40 || animation == 41) return 8;
    if (animation == 42 || animation == 43 || animation == 44) return 20;
    if (animation == 6) return 15;
    return 10;
}

TestCreature fighter_creature(std::uint16_t index, const std::string& name) {
    // The row and the texture of the test creature are kept, while its MMD is replaced below. The
    // skeleton must stay at three bones to fit kChainRecords and three_triangles.
    TestCreature out = test_creature(index, name);
    out.row.radius = 50;
    std::vector<std::optional<Animation>> animations;
    for (std::uint8_t n = 0; n < kFighterAnimations; ++n) {
        Animation a{.frame_count = fighter_animation_frames(n), .records = kChainRecords, .stream = stream_end()};
        // -60 * 30 = -1800 over 30 ticks moves the root by -60 a frame. The other animations have
        // only stream_end, so they hold their first keyframe.
        if (n == 35 || n == 36) {
            a.stream =
                join({keyframe(1, {KeyEntry{0,
                                            static_cast<std::int16_t>(kFighterWalkFrames),
                                            {{8, static_cast<std::int16_t>(-kFighterStride * kFighterWalkFrames)}}}}),
                      stream_end()});
        }
        animations.push_back(a);
    }
    out.mmd = build_mmd(three_triangles(), build_anim_section(AnimSectionParts{.animations = animations}));
    return out;
}

Result<zendrak::CreatureModel> load_creature(const TestCreature& creature, zendrak::TexturePlacement placement) {
    ExeBuilder exe;
    put_creature_type(exe, creature.row);
    KQ_TRY(const zendrak::CreatureType type,
           zendrak::read_creature_type(exe.build(), exe::kEuropeanLayout, creature.row.index));
    // ALLTIM.TIM is made just long enough for the creature's record to be its last: index 3 needs
    // 4 records, the first three all zero.
    return zendrak::load_model(type, creature.mmd,
                               build_alltim(creature.row.index + 1u, {{creature.row.index, creature.tim}}), placement);
}

}  // namespace kq::test
