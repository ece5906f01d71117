// Creature models: type rows of the boot executable, MMD files, rest poses,
// loading with the texture record, placing, posing, and a creature loaded
// from the synthetic test disc and walked for 100 frames.
#include "formats/psx/zendrak.hpp"

#include <gtest/gtest.h>
#include <string>

#include "base/bytes.hpp"
#include "disc/index.hpp"
#include "formats/script/map_table.hpp"
#include "support/error_text.hpp"
#include "support/exe_builder.hpp"
#include "support/mmd_builder.hpp"
#include "support/test_disc.hpp"
#include "support/test_layouts.hpp"

namespace kq::zendrak {
namespace {

using test::Bytes;
using test::CreatureRow;
using test::error_of;
using test::ExeBuilder;

const exe::ExeLayout& layout() { return exe::kEuropeanLayout; }

// Puts a single type row into a fresh executable and reads it back by the row's own index, so a
// test sees either the decoded type or the refusal for exactly that row.
Result<CreatureType> read_row(const CreatureRow& row) {
    ExeBuilder exe;
    test::put_creature_type(exe, row);
    return read_creature_type(exe.build(), layout(), row.index);
}

// Page 0x18 starts at (512, 256) and the palette word names (32, 480). The last argument moves the
// texture 16 rows down, which gives the texture origin (512, 272) expected by the tests below.
constexpr TexturePlacement kPlacement = TexturePlacement::of(0x0018, (480 << 6) | 2, 0, 16);

TEST(CreatureType, RowFields) {
    const CreatureType type = read_row(CreatureRow{.index = 7,
                                                   .name = test::stem("Velk42"),
                                                   .skeleton = {{-1, 255}, {0, 0}, {3, 1}, {127, 0}},
                                                   .radius = 0x1234,
                                                   .second_size = 0xfedc,
                                                   .extra_a = 1,
                                                   .extra_b = 0x80,
                                                   .extra_c = 0xff,
                                                   .extra_d = 0xbeef})
                                  .value();
    EXPECT_EQ(type.index, 7);
    EXPECT_EQ(type.name, "Velk42");
    // Each link comes back as two pairs, a flag and the raw byte: first the object, then the
    // parent. An object of -1 and a parent of 255 mean none, so their flags are 0 and the bytes
    // stay 255; {3, 1} becomes {1, 3, 1, 1}.
    EXPECT_EQ(type.skeleton, (std::vector<BoneLink>{{0, 255, 0, 255}, {1, 0, 1, 0}, {1, 3, 1, 1}, {1, 127, 1, 0}}));
    EXPECT_EQ(type.radius, 0x1234);
    // Values with the top bit set must stay positive: 0xfedc here, and 0x80, 0xff and 0xbeef in
    // the fields below.
    EXPECT_EQ(type.second_size, 0xfedc);
    EXPECT_EQ(type.extra_a, 1);
    EXPECT_EQ(type.extra_b, 0x80);
    EXPECT_EQ(type.extra_c, 0xff);
    EXPECT_EQ(type.extra_d, 0xbeef);
    // No bones: the skeleton pointer is not read.
    const CreatureType bare = read_row(CreatureRow{.index = 3, .name = test::stem("A")}).value();
    EXPECT_TRUE(bare.skeleton.empty());
}

// The first row is the accepted limit of eight letters, for which error_of yields "ok". A parent
// must have a lower index than its bone, so walking the bones in order always finds the parent
// done. The row with 65 bones has no skeleton pointer either, yet it reports the count, so the
// count is checked before the skeleton is read.
TEST(CreatureType, RowRefusals) {
    const struct {
        const char* what;
        CreatureRow row;
        const char* message;
    } cases[] = {
        {"eight letters", {.index = 3, .name = test::stem("ABCDEFGH")}, "ok"},
        {"nine letters", {.index = 3, .name = test::stem("ABCDEFGHI")}, "zendrak type 3: file name longer than 8"},
        {"hyphen", {.index = 3, .name = test::stem("AB-C")}, "zendrak type 3: file name is not an ISO stem"},
        {"empty", {.index = 3, .name = {}}, "zendrak type 3: file name is not an ISO stem"},
        {"underscore", {.index = 3, .name = test::stem("A_B")}, "zendrak type 3: file name is not an ISO stem"},
        {"high byte", {.index = 3, .name = {0x41, 0xc1}}, "zendrak type 3: file name is not an ISO stem"},
        {"65 bones", {.index = 3, .name = test::stem("A"), .bone_count = 65}, "zendrak type 3: bone count 65"},
        {"object -2",
         {.index = 3, .name = test::stem("A"), .skeleton = {{0, 255}, {-2, 0}}},
         "zendrak type 3: bone 1 object index -2"},
        {"parent is itself",
         {.index = 3, .name = test::stem("A"), .skeleton = {{0, 0}}},
         "zendrak type 3: bone 0 parent does not precede it"},
        {"parent after it",
         {.index = 3, .name = test::stem("A"), .skeleton = {{0, 255}, {1, 2}, {2, 0}}},
         "zendrak type 3: bone 1 parent does not precede it"},
    };
    for (const auto& c : cases) {
        const auto type = read_row(c.row);
        EXPECT_EQ(error_of(type), c.message) << c.what;
    }
}

// Reads must lie inside the text: the pointer tables and the record are
// reported as they are, the name field and the skeleton bytes for their type.
TEST(CreatureType, ReadsOutsideThePayload) {
    // One executable carries the broken rows side by side, a different type index for each fault.
    // Type 4 is sound and fails only through the altered layout below.
    ExeBuilder exe;
    test::put_creature_type(exe, CreatureRow{.index = 4, .name = test::stem("A"), .skeleton = {{0, 255}, {1, 0}}});
    // Pointer table A leads to the names; entry 5 is overwritten with an address far outside the
    // text.
    exe.put_u32(layout().pointer_table_a + 4 * 5, 0x90000000);
    // Two bones are claimed but no skeleton is given, so the pointer stays 0 and the refusal names
    // address 0 with 2 * 2 = 4 bytes. With a bone count of 0 the same pointer would be ignored.
    test::put_creature_type(exe, CreatureRow{.index = 6, .name = test::stem("A"), .bone_count = 2});
    // A name field whose nine bytes cross the end of the text.
    exe.put_u32(layout().pointer_table_a + 4 * 8, ExeBuilder::kDefaultTextAddress + ExeBuilder::kDefaultTextSize - 4);
    test::put_creature_type(exe, CreatureRow{.index = 9, .name = test::stem("A"), .skeleton = {{0, 255}}});
    // Pointer table B leads to the skeletons. The entry now points at the last byte of the text,
    // while one bone needs two bytes. The row has to be written first, or it would replace this
    // pointer.
    exe.put_u32(layout().pointer_table_b + 4 * 9, ExeBuilder::kDefaultTextAddress + ExeBuilder::kDefaultTextSize - 1);
    // Bytes behind the text mean that a read over its end would still find data in the file, so
    // the limit tested is the end of the text and not the end of the file.
    exe.trailing(64);
    const Bytes bytes = exe.build();
    exe::ExeLayout outside = layout();
    // Only the record table moves. Records are 32 bytes apart, so type 4 is looked for at
    // 0x80200000 + 4 * 32 = 0x80200080, and 13 bytes are read there.
    outside.record_table = 0x80200000;
    const struct {
        const char* what;
        exe::ExeLayout layout;
        std::uint32_t index;
        const char* message;
    } cases[] = {
        {"name pointer outside", layout(), 5, "zendrak type 5: 0x90000000+9 lies outside the executable payload"},
        {"no skeleton pointer", layout(), 6, "zendrak type 6: 0x00000000+4 lies outside the executable payload"},
        {"name crosses the end of the text", layout(), 8,
         "zendrak type 8: 0x8013fffc+9 lies outside the executable payload"},
        {"skeleton crosses the end of the text", layout(), 9,
         "zendrak type 9: 0x8013ffff+2 lies outside the executable payload"},
        {"record table outside", outside, 4, "0x80200080+13 lies outside the executable payload"},
        {"pointer table beyond the text", layout(), 0x10000, "0x80163110+4 lies outside the executable payload"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(error_of(read_creature_type(bytes, c.layout, c.index)), c.message) << c.what;
    }
    EXPECT_EQ(error_of(read_creature_type(Bytes(100, 0), layout(), 0)), "not a PS-X EXE");
}

// The directory number is the type index divided by 30, rounded down: 29 gives 0, 30 gives 1 and
// 179 gives 5. The name goes into the path as it is, lower case included.
TEST(CreatureType, MmdPath) {
    const struct {
        std::uint16_t index;
        const char* name;
        const char* path;
    } cases[] = {{45, "X", "/CHDAT/MMD1/X.MMD"},
                 {29, "VELK", "/CHDAT/MMD0/VELK.MMD"},
                 {30, "a1", "/CHDAT/MMD1/a1.MMD"},
                 {179, "LAST", "/CHDAT/MMD5/LAST.MMD"}};
    for (const auto& c : cases) {
        EXPECT_EQ(mmd_path(CreatureType{.index = c.index, .name = c.name}), c.path) << c.index;
    }
}

TEST(Mmd, Sections) {
    const test::TestCreature creature = test::test_creature(0, "A");
    const MmdSections sections = split_mmd(creature.mmd).value();
    EXPECT_EQ(sections.tmd.objects.size(), 3u);
    // The second word of the file is the offset of the animation section, which runs from there to
    // the end of the file.
    const std::uint32_t a = bytes::le32(creature.mmd.data() + 4);
    EXPECT_EQ(sections.animation.data(), creature.mmd.data() + a);
    EXPECT_EQ(sections.animation.size(), creature.mmd.size() - a);

    // Returns a copy of the sound file with the two offset words replaced, so a row changes
    // nothing but the offsets.
    auto with = [&](std::uint32_t t, std::uint32_t anim) {
        Bytes b = creature.mmd;
        bytes::store_le32(b.data(), t);
        bytes::store_le32(b.data() + 4, anim);
        return b;
    };
    const auto length = static_cast<std::uint32_t>(creature.mmd.size());
    Bytes not_tmd = creature.mmd;
    // The TMD starts at byte 8, right after the two offset words, and this is the low byte of its
    // ID.
    not_tmd[8] = 0x42;
    // The rows mark out the valid range. Both offsets must be multiples of 4, the TMD may not
    // start inside the 8-byte header, the animation must come after it, and it must start before
    // the end of the file, so an empty animation section is refused too.
    const struct {
        const char* what;
        Bytes mmd;
        std::string message;
    } cases[] = {
        {"3 bytes", Bytes(3, 8), "truncated word at 0x0"},
        {"7 bytes", Bytes{8, 0, 0, 0, 16, 0, 0}, "truncated word at 0x4"},
        {"TMD offset 4", with(4, a), "invalid MMD section offsets 4, " + std::to_string(a)},
        {"TMD offset 0", with(0, a), "invalid MMD section offsets 0, " + std::to_string(a)},
        {"TMD offset not a word", with(10, a), "invalid MMD section offsets 10, " + std::to_string(a)},
        {"offsets equal", with(a, a), fmt::format("invalid MMD section offsets {}, {}", a, a)},
        {"animation before the TMD", with(a, 8), fmt::format("invalid MMD section offsets {}, 8", a)},
        {"animation at the end", with(8, length), fmt::format("invalid MMD section offsets 8, {}", length)},
        {"animation past the end", with(8, 0xfffffffc), "invalid MMD section offsets 8, 4294967292"},
        {"animation not a word", with(8, a + 2), fmt::format("invalid MMD section offsets 8, {}", a + 2)},
        {"the TMD's own failure", not_tmd, "not a TMD (ID 0x41)"},
    };
    for (const auto& c : cases) EXPECT_EQ(error_of(split_mmd(c.mmd)), c.message) << c.what;
}

// The root has no record of its own: it gets the default pose, and bones 1 and up take the records
// of animation 0 in order. Three bones therefore need two records, and one bone needs none.
TEST(Mmd, RestPose) {
    const test::TestCreature creature = test::test_creature(0, "A");
    const MmdSections sections = split_mmd(creature.mmd).value();
    const auto poses = rest_pose(sections.animation, 3).value();
    ASSERT_EQ(poses.size(), 3u);
    EXPECT_EQ(poses[0], model::BonePose{});
    EXPECT_EQ(poses[1].translation, (gte::Vec3{0, -100, 0}));
    EXPECT_EQ(poses[2].translation, (gte::Vec3{50, 0, 0}));
    EXPECT_EQ(poses[2].scale, (gte::Vec3{4096, 4096, 4096}));

    // Records sign-extended, rotation before translation; the header's scale
    // bit is not consulted.
    const Bytes scaled = test::build_anim_section(test::AnimSectionParts{
        .animations = {test::Animation{.scaled = true,
                                       .records = {test::BoneRecord{.scale = {1, 2, 3}, .rotation = {-4, 5, -6}}},
                                       .stream = test::stream_end()}}});
    const auto read_scaled = rest_pose(scaled, 2).value();
    // The builder calls the first three values of a record scale and the next three rotation. The
    // rest pose reads the same values as rotation and translation and leaves the scale at 4096,
    // which is 1.0.
    EXPECT_EQ(read_scaled[1].rotation, gte::AngleTriple::of(1, 2, 3));
    EXPECT_EQ(read_scaled[1].translation, (gte::Vec3{-4, 5, -6}));
    EXPECT_EQ(read_scaled[1].scale, (gte::Vec3{4096, 4096, 4096}));

    // A lone root works even though its only slot points at the end of the section, because there
    // is no record to read.
    EXPECT_EQ(rest_pose(Bytes{4, 0, 0, 0}, 1).value(), std::vector<model::BonePose>(1));
    EXPECT_EQ(error_of(rest_pose(sections.animation, 0)), "skeleton has no bones");
    EXPECT_EQ(error_of(rest_pose(Bytes{4, 0, 0}, 2)), "truncated word at 0x0");
    // Three slots (12 bytes), animation 0's header, two records of 12 bytes.
    EXPECT_TRUE(rest_pose(sections.animation.first(12 + 2 + 24), 3));
    // One byte fewer than the 38 that just suffice cuts the last record, which must be an error
    // and not a shortened pose.
    EXPECT_EQ(error_of(rest_pose(sections.animation.first(12 + 2 + 23), 3)),
              "rest pose extends past the animation table");
    // The slot holds 0xfffffffe. Adding the two header bytes in 32 bits would wrap to 0, so the
    // end has to be worked out without letting a huge offset look like a small one.
    EXPECT_EQ(error_of(rest_pose(Bytes{0xfe, 0xff, 0xff, 0xff}, 2)), "rest pose extends past the animation table");
}

// Runs a test creature of the given type through the real steps, from executable row to loaded
// model. The texture archive gets index + 1 records with only the last one filled, so a wrong
// record number does not find the texture.
Result<CreatureModel> load(std::uint16_t index, TexturePlacement placement = kPlacement) {
    const test::TestCreature creature = test::test_creature(index, "A");
    CreatureType type = read_row(creature.row).value();
    return load_model(type, creature.mmd, test::build_alltim(index + 1u, {{index, creature.tim}}), placement);
}

// The texture goes where the placement says, the model's references follow
// it, and the texture sampled through a triangle is the TIM's.
TEST(LoadModel, TextureAndReferences) {
    const test::TestCreature creature = test::test_creature(2, "A");
    const CreatureModel model = load(2).value();
    const auto mesh = posed_mesh(model).value();
    ASSERT_EQ(mesh.triangles.size(), 3u);
    // The authored texture coordinates have been moved by the placement: v is the high byte, so
    // 0x1204 is u = 4, v = 18, which is TIM row 2 plus the 16 rows of kPlacement. The sampled
    // colour for it is palette entry (4 + 2) & 15 = 6.
    for (const model::MeshTriangle& t : mesh.triangles) {
        EXPECT_EQ(t.clut, kPlacement.clut());
        EXPECT_EQ(t.texture_page, kPlacement.page());
        EXPECT_EQ(t.uvs, (std::array<std::uint16_t, 3>{0x1204, 0x1208, 0x1604}));
        for (std::size_t c = 0; c < 3; ++c) {
            const std::uint32_t u = t.uvs[c] & 0xff, v = t.uvs[c] >> 8;
            const std::uint16_t texel = vram::sample_texel(model.vram, t.texture_page, t.clut, u, v).value();
            // The authored UV names TIM pixel (u, v - 16).
            EXPECT_EQ(texel, creature.clut[(u + v - 16) & 15]) << c;
        }
    }
    EXPECT_EQ(model.player.texture_origin.x, 512);
    EXPECT_EQ(model.player.texture_origin.y, 272);
    EXPECT_EQ(model.skeleton.size(), 3u);
    EXPECT_EQ(model.player.poses.size(), 3u);
    // Loading alone does not start an animation; the player stays in this state until
    // place_and_idle is called.
    EXPECT_EQ(model.player.state, anim::kStateIdle);
}

TEST(LoadModel, PlacementsAndTypes) {
    // The expected origins fit (page - 16) * 64 across and 256 plus the v offset down, kept in 16
    // bits. Page 5 gives -11 * 64 = -704, stored as 64832, and page 0x1f with offset 200 gives
    // (960, 456). The u offset of 3 leaves the origin unchanged.
    const struct {
        std::uint16_t index;
        TexturePlacement placement;
        std::uint16_t origin_x, origin_y;
        std::int32_t root_scale;
        std::optional<std::uint16_t> extra;
    } cases[] = {
        {0, kPlacement, 512, 272, 4096, std::nullopt},
        {9, TexturePlacement::of(0x0005, 0x7a00, 3, 0), 64832, 256, 4096, 30},
        {21, TexturePlacement::of(0x001f, 0x7a00, 0, 200), 960, 456, 4096, 40},
        {69, kPlacement, 512, 272, 4096, 16},
        {113, kPlacement, 512, 272, 6144, std::nullopt},
        {127, kPlacement, 512, 272, 4096, 44},
        {143, kPlacement, 512, 272, 4096, 40},
    };
    for (const auto& c : cases) {
        const CreatureModel model = load(c.index, c.placement).value();
        EXPECT_EQ(model.player.texture_origin.x, c.origin_x) << c.index;
        EXPECT_EQ(model.player.texture_origin.y, c.origin_y) << c.index;
        // Type 113 starts at 6144, one and a half times the usual 4096. The scale sits on the root
        // pose only, so bone 1 must still read 4096.
        EXPECT_EQ(model.player.poses[0].scale, (gte::Vec3{c.root_scale, c.root_scale, c.root_scale})) << c.index;
        EXPECT_EQ(model.player.poses[1].scale, (gte::Vec3{4096, 4096, 4096})) << c.index;
        EXPECT_EQ(model.type_extra, c.extra) << c.index;
    }
}

TEST(LoadModel, Refusals) {
    const test::TestCreature creature = test::test_creature(2, "A");
    const CreatureType type = read_row(creature.row).value();
    const Bytes alltim = test::build_alltim(3, {{2, creature.tim}});
    Bytes short_alltim = alltim;
    // Type 2 has the last of the three records, so dropping one byte leaves it incomplete.
    short_alltim.pop_back();
    Bytes bad_mmd = creature.mmd;
    // Changes the TMD offset from 8 to 3, which split_mmd refuses.
    bad_mmd[0] = 3;
    CreatureType boneless = type;
    boneless.skeleton.clear();
    // The type and the model file are held by reference and must outlive the table, so they are
    // the locals above; the archives are partly built in the rows and are held by value. The first
    // row has two faults, and its message shows that the texture record is checked before the
    // model file. The texture row asks for x = 960 + 250 = 1210.
    const struct {
        const char* what;
        const CreatureType& type;
        const Bytes& mmd;
        Bytes alltim;
        TexturePlacement placement;
        const char* message;
    } cases[] = {
        {"record past the file, before anything else", type, bad_mmd, short_alltim, kPlacement,
         "ALLTIM.TIM has no record for this type"},
        {"record empty", type, creature.mmd, test::build_alltim(3, {}), kPlacement, "not a TIM header"},
        {"texture beyond VRAM", type, creature.mmd, alltim, TexturePlacement::of(0x000f, 0x7a00, 250, 0),
         "VRAM upload 4x8 at (1210,0) exceeds 1024x512"},
        {"bad MMD", type, bad_mmd, alltim, kPlacement, "invalid MMD section offsets 3, "},
        {"no bones", boneless, creature.mmd, alltim, kPlacement, "skeleton has no bones"},
    };
    for (const auto& c : cases) {
        const std::string message = error_of(load_model(c.type, c.mmd, c.alltim, c.placement));
        // Compares the beginning of the message only, because the one for the bad MMD goes on with
        // the animation offset.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
    }
}

TEST(CreatureModel, PlaceAndBones) {
    CreatureModel model = load(0).value();
    ASSERT_TRUE(place_and_idle(model, {100, -5, 300}, 1024));
    // Placing moves the player from idle to playing animation 0 and writes the position and the
    // heading into the root pose.
    EXPECT_EQ(model.player.state, anim::kStatePlaying);
    EXPECT_EQ(model.player.animation, 0);
    EXPECT_EQ(model.player.poses[0].translation, (gte::Vec3{100, -5, 300}));
    EXPECT_EQ(model.player.poses[0].rotation.y(), 1024);
    // The accumulator holds the root position with 15 fraction bits, so it must be set together
    // with the pose: 100 becomes 3276800.
    EXPECT_EQ(model.player.root_accum, (std::array<std::int32_t, 3>{100 << 15, -5 * 32768, 300 << 15}));
    // Turned a quarter about y, bone 2's (50, 0, 0) from bone 1 points to -z.
    const model::Vec3d bone2 = bone_position(model, 2).value();
    EXPECT_NEAR(bone2[0], 100, 1e-9);
    EXPECT_NEAR(bone2[1], -105, 1e-9);
    EXPECT_NEAR(bone2[2], 250, 1e-9);
    // The model has bones 0 to 2, so 3 is the first index that must be refused.
    EXPECT_EQ(error_of(bone_position(model, 3)), "no bone 3");

    // A creature whose animation 0 is an empty slot.
    const test::TestCreature creature = test::test_creature(0, "A");
    const std::uint32_t a = bytes::le32(creature.mmd.data() + 4);
    // Takes the TMD out of the finished file, from the end of the 8-byte header to the animation
    // section, so that it can be joined to another animation table.
    const Bytes tmd(creature.mmd.begin() + 8, creature.mmd.begin() + a);
    const test::Animation one_frame{.records = std::vector<test::BoneRecord>(2), .stream = test::stream_end()};
    // Slot 0 is empty and slot 1 holds a usable animation. Loading must still succeed; the missing
    // animation is reported only when the creature is placed.
    const Bytes mmd = test::build_mmd(tmd, test::build_anim_section({.animations = {std::nullopt, one_frame}}));
    CreatureModel still =
        load_model(read_row(creature.row).value(), mmd, test::build_alltim(1, {{0, creature.tim}}), kPlacement).value();
    EXPECT_EQ(error_of(place_and_idle(still, {0, 0, 0}, 0)), "type has no animation 0");
}

// The whole road: the test disc's boot executable, its type table and the
// creature's MMD and ALLTIM record, read from the disc image; then 100 frames
// of animation 0 and the posed mesh against the bone positions worked out by
// hand.
TEST(CreatureModel, EndToEndFromTheTestDisc) {
    // The test disc with the plain test creature as its VELK (its own VELK
    // has the field's animations).
    test::DiscBuilder builder = test::test_disc_builder();
    // The old file goes first, since the new one takes the same path.
    builder.remove_file(std::string(test::kTestDiscCreatureMmd));
    builder.add_file(std::string(test::kTestDiscCreatureMmd),
                     test::test_creature(test::kTestDiscCreatureType, std::string(test::kTestDiscCreatureName)).mmd);
    const test::BuiltDisc disc = builder.build();
    auto image = disc.open().value();
    const disc::DiscIndex index = disc::build_index(image).value();
    const Bytes exe = disc::read_file(image, index, exe::kBootPath).value();
    const auto rows = map_table::load_named(exe).value();
    // The lower-case name must find the row of the disc's VELK, and the row then leads to the path
    // of its model file.
    const CreatureType type = map_table::lookup_name(rows, "velk").value();
    EXPECT_EQ(type.index, test::kTestDiscCreatureType);
    EXPECT_EQ(mmd_path(type), test::kTestDiscCreatureMmd);
    const Bytes mmd = disc::read_file(image, index, mmd_path(type)).value();
    const Bytes alltim = disc::read_file(image, index, kAlltimPath).value();

    CreatureModel model = load_model(type, mmd, alltim, kPlacement).value();
    ASSERT_TRUE(place_and_idle(model, {1000, 0, 2000}, 1024));
    std::size_t copies = 0;
    // advance_frame moves the player but leaves the video memory alone: it only reports the
    // copies, and the caller has to carry them out on the model's VRAM. The six values are the
    // source position, the size and the destination position.
    for (int frame = 0; frame < 100; ++frame) {
        const auto events = anim::advance_frame(model.player).value();
        for (const anim::AnimEvent& e : events) {
            ASSERT_EQ(e.kind, anim::kEventVramCopy);
            ASSERT_TRUE(vram::move_rect(model.vram, {e.values[0], e.values[1]}, {e.values[2], e.values[3]},
                                        {e.values[4], e.values[5]}));
            ++copies;
        }
    }
    // 100 calls give 99 copies, in step with the 99 frames of motion used for the positions below.
    EXPECT_EQ(copies, 99u);
    EXPECT_EQ(model.player.state, anim::kStatePlaying);
    // The texture origin's pixel was copied two pixels to its right.
    EXPECT_EQ(model.vram.pixel(514, 272), model.vram.pixel(512, 272));

    // 99 frames of motion: the root walked 297 along its heading (+x), and
    // bone 1 turned a quarter, so with the root's quarter it faces -x.
    const std::array<model::Vec3d, 3> expected = {
        model::Vec3d{1000 + test::kTestCreatureStride, 0, 2000},
        model::Vec3d{1000 + test::kTestCreatureStride, -100, 2000},
        model::Vec3d{1000 + test::kTestCreatureStride - 50, -100, 2000},
    };
    // Posed after the loop, so it shows the last frame. By then bone 2 has x = 1000 + 297 - 50 =
    // 1247, and the mesh has to agree with bone_position.
    const model::PosedMesh mesh = posed_mesh(model).value();
    ASSERT_EQ(mesh.triangles.size(), 3u);
    EXPECT_TRUE(mesh.unused_objects.empty());
    for (std::size_t b = 0; b < 3; ++b) {
        const model::Vec3d at = bone_position(model, b).value();
        // The three objects hang on the three bones in order, so triangle b belongs to bone b. Its
        // corner 0 is the object's origin and must coincide with the bone's position.
        const model::MeshTriangle& t = mesh.triangles[b];
        EXPECT_EQ(t.bone, b);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_NEAR(at[i], expected[b][i], 1e-6) << "bone " << b << " axis " << i;
            EXPECT_NEAR(t.positions[0][i], expected[b][i], 1e-3) << "bone " << b << " axis " << i;
        }
    }
    // Bone 2 faces -x: its object's (10, 0, 0) corner lies 10 further along
    // -x; the root's quarter about y takes that corner to (0, 0, -10).
    EXPECT_NEAR(mesh.triangles[2].positions[1][0], expected[2][0] - 10, 1e-3);
    // The root has only its own quarter turn, so the same corner lies at z = 2000 - 10 = 1990.
    EXPECT_NEAR(mesh.triangles[0].positions[1][2], expected[0][2] - 10, 1e-3);
}

}  // namespace
}  // namespace kq::zendrak
