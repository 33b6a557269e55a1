#include "community/RecordPopup.h"

#include "community/RecordsPopup.h"
#include "maps/ReplayStore.h"
#include "match/PrefabManager.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"

namespace {

ml::Label* CaptionOf(ml::Button* b) {
    if (!b || b->transform()->GetChildCount() == 0) return nullptr;
    return b->transform()->GetChild(0)->GetGameObject()->GetComponent<ml::Label>();
}

struct BestWin {
    std::string file, key, mapName;
    double seconds = 0;
};

// The kept fastest win on a map and its key on the server, when the server can have that map.
std::optional<BestWin> FindBestWin(uint64_t mapHash) {
    std::optional<std::string> file = ReplayStore::BestFile(mapHash);
    if (!file) return std::nullopt;
    std::optional<Replay> replay = Replay::Decode(*file);
    if (!replay) return std::nullopt;
    BestWin w{*file, MapServer::RecordKeyOf(*replay), replay->mapName, replay->gameSeconds};
    if (w.key.empty() || w.file.size() > MapServer::kMaxRecordBytes) return std::nullopt;
    return w;
}

ml::Routine OfferWhenOnline(ml::Handle<GameOverPopup> popup, uint64_t mapHash, std::string key) {
    const std::string author = MapServer::CleanAuthor(MyPlayerPrefs::GetString(PrefKeys::kAuthor));
    ml::HttpReply reply = co_await ml::Http::Get(MapServer::RecordsGetUrl(key, author));
    // Only a server that answers its records is worth sending one to.
    if (!reply.ok || reply.status != 200 || !MapServer::ReadRecordsReply(reply.body)) co_return;
    if (GameOverPopup* p = popup.Get()) p->ShowRecordButton([mapHash] { RecordPopup::Open(mapHash); });
}

}  // namespace

RecordPopup* RecordPopup::Open(uint64_t mapHash) {
    std::optional<BestWin> win = FindBestWin(mapHash);
    if (!win) {
        ml::Log::Warning("no record to send for this map");
        return nullptr;
    }
    PrefabManager* prefabs = PrefabManager::instance.Get();
    auto* p = OpenPopup<RecordPopup>(prefabs ? prefabs->recordPopup.Get() : nullptr, "record popup");
    if (!p) return nullptr;
    p->replayFile = std::move(win->file);
    p->mapKey = std::move(win->key);
    p->mapName = std::move(win->mapName);
    p->gameSeconds = win->seconds;
    return p;
}

void RecordPopup::OfferAfterWin(uint64_t mapHash) {
    std::optional<BestWin> win = FindBestWin(mapHash);
    ml::GameObject* canvas = ml::GameObject::Find("Canvas");
    auto* popup = canvas ? canvas->GetComponentInChildren<GameOverPopup>() : nullptr;
    if (!win || !popup) return;
    popup->StartCoroutine(OfferWhenOnline(ml::Handle<GameOverPopup>(popup), mapHash, win->key));
}

void RecordPopup::Start() {
    if (ml::InputField* a = authorNameInput.Get()) {
        a->SetTextWithoutNotify(MyPlayerPrefs::GetString(PrefKeys::kAuthor));
        if (ml::Label* p = a->placeholder.Get()) p->text = Tools::TranslateText("Author");
    }
    if (ml::Label* d = detailsText.Get())
        d->text = Tools::Format(Tools::TranslateText("{0} · {1}"),
                                {Tools::TranslateText(mapName.empty() ? "Unnamed map" : mapName),
                                 MapServer::RecordTime(gameSeconds)});
    if (ml::Label* c = CaptionOf(sendButton.Get())) c->text = Tools::TranslateText("Send record");
}

void RecordPopup::SetStatusText(const std::string& text) {
    if (ml::Label* t = statusText.Get()) t->text = text;
}

void RecordPopup::Update() {
    ml::InputField* a = authorNameInput.Get();
    if (accepted || !a) return;
    if (!sending) {
        // The same author rules as map uploads, shown while they are broken.
        std::string cleaned = a->GetText();
        Tools::ReplaceAll(cleaned, "\"", "'");
        Tools::ReplaceAll(cleaned, "\\", "/");
        if (cleaned != a->GetText()) a->SetTextWithoutNotify(cleaned);
        MyPlayerPrefs::SetString(PrefKeys::kAuthor, cleaned);
        const std::string problem = MapServer::AuthorProblem(cleaned);
        if (problem != localProblem_) {
            if (!problem.empty() || (statusText && statusText->text == localProblem_)) SetStatusText(problem);
            localProblem_ = problem;
        }
    }
    if (ml::Button* b = sendButton.Get()) b->interactable = !sending && localProblem_.empty();
}

void RecordPopup::Send() {
    if (accepted) {
        RecordsPopup::Open(mapKey, mapName);
        Dismiss();
        return;
    }
    if (sending) return;
    StartCoroutine(SendAndWait());
}

ml::Routine RecordPopup::SendAndWait() {
    const std::string author = MapServer::CleanAuthor(authorNameInput ? authorNameInput->GetText() : "");
    if (std::string problem = MapServer::AuthorProblem(author); !problem.empty()) {
        SetStatusText(problem);
        co_return;
    }
    sending = true;
    if (ml::InputField* a = authorNameInput.Get()) a->interactable = false;
    if (ml::Button* b = sendButton.Get()) b->interactable = false;
    SetStatusText(Tools::TranslateText("Sending..."));
    ml::HttpReply reply = co_await ml::Http::PostBytes(MapServer::RecordsSubmitUrl(author), replayFile,
                                                       "application/octet-stream");
    if (!reply.ok) ml::Log::Warning("record not sent: " + reply.error);
    RecordStatus s = MapServer::ReadSubmitReply(reply);
    int polls = 0, failures = 0;
    while (s.state == RecordStatus::State::Checking) {
        ShowStatus(s);
        const double until = ml::Time::unscaledTime + pollSeconds;
        co_await ml::WaitUntil{[until] { return ml::Time::unscaledTime >= until; }};
        if (++polls > maxPolls) {
            s = {RecordStatus::State::Failed, s.ticket, 0, 0,
                 Tools::TranslateText("The map server is still checking the record. Look at the map's "
                                      "records later.")};
            break;
        }
        ml::HttpReply r = co_await ml::Http::Get(MapServer::RecordsStatusUrl(s.ticket));
        if (r.ok && r.status == 404) {
            s = {RecordStatus::State::Failed, s.ticket, 0, 0,
                 Tools::TranslateText("The map server no longer knows this record.")};
            break;
        }
        std::optional<RecordStatus> next =
            r.ok && r.status == 200 ? MapServer::ReadStatusReply(r.body) : std::nullopt;
        if (next) {
            next->ticket = s.ticket;
            s = std::move(*next);
            failures = 0;
        } else if (++failures >= kMaxPollFailures) {
            s = {RecordStatus::State::Failed, s.ticket, 0, 0,
                 Tools::TranslateText(r.status == 0 ? "Cannot reach the map server."
                                                    : "The map server answered with an error.")};
        }
    }
    sending = false;
    ShowStatus(s);
}

void RecordPopup::ShowStatus(const RecordStatus& s) {
    status = s;
    switch (s.state) {
        case RecordStatus::State::Checking:
            SetStatusText(Tools::TranslateText("The map server is checking the replay..."));
            return;
        case RecordStatus::State::Accepted:
            accepted = true;
            SetStatusText(Tools::Format(Tools::TranslateText("Record accepted: place {0} ({1})"),
                                        {std::to_string(s.rank), MapServer::RecordTime(s.time)}));
            if (ml::Label* c = CaptionOf(sendButton.Get())) c->text = Tools::TranslateText("Records");
            if (ml::Button* b = sendButton.Get()) b->interactable = true;
            return;
        case RecordStatus::State::Refused:
            SetStatusText(s.reason.empty()
                              ? Tools::TranslateText("The map server refused the record.")
                              : Tools::Format(Tools::TranslateText("The map server refused the record: {0}"),
                                              {s.reason}));
            break;
        case RecordStatus::State::Failed:
            SetStatusText(s.reason);
            break;
    }
    // Not in: the author may be changed and the record sent again.
    if (ml::InputField* a = authorNameInput.Get()) a->interactable = true;
}
