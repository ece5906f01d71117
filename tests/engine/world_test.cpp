/*
 * Exercises World directly, without a schedule: entity ids, components, queries, hierarchy,
 * resources, commands and messages. The tests number their rows with Key, so that the order and
 * presence of rows can be compared as plain integers. Several of them change the world while a
 * query is being walked or a pointer into it is held. With no schedule running, they call
 * maintain, apply_commands and update_messages themselves at the points where the effect is
 * expected.
 */
#include "engine/world.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kq::engine {
namespace {

struct Position {
    int x = 0;
    bool operator==(const Position&) const = default;
};
struct Velocity {
    int dx = 0;
};
struct Key {
    int value = 0;
};
// An empty marker without a value to read; the queries below use it in With and Without filters.
struct Hidden {};
struct Counter {
    int value = 0;
    bool operator==(const Counter&) const = default;
};

// Collects the keys in the order the query yields them, without sorting, so the result exposes the
// row order under test.
std::vector<int> keys_in_order(World& world) {
    std::vector<int> out;
    for (auto [key] : world.query<const Key>()) out.push_back(key.value);
    return out;
}

TEST(World, EntitiesAreGenerational) {
    World world;
    const Entity a = world.spawn(Key{1});
    EXPECT_TRUE(world.alive(a));
    EXPECT_TRUE(world.despawn(a));
    EXPECT_FALSE(world.alive(a));
    EXPECT_FALSE(world.despawn(a));
    const Entity b = world.spawn(Key{2});
    // The index is reused, the old id does not name the new entity.
    EXPECT_EQ(b.index, a.index);
    EXPECT_NE(b, a);
    // The stale id must miss although its index is in use again: get gives null, insert gives
    // false, and b does not receive the Position.
    EXPECT_EQ(world.get<Key>(a), nullptr);
    EXPECT_FALSE(world.insert(a, Position{}));
    EXPECT_FALSE(world.has<Position>(b));
    ASSERT_NE(world.get<Key>(b), nullptr);
    EXPECT_EQ(world.get<Key>(b)->value, 2);
    EXPECT_EQ(world.entity_count(), 1u);
}

TEST(World, InsertReplaceRemoveTake) {
    World world;
    const Entity e = world.spawn(Position{1});
    // One call replaces the Position that is there and adds the Velocity that is not.
    world.insert(e, Position{5}, Velocity{2});
    EXPECT_EQ(world.get<Position>(e)->x, 5);
    EXPECT_EQ(world.get<Velocity>(e)->dx, 2);
    // Removes the component and hands its value out, so the remove that follows finds nothing and
    // returns false.
    auto taken = world.take<Velocity>(e);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->dx, 2);
    EXPECT_FALSE(world.remove<Velocity>(e));
    EXPECT_TRUE(world.remove<Position>(e));
    // An entity stays alive after losing its last component.
    EXPECT_TRUE(world.alive(e));
    EXPECT_FALSE(world.has<Position>(e));
}

TEST(World, QueryOrderIsStableAcrossSpawnsAndDespawns) {
    World world;
    std::vector<Entity> es;
    for (int i = 0; i < 10; ++i) es.push_back(world.spawn(Key{i}));
    world.despawn(es[3]);
    world.despawn(es[0]);
    world.despawn(es[7]);
    EXPECT_EQ(keys_in_order(world), (std::vector<int>{1, 2, 4, 5, 6, 8, 9}));
    // New entities reuse freed indices but come last.
    world.spawn(Key{10});
    world.spawn(Key{11});
    EXPECT_EQ(keys_in_order(world), (std::vector<int>{1, 2, 4, 5, 6, 8, 9, 10, 11}));
    // Compaction between systems keeps the order.
    for (int i = 1; i < 7; ++i) world.despawn(es[static_cast<std::size_t>(i)]);
    // The loop above also passed es[3], which was already dead. Its index may by now belong to key
    // 10 or 11, and the old id must not remove that row.
    world.maintain();
    EXPECT_EQ(keys_in_order(world), (std::vector<int>{8, 9, 10, 11}));
    // A row added after the compaction still goes to the end.
    world.spawn(Key{12});
    EXPECT_EQ(keys_in_order(world), (std::vector<int>{8, 9, 10, 11, 12}));
}

TEST(World, FirstAndLastRowOfDuplicates) {
    // Two rows with the same key: a "first wins" lookup takes the older one,
    // a "last wins" walk ends on the newer one, every time.
    World world;
    world.spawn(Key{1}, Position{10});
    const Entity old_two = world.spawn(Key{2}, Position{20});
    world.spawn(Key{3}, Position{30});
    const Entity new_two = world.spawn(Key{2}, Position{40});
    // A default-constructed Entity is null, which is how the loop tells that no match has been
    // found yet.
    Entity first, last;
    for (auto [e, key] : world.query<Entity, const Key>()) {
        if (key.value != 2) continue;
        if (first.is_null()) first = e;
        last = e;
    }
    EXPECT_EQ(first, old_two);
    EXPECT_EQ(last, new_two);
}

TEST(World, QueryFiltersAndOptionalTerms) {
    World world;
    const Entity a = world.spawn(Position{1}, Velocity{10});
    const Entity b = world.spawn(Position{2});
    const Entity c = world.spawn(Position{3}, Velocity{30}, Hidden{});
    // Has no Position, so the queries below that ask for one must leave it out.
    world.spawn(Velocity{40});

    std::vector<Entity> moving;
    // b lacks Velocity and c is Hidden, so a alone moves, from 1 to 11. The Without filter adds
    // nothing to the binding. Position, asked for without const, comes as a handle used with ->,
    // while the const Velocity is read with a dot.
    for (auto [e, pos, vel] : world.query<Entity, Position, const Velocity, Without<Hidden>>()) {
        pos->x += vel.dx;
        moving.push_back(e);
    }
    EXPECT_EQ(moving, (std::vector<Entity>{a}));
    EXPECT_EQ(world.get<Position>(a)->x, 11);

    std::vector<int> hidden;
    for (auto [pos] : world.query<const Position, With<Hidden>>()) hidden.push_back(pos.x);
    EXPECT_EQ(hidden, (std::vector<int>{3}));

    std::vector<std::pair<int, int>> with_maybe;
    // Maybe keeps rows that lack the component and yields something that tests false, shown as -1
    // for b. The 11 for a comes from the loop above.
    for (auto [pos, vel] : world.query<const Position, Maybe<const Velocity>>())
        with_maybe.emplace_back(pos.x, vel ? vel->dx : -1);
    EXPECT_EQ(with_maybe, (std::vector<std::pair<int, int>>{{11, 10}, {2, -1}, {3, 30}}));

    auto q = world.query<Entity, const Position, Without<Velocity>>();
    EXPECT_EQ(q.count(), 1u);
    ASSERT_TRUE(q.single());
    EXPECT_EQ(std::get<0>(*q.single()), b);
    EXPECT_TRUE(q.contains(b));
    EXPECT_FALSE(q.contains(c));
    // Three rows match, so single gives nothing, while first still gives the oldest row.
    EXPECT_FALSE(world.query<const Position>().single());
    ASSERT_TRUE(world.query<const Position>().first());
    EXPECT_EQ(std::get<0>(*world.query<const Position>().first()).x, 11);
    // A component type that was never inserted matches nothing.
    EXPECT_TRUE((world.query<const Counter>().empty()));
}

TEST(World, HandlesStayValidWhileTheStorageGrows) {
    World world;
    const Entity first = world.spawn(Position{1}, Key{7});
    // A raw pointer into the storage, held across 5000 spawns of the same component type. It stays
    // readable only if growth does not move existing rows.
    const Key* key = world.get<Key>(first);
    int visited = 0;
    for (auto [pos] : world.query<Position>()) {
        ++visited;
        // Many direct spawns of the same component type while a handle into
        // the storage is held; rows added during the walk are not visited.
        for (int i = 0; i < 5000; ++i) world.spawn(Position{i}, Key{i});
        // The handle was obtained before the spawns, and the write must still land in the first
        // row: 1 + 10 = 11.
        pos->x += 10;
    }
    EXPECT_EQ(visited, 1);
    EXPECT_EQ(key->value, 7);
    EXPECT_EQ(world.get<Position>(first)->x, 11);
    // The first row plus the 5000 spawned during the single visit.
    EXPECT_EQ(world.query<const Position>().count(), 5001u);
    // Re-inserting a component from its own stored value keeps it.
    world.insert(first, *world.get<Position>(first));
    EXPECT_EQ(world.get<Position>(first)->x, 11);
}

TEST(World, DespawnInsideAQueryWalkSkipsTheRow) {
    World world;
    std::vector<Entity> es;
    for (int i = 0; i < 5; ++i) es.push_back(world.spawn(Key{i}));
    std::vector<int> seen;
    for (auto [e, key] : world.query<Entity, const Key>()) {
        seen.push_back(key.value);
        if (key.value == 1) {
            // This row lies ahead of the walk, which is at key 1, so the walk has to pass over it
            // instead of yielding a dead entity.
            world.despawn(es[2]);
            world.spawn(Key{99});  // not visited by this walk
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(keys_in_order(world), (std::vector<int>{0, 1, 3, 4, 99}));
}

TEST(World, DespawnedParentTakesItsChildren) {
    World world;
    const Entity root = world.spawn(Key{0});
    const Entity child = world.spawn(Key{1});
    const Entity grandchild = world.spawn(Key{2});
    const Entity other = world.spawn(Key{3});
    ASSERT_TRUE(world.set_parent(child, root));
    ASSERT_TRUE(world.set_parent(grandchild, child));
    ASSERT_TRUE(world.set_parent(other, root));
    // No cycles.
    EXPECT_FALSE(world.set_parent(root, grandchild));
    EXPECT_FALSE(world.set_parent(root, root));
    EXPECT_EQ(world.parent_of(grandchild), child);
    // Counts child and other. The grandchild belongs to child and is not included.
    ASSERT_EQ(world.children_of(root).size(), 2u);

    // Despawning a child detaches it from its parent.
    world.despawn(other);
    ASSERT_EQ(world.children_of(root).size(), 1u);
    EXPECT_EQ(world.children_of(root)[0], child);

    // The despawn reaches grandchild through child. With other already gone, the entity count
    // drops to 0.
    world.despawn(root);
    EXPECT_FALSE(world.alive(child));
    EXPECT_FALSE(world.alive(grandchild));
    EXPECT_EQ(world.entity_count(), 0u);
    EXPECT_TRUE(keys_in_order(world).empty());
}

TEST(World, ReparentingMovesTheChild) {
    World world;
    const Entity a = world.spawn();
    const Entity b = world.spawn();
    const Entity c = world.spawn();
    world.set_parent(c, a);
    world.set_parent(c, b);
    EXPECT_TRUE(world.children_of(a).empty());
    // The Children component goes away with the last child instead of staying behind empty.
    EXPECT_FALSE(world.has<Children>(a));
    ASSERT_EQ(world.children_of(b).size(), 1u);
    world.remove_parent(c);
    EXPECT_TRUE(world.parent_of(c).is_null());
    // c was detached first, so despawning its former parent no longer takes it along.
    world.despawn(b);
    EXPECT_TRUE(world.alive(c));
}

TEST(World, ResourcesAreOptionalSingletons) {
    World world;
    EXPECT_FALSE(world.has_resource<Counter>());
    // The handle of a missing resource tests false, for reading and for writing, and asking for it
    // does not create the resource.
    EXPECT_FALSE(world.resource<Counter>());
    EXPECT_FALSE(world.resource_mut<Counter>());
    world.insert_resource(Counter{3});
    ASSERT_TRUE(world.resource<Counter>());
    EXPECT_EQ(world.resource<Counter>()->value, 3);
    world.resource_mut<Counter>()->value = 4;
    EXPECT_EQ(world.expect_resource<Counter>().value, 4);
    // Inserting over an existing resource replaces its value: 4 becomes 5.
    world.insert_resource(Counter{5});
    EXPECT_EQ(world.resource<Counter>()->value, 5);
    // Hands the removed value out, so a second removal has nothing to give and tests false.
    auto removed = world.remove_resource<Counter>();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->value, 5);
    EXPECT_FALSE(world.has_resource<Counter>());
    EXPECT_FALSE(world.remove_resource<Counter>());
}

TEST(World, CommandsApplyInOrder) {
    World world;
    std::vector<std::string> log;
    Commands commands = world.commands();
    // The id is reserved immediately, which lets the commands below refer to e before it has any
    // component.
    const Entity e = commands.spawn(Key{1});
    commands.insert(e, Position{1});
    // Evaluated when the queue reaches it, so it sees the insert queued before it and not the
    // removal queued after it.
    commands.add([&](World& w) { log.push_back(w.has<Position>(e) ? "has position" : "no position"); });
    commands.remove<Position>(e);
    commands.add([&](World& w) {
        log.push_back(w.has<Position>(e) ? "has position" : "no position");
        // Queued while the queue is being applied. It runs within the same apply_commands call but
        // behind the commands already waiting, so its line comes last in the log.
        w.commands().add([&](World&) { log.push_back("queued by a command"); });
    });
    commands.insert_resource(Counter{7});
    commands.add([&](World& w) { log.push_back(fmt::format("counter {}", w.resource<Counter>()->value)); });
    commands.remove_resource<Counter>();
    commands.add([&](World& w) { log.push_back(w.has_resource<Counter>() ? "counter" : "no counter"); });
    // Nothing has happened yet; the entity is reserved.
    EXPECT_TRUE(world.alive(e));
    EXPECT_FALSE(world.has<Key>(e));
    EXPECT_TRUE(log.empty());
    world.apply_commands();
    EXPECT_EQ(log, (std::vector<std::string>{"has position", "no position", "counter 7", "no counter",
                                             "queued by a command"}));
    EXPECT_EQ(world.get<Key>(e)->value, 1);
    EXPECT_FALSE(world.has_pending_commands());
}

TEST(World, CommandsDespawnRecursivelyAndSkipDeadEntities) {
    World world;
    Commands commands = world.commands();
    const Entity parent = commands.spawn(Key{1});
    const Entity child = commands.spawn(Key{2});
    // Both ids are merely reserved at this point. The link is made on apply, after the two spawns
    // queued before it.
    commands.set_parent(child, parent);
    world.apply_commands();
    EXPECT_EQ(world.parent_of(child), parent);
    commands.despawn(parent);
    commands.insert(child, Position{1});  // the child is gone by then
    world.apply_commands();
    EXPECT_FALSE(world.alive(child));
    EXPECT_TRUE(world.query<const Position>().empty());
}

// Copies the unread messages into a vector for comparison. Reading moves the reader forward, so a
// second call with no new message in between gives an empty vector.
template <typename T>
std::vector<T> read_all(MessageReader<T>& reader, World& world) {
    auto range = reader.read(world);
    return std::vector<T>(range.begin(), range.end());
}

TEST(Messages, EachReaderSeesEachMessageOnce) {
    World world;
    MessageReader<int> a;
    // Reads once and then sits out three updates, to show what a reader loses by waiting.
    MessageReader<int> missed;
    world.write_message(1);
    world.write_message(2);
    EXPECT_EQ(read_all(a, world), (std::vector<int>{1, 2}));
    EXPECT_EQ(read_all(missed, world), (std::vector<int>{1, 2}));
    EXPECT_TRUE(read_all(a, world).empty());

    world.update_messages();
    world.write_message(3);
    MessageReader<int> b;
    // Counting does not consume: b still reads all three afterwards. A new reader starts with the
    // oldest message still kept, so it also gets 1 and 2.
    EXPECT_EQ(b.unread(world), 3u);
    EXPECT_EQ(read_all(b, world), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(read_all(a, world), (std::vector<int>{3}));

    // Kept for two updates: 1 and 2 are dropped now, 3 survives one more.
    world.update_messages();
    MessageReader<int> late;
    EXPECT_EQ(read_all(late, world), (std::vector<int>{3}));
    // The second update since 3 was written, which drops it.
    world.update_messages();
    world.write_message(4);
    EXPECT_EQ(read_all(a, world), (std::vector<int>{4}));
    // A reader that did not read in time skips what was dropped.
    EXPECT_EQ(read_all(missed, world), (std::vector<int>{4}));
    EXPECT_TRUE(read_all(b, world) == std::vector<int>{4});
}

}  // namespace
}  // namespace kq::engine
