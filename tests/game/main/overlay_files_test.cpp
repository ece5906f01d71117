/*
 * Checks that overlays are read from fixed places on a disc and that models are loaded from listed
 * files or from within an overlay's bytes. Each test builds its own small disc or byte buffer and
 * gives every piece recognisable content, so a result shows where it was read from. Failures
 * matter as much as successes: an overlay error gains the overlay's name, a listed model passes
 * its error on unchanged, and a battle model that cannot be parsed is simply absent.
 */
#include "game/main/overlay_files.hpp"

#include <gtest/gtest.h>

#include "support/counting_bytes.hpp"
#include "support/disc_builder.hpp"
#include "support/tmd_builder.hpp"

namespace kq::main {
namespace {

using test::Bytes;

// A one-triangle model whose vertices start at `base`, so models can be told apart.
Bytes small_tmd(std::int16_t base) {
    test::TmdParts parts;
    // With base 11 the corners are (11, 0, 0), (0, 11, 0) and (0, 0, 11), so the first vertex's x
    // gives the base back. The packet's indices must stay within the three vertices and the single
    // normal.
    parts.objects.push_back(test::TmdObjectParts{
        .vertices = {{base, 0, 0}, {0, base, 0}, {0, 0, base}},
        .normals = {{0, 0, 4096}},
        .packets = {test::packet(test::TmdPolygon{.mode = 0x20, .vertices = {0, 1, 2}, .normals = {0}})}});
    return test::build_tmd(parts);
}

// The three overlays at their sectors, each also listed under its name.
test::BuiltDisc overlay_disc() {
    // The seeds 1, 2 and 3 give the overlays different contents and are repeated in the reading
    // test; change them together.
    return test::DiscBuilder()
        .add_file("/BTL_REL.BIN", test::counting(kBattleOverlay.length, 1, 13), {.lba = kBattleOverlay.lba})
        .add_file("/EVL_REL.BIN", test::counting(kEvolutionOverlay.length, 2, 13), {.lba = kEvolutionOverlay.lba})
        .add_file("/SHOP_REL.BIN", test::counting(kShopOverlay.length, 3, 13), {.lba = kShopOverlay.lba})
        .build();
}

TEST(OverlayFiles, ReadByTheirFixedPosition) {
    const test::BuiltDisc built = overlay_disc();
    auto image = built.open().value();
    const std::pair<OverlayFile, std::uint8_t> cases[] = {
        {OverlayFile::Battle, 1}, {OverlayFile::Evolution, 2}, {OverlayFile::Shop, 3}};
    for (const auto& [file, seed] : cases) {
        const auto bytes = read_overlay(image, file);
        ASSERT_TRUE(bytes) << bytes.error().message;
        // Equality covers the length as well as the contents, so a read that is too short or too
        // long fails too.
        EXPECT_EQ(*bytes, test::counting(overlay_place(file).length, seed, 13)) << overlay_place(file).name;
    }
}

TEST(OverlayFiles, AFailedReadCarriesTheOverlaysName) {
    // A disc too short for any of the three.
    auto short_image = test::DiscBuilder().add_file("/A.BIN", Bytes(10, 1)).build().open().value();
    const std::pair<OverlayFile, const char*> cases[] = {
        {OverlayFile::Battle, "BTL_REL.BIN: ISO extent outside disc image"},
        {OverlayFile::Evolution, "EVL_REL.BIN: ISO extent outside disc image"},
        {OverlayFile::Shop, "SHOP_REL.BIN: ISO extent outside disc image"},
    };
    for (const auto& [file, message] : cases) {
        const auto bytes = read_overlay(short_image, file);
        ASSERT_FALSE(bytes);
        EXPECT_EQ(bytes.error().message, message);
    }

    // A damaged sector inside the battle overlay: the sector's own message.
    test::BuiltDisc built = overlay_disc();
    // The damage is done before open() and lies 40 sectors into the overlay, so the read has to
    // fail partway and not at its start.
    built.set_mode(kBattleOverlay.lba + 40, 1);
    auto image = built.open().value();
    // Reading the same extent directly gives the error without a name, from which the expected
    // texts below are built.
    const auto direct = disc::read_extent(image, kBattleOverlay.lba, kBattleOverlay.length);
    ASSERT_FALSE(direct);
    const auto bytes = read_overlay(image, OverlayFile::Battle);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error().message, "BTL_REL.BIN: " + direct.error().message);
    // Adding the name changes only the message; the error's kind must survive for callers that
    // branch on it.
    EXPECT_EQ(bytes.error().kind, direct.error().kind);
    EXPECT_EQ(btl_rel_error(direct.error()), bytes.error().message);
    EXPECT_EQ(shop_rel_error(direct.error()), "SHOP_REL.BIN: " + direct.error().message);
    EXPECT_EQ(evl_rel_error(direct.error()), "EVL_REL.BIN: " + direct.error().message);
}

TEST(ListedTmd, ReadsAndParsesEachRowPassingFailuresOn) {
    const Bytes garbage(40, 0xee);
    // Only rows 0 and 2 of the list have a file on this disc. Row 1 therefore fails in the lookup
    // and row 2 in the parser.
    const test::BuiltDisc built =
        test::DiscBuilder().add_file("/ETCNA/DOSYA.TMD", small_tmd(11)).add_file("/ETCNA/T_YAMA.TMD", garbage).build();
    auto image = built.open().value();
    const auto index = disc::build_index(image).value();

    const auto dosya = load_listed_tmd(image, index, 0);
    ASSERT_TRUE(dosya) << dosya.error().message;
    ASSERT_EQ(dosya->objects.size(), 1u);
    EXPECT_EQ(dosya->objects[0].vertices[0].x, 11);

    const auto hako = load_listed_tmd(image, index, 1);
    ASSERT_FALSE(hako);
    EXPECT_EQ(hako.error().message, "disc file /ETCNA/HAKO.TMD not found");
    const auto yama = load_listed_tmd(image, index, 2);
    ASSERT_FALSE(yama);
    // The parser's own message comes through with no file name added.
    EXPECT_EQ(yama.error().message, model::parse_tmd(garbage).error().message);
    EXPECT_FALSE(load_listed_tmd(image, index, 3));
}

TEST(BattleModels, EachModelIsPresentOrAbsentOnItsOwn) {
    // Models at 3360, 7512 and 8736; garbage at 100; the overlay ends before 10312.
    Bytes overlay(10000, 0xee);
    // The bases follow the order of kBattleModelOffsets, not that of the bytes: slot 0 is at 7512,
    // slot 1 at 8736 and slot 2 at 3360, so slot i must show i + 1.
    const std::pair<std::size_t, std::int16_t> placed[] = {{3360, 3}, {7512, 1}, {8736, 2}};
    for (const auto& [offset, base] : placed) {
        const Bytes tmd = small_tmd(base);
        std::copy(tmd.begin(), tmd.end(), overlay.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    const auto models = load_battle_models(kBattleModelOffsets, overlay);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(models[i]) << i;
        EXPECT_EQ(models[i]->objects.at(0).vertices.at(0).x, static_cast<std::int16_t>(i + 1)) << i;
    }
    EXPECT_FALSE(models[3]);

    // 10001 lies one past the size, where an unsigned "size minus offset" would wrap to a huge
    // length. The good offset comes last to show that three absent models do not end the loading.
    const std::array<std::uint64_t, 4> odd = {100, 10000, 10001, 3360};
    const auto others = load_battle_models(odd, overlay);
    EXPECT_FALSE(others[0]);  // no TMD there
    EXPECT_FALSE(others[1]);  // at the end: nothing to parse
    EXPECT_FALSE(others[2]);  // past the end
    EXPECT_TRUE(others[3]);
}

}  // namespace
}  // namespace kq::main
