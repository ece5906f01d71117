// The boot executables the shipped program accepts: only the European release.
#include "formats/psx/exe.hpp"

namespace kq::exe {

std::span<const ExeLayout> known_layouts() {
    static constexpr ExeLayout kKnown[] = {kEuropeanLayout};
    return kKnown;
}

}  // namespace kq::exe
