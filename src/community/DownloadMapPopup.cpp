#include "community/DownloadMapPopup.h"

#include "community/MapServer.h"
#include "community/RecordsPopup.h"
#include "maps/MapData.h"
#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "platform/Engine.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"

namespace {

ml::Label* CaptionOf(ml::Button* b) {
    if (!b || b->transform()->GetChildCount() == 0) return nullptr;
    return b->transform()->GetChild(0)->GetGameObject()->GetComponent<ml::Label>();
}

}  // namespace

void DownloadMapPopup::Start() {
    if (!texts.empty())
        if (ml::Label* t = texts[0].Get()) t->text = mapName + "\n" + author;
    if (ml::Label* c = CaptionOf(downloadButton.Get())) c->text = Tools::TranslateText("Download");
    if (description.empty()) description = "none";
    if (ml::Label* d = descriptionText.Get()) d->text = Tools::TranslateText("Description: ") + description;
}

void DownloadMapPopup::DownloadMap() {
    if (readyToPlay) {
        ml::LoadScene(1);
        return;
    }
    StartCoroutine(RequestCall());
}

void DownloadMapPopup::ShowRecords() {
    RecordsPopup::Open(MapServer::CommunityRecordKey(mapId), mapName);
}

ml::Routine DownloadMapPopup::RequestCall() {
    const std::string key = PrefKeys::Downloaded(mapName, author);
    const std::string url = MapServer::DownloadUrl(mapId, MyPlayerPrefs::GetInt(key) != 0);
    if (ml::Button* b = downloadButton.Get()) b->interactable = false;
    if (ml::Label* t = downloadText.Get()) t->text = Tools::TranslateText("Downloading...");
    ml::HttpReply reply = co_await ml::Http::Get(url);
    if (!reply.ok) ml::Log::Warning("map download failed: " + reply.error);
    if (!reply.ok || reply.status != 200) {
        ml::Log::Warning("map download failed with status " + std::to_string(reply.status));
        if (ml::Label* t = downloadText.Get())
            t->text =
                Tools::TranslateText(reply.status == 0 ? "Cannot reach the map server." : "Download Error");
        co_return;
    }
    // Only a map that arrived counts as downloaded: the server counts a view for the first one.
    if (StoreDownload(reply.body)) MyPlayerPrefs::SetInt(key, 1);
}

bool DownloadMapPopup::StoreDownload(const std::string& body) {
    auto fail = [this](const std::string& why) {
        ml::Log::Warning("downloaded map not stored: " + why);
        if (ml::Label* t = downloadText.Get()) t->text = Tools::TranslateText("Download Error");
        return false;
    };
    std::optional<std::string> text = MapServer::ReadDownloadReply(body);
    if (!text) return fail("the reply is empty");
    MapData data = MapData::Empty();
    try {
        data = MapData::Parse(*text);
    } catch (const MapDataError& e) {
        return fail(e.what());
    }
    // A map on a layout this game does not have could never be placed or edited.
    if (!MapTemplates::Has(data.templateName))
        return fail("no map layout named \"" + data.templateName + "\"");

    MapManager::isEditor = false;
    MapManager::isPlayerMap = true;
    MapManager::playerMaps.push_back(*text);
    const std::string& id = data.mapId;
    MyPlayerPrefs::SetInt(PrefKeys::IsOnlineMap(id), 1);
    MyPlayerPrefs::SetString(PrefKeys::NameOfMap(id), mapName);
    MyPlayerPrefs::SetString(PrefKeys::AuthorOfMap(id), author);
    MyPlayerPrefs::SetInt(PrefKeys::MapIdOfMap(id), mapId);
    MapManager::mapIndex = static_cast<int>(MapManager::playerMaps.size()) - 1;
    MapManager::SaveMaps();

    readyToPlay = true;
    if (ml::Label* d = descriptionText.Get())
        d->text = Tools::TranslateText("Player: ") + Tools::TranslateText(data.playerTeam);
    if (ml::Label* c = CaptionOf(downloadButton.Get())) c->text = Tools::TranslateText("Start Game");
    if (ml::Button* b = downloadButton.Get()) b->interactable = true;
    if (ml::Label* t = downloadText.Get()) t->text = Tools::TranslateText("Downloaded");
    return true;
}
