#pragma once
// Save records for tests: one with every field set to a distinct value, and
// ones with every number at the bottom or the top of its type.

#include <string>

#include "formats/state/save.hpp"

namespace kq::test {

// Every saved field set, no two neighbours alike; names "AB" and a partner
// name with bytes 0, 127, 128 and 255; two battle records; a tamer path.
save::Save populated_save();

// Every saved number at the minimum (or, with `top`, the maximum) of its
// type, flags true with `top`, optional values present.
save::Save bounded_save(bool top);

// The save's JSON text (empty, with a test failure, when it cannot be written).
std::string save_text(const save::Save& s);

}  // namespace kq::test
