// The boot executables the shipped program accepts: only the European release.
#include "formats/psx/exe.hpp"

// The build's digest of the European /ZEVA_481.37 (the CMake option
// KQ_EUROPEAN_EXE_SHA1, checked when the build is configured): with one, only
// a file of that digest is accepted; without one, a file is recognised by the
// tables at the European addresses.
#ifndef KQ_EUROPEAN_EXE_SHA1
#define KQ_EUROPEAN_EXE_SHA1 ""
#endif

namespace kq::exe {

namespace {

constexpr std::string_view kEuropeanBootExeSha1 = KQ_EUROPEAN_EXE_SHA1;
static_assert(kEuropeanBootExeSha1.empty() || kEuropeanBootExeSha1.size() == 40,
              "KQ_EUROPEAN_EXE_SHA1 is 40 hexadecimal digits or empty");

constexpr ExeLayout european_row() {
    ExeLayout row = kEuropeanLayout;
    row.sha1 = kEuropeanBootExeSha1;
    return row;
}

}  // namespace

std::span<const ExeLayout> known_layouts() {
    static constexpr ExeLayout kKnown[] = {european_row()};
    return kKnown;
}

}  // namespace kq::exe
