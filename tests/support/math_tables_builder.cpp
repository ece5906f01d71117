/*
 * Computes the arctangent and square-root tables from floating-point formulas and stores them in a
 * boot executable, so tests need no console data.
 */
#include "support/math_tables_builder.hpp"

#include <cmath>
#include <numbers>

namespace kq::test {

vecmath::MathTables synthetic_math_tables() {
    vecmath::MathTables t;
    for (std::size_t i = 0; i < t.atan.size(); ++i)
        t.atan[i] = static_cast<std::int16_t>(
            std::lround(std::atan(static_cast<double>(i) / 1024.0) * 2048.0 / std::numbers::pi));
    // The cast drops the fraction: entry 8 holds 2, entry 9 holds 3.
    for (std::size_t i = 0; i < t.sqrt.size(); ++i)
        t.sqrt[i] = static_cast<std::uint8_t>(std::sqrt(static_cast<double>(i)));
    return t;
}

ExeBuilder& put_math_tables(ExeBuilder& exe, const vecmath::MathTables& tables) {
    for (std::size_t i = 0; i < tables.atan.size(); ++i)
        exe.put_i16(static_cast<std::uint32_t>(vecmath::kAtanTableAddress + 2 * i), tables.atan[i]);
    exe.put(vecmath::kSqrtTableAddress, tables.sqrt);
    return exe;
}

}  // namespace kq::test
