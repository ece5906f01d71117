/*
 * Checks that an app update carries Transform and Visibility down the parent links into
 * GlobalTransform and InheritedVisibility. The tests spawn small hierarchies, link them with
 * set_parent, update the app and read the derived components, then change a source component or a
 * link and update again. An entity in the middle of a chain may lack the source component, and its
 * descendants must still inherit through it.
 */
#include "engine/transform.hpp"

#include <glm/gtc/constants.hpp>
#include <gtest/gtest.h>

#include "engine/app.hpp"

namespace kq::engine {
namespace {

// Allows 1e-4 per axis, since the quarter turn is computed in floats and leaves rounding errors.
// The label names the entity in a failure.
void expect_near(glm::vec3 actual, glm::vec3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

TEST(Transform, GlobalTransformsFollowTheHierarchy) {
    App app;
    app.add_plugin(TransformPlugin{});
    World& w = app.world();
    // Parent: moved by 10 on x, turned a quarter turn about z, scaled by 2.
    const glm::quat quarter = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0, 0, 1));
    const Entity parent = w.spawn(Transform::from_xyz(10, 0, 0).with_rotation(quarter).with_scale(glm::vec3(2)));
    const Entity child = w.spawn(Transform::from_xyz(1, 0, 0));
    const Entity grouping = w.spawn();  // no Transform: passes the placement through
    const Entity grandchild = w.spawn(Transform::from_xyz(0, 1, 0));
    const Entity root = w.spawn(Transform::from_xyz(0, 0, 5));
    w.set_parent(child, parent);
    w.set_parent(grouping, child);
    w.set_parent(grandchild, grouping);
    app.update();

    expect_near(w.get<GlobalTransform>(parent)->translation(), {10, 0, 0}, "parent");
    // The child's (1, 0, 0) is turned to (0, 1, 0), scaled to (0, 2, 0) and moved by the parent's
    // (10, 0, 0).
    expect_near(w.get<GlobalTransform>(child)->translation(), {10, 2, 0}, "child");
    // (0, 1, 0) in the child's frame: turned to (-1, 0, 0), scaled by 2.
    expect_near(w.get<GlobalTransform>(grandchild)->translation(), {8, 2, 0}, "grandchild");
    expect_near(w.get<GlobalTransform>(root)->translation(), {0, 0, 5}, "root");
    EXPECT_FALSE(w.has<GlobalTransform>(grouping));

    // Moving the parent moves its descendants on the next frame; entities
    // that did not move keep their change tick.
    const Tick root_changed = w.get_ref<GlobalTransform>(root).last_changed();
    // Both ticks are noted before the move, to compare root, which stays put, with child, which is
    // carried along though its own Transform is untouched.
    const Tick child_changed = w.get_ref<GlobalTransform>(child).last_changed();
    w.get_mut<Transform>(parent)->translation.x = 20;
    app.update();
    // The parent moves from 10 to 20 on x, so the grandchild goes from 8 to 18.
    expect_near(w.get<GlobalTransform>(grandchild)->translation(), {18, 2, 0}, "moved grandchild");
    EXPECT_EQ(w.get_ref<GlobalTransform>(root).last_changed(), root_changed);
    EXPECT_GT(w.get_ref<GlobalTransform>(child).last_changed(), child_changed);

    // A reparented child follows its new parent.
    w.set_parent(child, root);
    app.update();
    // The new parent has no rotation or scale, so (1, 0, 0) is simply added to (0, 0, 5). Nothing
    // of the old parent's turn or scale may remain.
    expect_near(w.get<GlobalTransform>(child)->translation(), {1, 0, 5}, "reparented child");
    expect_near(w.get<GlobalTransform>(grandchild)->translation(), {1, 1, 5}, "reparented grandchild");
}

TEST(Transform, VisibilityIsInherited) {
    // parent -> middle (no Visibility) -> child, for every pair of states.
    struct Case {
        Visibility parent;
        Visibility child;
        bool parent_visible;
        bool child_visible;
    };
    // Inherited takes the result from above and counts as visible at the top. An explicit Visible
    // shows the child even under a hidden parent.
    const Case cases[] = {
        {Visibility::Inherited, Visibility::Inherited, true, true},
        {Visibility::Visible, Visibility::Inherited, true, true},
        {Visibility::Hidden, Visibility::Inherited, false, false},
        {Visibility::Hidden, Visibility::Visible, false, true},
        {Visibility::Visible, Visibility::Hidden, true, false},
        {Visibility::Inherited, Visibility::Hidden, true, false},
    };
    for (const Case& c : cases) {
        App app;
        app.add_plugin(TransformPlugin{});
        World& w = app.world();
        const Entity parent = w.spawn(c.parent);
        // Carries a Transform but no Visibility, so the state has to pass through it without
        // giving it an InheritedVisibility.
        const Entity middle = w.spawn(Transform{});
        const Entity child = w.spawn(c.child);
        w.set_parent(middle, parent);
        w.set_parent(child, middle);
        app.update();
        // Works because c is a reference into cases: the pointer difference is the row index,
        // printed when a check fails.
        const int row = static_cast<int>(&c - cases);
        EXPECT_EQ(w.get<InheritedVisibility>(parent)->visible, c.parent_visible) << row;
        EXPECT_EQ(w.get<InheritedVisibility>(child)->visible, c.child_visible) << row;
        EXPECT_FALSE(w.has<InheritedVisibility>(middle)) << row;
    }

    // Hiding a parent later hides its inheriting children on the next frame.
    App app;
    app.add_plugin(TransformPlugin{});
    World& w = app.world();
    const Entity parent = w.spawn(Visibility::Inherited);
    const Entity child = w.spawn(Visibility::Inherited);
    w.set_parent(child, parent);
    app.update();
    EXPECT_TRUE(w.get<InheritedVisibility>(child)->visible);
    *w.get_mut<Visibility>(parent) = Visibility::Hidden;
    app.update();
    EXPECT_FALSE(w.get<InheritedVisibility>(child)->visible);
}

}  // namespace
}  // namespace kq::engine
