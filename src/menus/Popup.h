#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Graphic.h"
#include "platform/Log.h"

namespace ml {
class Button;
}

// Base of every popup: created from a template under the scene object named "Canvas"; `texts`
// are the labels its creator fills in (0: the title or main value, 1: the main button's caption).
class Popup : public ml::ComponentT<Popup> {
public:
    std::vector<ml::Handle<ml::Label>> texts;

    // Loads a scene at once.
    void ToScene(int index);
    // Loads a scene through the advertising gate.
    void ToSceneWithAds(int index);
    // Removes the popup; the scene below goes on.
    void Dismiss();
    std::string TypeName() const override { return "Popup"; }
};

// Creates a popup of type T from its template under the scene's "Canvas"; nullptr, with a
// warning naming `what`, when the template or the canvas is missing.
template <class T>
T* OpenPopup(ml::GameObject* tmpl, const std::string& what) {
    ml::GameObject* canvas = ml::GameObject::Find("Canvas");
    if (!tmpl || !canvas) {
        ml::Log::Warning("no " + what + " to show");
        return nullptr;
    }
    return ml::Instantiate(tmpl, &canvas->transform())->GetComponent<T>();
}

// Shows the map server's news message; a link in it ("http..." up to "<endlink>") opens in the
// system browser through the link button, which is removed when the message holds no link.
class MessagePopup : public ml::ComponentT<MessagePopup, Popup> {
public:
    ml::Handle<ml::Label> contentText;
    ml::Handle<ml::GameObject> linkButton;
    std::string linkURL;

    // Shows a message: finds the link and drops the "<endlink>" markers from what is shown.
    void SetMessage(const std::string& message);
    void Start() override;
    void GoToLink();
    std::string TypeName() const override { return "MessagePopup"; }

private:
    std::string message_;
    bool shown_ = false;
};

// The end-of-match popup; its button plays the next level when isNextLevel is set, else the
// same map again.
class GameOverPopup : public ml::ComponentT<GameOverPopup, Popup> {
public:
    static constexpr float kRecordRowHeight = 120;

    bool isNextLevel = false;
    // --- set by the template ---
    ml::Handle<ml::Button> recordButton;  // hidden until a record may be sent

    void GoNextLevel();
    // Shows the record button above the bottom row: the panel grows by a row and what is over
    // the buttons keeps its place from the top. Once; `onPress` runs for every press.
    void ShowRecordButton(std::function<void()> onPress);
    std::string TypeName() const override { return "GameOverPopup"; }
};
