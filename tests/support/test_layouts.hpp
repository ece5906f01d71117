#pragma once
// Test programs accept, besides the European release, the synthetic boot
// executables that tests register here. The shipped program links its own
// table and never sees these rows.

#include <cstdint>
#include <span>

#include "formats/psx/exe.hpp"

namespace kq::test {

// Adds a layout row (the European addresses) for an executable with exactly
// these bytes, and returns it.
exe::ExeLayout register_test_layout(std::span<const std::uint8_t> exe_bytes);

// While one lives, the table of known executables is the shipped program's
// without a built-in digest: the European row alone, which recognises an
// executable by its tables. The registered rows come back at its end.
class OnlyTheEuropeanRow {
public:
    OnlyTheEuropeanRow();
    ~OnlyTheEuropeanRow();
    OnlyTheEuropeanRow(const OnlyTheEuropeanRow&) = delete;
    OnlyTheEuropeanRow& operator=(const OnlyTheEuropeanRow&) = delete;
};

}  // namespace kq::test
