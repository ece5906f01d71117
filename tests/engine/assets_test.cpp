#include "engine/assets.hpp"

#include <gtest/gtest.h>
#include <string>

namespace kq::engine {
namespace {

TEST(Assets, HandlesAddGetMutRemove) {
    World world;
    Assets<std::string>& store = assets<std::string>(world);
    const Handle<std::string> a = store.add("first");
    const Handle<std::string> b = store.add("second");
    EXPECT_EQ(store.size(), 2u);
    ASSERT_NE(store.get(a), nullptr);
    EXPECT_EQ(*store.get(a), "first");
    EXPECT_EQ(store.version(a), 1u);

    // Writing through get_mut raises the version a renderer compares.
    const std::uint64_t changes = store.changes();
    *store.get_mut(a) += "!";
    EXPECT_EQ(*store.get(a), "first!");
    EXPECT_EQ(store.version(a), 2u);
    EXPECT_EQ(store.version(b), 1u);
    EXPECT_GT(store.changes(), changes);

    // A removed asset's handle finds nothing, even once its slot is reused.
    auto removed = store.remove(a);
    ASSERT_TRUE(removed);
    EXPECT_EQ(*removed, "first!");
    const Handle<std::string> c = store.add("third");
    EXPECT_EQ(c.index, a.index);
    EXPECT_EQ(store.get(a), nullptr);
    EXPECT_EQ(store.get_mut(a), nullptr);
    EXPECT_FALSE(store.remove(a));
    EXPECT_EQ(store.version(a), 0u);
    EXPECT_EQ(*store.get(c), "third");
    EXPECT_EQ(store.get(Handle<std::string>{}), nullptr);
    EXPECT_EQ(store.get(Handle<std::string>{99, 0}), nullptr);

    std::string all;
    store.for_each([&](Handle<std::string>, const std::string& s) { all += s + ";"; });
    EXPECT_EQ(all, "third;second;");
    // The store is a resource of the world.
    EXPECT_EQ(world.resource<Assets<std::string>>()->size(), 2u);
}

}  // namespace
}  // namespace kq::engine
