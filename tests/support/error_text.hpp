#pragma once
// A failed result's message, or "ok", for comparing outcomes in tests.

#include <string>

namespace kq::test {

// Works for any kq::Result<T> or Status.
std::string error_of(const auto& result) { return result ? std::string("ok") : result.error().message; }

}  // namespace kq::test
