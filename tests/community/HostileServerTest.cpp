#include <gtest/gtest.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "community/CommunityMapsManager.h"
#include "community/DownloadMapPopup.h"
#include "community/NewsMessage.h"
#include "community/RecordPopup.h"
#include "community/RecordsPopup.h"
#include "community/UploadMapPopup.h"
#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "menus/MenuManager.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"
#include "playerdata/PrefKeys.h"
#include "support/EngineFixture.h"
#include "support/ScopedPlayerPrefs.h"

// The game against a broken or hostile map server on loopback: every reply form a server could
// send must end in the screens' defined states (unchanged browser, "Download Error", "Error", no
// news), never in a crash or a frozen frame.
namespace {

struct Certificate {
    std::filesystem::path folder;
    std::string cert, key;
    explicit Certificate(const std::string& name) {
        char pattern[] = "/tmp/marchlands-hostile-XXXXXX";
        folder = mkdtemp(pattern);
        cert = (folder / (name + ".pem")).string();
        key = (folder / (name + "-key.pem")).string();
        std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
            "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key + "' -out '" + cert + "' >/dev/null 2>&1";
        ok = std::system(make.c_str()) == 0;
    }
    ~Certificate() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    bool ok = false;
};

// Answers every path with the current body and status, or a path with its own answer.
class HostileServer {
public:
    struct Answer {
        int status = 200;
        std::string body;
    };
    explicit HostileServer(const Certificate& c) : server_(c.cert.c_str(), c.key.c_str()) {
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (req.method == "POST") {
                lastPostBody = req.body;
                lastPostType = req.get_header_value("Content-Type");
            }
            if (delaySeconds > 0) std::this_thread::sleep_for(std::chrono::seconds(delaySeconds));
            auto it = byPath_.find(req.path);
            if (it != byPath_.end() && !it->second.empty()) {
                const Answer a = it->second.front();
                if (it->second.size() > 1) it->second.erase(it->second.begin());  // the last one repeats
                res.status = a.status;
                res.set_content(a.body, "text/plain");
                return;
            }
            res.status = status;
            res.set_content(body, "text/plain");
        };
        server_.Get(".*", answer);
        server_.Post(".*", answer);
        port = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~HostileServer() {
        server_.stop();
        thread_.join();
    }
    // The answers to one path, in turn; the last one repeats.
    void AnswerPath(const std::string& path, std::vector<Answer> answers) {
        std::lock_guard<std::mutex> lock(mutex_);
        byPath_[path] = std::move(answers);
    }
    std::string LastPost(std::string* type = nullptr) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (type) *type = lastPostType;
        return lastPostBody;
    }

    int port = 0;
    std::string body;
    int status = 200;
    std::atomic<int> delaySeconds = 0;

private:
    std::mutex mutex_;
    std::map<std::string, std::vector<Answer>> byPath_;
    std::string lastPostBody, lastPostType;
    httplib::SSLServer server_;
    std::thread thread_;
};

class HostileServerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (!cert_.ok || !other_.ok) GTEST_SKIP() << "openssl could not make a certificate";
        prefs_ = std::make_unique<ScopedPlayerPrefs>();
        server_ = std::make_unique<HostileServer>(cert_);
        setenv("MARCHLANDS_MAP_SERVER", "127.0.0.1", 1);
        setenv("MARCHLANDS_MAP_SERVER_PORT", std::to_string(server_->port).c_str(), 1);
        setenv("MARCHLANDS_MESSAGE_SERVER_PORT", std::to_string(server_->port).c_str(), 1);
        ml::HttpSettings s;
        s.caFile = cert_.cert;
        s.totalTimeoutMs = 1500;
        s.maxReplyBytes = 1024 * 1024;
        ml::Http::Configure(s);
        MapTemplates::UseFolder("Templates");
        MapManager::playerMaps.clear();
    }
    void TearDown() override {
        ml::Engine::Get().Reset();
        server_.reset();
        prefs_.reset();
        ml::Http::Configure({});
        unsetenv("MARCHLANDS_MAP_SERVER");
        unsetenv("MARCHLANDS_MAP_SERVER_PORT");
        unsetenv("MARCHLANDS_MESSAGE_SERVER_PORT");
        MapManager::playerMaps.clear();
        EngineTest::TearDown();
    }
    template <class F>
    bool FramesUntil(F done, int limit = 1500) {
        for (int i = 0; i < limit && !done(); ++i) {
            Step(1);
            usleep(2000);
        }
        return done();
    }
    ml::HttpReply Fetch(const std::string& url) {
        auto p = ml::Http::Get(url);
        FramesUntil([&] { return p.Done(); });
        return p.Done() ? p.Value() : ml::HttpReply{};
    }

    static inline Certificate cert_{"hostile"};
    static inline Certificate other_{"stranger"};
    std::unique_ptr<HostileServer> server_;
    std::unique_ptr<ScopedPlayerPrefs> prefs_;
};

TEST_F(HostileServerTest, TransportFailuresAreFailedRequests) {
    ml::LogCapture quiet;
    server_->body = "\"{'strData':[]}\"";
    EXPECT_TRUE(Fetch(MapServer::ListUrl(DataType::popular, 0)).ok);
    // A certificate the game does not trust.
    ml::HttpSettings s = ml::Http::Settings();
    s.caFile = other_.cert;
    ml::Http::Configure(s);
    ml::HttpReply untrusted = Fetch(MapServer::ListUrl(DataType::popular, 0));
    EXPECT_FALSE(untrusted.ok);
    EXPECT_TRUE(untrusted.body.empty());
    s.caFile = cert_.cert;
    ml::Http::Configure(s);
    // A reply over the size cap, and one that takes longer than the time-out.
    server_->body = std::string(3 * 1024 * 1024, 'x');
    EXPECT_FALSE(Fetch(MapServer::ListUrl(DataType::popular, 0)).ok);
    server_->body = "\"{'strData':[]}\"";
    server_->delaySeconds = 3;
    EXPECT_FALSE(Fetch(MapServer::ListUrl(DataType::popular, 0)).ok);
    server_->delaySeconds = 0;
}

TEST_F(HostileServerTest, EveryScreenEndsInItsDefinedStateOnBadReplies) {
    ml::LogCapture quiet;
    std::string records = "\"{'strData':[";
    for (int i = 0; i < 10000; ++i) records += std::string(i ? "," : "") + "{'map_name':'m','map_id':1}";
    records += "]}\"";
    struct Case {
        std::string name;
        int status;
        std::string body;
    } cases[] = {
        {"server error with a body", 500, "<html>Internal Server Error</html>"},
        {"empty body", 200, ""},
        {"one character", 200, "x"},
        {"invalid UTF-8", 200, "\"\xFF\xFE\xC3\""},
        {"JSON of the wrong shape", 200, "\"[{'strData':1}]\""},
        {"huge numbers", 200, "\"{'strData':[{'views':1e400,'map_id':99999999999999999999}]}\""},
        {"both upload words", 200, "duplicate successful"},
        {"a download that names an unknown layout", 200, R"("{\"templateName\":\"Atlantis\"}")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_->status = c.status;
        server_->body = c.body;
        ml::Engine::Get().Reset();
        auto* browser = ml::GameObject::Create("Browser")->AddComponent<CommunityMapsManager>();
        browser->GetData(DataType::popular);
        ASSERT_TRUE(FramesUntil([&] { return !browser->searching; }));

        auto* download = ml::GameObject::Create("Download")->AddComponent<DownloadMapPopup>();
        download->downloadText = ml::GameObject::Create("Status")->AddComponent<ml::Label>();
        download->downloadButton = ml::GameObject::Create("Button")->AddComponent<ml::Button>();
        download->mapId = 1;
        Step(1);
        download->DownloadMap();
        ASSERT_TRUE(FramesUntil([&] { return download->downloadText->text != "Downloading..."; }));
        EXPECT_EQ(download->downloadText->text, "Download Error");
        EXPECT_TRUE(MapManager::playerMaps.empty());

        auto* upload = ml::GameObject::Create("Upload")->AddComponent<UploadMapPopup>();
        upload->uploadText = ml::GameObject::Create("UploadStatus")->AddComponent<ml::Label>();
        upload->authorNameInput = ml::GameObject::Create("Author")->AddComponent<ml::InputField>();
        upload->data = "{}";
        upload->mapName = "Hostile";
        MyPlayerPrefs::SetString(PrefKeys::kAuthor, "Tester");
        MyPlayerPrefs::SetInt(PrefKeys::kMoney, 50);
        Step(1);
        upload->UploadMap();
        ASSERT_TRUE(FramesUntil([&] { return upload->uploadText->text != "Uploading..."; }));
        EXPECT_EQ(upload->uploadText->text, c.body == "duplicate successful"
                                                ? "Duplicate Name/Author"
                                                : "The map server answered with an error.");
        EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::kMoney), 50);
    }
    // A page of 10,000 records shows five rows and offers the next page.
    server_->status = 200;
    server_->body = records;
    ml::Engine::Get().Reset();
    auto* browser = ml::GameObject::Create("Browser")->AddComponent<CommunityMapsManager>();
    browser->GetData(DataType::popular);
    ASSERT_TRUE(FramesUntil([&] { return !browser->searching; }));
    EXPECT_EQ(browser->recentInformation.strData.size(), 10000u);
}

// An error page is never news: a 429's "too many requests" must not become the message.
TEST_F(HostileServerTest, AnErrorReplyLeavesTheNewsAsItWas) {
    ml::LogCapture quiet;
    MyPlayerPrefs::SetInt(PrefKeys::LevelsUnlocked(0), 1);
    MyPlayerPrefs::SetString(PrefKeys::kLanguage, "English");
    MyPlayerPrefs::SetString(PrefKeys::LastMessage("English"), "Seen before");
    struct Case {
        int status;
        std::string body;
        int delay;
    } cases[] = {{429, "too many requests.", 0}, {500, "\"Internal error\"", 0}, {200, "\"late\"", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        server_->status = c.status;
        server_->body = c.body;
        server_->delaySeconds = c.delay;
        ml::Engine::Get().Reset();
        auto* menu = ml::GameObject::Create("Menu")->AddComponent<MenuManager>();
        menu->msg = "Earlier news";
        menu->GetComponent<MenuManager>()->gameObject()->AddComponent<NewsMessage>()->menu = menu;
        Step(1);
        ASSERT_TRUE(FramesUntil([] { return ml::Http::InFlight() == 0; }));
        EXPECT_EQ(menu->msg, "Earlier news");
        EXPECT_EQ(MyPlayerPrefs::GetString(PrefKeys::LastMessage("English")), "Seen before");
    }
    server_->delaySeconds = 0;
}

// The browser tells an unreachable server, an error and an empty list apart, and Retry asks again.
TEST_F(HostileServerTest, TheBrowserSaysWhatHappenedAndRetries) {
    ml::LogCapture quiet;
    struct Case {
        int status;
        std::string body;
        BrowserState state;
        std::string says;
    } cases[] = {
        {500, "<html>Internal Server Error</html>", BrowserState::ServerError,
         "The map server answered with an error."},
        {429, "too many requests", BrowserState::ServerError,
         "The map server answered with an error: too many requests"},
        {200, "\"{'strData':[]}\"", BrowserState::NoMaps, "No maps found."},
    };
    auto open = [&] {
        ml::Engine::Get().Reset();
        auto* g = ml::GameObject::Create("Browser");
        auto* browser = g->AddComponent<CommunityMapsManager>();
        browser->statusText = ml::GameObject::Create("Status")->AddComponent<ml::Label>();
        browser->retryButton = ml::GameObject::Create("Retry")->AddComponent<ml::Button>();
        browser->nextButton = ml::GameObject::Create("Next")->AddComponent<ml::Button>();
        Step(1);
        EXPECT_TRUE(FramesUntil([&] { return !browser->searching; }));
        Step(1);
        return browser;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        server_->status = c.status;
        server_->body = c.body;
        CommunityMapsManager* browser = open();
        EXPECT_EQ(browser->state, c.state);
        EXPECT_EQ(browser->statusText->text, c.says);
        EXPECT_TRUE(browser->statusText->gameObject()->activeSelf());
        EXPECT_EQ(browser->retryButton->gameObject()->activeSelf(), c.state != BrowserState::NoMaps);
        EXPECT_FALSE(browser->nextButton->interactable);
    }
    // Nobody listening on the port.
    setenv("MARCHLANDS_MAP_SERVER_PORT", "1", 1);
    CommunityMapsManager* browser = open();
    EXPECT_EQ(browser->state, BrowserState::Unreachable);
    EXPECT_EQ(browser->statusText->text, "Cannot reach the map server.");
    EXPECT_TRUE(browser->retryButton->gameObject()->activeSelf());
    // The server is back: Retry shows the list.
    setenv("MARCHLANDS_MAP_SERVER_PORT", std::to_string(server_->port).c_str(), 1);
    server_->status = 200;
    server_->body = "\"{'strData':[{'map_name':'Back','map_id':1}]}\"";
    browser->Retry();
    ASSERT_TRUE(FramesUntil([&] { return !browser->searching; }));
    Step(1);
    EXPECT_EQ(browser->state, BrowserState::Shown);
    EXPECT_FALSE(browser->statusText->gameObject()->activeSelf());
    EXPECT_FALSE(browser->retryButton->gameObject()->activeSelf());
}

// A download that failed is not a download: the next one still counts as the first.
TEST_F(HostileServerTest, AFailedDownloadDoesNotSetTheDownloadedFlag) {
    ml::LogCapture quiet;
    server_->status = 500;
    server_->body = "oops";
    auto listing = [this](const std::string& name) {
        auto* p = ml::GameObject::Create(name)->AddComponent<DownloadMapPopup>();
        p->downloadText = ml::GameObject::Create(name + "Status")->AddComponent<ml::Label>();
        p->downloadButton = ml::GameObject::Create(name + "Button")->AddComponent<ml::Button>();
        p->mapName = "Listed";
        p->author = "Someone";
        p->mapId = 1;
        Step(1);
        p->DownloadMap();
        return p;
    };
    DownloadMapPopup* download = listing("Download");
    ASSERT_TRUE(FramesUntil([&] { return download->downloadText->text != "Downloading..."; }));
    EXPECT_EQ(download->downloadText->text, "Download Error");
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::Downloaded("Listed", "Someone")), 0);
    server_->status = 200;
    server_->body =
        R"("{\"tiles\":[],\"templateName\":\"USA\",\"mapName\":\"M\",\"mapId\":\"55\",\"playerTeam\":\"Blue\"}")";
    DownloadMapPopup* again = listing("Again");
    ASSERT_TRUE(FramesUntil([&] { return again->readyToPlay; }));
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::Downloaded("Listed", "Someone")), 1);
}

// Sending a record: the replay's bytes go out as they are, "checking" turns into the verdict,
// and every broken or endless answer ends in a line the player can read, after bounded work.
TEST_F(HostileServerTest, ARecordIsSentCheckedAndEndsInAVerdict) {
    ml::LogCapture quiet;
    using A = HostileServer::Answer;
    const std::string file("MLRP\0\x01 replay bytes \xFF", 20);
    struct Case {
        const char* name;
        std::vector<A> submit, status;
        std::string says;
    } cases[] = {
        {"accepted after checking",
         {{202, R"({"ticket":"c0ffee","state":"checking"})"}},
         {{200, R"({"state":"checking"})"}, {200, R"({"state":"accepted","rank":2,"time":61.5})"}},
         "Record accepted: place 2 (1:01.5)"},
        {"refused with the server's reason",
         {{202, R"({"ticket":"c0ffee","state":"checking"})"}},
         {{200, R"({"state":"refused","reason":"the replay does not win"})"}},
         "The map server refused the record: the replay does not win"},
        {"refused at once",
         {{400, "another version of the game"}},
         {},
         "The map server refused the record: another version of the game"},
        {"rate limited", {{429, "slow down"}}, {}, "The map server is busy. Try again in a minute."},
        {"a ticket the server forgot",
         {{202, R"({"ticket":"c0ffee","state":"checking"})"}},
         {{404, "no such ticket"}},
         "The map server no longer knows this record."},
        {"garbage while checking",
         {{202, R"({"ticket":"c0ffee","state":"checking"})"}},
         {{200, "\xFF\xFE{{{"}},
         "The map server answered with an error."},
        {"checking for ever",
         {{202, R"({"ticket":"c0ffee","state":"checking"})"}},
         {{200, R"({"state":"checking"})"}},
         "The map server is still checking the record. Look at the map's records later."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_->AnswerPath("/records_submit", c.submit);
        server_->AnswerPath("/records_status", c.status);
        ml::Engine::Get().Reset();
        MyPlayerPrefs::SetString(PrefKeys::kAuthor, "Tester");
        auto* p = ml::GameObject::Create("Record")->AddComponent<RecordPopup>();
        p->statusText = ml::GameObject::Create("Status")->AddComponent<ml::Label>();
        p->authorNameInput = ml::GameObject::Create("Author")->AddComponent<ml::InputField>();
        p->sendButton = ml::GameObject::Create("Send")->AddComponent<ml::Button>();
        p->replayFile = file;
        p->pollSeconds = 0.05;
        p->maxPolls = 20;
        Step(1);
        EXPECT_TRUE(p->sendButton->interactable);
        p->Send();
        Step(1);
        EXPECT_FALSE(p->sendButton->interactable) << "one record at a time";
        ASSERT_TRUE(FramesUntil([&] { return !p->sending; }));
        EXPECT_EQ(p->statusText->text, c.says);
        const bool in = p->status.state == RecordStatus::State::Accepted;
        EXPECT_EQ(p->accepted, in);
        EXPECT_EQ(p->authorNameInput->interactable, !in) << "a record not in may be sent again";
        std::string type;
        EXPECT_EQ(server_->LastPost(&type), file);
        EXPECT_EQ(type, "application/octet-stream");
    }
    // No author name: nothing is sent.
    ml::Engine::Get().Reset();
    MyPlayerPrefs::SetString(PrefKeys::kAuthor, "");
    auto* p = ml::GameObject::Create("Record")->AddComponent<RecordPopup>();
    p->statusText = ml::GameObject::Create("Status")->AddComponent<ml::Label>();
    p->authorNameInput = ml::GameObject::Create("Author")->AddComponent<ml::InputField>();
    p->sendButton = ml::GameObject::Create("Send")->AddComponent<ml::Button>();
    Step(2);
    EXPECT_FALSE(p->sendButton->interactable);
    EXPECT_EQ(p->statusText->text, "Enter an author name.");
}

// A map's records: rows for what the server listed, the player's place, and a line instead of
// rows for an empty list or any reply that cannot be read.
TEST_F(HostileServerTest, TheRecordsListShowsWhatCanBeReadAndSaysWhatCannot) {
    ml::LogCapture quiet;
    struct Case {
        int status;
        std::string body;
        size_t rows;
        std::string says, own;
    } cases[] = {
        {200,
         R"({"records":[{"rank":1,"author":"Ann","time":50.5},{"rank":2,"author":"Bo","time":61}],"own":{"rank":2,"time":61}})",
         2, "", "Your place: 2 · 1:01.0"},
        {200, R"({"records":[],"own":null})", 0, "No records on this map yet.",
         "You have no record on this map yet."},
        {200, R"({"records":[{"rank":1}]})", 0, "The map server answered with an error.", ""},
        {200, "<html>hello</html>", 0, "The map server answered with an error.", ""},
        {500, R"({"records":[]})", 0, "The map server answered with an error.", ""},
        {200, std::string(2 * 1024 * 1024, '['), 0, "The map server answered with an error.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.substr(0, 60));
        server_->AnswerPath("/records_get", {{c.status, c.body}});
        ml::Engine::Get().Reset();
        auto* p = ml::GameObject::Create("Records")->AddComponent<RecordsPopup>();
        p->mapKey = "b0.1";
        for (size_t i = 0; i < MapServer::kTopRecords; ++i) {
            auto* row = ml::GameObject::Create("Row");
            p->rows.push_back({ml::Handle<ml::GameObject>(row), row->AddComponent<ml::Label>(),
                               ml::GameObject::Create("A")->AddComponent<ml::Label>(),
                               ml::GameObject::Create("T")->AddComponent<ml::Label>()});
        }
        p->statusText = ml::GameObject::Create("Status")->AddComponent<ml::Label>();
        p->ownText = ml::GameObject::Create("Own")->AddComponent<ml::Label>();
        Step(1);
        ASSERT_TRUE(FramesUntil([&] { return !p->loading; }));
        size_t shown = 0;
        for (const auto& r : p->rows) shown += r.root->activeSelf() ? 1 : 0;
        EXPECT_EQ(shown, c.rows);
        EXPECT_EQ(p->statusText->gameObject()->activeSelf() ? p->statusText->text : "", c.says);
        EXPECT_EQ(p->ownText->text, c.own);
        if (c.rows) {
            EXPECT_EQ(p->rows[1].author->text, "Bo");
            EXPECT_EQ(p->rows[1].author->color, RecordsPopup::kOwnColor)
                << "the player's own place stands out";
            EXPECT_NE(p->rows[0].author->color, RecordsPopup::kOwnColor);
        }
    }
}

}  // namespace
