#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Routine.h"

// The click sound of a button or dropdown on the same object: a button's click and a
// dropdown's value change play PrefabManager's buttonSound. Silent during the component's first
// frame, so values set while a screen is being built make no sound.
class UISound : public ml::ComponentT<UISound> {
public:
    bool firstFrame = true;  // still in the first frame

    // Wires the click and value-changed events, then LateStart clears firstFrame a frame later.
    void Start() override;
    // Plays the click once (one-shot at half the source's volume); nothing in the first frame or
    // without a click source.
    void PlaySound();
    std::string TypeName() const override { return "UISound"; }

private:
    ml::Routine LateStart();
};
