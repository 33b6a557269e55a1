#include "Store.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "Log.h"
#include "Text.h"

namespace mapserver {

namespace {

int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

std::vector<MapListing> ReadListings(const std::vector<SqlRow>& rows) {
    std::vector<MapListing> maps;
    maps.reserve(rows.size());
    for (const auto& r : rows) {
        maps.push_back({CellInt(r, 0), CellText(r, 1), CellText(r, 2), CellText(r, 3), CellInt(r, 4),
                        CellInt(r, 5), CellInt(r, 6)});
    }
    return maps;
}

}  // namespace

template <typename Work>
auto Store::Read(Work&& work) {
    for (int attempt = 0;; ++attempt) {
        try {
            auto c = pool_.Acquire();
            return work(*c);
        } catch (const StoreError& e) {
            if (e.kind != StoreError::ConnectionLost || attempt > 0) throw;
            pool_.DropIdle();
        }
    }
}

Store::Store(std::function<std::unique_ptr<Connection>()> open, WordFilter filter, int reportThreshold)
    : pool_(std::move(open)), filter_(std::move(filter)), reportThreshold_(reportThreshold) {}

// The listing's texts and the name and description inside the document, which the game shows
// when the map is opened.
bool Store::IsFiltered(const std::string& name, const std::string& author, const std::string& description,
                       const std::string& document) const {
    if (filter_.Matches(name) || filter_.Matches(author) || filter_.Matches(description)) return true;
    const auto doc = nlohmann::json::parse(document, nullptr, false);
    if (!doc.is_object()) return false;
    for (const char* key : {"mapName", "mapDescription"}) {
        const auto it = doc.find(key);
        if (it != doc.end() && it->is_string() && filter_.Matches(it->get_ref<const std::string&>()))
            return true;
    }
    return false;
}

void Store::Open() {
    auto c = pool_.Acquire();
    Migrate(*c);
    const std::string digest = filter_.Digest();
    const auto stored = c->Run(Sql::GetMeta, {std::string("word_filter")});
    if (!stored.empty() && CellText(stored[0], 0) == digest) return;
    InWriteTransaction(*c, [&] {
        for (const auto& r : c->Run(Sql::AllTexts, {})) {
            const bool filtered = IsFiltered(CellText(r, 1), CellText(r, 2), CellText(r, 3), CellText(r, 5));
            if (filtered != (CellInt(r, 4) != 0))
                c->Run(Sql::SetFiltered, {CellInt(r, 0), int64_t{filtered}});
        }
        c->Run(Sql::SetMeta, {std::string("word_filter"), digest});
    });
}

std::vector<MapListing> Store::List(ListKind kind, int64_t offset, int64_t count) {
    if (kind == ListKind::Author)
        return Read([&](Connection& c) { return ReadListings(c.Run(Sql::ListByAuthor, {count, offset})); });
    const bool popular = kind == ListKind::Popular;
    const int64_t now = Now();
    const std::optional<PageAnchors::Found> anchor =
        (popular ? popularAnchors_ : recentAnchors_).Near(offset, now);
    // One row more in front of the page when there is room: its key anchors this very offset.
    const int64_t skip = anchor ? offset - anchor->position : offset;
    const bool withLead = skip > 0;
    const int64_t limit = count + (withLead ? 1 : 0);
    const int64_t from = withLead ? skip - 1 : 0;
    const auto rows = Read([&](Connection& c) {
        if (!anchor)
            return c.Run(popular ? Sql::ListPopular : Sql::ListRecent, {limit, offset - (withLead ? 1 : 0)});
        const PageAnchors::Key& k = anchor->key;
        if (popular) return c.Run(Sql::ListPopularAfter, {k.score, k.views, k.id, limit, from});
        return c.Run(Sql::ListRecentAfter, {k.id, limit, from});
    });
    const int64_t rootedAt = anchor ? anchor->rootedAt : now;
    const auto keyOf = [&](const SqlRow& r) {
        return PageAnchors::Key{popular ? CellInt(r, 7) : 0, popular ? CellInt(r, 4) : 0, CellInt(r, 0)};
    };
    PageAnchors& anchors = popular ? popularAnchors_ : recentAnchors_;
    if (withLead && !rows.empty()) anchors.Remember(offset, keyOf(rows.front()), rootedAt);
    auto maps = ReadListings(rows);
    if (withLead && !maps.empty()) maps.erase(maps.begin());
    if (!maps.empty())
        anchors.Remember(offset + static_cast<int64_t>(maps.size()), keyOf(rows.back()), rootedAt);
    return maps;
}

std::optional<Store::PageAnchors::Found> Store::PageAnchors::Near(int64_t offset, int64_t now) {
    const std::lock_guard lock(mutex_);
    auto it = anchors_.upper_bound(offset);
    while (it != anchors_.begin()) {
        --it;
        if (offset - it->first > kMaxWalk) break;
        if (now - it->second.rootedAt < kLifetimeSeconds)
            return Found{it->first, it->second.key, it->second.rootedAt};
    }
    return std::nullopt;
}

void Store::PageAnchors::Remember(int64_t position, const Key& key, int64_t rootedAt) {
    if (position < kMaxWalk) return;  // near the top, counting from the start is as cheap
    const std::lock_guard lock(mutex_);
    if (anchors_.size() >= kMaxAnchors) anchors_.clear();
    anchors_[position] = {key, rootedAt};
}

std::vector<MapListing> Store::Search(SearchField field, const std::string& text, bool uncensored,
                                      int64_t offset, int64_t count) {
    Sql id = field == SearchField::Author ? Sql::SearchAuthorListed : Sql::SearchNameListed;
    if (uncensored) id = field == SearchField::Author ? Sql::SearchAuthor : Sql::SearchName;
    const std::string key = FoldCase(text);
    return Read([&](Connection& c) { return ReadListings(c.Run(id, {key, count, offset})); });
}

std::optional<std::string> Store::Download(int64_t mapId, bool countView) {
    const auto rows = Read([&](Connection& c) { return c.Run(Sql::GetDocument, {mapId}); });
    if (rows.empty()) return std::nullopt;
    if (countView) {
        try {
            auto c = pool_.Acquire();
            c->Run(Sql::CountView, {mapId});
        } catch (const StoreError& e) {
            Failures().Report("view", std::string("a view was not counted: ") + e.what());
        }
    }
    return CellText(rows[0], 0);
}

std::optional<int64_t> Store::Upload(const NewMap& map) {
    const bool filtered = IsFiltered(map.mapName, map.author, map.description, map.document);
    auto c = pool_.Acquire();
    std::optional<int64_t> id;
    // The listing and its document are stored together or not at all, and on disk before the
    // player hears "successful".
    InWriteTransaction(
        *c,
        [&] {
            const auto rows = c->Run(Sql::InsertMap,
                                     {map.mapName, map.author, map.description, FoldCase(map.mapName),
                                      FoldCase(map.author), int64_t{filtered}, int64_t{map.teamMap}, Now()});
            if (rows.empty()) return;
            id = CellInt(rows[0], 0);
            c->Run(Sql::InsertDocument, {*id, map.document});
        },
        true);
    return id;
}

bool Store::AddMetric(int64_t mapId, int mode, const std::string& client) {
    auto c = pool_.Acquire();
    if (mode == 1) return !c->Run(Sql::AddLike, {mapId}).empty();
    if (mode == 2) return !c->Run(Sql::AddDislike, {mapId}).empty();
    bool found = false;
    InWriteTransaction(*c, [&] {
        c->Run(Sql::AddReport, {mapId, client, Now()});
        found = !c->Run(Sql::RecountReports, {mapId, int64_t{reportThreshold_}}).empty();
    });
    return found;
}

std::string Store::Message(const std::string& language) {
    const auto rows = Read([&](Connection& c) {
        auto found = c.Run(Sql::GetMessage, {language});
        if (found.empty() && language != "English") found = c.Run(Sql::GetMessage, {std::string("English")});
        return found;
    });
    return rows.empty() ? "" : CellText(rows[0], 0);
}

void Store::SetMessage(const std::string& language, const std::string& body) {
    auto c = pool_.Acquire();
    c->Run(Sql::SetMessage, {language, body});
}

int64_t Store::CountHit(const std::string& client, const std::string& kind, int64_t windowStart) {
    auto c = pool_.Acquire();
    const auto rows = c->Run(Sql::RateHit, {client, kind, windowStart});
    return rows.empty() ? 0 : CellInt(rows[0], 0);
}

void Store::PruneHits(int64_t before) {
    auto c = pool_.Acquire();
    c->Run(Sql::PruneRates, {before});
}

int Store::SeedIfEmpty(const std::string& folder, const std::string& author) {
    if (folder.empty() || !std::filesystem::is_directory(folder)) return 0;
    {
        auto c = pool_.Acquire();
        if (!c->Run(Sql::GetMeta, {std::string("seeded")}).empty()) return 0;
        const auto count = c->Run(Sql::MapCount, {});
        if (!count.empty() && CellInt(count[0], 0) > 0) {
            c->Run(Sql::SetMeta, {std::string("seeded"), std::string("existing maps")});
            return 0;
        }
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    int stored = 0;
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string document = text.str();
        const auto doc = nlohmann::json::parse(document, nullptr, false);
        if (!doc.is_object()) throw StoreError("the seed map " + file.string() + " is not a map document");
        NewMap map;
        map.mapName = doc.value("mapName", file.stem().string());
        map.description = doc.value("mapDescription", std::string());
        map.author = author;
        map.document = document;
        map.teamMap = true;
        if (Upload(map)) ++stored;
    }
    auto c = pool_.Acquire();
    c->Run(Sql::SetMeta, {std::string("seeded"), std::to_string(stored) + " maps"});
    return stored;
}

namespace {

MapRecord ReadRecord(const SqlRow& r) {
    MapRecord m;
    m.listing = {CellInt(r, 0), CellText(r, 1), CellText(r, 2), CellText(r, 3),
                 CellInt(r, 4), CellInt(r, 5),  CellInt(r, 6)};
    m.reports = CellInt(r, 7);
    m.moderation = static_cast<int>(CellInt(r, 8));
    m.filtered = CellInt(r, 9) != 0;
    m.teamMap = CellInt(r, 10) != 0;
    m.createdAt = CellInt(r, 11);
    return m;
}

}  // namespace

void Store::Ping() {
    Read([](Connection& c) { return c.Query("SELECT 1"); });
}

void Store::Backup(const std::string& path) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) throw StoreError("the backup file " + path + " exists already");
    auto c = pool_.Acquire();
    c->BackupTo(path);
}

std::vector<MapRecord> Store::Reported() {
    auto c = pool_.Acquire();
    std::vector<MapRecord> maps;
    for (const auto& r : c->Run(Sql::Reported, {})) {
        MapRecord m;
        m.listing = {CellInt(r, 0), CellText(r, 1), CellText(r, 2), "",
                     CellInt(r, 5), CellInt(r, 6),  CellInt(r, 7)};
        m.reports = CellInt(r, 3);
        m.moderation = static_cast<int>(CellInt(r, 4));
        maps.push_back(std::move(m));
    }
    return maps;
}

std::optional<MapRecord> Store::Get(int64_t mapId) {
    auto c = pool_.Acquire();
    const auto rows = c->Run(Sql::GetMap, {mapId});
    if (rows.empty()) return std::nullopt;
    return ReadRecord(rows[0]);
}

bool Store::SetModeration(int64_t mapId, Moderation state) {
    auto c = pool_.Acquire();
    return !c->Run(Sql::SetModeration, {mapId, int64_t{state}}).empty();
}

bool Store::Delete(int64_t mapId) {
    auto c = pool_.Acquire();
    return !c->Run(Sql::DeleteMap, {mapId}).empty();
}

Totals Store::Count() {
    auto c = pool_.Acquire();
    const auto rows = c->Run(Sql::Totals, {});
    Totals t;
    if (rows.empty()) return t;
    const auto& r = rows[0];
    t = {CellInt(r, 0), CellInt(r, 1), CellInt(r, 2), CellInt(r, 3),
         CellInt(r, 4), CellInt(r, 5), CellInt(r, 6), CellInt(r, 7)};
    return t;
}

}  // namespace mapserver
