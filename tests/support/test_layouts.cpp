// The table of known boot executables for test programs: the European row
// (without a digest, as the shipped program is built by default) and the rows
// that tests register for their synthetic executables.
#include "support/test_layouts.hpp"

#include <deque>
#include <string>
#include <vector>

namespace kq {
namespace {

struct Registry {
    std::deque<std::string> digests;  // stable storage for the rows' views
    std::vector<exe::ExeLayout> rows{exe::kEuropeanLayout};
    int european_only = 0;  // live OnlyTheEuropeanRow guards
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

std::span<const exe::ExeLayout> exe::known_layouts() {
    const Registry& r = registry();
    if (r.european_only > 0) return std::span(r.rows).first(1);
    return r.rows;
}

namespace test {

exe::ExeLayout register_test_layout(std::span<const std::uint8_t> exe_bytes) {
    Registry& r = registry();
    const std::string digest = exe::sha1_hex(exe_bytes).value();
    for (const auto& row : r.rows) {
        if (row.sha1 == digest) return row;
    }
    r.digests.push_back(digest);
    exe::ExeLayout row = exe::kEuropeanLayout;
    row.label = "synthetic test executable";
    row.sha1 = r.digests.back();
    r.rows.push_back(row);
    return row;
}

OnlyTheEuropeanRow::OnlyTheEuropeanRow() { ++registry().european_only; }
OnlyTheEuropeanRow::~OnlyTheEuropeanRow() { --registry().european_only; }

}  // namespace test
}  // namespace kq
