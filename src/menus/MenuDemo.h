#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/GameObject.h"

// The animated map behind the main menu: a layout of menu tiles that pick random teams and
// fight each other with the normal tile logic. Once one team holds every owned tile, the map is
// dealt out again a few seconds later so the menu keeps moving.
class MenuDemo : public ml::ComponentT<MenuDemo> {
public:
    std::string templateName;
    float restartDelay = 4;

    void Start() override;
    void Update() override;
    std::string TypeName() const override { return "MenuDemo"; }

    ml::GameObject* Map() const { return map_.Get(); }

private:
    void Deal();
    bool OneTeamLeft() const;
    ml::Handle<ml::GameObject> map_;
    float decidedFor_ = 0;
};
