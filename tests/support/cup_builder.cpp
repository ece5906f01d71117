/*
 * Writes cup records and id lists into a map script through labels, so that the builder works out
 * the offsets. Labels carry the cup's number, which keeps the records of several cups apart.
 */
#include "support/cup_builder.hpp"

#include <string>

namespace kq::test {

namespace {

void id_list(ScriptBuilder& b, const std::string& name, const Bytes& ids) { b.label(name).u16(0).raw(ids).raw({0xff}); }

}  // namespace

ScriptBuilder& cup_section(ScriptBuilder& b, const std::vector<CupSpec>& cups) {
    // Label names are made unique to the builder's section 10.
    const std::string p = "\x02cup ";
    b.section(10).u16(0);
    // All entries are written before the first record, because the reader finds cup k at a fixed
    // place: with three cups the records start at 2 + 3 x 4 = 14 bytes.
    for (std::size_t k = 0; k < cups.size(); ++k) b.address_of(p + std::to_string(k)).u16(0);
    for (std::size_t k = 0; k < cups.size(); ++k) {
        const std::string n = p + std::to_string(k);
        const CupSpec& c = cups[k];
        b.label(n).u16(0).u16(c.value).u16(0).address_of(n + " block").u16(0);
        b.address_of(n + " a").u16(0).address_of(n + " b").u16(0).address_of(n + " entrants");
        b.label(n + " block").raw({c.block[0], c.block[1], c.block[2], c.block[3], c.block[4]});
        id_list(b, n + " a", c.kinds_a);
        id_list(b, n + " b", c.kinds_b);
        // A cup without entrants and one with an empty list give the same bytes: two zero bytes,
        // then 0xff.
        id_list(b, n + " entrants", c.entrants.value_or(Bytes{}));
    }
    return b;
}

ScriptBuilder& extra_section(ScriptBuilder& b, const Bytes& ids) {
    b.section(11).u16(0).raw(ids).raw({0xff});
    return b;
}

}  // namespace kq::test
