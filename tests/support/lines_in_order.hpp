#pragma once
// Whether trace lines were printed in a given order, for the tests that read
// a run's output.

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kq::test {

// True when each of `lines` appears in `out` after the one before it (other
// lines may come between them); else the first line missing, with `out`.
inline ::testing::AssertionResult in_order(const std::string& out, const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : lines) {
        const std::size_t found = out.find(line, at);
        if (found == std::string::npos)
            return ::testing::AssertionFailure() << "missing, or out of order: " << line << "\nin:\n" << out;
        at = found + line.size();
    }
    return ::testing::AssertionSuccess();
}

}  // namespace kq::test
