#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Database.h"
#include "Replies.h"
#include "WordFilter.h"

namespace mapserver {

enum class ListKind { Popular, MostRecent, Author };
enum class SearchField { Author, MapName };

// Moderation state of a map.
enum Moderation : int {
    kOpen = 0,             // listed
    kHiddenByReports = 1,  // enough distinct clients reported it; waits for the operator
    kHiddenByOperator = 2,
    kKeptByOperator = 3,  // the operator looked at it and kept it; reports no longer hide it
};

struct NewMap {
    std::string mapName;
    std::string author;
    std::string description;
    std::string document;
    bool teamMap = false;
};

struct MapRecord {
    MapListing listing;
    int64_t reports = 0;
    int moderation = kOpen;
    bool filtered = false;
    bool teamMap = false;
    int64_t createdAt = 0;
};

struct Totals {
    int64_t maps = 0, listed = 0, hidden = 0, filtered = 0, views = 0, likes = 0, dislikes = 0, reports = 0;
};

// The server's data and its rules, on top of either back end. Every operation borrows a
// connection for its own duration, so any number of worker threads (and server processes on
// one PostgreSQL database) may call it at once.
class Store {
public:
    Store(std::function<std::unique_ptr<Connection>()> open, WordFilter filter, int reportThreshold);

    // Applies the migrations and, when the word list changed since the last start, marks the
    // maps it catches again.
    void Open();

    std::vector<MapListing> List(ListKind kind, int64_t offset, int64_t count);
    // Maps whose author or name contains `text` (case-folded); `uncensored` skips the word filter.
    std::vector<MapListing> Search(SearchField field, const std::string& text, bool uncensored,
                                   int64_t offset, int64_t count);
    // The stored document of a listed map; counts a view when asked (a view that cannot be
    // stored, say on a full disk, is let go: the player still gets the map).
    std::optional<std::string> Download(int64_t mapId, bool countView);
    // The new map's id, or nothing when the same name and author are taken.
    std::optional<int64_t> Upload(const NewMap& map);
    // mode 1 like, 2 dislike, 3 report (one per client address). False when no listed map has the id.
    bool AddMetric(int64_t mapId, int mode, const std::string& client);

    // The news message for a language, else the English one, else the empty text.
    std::string Message(const std::string& language);
    void SetMessage(const std::string& language, const std::string& body);

    // Counts one request of `kind` by `client` in the window starting at `windowStart` and
    // returns the count so far.
    int64_t CountHit(const std::string& client, const std::string& kind, int64_t windowStart);
    void PruneHits(int64_t before);

    // Loads the team's own maps (every *.json in `folder`, by file name) into an empty database
    // once; later starts and deleted seeds are left alone.
    int SeedIfEmpty(const std::string& folder, const std::string& author);

    std::vector<MapRecord> Reported();
    std::optional<MapRecord> Get(int64_t mapId);
    bool SetModeration(int64_t mapId, Moderation state);
    bool Delete(int64_t mapId);
    Totals Count();

    // Asks the database a trivial question; throws StoreError when it cannot answer.
    void Ping();
    // A consistent copy of an SQLite database in a new file (refused when the file exists).
    void Backup(const std::string& path);

    const WordFilter& Filter() const { return filter_; }

private:
    // Deep pages of the popular and newest lists without counting from the top: the key of the
    // row just before a position, remembered from pages served, lets the next request for that
    // position (or a little after it, as the game pages on) start from the key. An anchor's
    // chain is trusted for a few seconds after the counted query it came from, so a page is at
    // most that old in its position; its rows are always read fresh.
    class PageAnchors {
    public:
        struct Key {
            int64_t score = 0, views = 0, id = 0;
        };
        struct Found {
            int64_t position;
            Key key;
            int64_t rootedAt;
        };
        std::optional<Found> Near(int64_t offset, int64_t now);
        void Remember(int64_t position, const Key& key, int64_t rootedAt);

    private:
        static constexpr int64_t kLifetimeSeconds = 10;
        static constexpr int64_t kMaxWalk = 200;  // rows walked past an anchor at most
        static constexpr size_t kMaxAnchors = 20000;
        struct Entry {
            Key key;
            int64_t rootedAt;
        };
        std::mutex mutex_;
        std::map<int64_t, Entry> anchors_;
    };

    // Runs a read on a pooled connection; when the connection turns out to be broken (the
    // database restarted since it was opened), the idle ones are dropped and the read runs
    // once more on a new connection.
    template <typename Work>
    auto Read(Work&& work);
    bool IsFiltered(const std::string& name, const std::string& author, const std::string& description,
                    const std::string& document) const;

    ConnectionPool pool_;
    PageAnchors popularAnchors_, recentAnchors_;
    WordFilter filter_;
    int reportThreshold_;
};

}  // namespace mapserver
