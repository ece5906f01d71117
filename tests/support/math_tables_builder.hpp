#pragma once
// Synthetic arctangent and square-root tables shaped like the console's
// (atan[i] = the angle of tangent i / 1024 in 4096ths of a turn, atan[1024] =
// 512; sqrt[i] = the integer square root of i), for tests of the table math,
// and a writer that places them in a boot executable at their addresses.

#include "formats/psx/vecmath.hpp"
#include "support/exe_builder.hpp"

namespace kq::test {

vecmath::MathTables synthetic_math_tables();

// Writes `tables` at the arctangent and square-root table addresses.
ExeBuilder& put_math_tables(ExeBuilder& exe, const vecmath::MathTables& tables);

}  // namespace kq::test
