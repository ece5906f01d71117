#pragma once
// Disc image files for the start-up tests: a usable synthetic disc (its boot
// executable registered with the test programs), and discs that fail.

#include <filesystem>
#include <string>

#include "support/disc_builder.hpp"
#include "support/exe_builder.hpp"
#include "support/temp_dir.hpp"

namespace kq::test {

// A raw disc whose boot executable the test programs accept.
inline std::filesystem::path write_usable_disc(const TempDir& dir, const std::string& name) {
    DiscBuilder disc;
    install_boot_exe(disc, ExeBuilder().build());
    return dir.write(name, disc.build().image);
}

// A raw disc with an ISO volume but no boot executable.
inline std::filesystem::path write_disc_without_boot_exe(const TempDir& dir, const std::string& name) {
    DiscBuilder disc;
    disc.add_file("/OTHER.BIN", Bytes(100, 1));
    return dir.write(name, disc.build().image);
}

// A raw disc whose boot executable nobody registered (another game).
inline std::filesystem::path write_unknown_disc(const TempDir& dir, const std::string& name) {
    DiscBuilder disc;
    ExeBuilder exe;
    exe.put_u32(0x80100000, 0xdeadbeef);
    disc.add_file("/ZEVA_481.37", exe.build());
    return dir.write(name, disc.build().image);
}

// A plain ISO image of 2048-byte sectors.
inline std::filesystem::path write_plain_iso(const TempDir& dir, const std::string& name) {
    return dir.write(name, Bytes(2048 * 40, 0));
}

inline constexpr const char* kShapeMessage =
    "expected a raw single-track MODE2/2352 BIN, not a CUE, CHD or 2048-byte ISO";

inline std::string not_the_game_message(const std::filesystem::path& path) {
    return path.string() +
           " is not Zendrak World for the PlayStation, European release (ZEVA-48137). Other regions and other "
           "games do not work.";
}

}  // namespace kq::test
