/*
 * Looks a path up in the disc index and reads its extent whole, adding the path to a read failure
 * but passing a lookup failure on unchanged.
 */
#include "game/main/disc_files.hpp"

#include <string>

namespace kq::main {

Result<std::vector<std::uint8_t>> read_disc_file(disc::DiscImage& image, const disc::DiscIndex& index,
                                                 std::string_view path) {
    KQ_TRY(const disc::DiscEntry entry, disc::find_file(index, path));
    auto bytes = disc::read_extent(image, entry.lba, entry.size);
    if (!bytes) return with_message(bytes.error(), fmt::format("{}: {}", path, bytes.error().message));
    return std::move(*bytes);
}

}  // namespace kq::main
