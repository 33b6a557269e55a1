#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/ComponentRegistry.h"
#include "platform/Graphic.h"
#include "platform/Physics2D.h"
#include "platform/SpriteRenderer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Scrollbar.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toggle.h"

namespace ml {

// Engine component types that template files may name. Add a line per new engine component.
void RegisterEngineComponents() {
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<PolygonSprite>("PolygonSprite");
    ComponentRegistry::Register<ImageSprite>("ImageSprite");
    ComponentRegistry::Register<CircleSprite>("CircleSprite");
    ComponentRegistry::Register<RectMask>("RectMask");
    ComponentRegistry::Register<AudioSource>("AudioSource");
    ComponentRegistry::Register<PolygonCollider2D>("PolygonCollider2D");
    ComponentRegistry::Register<CircleCollider2D>("CircleCollider2D");
    ComponentRegistry::Register<Button>("Button");
    ComponentRegistry::Register<Dropdown>("Dropdown");
    ComponentRegistry::Register<InputField>("InputField");
    ComponentRegistry::Register<Scrollbar>("Scrollbar");
    ComponentRegistry::Register<Slider>("Slider");
    ComponentRegistry::Register<Toggle>("Toggle");
}

}  // namespace ml
