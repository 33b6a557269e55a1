#include "menus/ReviewDialog.h"

#include <cstdlib>

#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/System.h"
#include "platform/ui/Button.h"
#include "platform/ui/UIFactory.h"
#include "playerdata/Tools.h"

DesktopReview::DesktopReview(std::string fallbackUrl) : url_(std::move(fallbackUrl)) {
    if (const char* env = std::getenv("MARCHLANDS_REVIEW_URL")) url_ = env;
}

bool DesktopReview::IsWebPage(const std::string& url) {
    return url.rfind("https://", 0) == 0 && url.size() > 8 &&
           url.find_first_of(" \t\r\n") == std::string::npos;
}

void DesktopReview::RequestReviewFlow(std::function<void(const std::string&, const ml::ReviewInfo&)> done) {
    if (!IsWebPage(url_)) {
        done(url_.empty() ? "no review page is set" : "the review page is not an https address", {});
        return;
    }
    done({}, ml::ReviewInfo{url_});
}

void DesktopReview::LaunchReviewFlow(const ml::ReviewInfo& info,
                                     std::function<void(const std::string&)> done) {
    if (!IsWebPage(info.token)) {
        done("no review page");
        return;
    }
    ReviewDialog::Show(info.token, std::move(done), !canOpenPages || canOpenPages());
}

ReviewDialog* ReviewDialog::Show(const std::string& url, std::function<void(const std::string&)> done,
                                 bool canOpen) {
    ml::Canvas* canvas = ml::ui::CreateCanvas("ReviewCanvas", {1920, 1080}, 900);
    ml::GameObject* root = canvas->gameObject();
    root->SetActive(false);
    auto* dialog = root->AddComponent<ReviewDialog>();
    dialog->url = url;
    dialog->onDone = std::move(done);
    ml::Transform* t = canvas->transform();
    ml::Image* shade = ml::ui::CreateImage(t, "Shade", {0, 0}, {0, 0, 0, 0.55f});
    ml::ui::Fill(shade);
    shade->raycastTarget = true;
    ml::Image* panel = ml::ui::CreatePanel(t, "Panel", {900, 500});
    ml::Transform* p = panel->transform();
    ml::Label* title = ml::ui::CreateLabel(p, Tools::TranslateText("Enjoying the game?"), {820, 100}, 60);
    title->bold = true;
    title->shrinkToFit = true;
    ml::ui::Place(title, {0.5f, 1}, {0, -40});
    ml::Label* ask =
        ml::ui::CreateLabel(p, Tools::TranslateText("A rating helps other players find it."), {820, 90}, 38,
                            ml::TextAnchor::MiddleCenter, ml::ui::Theme::Current().textMuted);
    ask->shrinkToFit = true;
    ask->wrap = true;
    ml::ui::Place(ask, {0.5f, 1}, {0, -150});
    dialog->askText = ask;
    ml::Label* address = ml::ui::CreateLabel(p, url, {820, 60}, 34);
    address->shrinkToFit = true;
    ml::ui::Place(address, {0.5f, 1}, {0, -240});
    address->gameObject()->SetActive(false);
    dialog->addressText = address;
    ml::Handle<ReviewDialog> self(dialog);
    ml::Button* rate = ml::ui::CreateButton(p, Tools::TranslateText("Rate the game"), {380, 104});
    ml::ui::Place(rate, {0.5f, 0}, {200, 40});
    rate->onClick.AddListener([self] {
        if (self) self->Rate();
    });
    dialog->rateButton = rate->gameObject();
    ml::Button* later =
        ml::ui::CreateButton(p, Tools::TranslateText("Not now"), {340, 104}, ml::ui::ButtonStyle::Secondary);
    ml::ui::Place(later, {0.5f, 0}, {-200, 40});
    later->onClick.AddListener([self] {
        if (self) self->NotNow();
    });
    dialog->closeButton = later;
    dialog->closeCaption = later->gameObject()->GetComponentInChildren<ml::Label>(true);
    if (!canOpen) dialog->ShowAddress();
    root->SetActive(true);
    return dialog;
}

void ReviewDialog::Rate() {
    if (!DesktopReview::IsWebPage(url) || !ml::System::OpenURL(url)) {
        ShowAddress();
        return;
    }
    Finish();
}

void ReviewDialog::ShowAddress() {
    if (ml::Label* a = askText.Get())
        a->text = Tools::TranslateText("No web browser could be opened. You can rate the game at:");
    if (ml::Label* a = addressText.Get()) a->gameObject()->SetActive(true);
    if (ml::GameObject* r = rateButton.Get()) r->SetActive(false);
    if (ml::Label* c = closeCaption.Get()) c->text = Tools::TranslateText("Close");
    if (ml::Button* b = closeButton.Get()) ml::ui::Place(b, {0.5f, 0}, {0, 40});
}

void ReviewDialog::NotNow() {
    Finish();
}

void ReviewDialog::Finish() {
    if (onDone) onDone({});
    onDone = nullptr;
    ml::Destroy(gameObject());
}
