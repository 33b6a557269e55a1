#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"

namespace ml {

// Engine component types that template files may name. Add a line per new engine component.
void RegisterEngineComponents() {
    ComponentRegistry::Register<Camera>("Camera");
}

}  // namespace ml
