#include "game/world/training_orders.hpp"

namespace kq::world {

training::KindTables training_kind_tables(const needs::NeedsTables& needs) {
    // The gain formulas look for the attribute at byte 23 and the energy cap
    // at byte 16 of a 26-byte kind entry and for a level byte per kind. The
    // data set keeps the same values elsewhere: the attribute is byte 20 of
    // the kind's 28-byte care record, the energy cap its byte 8, and the
    // level is the kind's evolution stage (byte 9 of its creature record).
    // To be checked against a real disc.
    training::KindTables tables;
    tables.kinds.resize(needs.kinds.records.size());
    for (std::size_t k = 0; k < needs.kinds.records.size(); ++k) {
        const needs::KindRecord& care = needs.kinds.records[k];
        tables.kinds[k][training::kAttributeByte] = care.training_value;
        tables.kinds[k][training::kEnergyCapByte] = care.energy_cap;
    }
    tables.levels.assign(needs.stages.begin(), needs.stages.end());
    return tables;
}

}  // namespace kq::world
