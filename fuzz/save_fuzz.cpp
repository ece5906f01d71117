// Feeds arbitrary bytes to the save reader. A text it accepts must write and
// read back as the same save.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "formats/state/save.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto save = kq::save::from_json(std::span<const std::uint8_t>(data, size));
    if (!save) return 0;
    auto text = kq::save::to_json(*save);
    if (!text) std::abort();
    auto again = kq::save::from_json(*text);
    if (!again || !(*again == *save)) std::abort();
    return 0;
}
