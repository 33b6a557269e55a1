#include "community/RecordsPopup.h"

#include "community/OneLine.h"
#include "match/PrefabManager.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"

RecordsPopup* RecordsPopup::Open(const std::string& mapKey, const std::string& mapName) {
    PrefabManager* prefabs = PrefabManager::instance.Get();
    if (mapKey.empty()) return nullptr;
    auto* p = OpenPopup<RecordsPopup>(prefabs ? prefabs->recordsPopup.Get() : nullptr, "records popup");
    if (!p) return nullptr;
    p->mapKey = mapKey;
    p->mapName = mapName;
    return p;
}

void RecordsPopup::Start() {
    if (!texts.empty())
        if (ml::Label* t = texts[0].Get()) t->text = Tools::TranslateText("Records");
    if (ml::Label* m = mapText.Get()) m->text = OneLine(mapName, *m);
    for (Row& r : rows)
        if (ml::GameObject* g = r.root.Get()) g->SetActive(false);
    if (ml::Label* o = ownText.Get()) o->text.clear();
    StartCoroutine(Fetch());
}

void RecordsPopup::SetStatus(const std::string& text) {
    if (ml::Label* s = statusText.Get()) {
        s->text = text;
        s->gameObject()->SetActive(!text.empty());
    }
}

ml::Routine RecordsPopup::Fetch() {
    loading = true;
    SetStatus(Tools::TranslateText("Loading..."));
    const std::string author = MapServer::CleanAuthor(MyPlayerPrefs::GetString(PrefKeys::kAuthor));
    ml::HttpReply reply = co_await ml::Http::Get(MapServer::RecordsGetUrl(mapKey, author));
    if (!reply.ok) ml::Log::Warning("records not read: " + reply.error);
    loading = false;
    ShowReply(reply);
}

bool RecordsPopup::ShowReply(const ml::HttpReply& reply) {
    if (reply.status == 0) {
        SetStatus(Tools::TranslateText("Cannot reach the map server."));
        return false;
    }
    std::optional<MapRecords> records =
        reply.ok && reply.status == 200 ? MapServer::ReadRecordsReply(reply.body) : std::nullopt;
    if (!records) {
        SetStatus(Tools::TranslateText("The map server answered with an error."));
        return false;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        ml::GameObject* g = rows[i].root.Get();
        if (g) g->SetActive(i < records->top.size());
        if (i >= records->top.size()) continue;
        const RecordEntry& e = records->top[i];
        if (ml::Label* l = rows[i].rank.Get()) l->text = std::to_string(e.rank);
        if (ml::Label* l = rows[i].author.Get()) {
            l->text = OneLine(e.author, *l);
            // The player's own record stands out among the others.
            l->color = records->own && records->own->rank == e.rank ? kOwnColor : ml::Color::White();
        }
        if (ml::Label* l = rows[i].time.Get()) l->text = MapServer::RecordTime(e.time);
    }
    SetStatus(records->top.empty() ? Tools::TranslateText("No records on this map yet.") : std::string());
    if (ml::Label* o = ownText.Get()) {
        if (records->own)
            o->text = Tools::Format(
                Tools::TranslateText("Your place: {0} · {1}"),
                {std::to_string(records->own->rank), MapServer::RecordTime(records->own->time)});
        else
            o->text = Tools::TranslateText("You have no record on this map yet.");
    }
    shown = std::move(records);
    return true;
}
