#pragma once
// What the field's training orders read of the fixed data set.

#include "formats/state/needs.hpp"
#include "formats/state/training.hpp"

namespace kq::world {

// The per-kind tables the training formulas read, filled from the care
// records: the attribute from byte 20 of the kind's care record, the energy
// cap from its byte 8 and the level from the kind's evolution stage.
training::KindTables training_kind_tables(const needs::NeedsTables& needs);

}  // namespace kq::world
