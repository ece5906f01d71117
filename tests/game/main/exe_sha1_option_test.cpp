// The build option KQ_EUROPEAN_EXE_SHA1: the configuration checks its shape,
// and a kq-game built with a digest accepts the executable of that digest
// and no other, even one that holds the same tables.
#include <gtest/gtest.h>

#include "formats/psx/exe.hpp"
#include "game/main/run_program.hpp"
#include "game/main/startup_discs.hpp"
#include "support/temp_dir.hpp"
#include "support/test_disc.hpp"

namespace kq::main {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::TempDir;

// The text with every run of white space made one space (CMake wraps its
// messages).
std::string words(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (!space)
            out += c;
        else if (!out.empty() && out.back() != ' ')
            out += ' ';
    }
    return out;
}

// A configuration of the project in `build`, with the parent build's
// compiler, launcher and build type; both output streams.
Ran configure(const fs::path& build, const std::string& options) {
    std::string command = quoted(KQ_CMAKE_COMMAND) + " -S " + quoted(KQ_SOURCE_DIR) + " -B " + quoted(build) + " -G " +
                          quoted(KQ_CMAKE_GENERATOR) + " -DCMAKE_CXX_COMPILER=" + quoted(KQ_CXX_COMPILER) +
                          " -DCMAKE_BUILD_TYPE=" + quoted(KQ_BUILD_TYPE);
    if (!std::string_view(KQ_CXX_LAUNCHER).empty()) {
        command += " -DCMAKE_CXX_COMPILER_LAUNCHER=" + quoted(KQ_CXX_LAUNCHER);
    }
    return run_shell(command + " -DKQ_BUILD_TESTS=OFF -DKQ_BUILD_BENCH=OFF " + options + " 2>&1");
}

TEST(EuropeanExeSha1Option, AMalformedValueStopsTheConfiguration) {
    const TempDir dir("sha1-option");
    const std::string hex = "0123456789abcdef0123456789abcdef01234567";
    const std::string values[] = {
        "0123abcd",                                  // too short
        hex + "8",                                   // 41 digits
        "0123456789ABCDEF0123456789ABCDEF01234567",  // upper case
        hex.substr(0, 39) + "g",                     // not hexadecimal
        hex.substr(0, 20) + " " + hex.substr(21),    // a space inside
    };
    for (const std::string& value : values) {
        const Ran ran = configure(dir / "build", "-DKQ_EUROPEAN_EXE_SHA1=" + main::quoted(value));
        EXPECT_NE(ran.code, 0) << value;
        EXPECT_NE(words(ran.out).find(words("KQ_EUROPEAN_EXE_SHA1 must be the SHA-1 of /ZEVA_481.37 as 40 lower-case "
                                            "hexadecimal digits (or empty), not \"" +
                                            value + "\"")),
                  std::string::npos)
            << ran.out;
    }
}

TEST(EuropeanExeSha1Option, AProgramBuiltWithTheDigestAcceptsOnlyThatExecutable) {
    const Bytes exe = test::test_disc_boot_exe();
    const std::string digest = exe::sha1_hex(exe).value();
    // Kept between runs, so that a later run builds only what changed.
    const fs::path build = KQ_DIGEST_BUILD_DIR;
    const Ran configured = configure(build, "-DKQ_EUROPEAN_EXE_SHA1=" + digest);
    ASSERT_EQ(configured.code, 0) << configured.out;
    const Ran built = run_shell(quoted(KQ_CMAKE_COMMAND) + " --build " + quoted(build) + " --target kq-game -j 4 2>&1");
    ASSERT_EQ(built.code, 0) << built.out;
    const fs::path program = build / "bin" / "kq-game";

    // The test disc, and a copy whose executable differs in one byte that no
    // table holds: its tables are the same.
    TempDir dir("sha1-build");
    dir.write("test-disc.bin", test::build_test_disc());
    Bytes changed = exe;
    changed[exe::kHeaderSize] ^= 1;
    ASSERT_TRUE(exe::check_layout_tables(changed, exe::kEuropeanLayout));
    test::DiscBuilder other = test::test_disc_builder();
    other.remove_file(std::string(exe::kBootPath)).add_file(std::string(exe::kBootPath), changed);
    dir.write("changed.bin", other.build().image);
    const std::string test_disc =
        "--config " + quoted(dir.write("test.toml", std::string_view("disc_image = \"test-disc.bin\"\n")));
    const std::string changed_disc =
        "--config " + quoted(dir.write("changed.toml", std::string_view("disc_image = \"changed.bin\"\n")));

    // Accepted by its digest: no line about its tables.
    const Ran accepted = run_program(program, test_disc + " --map-id 15 --smoke 3", dir.path(), "offscreen");
    EXPECT_EQ(accepted.code, 0);
    EXPECT_EQ(accepted.out,
              "Map ID 15 -> /MAP/MAP2/TEST.MAP\n"
              "Zendrak World on the kq engine • /MAP/MAP2/TEST.MAP static background / palette 0 • Esc: exit\n");
    const Ran refused = run_program(program, changed_disc + " --map-id 15 --smoke 3", dir.path(), "offscreen");
    EXPECT_EQ(refused.code, 1);
    EXPECT_EQ(refused.out, "kq-game: executable SHA-1 " + exe::sha1_hex(changed).value() +
                               " has no established table layout (Europe only)\n");

    // A visible run's disc check: the original passes on to the mode (whose
    // file is missing), the copy is another game.
    const Ran visible = run_program(program, test_disc + " --tim /ETCNA/NONE.TIM", dir.path());
    EXPECT_EQ(visible.code, 1);
    EXPECT_EQ(visible.out, "kq-game: disc file /ETCNA/NONE.TIM not found\n");
    const Ran other_game = run_program(program, changed_disc + " --tim /ETCNA/NONE.TIM", dir.path());
    EXPECT_EQ(other_game.code, 1);
    EXPECT_EQ(other_game.out, "kq-game: " + test::not_the_game_message(dir / "changed.bin") +
                                  " (cannot show a message box: no display is open)\n");
}

}  // namespace
}  // namespace kq::main
