#include "community/UploadMapPopup.h"

#include "community/MapServer.h"
#include "community/OneLine.h"
#include "maps/MapData.h"
#include "match/PrefabManager.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"

namespace {

bool CanPay() {
    return MyPlayerPrefs::GetInt(PrefKeys::kMoney) >= UploadMapPopup::kPrice;
}

}  // namespace

UploadMapPopup* UploadMapPopup::Open(const std::string& document) {
    MapData d = MapData::Empty();
    try {
        d = MapData::Parse(document);
    } catch (const MapDataError& e) {
        ml::Log::Warning(std::string("cannot upload: ") + e.what());
        return nullptr;
    }
    PrefabManager* prefabs = PrefabManager::instance.Get();
    auto* p = OpenPopup<UploadMapPopup>(prefabs ? prefabs->uploadMapUI.Get() : nullptr, "upload popup");
    if (!p) return nullptr;
    p->data = document;
    p->mapName = d.mapName;
    p->mapDescription = d.mapDescription;
    return p;
}

void UploadMapPopup::Start() {
    if (ml::InputField* a = authorNameInput.Get()) {
        a->SetTextWithoutNotify(MyPlayerPrefs::GetString(PrefKeys::kAuthor));
        // The template is built once per run; the language may have changed since.
        if (ml::Label* p = a->placeholder.Get()) p->text = Tools::TranslateText("Author");
    }
    if (ml::Label* n = mapNameText.Get()) n->text = OneLine(mapName, *n);
    if (ml::Button* b = uploadButton.Get(); b && !CanPay()) b->interactable = false;
}

void UploadMapPopup::ShowStatus(const std::string& text) {
    if (ml::Label* t = uploadText.Get()) t->text = text;
}

void UploadMapPopup::Update() {
    if (uploaded) return;
    ml::InputField* a = authorNameInput.Get();
    if (!a) return;
    MyPlayerPrefs::SetString(PrefKeys::kAuthor, a->GetText());
    std::string cleaned = a->GetText();
    Tools::ReplaceAll(cleaned, "\"", "'");
    Tools::ReplaceAll(cleaned, "\\", "/");
    if (cleaned != a->GetText()) a->SetTextWithoutNotify(cleaned);
    if (!sending_) {
        // The same rules as the server's, shown while they are broken.
        const std::string problem =
            CanPay() ? MapServer::UploadProblem(cleaned, mapName, mapDescription)
                     : Tools::Format(Tools::TranslateText("Uploading a map costs {0} coins."),
                                     {std::to_string(kPrice)});
        if (problem != localProblem_) {
            if (!problem.empty() || (uploadText && uploadText->text == localProblem_)) ShowStatus(problem);
            localProblem_ = problem;
        }
    }
    if (ml::Button* b = uploadButton.Get())
        b->interactable = !MapServer::Trim(cleaned).empty() && a->interactable && CanPay() && !sending_ &&
                          localProblem_.empty();
}

void UploadMapPopup::UploadMap() {
    if (uploaded) {
        Dismiss();
        return;
    }
    if (sending_) return;
    StartCoroutine(RequestCall());
}

ml::Routine UploadMapPopup::RequestCall() {
    const std::string typed = authorNameInput ? authorNameInput->GetText() : std::string();
    if (std::string problem = MapServer::UploadProblem(typed, mapName, mapDescription); !problem.empty()) {
        ShowStatus(problem);
        co_return;
    }
    sending_ = true;
    auto form = MapServer::UploadForm(typed, mapName, mapDescription, data);
    MyPlayerPrefs::SetInt(PrefKeys::Uploaded(mapName, form[0].second), 1);
    if (ml::Button* b = uploadButton.Get()) b->interactable = false;
    if (ml::InputField* a = authorNameInput.Get()) a->interactable = false;
    if (ml::Label* t = uploadText.Get()) t->text = Tools::TranslateText("Uploading...");
    ml::HttpReply reply = co_await ml::Http::PostForm(MapServer::UploadUrl(), form);
    if (!reply.ok) ml::Log::Warning("map upload failed: " + reply.error);
    sending_ = false;
    HandleReply(reply);
}

void UploadMapPopup::HandleReply(const std::string& body) {
    ml::HttpReply reply;
    reply.ok = true;
    reply.status = 200;
    reply.body = body;
    HandleReply(reply);
}

void UploadMapPopup::HandleReply(const ml::HttpReply& reply) {
    const UploadResult result =
        reply.ok && reply.status == 200 ? MapServer::JudgeUploadReply(reply.body) : UploadResult::Error;
    if (result != UploadResult::Success) {
        // Refused or failed: the player may change the author and send again.
        if (ml::InputField* a = authorNameInput.Get()) a->interactable = true;
        const std::string reason =
            reply.status == 400 ? MapServer::ReadableReason(reply.body) : std::string();
        if (result == UploadResult::Duplicate)
            ShowStatus(Tools::TranslateText("Duplicate Name/Author"));
        else if (!reply.ok && reply.status == 0)
            ShowStatus(Tools::TranslateText("Cannot reach the map server."));
        else if (!reason.empty())
            ShowStatus(Tools::Format(Tools::TranslateText("The map server refused the map: {0}"), {reason}));
        else
            ShowStatus(Tools::TranslateText("The map server answered with an error."));
        return;
    }
    ShowStatus(Tools::TranslateText("Success"));
    MyPlayerPrefs::SetInt(PrefKeys::kMoney, MyPlayerPrefs::GetInt(PrefKeys::kMoney) - kPrice);
    MyPlayerPrefs::SaveData();
    uploaded = true;
    if (ml::Button* b = uploadButton.Get()) {
        b->interactable = true;
        ml::Transform* t = b->transform();
        if (t->GetChildCount() > 0)
            if (auto* l = t->GetChild(0)->GetGameObject()->GetComponent<ml::Label>()) {
                l->text = Tools::TranslateText("OK");
                l->alignment = ml::TextAnchor::MiddleCenter;
                // The caption kept clear of the price marker; with the marker gone it fills the button.
                if (auto* rt = l->GetComponent<ml::RectTransform>()) {
                    rt->anchoredPosition = {0, 0};
                    rt->sizeDelta = {0, 0};
                }
            }
        if (t->GetChildCount() > 1) ml::Destroy(t->GetChild(1)->GetGameObject());
    }
    if (ml::Button* c = cancelButton.Get()) ml::Destroy(c->gameObject());
}
