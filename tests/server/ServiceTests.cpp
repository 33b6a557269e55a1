// The service on a real SQLite store whose connections can be made to fail like a full disk or
// a lost database, and the pieces it leans on: the read rate limiter and the throttled log.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

#include "Log.h"
#include "RateLimiter.h"
#include "Service.h"
#include "support/Https.h"
#include "support/TempFolder.h"

using namespace mapserver;

namespace {

// A real connection whose writes fail as SQLite's do on a full disk while `full` is set.
class FullDiskConnection : public Connection {
public:
    FullDiskConnection(std::unique_ptr<Connection> real, const std::atomic<bool>& full)
        : real_(std::move(real)), full_(full) {}

    Dialect GetDialect() const override { return real_->GetDialect(); }
    void Execute(const std::string& sql) override { real_->Execute(sql); }
    std::vector<SqlRow> Query(const std::string& sql) override { return real_->Query(sql); }
    std::vector<SqlRow> Run(Sql id, const std::vector<SqlValue>& params) override {
        if (full_ && IsWrite(id)) Fail();
        return real_->Run(id, params);
    }
    void BeginWrite(bool durable) override {
        if (full_) Fail();
        real_->BeginWrite(durable);
    }
    void Commit() override { real_->Commit(); }
    void Rollback() override { real_->Rollback(); }
    void BackupTo(const std::string& path) override { real_->BackupTo(path); }

private:
    static bool IsWrite(Sql id) {
        for (const Sql read :
             {Sql::ListPopular, Sql::ListRecent, Sql::ListByAuthor, Sql::SearchAuthor, Sql::SearchName,
              Sql::SearchAuthorListed, Sql::SearchNameListed, Sql::GetDocument, Sql::GetMessage, Sql::GetMeta,
              Sql::AllTexts, Sql::MapCount, Sql::Reported, Sql::Totals, Sql::GetMap}) {
            if (id == read) return false;
        }
        return true;
    }
    [[noreturn]] static void Fail() {
        throw StoreError("SQLite step: database or disk is full", StoreError::StorageFull);
    }

    std::unique_ptr<Connection> real_;
    const std::atomic<bool>& full_;
};

class ServiceTest : public testing::Test {
protected:
    void SetUp() override {
        const std::string path = folder_.File("maps.db");
        store_ = std::make_unique<Store>(
            [this, path] { return std::make_unique<FullDiskConnection>(OpenSqlite(path), full_); },
            WordFilter(), 3);
        store_->Open();
        limits_.requestsPerMinute = 3;
        service_ = std::make_unique<Service>(*store_, templates_, limits_);
        service_->clock = [this] { return now_; };
        Failures().clock = [this] { return now_; };
        Failures().write = [this](const std::string& line) { logged_.push_back(line); };
    }
    void TearDown() override {
        Failures().clock = nullptr;
        Failures().write = nullptr;
    }

    Reply Get(const std::string& path, const std::string& query, const std::string& client = "10.0.0.1") {
        Request r;
        r.method = "GET";
        r.path = path;
        r.query = query;
        r.client = client;
        return service_->HandleMap(r);
    }

    Reply Upload(const std::string& name) {
        Request r;
        r.method = "POST";
        r.path = "/upload_map";
        r.contentType = "application/x-www-form-urlencoded";
        r.client = "10.0.0.9";
        const nlohmann::json doc = {
            {"tiles", nlohmann::json::array({{{"e", true}, {"t", 1}, {"tn", "Texas"}}})},
            {"templateName", "US Southwest"}};
        r.body = "author=me&map_name=" + name + "&description=d&json_data=" + Encode(doc.dump());
        return service_->HandleMap(r);
    }

    TempFolder folder_;
    std::atomic<bool> full_ = false;
    TemplateList templates_{{"US Southwest"}};
    Limits limits_;
    std::unique_ptr<Store> store_;
    std::unique_ptr<Service> service_;
    // Later than the real time of any failure logged before in this process (the fuzz corpus
    // replay fails its store on purpose), so the throttled log starts fresh here.
    int64_t now_ = 4'000'000'000;
    std::vector<std::string> logged_;
};

// With the disk full every read still answers (a download's view is let go); uploads and
// ratings hear "storage full"; the failure is logged once per interval with its count.
TEST_F(ServiceTest, AFullDiskStopsWritesOnly) {
    limits_.requestsPerMinute = 1000;
    service_ = std::make_unique<Service>(*store_, templates_, limits_);
    ASSERT_NE(Upload("first").body.find("successful"), std::string::npos);
    full_ = true;
    EXPECT_EQ(Get("/popular", "item_index=0&count=6").status, 200);
    EXPECT_EQ(Get("/get_map_new", "map_id=1&downloaded=0").status, 200);
    EXPECT_EQ(service_->Health().status, 200);
    for (int i = 0; i < 50; ++i) {
        const Reply upload = Upload("second" + std::to_string(i));
        EXPECT_EQ(upload.status, 507);
        EXPECT_NE(upload.body.find("storage full"), std::string::npos) << upload.body;
    }
    EXPECT_EQ(Get("/add_metrics_new", "mode=1&map_id=1").status, 507);
    size_t fullLines = 0;
    for (const auto& line : logged_) fullLines += line.find("storage full") != std::string::npos;
    EXPECT_EQ(fullLines, 1u);
    now_ += 11;
    Upload("later");
    ASSERT_FALSE(logged_.empty());
    EXPECT_NE(logged_.back().find("(51 times since 11 s ago)"), std::string::npos) << logged_.back();

    full_ = false;
    EXPECT_NE(Upload("second").body.find("successful"), std::string::npos);
    EXPECT_EQ(store_->Get(1)->listing.views, 0);  // the view during the outage was let go
}

// Reads are counted in memory: a burst up to the limit, then 429 with the wait, and tokens
// come back with time. Each address has its own bucket.
TEST_F(ServiceTest, ReadsAreRateLimitedInMemoryWithRetryAfter) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Get("/popular", "item_index=0&count=6").status, 200);
    const Reply refused = Get("/popular", "item_index=0&count=6");
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.retryAfter, 20);  // 3 a minute: one every 20 s
    EXPECT_EQ(Get("/popular", "item_index=0&count=6", "10.0.0.2").status, 200);
    now_ += 20;
    EXPECT_EQ(Get("/popular", "item_index=0&count=6").status, 200);
    EXPECT_EQ(Get("/popular", "item_index=0&count=6").status, 429);

    RateLimiter limiter(60);
    for (int i = 0; i < 60; ++i) EXPECT_EQ(limiter.Take("a", 100), 0);
    EXPECT_EQ(limiter.Take("a", 100), 1);
    EXPECT_EQ(limiter.Take("a", 101), 0);
    EXPECT_EQ(limiter.Take("b", 5000), 0);  // a full bucket is forgotten and starts full again
    EXPECT_EQ(limiter.Take("a", 5000), 0);
}

// Deep pages start from the key of a row served before instead of counting from the top; the
// pages are the same as counted ones, whether the game pages on one by one or jumps.
TEST_F(ServiceTest, DeepPagesFromRememberedKeysEqualCountedPages) {
    auto c = OpenSqlite(folder_.File("maps.db"));
    InWriteTransaction(*c, [&] {
        for (int i = 0; i < 450; ++i) {
            const std::string name = "map " + std::to_string(i);
            const auto id = c->Run(Sql::InsertMap, {name, std::string("a"), std::string("d"), name,
                                                    std::string("a"), int64_t{0}, int64_t{0}, int64_t{i}});
            c->Run(Sql::InsertDocument, {CellInt(id.at(0), 0), std::string("{}")});
        }
        c->Execute("UPDATE maps SET likes = id % 7, score = id % 7, views = id % 13");
    });
    const auto ids = [](const std::vector<MapListing>& maps) {
        std::vector<int64_t> out;
        for (const auto& m : maps) out.push_back(m.mapId);
        return out;
    };
    for (const ListKind kind : {ListKind::Popular, ListKind::MostRecent}) {
        const auto all = ids(store_->List(kind, 0, 1000));
        ASSERT_EQ(all.size(), 450u);
        const auto slice = [&](size_t from, size_t n) {
            return std::vector<int64_t>(all.begin() + static_cast<long>(std::min(from, all.size())),
                                        all.begin() + static_cast<long>(std::min(from + n, all.size())));
        };
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t offset = 0; offset < 460; offset += 5) {
                ASSERT_EQ(ids(store_->List(kind, static_cast<int64_t>(offset), 6)), slice(offset, 6))
                    << offset;
            }
        }
        for (const size_t offset : {300u, 300u, 301u, 299u, 420u, 205u, 449u}) {
            EXPECT_EQ(ids(store_->List(kind, static_cast<int64_t>(offset), 6)), slice(offset, 6)) << offset;
        }
    }
}

}  // namespace

// Only reads whose cost does not grow with the data or wait on a lock may run on an event loop:
// a search, a deep page or a write there would hold up every connection of that loop.
TEST(QuickReadTest, OnlyShallowPlainReadsSkipTheWorkers) {
    const struct {
        const char* method;
        const char* path;
        const char* query;
        bool quick;
    } cases[] = {
        {"GET", "/popular", "item_index=0&count=6", true},
        {"GET", "/most_recent", "item_index=999&count=50", true},
        {"GET", "/author", "item_index=0&count=6", true},  // by author name, no search
        {"GET", "/messages_get", "language=English", true},
        {"GET", "/get_map_new", "map_id=7&downloaded=1", true},
        {"GET", "/popular", "item_index=abc&count=6", true},  // refused at once
        {"GET", "/popular", "item_index=1000&count=6", false},
        {"GET", "/popular", "item_index=50000&count=6", false},
        {"GET", "/author", "author=bob&item_index=0&count=6", false},
        {"GET", "/map_name", "map_name=castle&item_index=0&count=6", false},
        {"GET", "/author_uncensored", "author=bob&item_index=0&count=6", false},
        {"GET", "/get_map_new", "map_id=7&downloaded=0", false},  // counts a view
        {"GET", "/get_map_new", "map_id=7", false},
        {"GET", "/add_metrics_new", "mode=1&map_id=7", false},
        {"POST", "/upload_map", "", false},
        {"POST", "/popular", "item_index=0&count=6", false},
    };
    for (const auto& c : cases) {
        Request r;
        r.method = c.method;
        r.path = c.path;
        r.query = c.query;
        EXPECT_EQ(Service::IsQuickRead(r), c.quick) << c.method << " " << c.path << "?" << c.query;
    }
}
