#pragma once
// Transforms and visibility, propagated down the hierarchy each frame.
//
// Transform is an entity's placement relative to its parent (or to the world
// for a root); GlobalTransform is the world placement computed from it. The
// propagation system (end of PostUpdate, added by TransformPlugin) gives every
// entity with a Transform a GlobalTransform and every entity with a
// Visibility an InheritedVisibility, and stores new values only where they
// differ, so their change ticks say when something really moved or showed.
//
// Visibility: Hidden hides the entity and, through Inherited, its
// descendants; Visible shows it whatever its parent is; Inherited follows the
// parent (a root with Inherited is visible). An entity without Visibility in
// a hierarchy passes its parent's state through; one without Transform counts
// as the identity placement.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/world.hpp"

namespace kq::engine {

class App;

struct Transform {
    glm::vec3 translation{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 scale{1.0f};

    static Transform from_xyz(float x, float y, float z) { return Transform{glm::vec3(x, y, z)}; }
    static Transform from_translation(glm::vec3 t) { return Transform{t}; }
    Transform with_rotation(glm::quat r) const {
        Transform t = *this;
        t.rotation = r;
        return t;
    }
    Transform with_scale(glm::vec3 s) const {
        Transform t = *this;
        t.scale = s;
        return t;
    }

    // translation * rotation * scale
    glm::mat4 matrix() const;
    bool operator==(const Transform&) const = default;
};

struct GlobalTransform {
    glm::mat4 matrix{1.0f};

    glm::vec3 translation() const { return glm::vec3(matrix[3]); }
    glm::vec3 transform_point(glm::vec3 p) const { return glm::vec3(matrix * glm::vec4(p, 1.0f)); }
    bool operator==(const GlobalTransform&) const = default;
};

enum class Visibility : std::uint8_t { Inherited, Visible, Hidden };

struct InheritedVisibility {
    bool visible = true;
    bool operator==(const InheritedVisibility&) const = default;
};

// The propagation systems.
void propagate_transforms(World& world);
void propagate_visibility(World& world);

// Adds both propagations at the end of PostUpdate.
struct TransformPlugin {
    void build(App& app) const;
};

}  // namespace kq::engine
