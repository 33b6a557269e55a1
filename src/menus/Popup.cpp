#include "menus/Popup.h"

#include "maps/MapManager.h"
#include "menus/AdGate.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/System.h"
#include "platform/ui/Button.h"

void Popup::ToScene(int index) {
    ml::LoadScene(index);
}

void Popup::ToSceneWithAds(int index) {
    Tools::AttemptShowInterstitial(index);
}

void Popup::Dismiss() {
    ml::Destroy(gameObject());
}

void GameOverPopup::GoNextLevel() {
    if (isNextLevel) ++MapManager::mapIndex;
    Tools::AttemptShowInterstitial(1);
}

void GameOverPopup::ShowRecordButton(std::function<void()> onPress) {
    ml::Button* b = recordButton.Get();
    if (!b || b->gameObject()->activeSelf()) return;
    ml::Transform* panel = b->transform()->GetParent();
    auto* panelRect = panel ? panel->GetGameObject()->GetComponent<ml::RectTransform>() : nullptr;
    if (!panelRect) return;
    panelRect->sizeDelta.y += kRecordRowHeight;
    // Rows placed from the middle or the top keep their size and their distance from the top.
    for (int i = 0; i < panel->GetChildCount(); ++i) {
        auto* rt = panel->GetChild(i)->GetGameObject()->GetComponent<ml::RectTransform>();
        if (!rt || rt->anchorMin.y < 0.5f) continue;
        rt->anchoredPosition.y += kRecordRowHeight * (1 - rt->anchorMin.y);
        rt->sizeDelta.y -= kRecordRowHeight * (rt->anchorMax.y - rt->anchorMin.y);
    }
    b->onClick.AddListener(std::move(onPress));
    b->gameObject()->SetActive(true);
}

void MessagePopup::SetMessage(const std::string& message) {
    message_ = message;
    linkURL.clear();
    size_t http = message.find("http");
    if (http != std::string::npos) {
        std::string rest = message.substr(http);
        linkURL = rest.substr(0, rest.find("<endlink>"));
    }
    std::string shown = message;
    for (size_t at = shown.find("<endlink>"); at != std::string::npos; at = shown.find("<endlink>", at))
        shown.erase(at, 9);
    if (ml::Label* c = contentText.Get()) c->text = shown;
    shown_ = true;
}

void MessagePopup::Start() {
    if (!shown_) SetMessage(message_);
    if (linkURL.empty())
        if (ml::GameObject* b = linkButton.Get()) ml::Destroy(b);
}

void MessagePopup::GoToLink() {
    if (linkURL.empty()) return;
    if (!ml::System::OpenURL(linkURL)) ml::Log::Warning("cannot open " + linkURL);
}
