// The training orders' kind tables come from the care records and the
// evolution stages.

#include "game/world/training_orders.hpp"

#include <gtest/gtest.h>

namespace kq::world {
namespace {

TEST(TrainingKindTables, TheFormulasReadTheCareRecordsAttributeCapAndTheStage) {
    needs::NeedsTables needs;
    needs.kinds.records.resize(3);
    needs.kinds.records[2].training_value = 4;
    needs.kinds.records[2].energy_cap = 70;
    needs.kinds.records[2].field_value = 9;  // byte 19: not the attribute
    needs.stages = {0, 1, 2};
    const training::KindTables tables = training_kind_tables(needs);

    save::State state;
    state.game.partner.kind = 2;
    const training::TrainingStats stats = training::make_stats(state, tables);
    EXPECT_EQ(stats.attribute, 4);
    EXPECT_EQ(stats.level, 2);
    EXPECT_EQ(tables.kind_byte(2, training::kEnergyCapByte), 70);

    state.game.partner.kind = 5;  // beyond both lists
    const training::TrainingStats beyond = training::make_stats(state, tables);
    EXPECT_EQ(beyond.attribute, 0);
    EXPECT_EQ(beyond.level, 0);
}

}  // namespace
}  // namespace kq::world
