#include "community/CommunityMapsManager.h"

#include "community/DownloadMapPopup.h"
#include "community/OneLine.h"
#include "match/PrefabManager.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Toggle.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"

void MapEntry::CreatePopup() {
    if (CommunityMapsManager* m = CommunityMapsManager::instance.Get()) m->SelectMapEntry(*this);
}

void CommunityMapsManager::Awake() {
    instance = this;
}

void CommunityMapsManager::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

void CommunityMapsManager::Start() {
    if (auto* a = authorInput.Get())
        a->SetTextWithoutNotify(MyPlayerPrefs::GetString(PrefKeys::kAuthorInput));
    if (auto* m = mapInput.Get()) m->SetTextWithoutNotify(MyPlayerPrefs::GetString(PrefKeys::kMapInput));
    GetData(DataType::popular);
}

void CommunityMapsManager::Update() {
    ml::InputField* a = authorInput.Get();
    ml::InputField* m = mapInput.Get();
    if (a) MyPlayerPrefs::SetString(PrefKeys::kAuthorInput, a->GetText());
    if (m) MyPlayerPrefs::SetString(PrefKeys::kMapInput, m->GetText());
    if (ml::Label* p = pageText.Get()) p->text = std::to_string(pageIndex + 1);
    // Only one search text at a time: the field being typed in clears the other.
    if (a && m) {
        if (!a->GetText().empty() && a->IsFocused())
            m->SetText("");
        else if (!m->GetText().empty() && m->IsFocused())
            a->SetText("");
    }
    if (ml::GameObject* l = loadingIndicator.Get(); l && l->activeSelf() != searching)
        l->SetActive(searching);
    if (ml::Button* b = previousButton.Get()) b->interactable = !searching && pageIndex > 0;
    if (ml::Button* b = nextButton.Get())
        b->interactable = !searching && hasRecentInformation &&
                          recentInformation.strData.size() > static_cast<size_t>(MapServer::kPageSize);
    ShowState();
}

std::string CommunityMapsManager::StatusText() const {
    switch (state) {
        case BrowserState::Loading:
        case BrowserState::Shown:
            return {};
        case BrowserState::Unreachable:
            return Tools::TranslateText("Cannot reach the map server.");
        case BrowserState::ServerError:
            return serverReason.empty()
                       ? Tools::TranslateText("The map server answered with an error.")
                       : Tools::Format(Tools::TranslateText("The map server answered with an error: {0}"),
                                       {serverReason});
        case BrowserState::NoMaps:
            return Tools::TranslateText("No maps found.");
    }
    return {};
}

void CommunityMapsManager::ShowState() {
    const std::string text = searching ? std::string() : StatusText();
    if (ml::Label* s = statusText.Get()) {
        if (s->text != text) s->text = text;
        if (s->gameObject()->activeSelf() == text.empty()) s->gameObject()->SetActive(!text.empty());
    }
    const bool failed =
        !searching && (state == BrowserState::Unreachable || state == BrowserState::ServerError);
    if (ml::Button* r = retryButton.Get(); r && r->gameObject()->activeSelf() != failed)
        r->gameObject()->SetActive(failed);
}

void CommunityMapsManager::Retry() {
    if (searching) return;
    StartCoroutine(GetOnlineSearcher(deltaDatatype, deltaIsSearching));
}

void CommunityMapsManager::GetData(DataType requestType) {
    pageIndex = 0;
    if (searching) return;
    StartCoroutine(GetOnlineSearcher(requestType, false));
    deltaDatatype = requestType;
    deltaIsSearching = false;
}

void CommunityMapsManager::SearchData() {
    pageIndex = 0;
    if (searching) return;
    StartCoroutine(GetOnlineSearcher(DataType::author, true));
    deltaDatatype = DataType::author;
    deltaIsSearching = true;
}

void CommunityMapsManager::NextPage() {
    if (searching) return;
    if (!hasRecentInformation ||
        recentInformation.strData.size() <= static_cast<size_t>(MapServer::kPageSize))
        return;
    ++pageIndex;
    StartCoroutine(GetOnlineSearcher(deltaDatatype, deltaIsSearching));
}

void CommunityMapsManager::PreviousPage() {
    if (searching || pageIndex <= 0) return;
    --pageIndex;
    StartCoroutine(GetOnlineSearcher(deltaDatatype, deltaIsSearching));
}

void CommunityMapsManager::SelectMapEntry(const MapEntry& e) {
    PrefabManager* prefabs = PrefabManager::instance.Get();
    ml::GameObject* tmpl = prefabs ? prefabs->downloadMapUI.Get() : nullptr;
    ml::GameObject* canvas = ml::GameObject::Find("Canvas");
    if (!tmpl || !canvas) {
        ml::Log::Warning("no download popup to show");
        return;
    }
    ml::GameObject* popup = ml::Instantiate(tmpl, &canvas->transform());
    if (auto* p = popup->GetComponent<DownloadMapPopup>()) {
        p->mapName = e.mapName;
        p->author = e.author;
        p->description = e.description;
        p->mapId = e.mapId;
    }
}

void CommunityMapsManager::ToMenu() {
    MyPlayerPrefs::SaveData();
    ml::LoadScene(0);
}

std::string CommunityMapsManager::RequestAddress(DataType request, bool isSearching) const {
    if (!isSearching) return MapServer::ListUrl(request, pageIndex);
    const bool uncensored = censorToggle && censorToggle->IsOn();
    const ml::InputField* a = authorInput.Get();
    if (a && !a->GetText().empty()) return MapServer::AuthorSearchUrl(a->GetText(), uncensored, pageIndex);
    const ml::InputField* m = mapInput.Get();
    return MapServer::MapNameSearchUrl(m ? m->GetText() : std::string(), uncensored, pageIndex);
}

ml::Routine CommunityMapsManager::GetOnlineSearcher(DataType request, bool isSearching) {
    searching = true;
    const std::string url = RequestAddress(request, isSearching);
    if (isSearching) ml::Log::Info(url);
    state = BrowserState::Loading;
    ml::HttpReply reply = co_await ml::Http::Get(url);
    serverReason.clear();
    if (!reply.ok) ml::Log::Warning("map list request failed: " + reply.error);
    if (!reply.ok && reply.status == 0) {
        state = BrowserState::Unreachable;
    } else if (!reply.ok || reply.status != 200) {
        state = BrowserState::ServerError;
        serverReason = MapServer::ReadableReason(reply.body);
    } else if (!UpdateMaps(reply.body)) {
        state = BrowserState::ServerError;  // an answer that is no list
    } else {
        state = recentInformation.strData.empty() ? BrowserState::NoMaps : BrowserState::Shown;
    }
    // The failure is told where the rows are; the last reply is kept for paging.
    if (state == BrowserState::Unreachable || state == BrowserState::ServerError)
        for (auto& row : queryObjects)
            if (MapEntry* e = row.Get()) e->gameObject()->SetActive(false);
    searching = false;
    ShowState();
}

bool CommunityMapsManager::UpdateMaps(const std::string& returnedJsonQueryes) {
    OnlineMapInformation read;
    if (!MapServer::ReadListReply(returnedJsonQueryes, read)) return false;
    recentInformation = std::move(read);
    hasRecentInformation = true;
    size_t shown = 0;
    for (size_t i = 0; i < recentInformation.strData.size() &&
                       i < static_cast<size_t>(MapServer::kPageSize) && i < queryObjects.size();
         ++i, ++shown) {
        MapEntry* row = queryObjects[i].Get();
        if (!row) continue;
        const OnlineMapInformation2& r = recentInformation.strData[i];
        row->gameObject()->SetActive(true);
        row->author = r.author;
        row->mapName = r.map_name;
        row->description = r.description;
        row->mapId = r.map_id;
        ml::Transform* t = row->transform();
        if (t->GetChildCount() > 1) {
            // Each field on its own line, cut to the row's width: a name with line breaks or a
            // long one cannot reach the neighbouring rows.
            if (auto* l = t->GetChild(0)->GetGameObject()->GetComponent<ml::Label>())
                l->text = OneLine(r.map_name, *l) + "\n" + OneLine(r.author, *l);
            if (auto* l = t->GetChild(1)->GetGameObject()->GetComponent<ml::Label>())
                l->text = Tools::Format(Tools::TranslateText("Views: {0}"), {std::to_string(r.views)}) +
                          "\n" +
                          Tools::Format(Tools::TranslateText("Score: {0}"),
                                        {std::to_string(int64_t(r.likes) - r.dislikes)});
        }
    }
    for (size_t i = shown; i < queryObjects.size() && i < static_cast<size_t>(MapServer::kPageSize); ++i)
        if (MapEntry* row = queryObjects[i].Get()) row->gameObject()->SetActive(false);
    return true;
}
