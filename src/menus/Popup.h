#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Graphic.h"

// Base of every popup: created from a template under the scene object named "Canvas"; `texts`
// are the labels its creator fills in.
class Popup : public ml::ComponentT<Popup> {
public:
    std::vector<ml::Handle<ml::Label>> texts;
    std::string TypeName() const override { return "Popup"; }
};

// The end-of-match popup; its button leads to the next level when isNextLevel is set.
class GameOverPopup : public ml::ComponentT<GameOverPopup, Popup> {
public:
    bool isNextLevel = false;
    std::string TypeName() const override { return "GameOverPopup"; }
};
