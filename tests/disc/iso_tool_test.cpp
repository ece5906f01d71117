// Reads an ISO 9660 volume made by a real tool (xorriso), wrapped into raw
// MODE2/2352 sectors.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>

#include "disc/index.hpp"
#include "support/disc_builder.hpp"

namespace kq::disc {
namespace {

namespace fs = std::filesystem;

// Asks the shell through `command -v`, which exits with 0 only when the name resolves to something
// it can run. The name goes into the command unquoted, so it has to be a plain word.
bool have_tool(const char* name) {
    const std::string cmd = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
}

TEST(DiscIndexWithIsoTool, ListsExactlyTheToolsFiles) {
    if (!have_tool("xorriso")) GTEST_SKIP() << "xorriso is not installed (scripts/install-deps.sh installs it)";
    // The process id keeps test runs that overlap in separate directories. A failed ASSERT returns
    // before the cleanup at the end, so leftovers under the same id are cleared first.
    const fs::path root = fs::temp_directory_path() / ("kq-iso-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path tree = root / "tree";
    // The map keeps its keys sorted, and the index is later compared with that order. The sizes
    // probe the 2048-byte data blocks: none, exactly one, and 4097 for two full blocks plus one
    // byte.
    std::map<std::string, test::Bytes> files = {
        {"/SYSTEM.CNF", test::Bytes(68, 'S')},
        {"/ZEVA_481.37", test::Bytes(10000, 'E')},
        {"/CHDAT/ALLTIM.TIM", test::Bytes(4097, 'T')},
        {"/CHDAT/MMD0/CR00.MMD", test::Bytes(2048, 'M')},
        {"/SOUND/EMPTY.VH", test::Bytes()},
    };
    for (auto& [path, bytes] : files) {
        // Writes through the reference, so the map holds the final content for the comparison
        // below. The cast keeps the low eight bits: 'S' (83) gives 83, 114, 145 and so on.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(bytes[i] + i * 31);
        // Without its leading slash the path is relative; joining an absolute path would discard
        // `tree`.
        const fs::path p = tree / path.substr(1);
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the data is on file before
        // xorriso reads it.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const fs::path iso = root / "disc.iso";
    const std::string cmd =
        "xorriso -as mkisofs -quiet -V KQTOOL -o '" + iso.string() + "' '" + tree.string() + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;

    std::ifstream in(iso, std::ios::binary);
    test::Bytes iso_bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto image = test::open_bytes(test::wrap_iso_sectors(iso_bytes));
    ASSERT_TRUE(image) << image.error().message;
    auto index = build_index(*image);
    ASSERT_TRUE(index) << index.error().message;
    EXPECT_EQ(index->volume_id, "KQTOOL");

    std::vector<std::string> listed;
    for (const auto& e : index->entries) listed.push_back(e.path);
    std::vector<std::string> expected;
    for (const auto& [path, bytes] : files) expected.push_back(path);
    EXPECT_EQ(listed, expected);
    for (const auto& [path, bytes] : files) {
        auto got = read_file(*image, *index, path);
        ASSERT_TRUE(got) << path << ": " << got.error().message;
        EXPECT_EQ(*got, bytes) << path;
    }
    fs::remove_all(root);
}

}  // namespace
}  // namespace kq::disc
