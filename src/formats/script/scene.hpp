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
