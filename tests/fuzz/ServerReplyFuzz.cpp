// The map server's replies as the game takes them: the three readers on any bytes (none throws
// or reads outside the body, a list reply that cannot be read leaves the page as it was, a
// download reply is never longer than its body), a list shown in the community browser with
// its rows drawn, and a download read as a map document and placed in a match.

#include "community/CommunityMapsManager.h"
#include "community/MapServer.h"
#include "fuzz/FuzzMatch.h"
#include "fuzz/FuzzTargets.h"
#include "maps/MapData.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "scenes/GameScenes.h"

namespace {

CommunityMapsManager* Browser() {
    for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
        if (auto* b = root->GetComponentInChildren<CommunityMapsManager>(true)) return b;
    return nullptr;
}

// The list in the browser's rows, drawn for two frames.
std::string ShowList(const std::string& body, bool readable) {
    FuzzMatch::Show(GameScenes::kCommunity, 1);
    CommunityMapsManager* browser = Browser();
    if (!browser) return "the community screen has no browser";
    if (browser->UpdateMaps(body) != readable) return "the browser and the reader disagree on a list";
    for (int i = 0; i < 2; ++i) ml::Engine::Get().Tick(1.0 / 60);
    return {};
}

// A downloaded document as the download popup takes it: read, then played.
void PlaceDownload(const std::string& document) {
    MapData d = MapData::Empty();
    try {
        d = MapData::Parse(document);
    } catch (const MapDataError&) {
        return;
    }
    FuzzMatch::Play(d.ToText(), 3);
}

}  // namespace

std::string FuzzServerReplies(std::string_view bytes) {
    const std::string body(bytes);
    OnlineMapInformation page;
    page.strData[0].map_name = "kept";
    const bool readable = MapServer::ReadListReply(body, page);
    if (!readable && (page.strData.size() != 3 || page.strData[0].map_name != "kept"))
        return "a failed list read changed the page";
    std::optional<std::string> doc = MapServer::ReadDownloadReply(body);
    if (doc && doc->size() + 2 > body.size()) return "a download reading grew the text";
    if (!doc && body.size() >= 2) return "a download body of two characters or more gave nothing";
    if (auto news = MapServer::ReadNewsReply(body); news && news->size() != body.size() - 2)
        return "the news reading did not drop exactly the wrapping characters";

    FuzzMatch::Ensure("Templates", /*draw=*/true);
    if (std::string broken = ShowList(body, readable); !broken.empty()) return broken;
    if (doc) PlaceDownload(*doc);
    return {};
}
