#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Physics2D.h"

namespace ml {

// Engine component types that template files may name. Add a line per new engine component.
void RegisterEngineComponents() {
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<PolygonCollider2D>("PolygonCollider2D");
    ComponentRegistry::Register<CircleCollider2D>("CircleCollider2D");
}

}  // namespace ml
