/*
 * Looks up a load address in the overlay image through the exe helper and replaces its failure
 * with an error naming address and length.
 */
#include "formats/tournament/std_rel.hpp"

#include "formats/psx/exe.hpp"

namespace kq::std_rel {

Result<std::span<const std::uint8_t>> range(std::span<const std::uint8_t> file, std::uint32_t address,
                                            std::uint64_t n) {
    const auto bytes = exe::overlay_address_range({.load_address = kLoadAddress, .bytes = file}, address, n);
    if (!bytes) return invalid_data("0x{:08x}+{} is past STD_REL.BIN", address, n);
    return *bytes;
}

}  // namespace kq::std_rel
