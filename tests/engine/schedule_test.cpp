/*
 * Drives schedules of small lambda systems against a World and checks what later systems see of
 * earlier ones: changes, commands, resources, run conditions, errors and messages. The systems
 * record what they observe in locals captured by reference, Runner steps the schedule, and the
 * tests compare the records with literal lists. The order in which systems are added matters
 * throughout, since a system placed before a writer notices the write one run later than a system
 * placed after it.
 */
#include "engine/schedule.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kq::engine {
namespace {

// The equality operator gives set_if_neq a way to tell an equal write from a new value.
struct Score {
    int value = 0;
    bool operator==(const Score&) const = default;
};
struct Tag {
    int id = 0;
};
struct Flags {
    bool a = false;
    bool b = false;
};

// Runs a schedule once, collecting the errors its systems report.
struct Runner {
    // Lives as long as the Runner, so entities, resources and change ticks carry over from one
    // run() to the next.
    World world;
    Schedule schedule;
    // Grows across runs and is not cleared, so a system that fails in two runs leaves two entries.
    std::vector<std::string> errors;

    void run() {
        schedule.run(world, [this](const Error& e) { errors.push_back(e.message); });
    }
};

// Maps entities to their Tag ids in the given order, so expectations can be written as small
// numbers. Each entity must be alive and carry a Tag, because the result of get is dereferenced
// directly.
std::vector<int> ids(World& world, const std::vector<Entity>& es) {
    std::vector<int> out;
    for (Entity e : es) out.push_back(world.get<Tag>(e)->id);
    return out;
}

TEST(ChangeDetection, ComponentsAcrossSystemRuns) {
    // Each run, the writer applies one of the writes below; the observer
    // (added after it) and an early observer (added before it) list what
    // they see as changed and as added.
    Runner r;
    std::vector<Entity> es;
    // The Tag id equals the index in es: 0 to 2 here, and 3 for the entity that the Spawn step
    // appends.
    for (int i = 0; i < 3; ++i) es.push_back(r.world.spawn(Tag{i}, Score{0}));

    enum class Write { None, Deref, EqualValue, NewValue, Bypass, ReadOnly, Spawn };
    // Captured by reference and set before each run, which lets one writer system perform a
    // different write per run.
    Write write = Write::None;

    std::vector<Entity> early_changed, changed, added;
    // Runs ahead of the writer, so a write made in run n is listed here in run n + 1: the Deref of
    // run 2 gives {0} in run 3.
    r.schedule.add_system([&](World& w) {
        early_changed.clear();
        for (auto [e] : w.query<Entity, Changed<Score>>()) early_changed.push_back(e);
    });
    r.schedule.add_system([&](World& w) {
        switch (write) {
            case Write::None: break;
            case Write::Deref: w.get_mut<Score>(es[0])->value += 1; break;
            // Entity 1 still holds 0 and is offered its own value, so nothing is marked and the
            // changed list stays empty.
            case Write::EqualValue: w.get_mut<Score>(es[1]).set_if_neq(*w.get<Score>(es[1])); break;
            // 9 differs from the stored 0, so the value is replaced and the row is marked.
            case Write::NewValue: w.get_mut<Score>(es[1]).set_if_neq(Score{9}); break;
            // Stores 5 without marking the row. Neither observer lists entity 2 for it, and the
            // read after the loop is what proves the write happened.
            case Write::Bypass: w.get_mut<Score>(es[2]).bypass_change_detection().value = 5; break;
            case Write::ReadOnly: {
                int sum = 0;
                // Score is asked for without const, so the loop hands out handles that could
                // write; walking over them must not count as a change.
                for (auto [score] : w.query<Score>()) sum += score.get().value;  // get() does not mark
                (void)sum;
                break;
            }
            // Spawned directly on the world, not queued, and listed by the observer below in the
            // same run as both changed and added.
            case Write::Spawn: es.push_back(w.spawn(Tag{3}, Score{0})); break;
        }
    });
    r.schedule.add_system([&](World& w) {
        // The vectors outlive the run, so without clearing, the 0, 1, 2 of the first run would
        // still be listed in the second.
        changed.clear();
        added.clear();
        for (auto [e] : w.query<Entity, Changed<Score>>()) changed.push_back(e);
        for (auto [e] : w.query<Entity, With<Score>, Added<Score>>()) added.push_back(e);
    });

    struct Step {
        Write write;
        std::vector<int> changed;
        std::vector<int> added;
        std::vector<int> early_changed;  // the previous run's writes
    };
    const std::vector<Step> steps = {
        {Write::None, {0, 1, 2}, {0, 1, 2}, {0, 1, 2}},  // first run: all new
        {Write::None, {}, {}, {}},
        {Write::Deref, {0}, {}, {}},
        {Write::EqualValue, {}, {}, {0}},
        {Write::NewValue, {1}, {}, {}},
        {Write::Bypass, {}, {}, {1}},
        {Write::ReadOnly, {}, {}, {}},
        {Write::Spawn, {3}, {3}, {}},
        {Write::None, {}, {}, {3}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        write = steps[i].write;
        r.run();
        EXPECT_EQ(ids(r.world, changed), steps[i].changed) << "run " << i;
        EXPECT_EQ(ids(r.world, added), steps[i].added) << "run " << i;
        EXPECT_EQ(ids(r.world, early_changed), steps[i].early_changed) << "run " << i;
    }
    EXPECT_EQ(r.world.get<Score>(es[2])->value, 5);
    EXPECT_EQ(r.world.get<Score>(es[1])->value, 9);
}

TEST(ChangeDetection, ASystemDoesNotSeeItsOwnWrites) {
    Runner r;
    const Entity e = r.world.spawn(Score{0});
    std::vector<bool> seen;
    r.schedule.add_system([&](World& w) {
        Mut<Score> score = w.get_mut<Score>(e);
        // Taken before the writes below, so it can report earlier changes only. In the second and
        // third run those are this system's own two writes, which must not count.
        seen.push_back(score.is_changed());
        score->value += 1;
        // A command the system queued carries its tick too.
        w.commands().add([e](World& world) { world.get_mut<Score>(e)->value += 1; });
    });
    for (int i = 0; i < 3; ++i) r.run();
    // Only the spawn before the first run is seen.
    EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
    // Each run adds 2, one directly and one through the queued command, so three runs give 6.
    EXPECT_EQ(r.world.get<Score>(e)->value, 6);
}

TEST(ChangeDetection, ResourcesAndTheirRunConditions) {
    Runner r;
    // Serves as the loop counter and is captured by reference, so the switch and the log lines
    // share the number of the current run.
    int step = 0;
    std::vector<std::string> log;
    r.schedule.add_system([&](World& w) {
        Commands commands = w.commands();
        switch (step) {
            // Applied when this system has finished, so the conditions of the systems below
            // already hold in the same run.
            case 1: commands.insert_resource(Score{1}); break;
            case 3: w.resource_mut<Score>().set_if_neq(Score{1}); break;
            // Replaces the 1 with 2, which counts as changed but not as added: the resource has
            // existed since step 1.
            case 4: w.resource_mut<Score>().set_if_neq(Score{2}); break;
            case 5: commands.remove_resource<Score>(); break;
            default: break;
        }
    });
    // A log line here proves that the condition held. In step 0 there is no Score yet, so none of
    // the three conditions lets its system run.
    r.schedule.add_system([&](World&) { log.push_back(fmt::format("{} exists", step)); })
        .run_if(resource_exists<Score>());
    r.schedule.add_system([&](World&) { log.push_back(fmt::format("{} added", step)); })
        .run_if(resource_added<Score>());
    r.schedule.add_system([&](World&) { log.push_back(fmt::format("{} changed", step)); })
        .run_if(resource_changed<Score>());
    r.schedule.add_system([&](World& w) {
        Ref<Score> score = w.resource<Score>();
        // This system has no run condition, so the handle is empty in steps 0, 5 and 6. The check
        // of score has to come before is_changed and the dereference.
        if (score && score.is_changed()) log.push_back(fmt::format("{} seen {}", step, score->value));
    });
    for (step = 0; step < 7; ++step) r.run();
    EXPECT_EQ(log, (std::vector<std::string>{
                       "1 exists", "1 added", "1 changed", "1 seen 1",  // inserted by a command
                       "2 exists",                                      // no write
                       "3 exists",                                      // equal value: no change
                       "4 exists", "4 changed", "4 seen 2",             //
                       // removed at 5: nothing runs from then on
                   }));
}

TEST(Schedule, SystemsRunInOrderAndErrorsDoNotStopTheRun) {
    Runner r;
    std::vector<std::string> log;
    r.schedule.add_system([&](World&) { log.push_back("a"); });
    r.schedule.add_system([&](World&) -> Status {
        log.push_back("b");
        // The error reaches Runner's callback with this message, and "c" is still logged
        // afterwards in the same run.
        return invalid_data("the warp has no target");
    });
    // Added before "c" but logged after it, because at_end places the system behind those added
    // without it.
    r.schedule.add_system([&](World&) { log.push_back("end"); }).at_end();
    r.schedule.add_system([&](World&) -> Status {
        log.push_back("c");
        return {};
    });
    r.run();
    r.run();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "end", "a", "b", "c", "end"}));
    EXPECT_EQ(r.errors, (std::vector<std::string>{"the warp has no target", "the warp has no target"}));
}

TEST(Schedule, CommandsApplyAfterEachSystem) {
    Runner r;
    Entity spawned;
    std::vector<bool> has;
    r.schedule.add_system([&](World& w) {
        // The id is usable at once, but the Tag arrives when the commands are applied: has gives
        // false on the next line and true in the next system.
        spawned = w.commands().spawn(Tag{1});
        has.push_back(w.has<Tag>(spawned));
    });
    r.schedule.add_system([&](World& w) {
        has.push_back(w.has<Tag>(spawned));
        // Queued as well, so the entity is still alive on the next line and gone in the third
        // system.
        w.commands().despawn(spawned);
        has.push_back(w.alive(spawned));
    });
    r.schedule.add_system([&](World& w) { has.push_back(w.alive(spawned)); });
    r.run();
    EXPECT_EQ(has, (std::vector<bool>{false, true, true, false}));
}

TEST(Schedule, SetRunsOnlyWhenBothConditionsHold) {
    struct Case {
        bool a, b;
        bool runs;
    };
    const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        // A new Runner per case keeps systems and conditions of one case out of the next.
        Runner r;
        r.world.insert_resource(Flags{c.a, c.b});
        int evaluations = 0;
        std::vector<std::string> log;
        r.schedule.configure_set("scene")
            .run_if([&](World& w) {
                ++evaluations;
                return w.resource<Flags>()->a;
            })
            .run_if([&](World& w) {
                // Counted even when the first condition was false: {false, false} must also give 2
                // evaluations, so there is no short circuit.
                ++evaluations;
                return w.resource<Flags>()->b;
            });
        r.schedule.add_system([&](World&) { log.push_back("first"); }).in_set("scene");
        // Sits between two members of the set, which must still share one verdict although another
        // system runs between them.
        r.schedule.add_system([&](World&) { log.push_back("outside"); });
        r.schedule.add_system([&](World&) { log.push_back("second"); }).in_set("scene");
        // A member's own condition applies on top of those of the set, so this one stays silent
        // even for {true, true}.
        r.schedule.add_system([&](World&) { log.push_back("own condition"); }).in_set("scene").run_if([](World&) {
            return false;
        });
        r.run();
        const std::vector<std::string> expected =
            c.runs ? std::vector<std::string>{"first", "outside", "second"} : std::vector<std::string>{"outside"};
        EXPECT_EQ(log, expected) << c.a << c.b;
        // The set's conditions are evaluated once per schedule run, every one.
        EXPECT_EQ(evaluations, 2) << c.a << c.b;
    }
}

TEST(Schedule, SystemsKeepTheirOwnState) {
    Runner r;
    // The count lives in the copy that the schedule holds and survives between runs, so Score
    // becomes 1, 2 and 3. The original is const and is not advanced.
    const auto counter = [count = 0](World& w) mutable { w.insert_resource(Score{++count}); };
    r.schedule.add_system(counter);
    // The read position and the sum both persist in the lambda. The first run reads nothing, the
    // second reads 1 and the third reads 2.
    r.schedule.add_system([reader = MessageReader<int>(), total = 0](World& w) mutable {
        for (int m : reader.read(w)) total += m;
        w.insert_resource(Tag{total});
    });
    r.schedule.add_system([](World& w) { w.write_message(w.resource<Score>()->value); });
    for (int i = 0; i < 3; ++i) r.run();
    EXPECT_EQ(r.world.resource<Score>()->value, 3);
    // The reader saw 1 and 2 once each; 3 was written after it ran.
    EXPECT_EQ(r.world.resource<Tag>()->id, 3);
}

}  // namespace
}  // namespace kq::engine
