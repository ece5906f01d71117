/*
 * Derives world matrices and effective visibility from local components and the parent hierarchy.
 * Both propagate functions give walk_hierarchy a callback that computes an entity's value from its
 * parent's, stores it as a component and returns it for the children.
 */
#include "engine/transform.hpp"

#include <vector>

#include "engine/app.hpp"

namespace kq::engine {

glm::mat4 Transform::matrix() const {
    // The result is translation * rotation * scale: multiplying the rotation's columns applies the
    // scale first, along the entity's own axes.
    glm::mat4 m = glm::mat4_cast(rotation);
    m[0] *= scale.x;
    m[1] *= scale.y;
    m[2] *= scale.z;
    m[3] = glm::vec4(translation, 1.0f);
    return m;
}

namespace {

// Visits every entity of a hierarchy depth first, parents before their
// children, with the value computed for its parent. Roots are the entities
// without Parent that carry `Root` or Children, in query order.
template <typename Value, typename Root, typename Compute>
void walk_hierarchy(World& world, Value root_value, Compute compute) {
    std::vector<std::pair<Entity, Value>> pending;
    const auto visit = [&](Entity root) {
        pending.emplace_back(root, root_value);
        while (!pending.empty()) {
            // Copied, not referenced, because pop_back destroys the element.
            auto [e, inherited] = pending.back();
            pending.pop_back();
            const Value mine = compute(e, inherited);
            const auto children = world.children_of(e);
            // Pushed in reverse so that the stack yields the first child first.
            for (auto it = children.rbegin(); it != children.rend(); ++it) pending.emplace_back(*it, mine);
        }
    };
    for (auto [e] : world.query<Entity, With<Root>, Without<Parent>>()) visit(e);
    // Parents that lack the component still need a visit for their descendants' sake;
    // Without<Root> keeps the first query's entities from being walked twice.
    for (auto [e] : world.query<Entity, With<Children>, Without<Root>, Without<Parent>>()) visit(e);
}

}  // namespace

void propagate_transforms(World& world) {
    walk_hierarchy<glm::mat4, Transform>(world, glm::mat4(1.0f), [&](Entity e, const glm::mat4& parent) {
        const Transform* local = world.get<Transform>(e);
        // Without a Transform the entity gets no GlobalTransform and its children inherit the
        // parent's matrix as it is.
        if (!local) return parent;
        const GlobalTransform global{parent * local->matrix()};
        if (auto g = world.get_mut<GlobalTransform>(e))
            g.set_if_neq(global);
        else
            world.insert(e, global);
        return global.matrix;
    });
}

void propagate_visibility(World& world) {
    walk_hierarchy<bool, Visibility>(world, true, [&](Entity e, bool parent_visible) {
        const Visibility* v = world.get<Visibility>(e);
        if (!v) return parent_visible;
        // Visible wins even below a hidden parent; Inherited follows the parent, and any other
        // value hides.
        const bool visible = *v == Visibility::Visible || (*v == Visibility::Inherited && parent_visible);
        if (auto iv = world.get_mut<InheritedVisibility>(e))
            iv.set_if_neq(InheritedVisibility{visible});
        else
            world.insert(e, InheritedVisibility{visible});
        return visible;
    });
}

void TransformPlugin::build(App& app) const {
    app.add_system(PostUpdate, propagate_transforms).at_end();
    app.add_system(PostUpdate, propagate_visibility).at_end();
}

}  // namespace kq::engine
