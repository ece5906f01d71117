#pragma once
// Cup records in a map script's section 10, as the tournament reads them: the
// section's 2-byte head, one 4-byte entry a cup naming its record, then each
// record (a u16 value at +2, the offsets of a 5-byte block at +6, of two kind
// lists at +10 and +14 and of the entrant list at +18) with its block and
// lists. A list is 2 bytes, then its ids, then 0xff.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/script_builder.hpp"

namespace kq::test {

struct CupSpec {
    std::uint16_t value = 0;
    std::array<std::uint8_t, 5> block{};  // required, threshold, rule, and two bytes not read
    Bytes kinds_a;
    Bytes kinds_b;
    std::optional<Bytes> entrants;  // none: the entrant list starts with 0xff
};

// Appends section 10 with `cups` (cup k is entry k) to the builder.
ScriptBuilder& cup_section(ScriptBuilder& b, const std::vector<CupSpec>& cups);

// Appends section 11 with the byte list `ids`.
ScriptBuilder& extra_section(ScriptBuilder& b, const Bytes& ids);

}  // namespace kq::test
