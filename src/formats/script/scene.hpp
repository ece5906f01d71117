#pragma once
// The packed script table /SCN/DG0.SCN: a table of u32 offsets at the start of
// the file (word 0, the offset of script 0, is also the table's size in bytes,
// taken as at most 8192), script i running from word i to word i + 1.

#include <cstdint>

#include "base/bytes.hpp"
#include "base/error.hpp"

namespace kq::scene {

// The bytes of script `index` (a view into `file`). Failures: "DG.SCN is
// shorter than its offset table", "script {} is outside the DG offset table",
// "script {}: bad range 0x{:x}..0x{:x}".
Result<bytes::View> dg_script(bytes::View file, std::uint32_t index);

// The number of scripts: the first index below 2047 whose script cannot be
// cut, or 2047.
std::uint32_t count_dg_scripts(bytes::View file);

}  // namespace kq::scene

#include <array>

namespace kq::scene {

// eye[a_k] + r[a_k] v.x + u[a_k] v.y + f[a_k] v.z for k = 0, 1, 2, with
// rows = (r, u, f) of a camera: a camera-space point back in the world, its
// components picked by the axis numbers (each below 3; larger ones read 2).
std::array<double, 3> project_axes(const std::array<std::array<double, 3>, 3>& rows, const std::array<double, 3>& eye,
                                   const std::array<double, 3>& v, const std::array<std::uint8_t, 3>& axes);

}  // namespace kq::scene
