#pragma once
// The battle's command menu: the command names of the battle overlay.

#include <cstdint>
#include <span>
#include <vector>

#include "base/error.hpp"
#include "formats/psx/exe.hpp"

namespace kq::command_menu {

using Bytes = std::vector<std::uint8_t>;

// BTL_REL.BIN is loaded at this address; its name table lies at kNamesTable.
inline constexpr std::uint32_t kBattleOverlayAddress = 0x80052ae0;
inline constexpr std::uint32_t kNamesTable = 0x8007b454;
inline constexpr std::uint32_t kNameCount = 7;
inline constexpr std::uint64_t kExeNameLimit = 32;

// The 7 names through the table of u32 pointers at `address` of the overlay.
// A pointer into the overlay reads to the first zero byte (or the file's
// end); any other is read in the executable, at most 32 bytes, to the first
// zero byte.
Result<std::vector<Bytes>> read_name_table(const exe::Overlay& overlay, std::uint32_t address, const exe::PsxExe& exe);

// The command names of BTL_REL.BIN (`overlay_bytes`) with the boot executable's bytes.
Result<std::vector<Bytes>> load_names(std::span<const std::uint8_t> overlay_bytes,
                                      std::span<const std::uint8_t> exe_bytes);

}  // namespace kq::command_menu
