// The real server binary on free loopback ports, over HTTPS, on each back end.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <libpq-fe.h>
#include <sqlite3.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

#include "Text.h"
#include "support/ClientSteps.h"
#include "support/Https.h"
#include "support/PgCluster.h"
#include "support/ServerProcess.h"
#include "support/TempFolder.h"

using namespace mapserver;

namespace {

std::string SmallMap(const std::string& name, const std::string& layout = "US Southwest") {
    nlohmann::ordered_json doc = {
        {"tiles", nlohmann::json::array({{{"e", true}, {"t", 1}, {"tn", "Texas"}, {"p", 5}, {"mp", 20}}})},
        {"templateName", layout},
        {"mapName", name},
        {"mapDescription", ""},
        {"mapId", "1234567813400000000000000"},
        {"cameraInitialPosition", 0.5},
        {"cameraOffset", 0},
        {"cameraZoom", 0},
        {"aiDifficulty", 3},
        {"hideSlider", false},
        {"playerTeam", "Red"}};
    return doc.dump();
}

class ServerTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgres") {
            std::string why;
            PgCluster* cluster = PgCluster::Get(why);
            if (!cluster) GTEST_SKIP() << "PostgreSQL tests skipped: " << why;
            database_ = cluster->NewDatabase();
        } else {
            database_ = folder_.File("maps.db");
        }
        std::ofstream(folder_.File("words.txt")) << "# test words\nbadword\n";
    }

    std::vector<std::string> Args(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> args =
            TestServerArgs(database_, {"--words", folder_.File("words.txt"), "--trusted-proxy", "127.0.0.1",
                                       "--uploads-per-hour=100000", "--requests-per-minute=100000",
                                       "--metrics-per-minute=100000"});
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }

    void StartServer(const std::vector<std::string>& extra = {}) {
        ASSERT_TRUE(server_.Start(Args(extra), folder_.Path().string())) << server_.Log();
    }

    std::string Admin(const std::vector<std::string>& command, int expectedStatus = 0) {
        std::vector<std::string> args = {MARCHLANDS_SERVER_BINARY,  "--database", database_, "--words",
                                         folder_.File("words.txt"), "admin"};
        args.insert(args.end(), command.begin(), command.end());
        std::string out;
        EXPECT_EQ(RunToEnd(args, out), expectedStatus) << command[0];
        return out;
    }

    HttpResult Get(const std::string& pathAndQuery, const std::string& client = "") {
        std::vector<std::string> headers;
        if (!client.empty()) headers.push_back("X-Forwarded-For: " + client);
        return https_.Get(server_.mapPort, pathAndQuery, headers);
    }

    HttpResult Upload(const std::string& name, const std::string& author, const std::string& description,
                      const std::string& document = "") {
        return https_.PostForm(server_.mapPort, "/upload_map",
                               {{"author", author},
                                {"map_name", name},
                                {"description", description},
                                {"json_data", document.empty() ? SmallMap(name) : document}});
    }

    int UploadOk(const std::string& name, const std::string& author = "tester",
                 const std::string& description = "d") {
        const HttpResult r = Upload(name, author, description);
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_NE(r.body.find("successful"), std::string::npos) << r.body;
        EXPECT_EQ(r.body.find("duplicate"), std::string::npos) << r.body;
        return std::atoi(r.body.substr(r.body.rfind(' ') + 1).c_str());
    }

    std::vector<MapListing> List(const std::string& pathAndQuery) {
        const HttpResult r = Get(pathAndQuery);
        EXPECT_EQ(r.status, 200) << pathAndQuery << ": " << r.body;
        auto maps = ClientReadList(r.body);
        EXPECT_TRUE(maps) << r.body;
        return maps.value_or(std::vector<MapListing>{});
    }

    static std::vector<std::string> Names(const std::vector<MapListing>& maps) {
        std::vector<std::string> names;
        for (const auto& m : maps) names.push_back(m.mapName);
        return names;
    }

    TempFolder folder_;
    std::string database_;
    ServerProcess server_;
    HttpsClient https_{GetTestCertificate().cert};
};

// Names, authors and descriptions with every awkward character go up through the form and come
// back through the game's reading steps unchanged, in lists, searches and the download.
TEST_P(ServerTest, AwkwardTextsRoundTripThroughEveryReply) {
    StartServer();
    std::vector<std::pair<int, std::string>> uploaded;
    for (const auto& text : AwkwardTexts()) {
        if (HasControlCharacter(text)) continue;  // refused: see LimitsAndBadRequests
        const std::string name = "n " + text;
        const HttpResult r = Upload(name, "a " + text, "d " + text, SmallMap(text));
        ASSERT_NE(r.body.find("successful"), std::string::npos) << text << ": " << r.body;
        uploaded.emplace_back(std::atoi(r.body.substr(r.body.rfind(' ') + 1).c_str()), text);
    }
    for (const auto& [id, text] : uploaded) {
        SCOPED_TRACE(text);
        const auto byName = List("/map_name?map_name=" + Encode("n " + text) + "&item_index=0&count=7");
        bool found = false;
        for (const auto& m : byName) {
            if (m.mapId != id) continue;
            found = true;
            EXPECT_EQ(m.mapName, "n " + text);
            EXPECT_EQ(m.author, "a " + text);
            EXPECT_EQ(m.description, "d " + text);
        }
        EXPECT_TRUE(found);
        const auto byAuthor =
            List("/author_uncensored?author=" + Encode("a " + text) + "&item_index=0&count=6");
        EXPECT_FALSE(byAuthor.empty());
        const HttpResult download = Get("/get_map_new?map_id=" + std::to_string(id) + "&downloaded=1");
        ASSERT_EQ(download.status, 200);
        const auto document = ClientReadDownload(download.body);
        ASSERT_TRUE(document);
        EXPECT_EQ(nlohmann::json::parse(*document), nlohmann::json::parse(SmallMap(text)));
    }
    const auto recent = List("/most_recent?item_index=0&count=50");
    EXPECT_EQ(recent.size(), uploaded.size());
}

TEST_P(ServerTest, ListsPageAndOrder) {
    StartServer();
    std::vector<int> ids;
    for (int i = 0; i < 13; ++i)
        ids.push_back(UploadOk("map " + std::to_string(i), "author " + std::to_string(12 - i)));
    // most_recent: newest first, five a page plus one that tells the game there is more.
    auto page = List("/most_recent?item_index=0&count=6");
    ASSERT_EQ(page.size(), 6u);
    EXPECT_EQ(page[0].mapId, ids[12]);
    page = List("/most_recent?item_index=10&count=6");
    EXPECT_EQ(Names(page), (std::vector<std::string>{"map 2", "map 1", "map 0"}));
    EXPECT_TRUE(List("/most_recent?item_index=15&count=6").empty());
    EXPECT_EQ(List("/most_recent?item_index=0&count=1000").size(), 13u);  // capped, not refused
    EXPECT_EQ(List("/most_recent?item_index=0&count=99999999999").size(), 13u);
    // The author list runs by author name.
    EXPECT_EQ(List("/author?item_index=0&count=2")[0].author, "author 0");

    // popular: likes minus dislikes, then views, then newest.
    const auto like = [&](int id, int mode) {
        EXPECT_EQ(
            Get("/add_metrics_new?mode=" + std::to_string(mode) + "&map_id=" + std::to_string(id)).status,
            200);
    };
    like(ids[3], 1);
    like(ids[3], 1);
    like(ids[5], 1);
    like(ids[7], 1);
    like(ids[7], 2);
    like(ids[0], 2);
    EXPECT_EQ(Get("/get_map_new?map_id=" + std::to_string(ids[7]) + "&downloaded=0").status, 200);
    EXPECT_EQ(Get("/get_map_new?map_id=" + std::to_string(ids[7]) + "&downloaded=1").status, 200);
    page = List("/popular?item_index=0&count=50");
    ASSERT_EQ(page.size(), 13u);
    EXPECT_EQ(page[0].mapId, ids[3]);
    EXPECT_EQ(page[0].likes, 2);
    EXPECT_EQ(page[1].mapId, ids[5]);
    EXPECT_EQ(page[2].mapId, ids[7]);  // score 0 with a view goes before score 0 without
    EXPECT_EQ(page[2].views, 1);       // only downloaded=0 counts a view
    EXPECT_EQ(page[2].dislikes, 1);
    EXPECT_EQ(page[3].mapId, ids[12]);
    EXPECT_EQ(page.back().mapId, ids[0]);
    EXPECT_EQ(List("/popular?item_index=5&count=6")[0].mapId, page[5].mapId);
}

TEST_P(ServerTest, SearchesMatchPartsOfNamesInAnyCase) {
    StartServer();
    UploadOk("Rock & Roll", "Ann Lee");
    UploadOk("Rocky \"Road\"", "ann");
    UploadOk("Ωmega Κόσμος", "Zoë");
    UploadOk("plain", "someone");
    EXPECT_EQ(Names(List("/map_name?map_name=" + Encode("rock & r") + "&item_index=0&count=7")),
              (std::vector<std::string>{"Rock & Roll"}));
    EXPECT_EQ(List("/map_name?map_name=ROCK&item_index=0&count=7").size(), 2u);
    EXPECT_EQ(Names(List("/map_name?map_name=" + Encode("\"road\"") + "&item_index=0&count=7")),
              (std::vector<std::string>{"Rocky \"Road\""}));
    EXPECT_EQ(Names(List("/map_name?map_name=" + Encode("ωMEGA κόσ") + "&item_index=0&count=7")),
              (std::vector<std::string>{"Ωmega Κόσμος"}));
    EXPECT_EQ(List("/author?author=ANN&item_index=0&count=6").size(), 2u);
    EXPECT_EQ(List("/author?author=" + Encode("zoë") + "&item_index=0&count=6").size(), 1u);
    EXPECT_EQ(List("/map_name?map_name=&item_index=0&count=7").size(), 4u);  // an empty search lists all
    EXPECT_TRUE(List("/author?author=nobody&item_index=0&count=6").empty());
}

TEST_P(ServerTest, DuplicatesAndSuccessReplies) {
    StartServer();
    UploadOk("Same", "me");
    HttpResult again = Upload("Same", "me", "other description");
    EXPECT_EQ(again.status, 200);
    EXPECT_NE(again.body.find("duplicate"), std::string::npos);
    EXPECT_EQ(again.body.find("successful"), std::string::npos);
    UploadOk("Same", "you");  // another author may use the name
    UploadOk("same", "me");   // names compare exactly
    EXPECT_EQ(List("/most_recent?item_index=0&count=6").size(), 3u);
}

// The biggest map the game ships (every county of the US) goes up and comes back whole.
TEST_P(ServerTest, LargestBuiltInMapTravelsWhole) {
    StartServer();
    const std::string document =
        ReadFileText(MARCHLANDS_RESOURCES_DIR "/Maps/AIBattles/B05 Counties at War.json");
    ASSERT_GT(document.size(), 100000u);
    const HttpResult r = Upload("Counties at War", "tester", "all of them", document);
    ASSERT_NE(r.body.find("successful"), std::string::npos) << r.body;
    const int id = std::atoi(r.body.substr(r.body.rfind(' ') + 1).c_str());
    EXPECT_EQ(ClientReadDownload(Get("/get_map_new?map_id=" + std::to_string(id) + "&downloaded=0").body),
              document);
}

// Reports from distinct clients hide a map until the operator decides; the same client counts once.
TEST_P(ServerTest, ReportsHideAMapUntilTheOperatorDecides) {
    StartServer({"--report-threshold", "3"});
    const int id = UploadOk("Reported");
    UploadOk("Other");
    const std::string report = "/add_metrics_new?mode=3&map_id=" + std::to_string(id);
    EXPECT_EQ(Get(report, "10.0.0.1").status, 200);
    EXPECT_EQ(Get(report, "10.0.0.1").status, 200);
    EXPECT_EQ(Get(report, "10.0.0.2").status, 200);
    EXPECT_EQ(List("/popular?item_index=0&count=6").size(), 2u);
    EXPECT_EQ(Get(report, "10.0.0.3").status, 200);
    EXPECT_EQ(Names(List("/popular?item_index=0&count=6")), (std::vector<std::string>{"Other"}));
    EXPECT_TRUE(List("/map_name_uncensored?map_name=Reported&item_index=0&count=7").empty());
    EXPECT_EQ(Get("/get_map_new?map_id=" + std::to_string(id) + "&downloaded=0").status, 404);
    EXPECT_NE(Admin({"reported"}).find("3 reports\thidden by reports\tReported by tester"),
              std::string::npos);

    Admin({"unhide", std::to_string(id)});
    EXPECT_EQ(List("/popular?item_index=0&count=6").size(), 2u);
    EXPECT_EQ(Get(report, "10.0.0.4").status, 200);  // kept: reports no longer hide it
    EXPECT_EQ(List("/popular?item_index=0&count=6").size(), 2u);
    Admin({"hide", std::to_string(id)});
    EXPECT_EQ(List("/popular?item_index=0&count=6").size(), 1u);
    EXPECT_NE(Admin({"show", std::to_string(id)}).find("reports 4"), std::string::npos);
    EXPECT_NE(Admin({"counts"}).find("maps 2 (listed 1, hidden 1"), std::string::npos);
    Admin({"delete", std::to_string(id)});
    Admin({"show", std::to_string(id)}, 1);
    Admin({"hide", "nonsense"}, 2);
    EXPECT_EQ(Get(report).status, 404);
    UploadOk("Reported");  // a deleted map frees its name
}

TEST_P(ServerTest, WordFilterKeepsMapsOutOfThePlainListsOnly) {
    StartServer();
    UploadOk("My BadWord map");
    UploadOk("Clean", "badword");
    UploadOk("Clean too", "me", "a badword inside");
    UploadOk("Fine");
    // The name and description the game shows from inside the map count too.
    ASSERT_NE(Upload("Innocent", "me", "d", SmallMap("my B.A.D.W.O.R.D.S map")).body.find("successful"),
              std::string::npos);
    nlohmann::ordered_json described = nlohmann::json::parse(SmallMap("Innocent too"));
    described["mapDescription"] = "full of Bädwords";
    ASSERT_NE(Upload("Innocent too", "me", "d", described.dump()).body.find("successful"), std::string::npos);
    EXPECT_EQ(Names(List("/popular?item_index=0&count=6")), (std::vector<std::string>{"Fine"}));
    EXPECT_EQ(List("/most_recent?item_index=0&count=6").size(), 1u);
    EXPECT_TRUE(List("/map_name?map_name=badword&item_index=0&count=7").empty());
    EXPECT_EQ(List("/map_name_uncensored?map_name=badword&item_index=0&count=7").size(), 1u);
    EXPECT_TRUE(List("/author?author=badword&item_index=0&count=6").empty());
    EXPECT_EQ(List("/author_uncensored?author=badword&item_index=0&count=6").size(), 1u);
    EXPECT_EQ(List("/map_name_uncensored?map_name=clean&item_index=0&count=7").size(), 2u);
    EXPECT_EQ(List("/map_name_uncensored?map_name=innocent&item_index=0&count=7").size(), 2u);

    // A new word list is applied to the stored maps at the next start.
    server_.Stop();
    std::ofstream(folder_.File("words.txt")) << "fine\n";
    StartServer();
    EXPECT_EQ(List("/popular?item_index=0&count=6").size(), 5u);
}

TEST_P(ServerTest, LimitsAndBadRequests) {
    StartServer({"--max-body", "60000", "--max-document", "20000"});
    UploadOk("Kept");
    const auto before = List("/popular?item_index=0&count=50");

    struct Case {
        std::string path;
        long status;
    };
    const std::vector<Case> gets = {
        {"/popular?count=6", 400},
        {"/popular?item_index=0", 400},
        {"/popular?item_index=-1&count=6", 400},
        {"/popular?item_index=x&count=6", 400},
        {"/popular?item_index=0&count=0", 400},
        {"/popular?item_index=1000001&count=6", 400},
        {"/popular?item_index=0&item_index=5&count=6", 400},
        {"/popular?item_index=%zz&count=6", 400},
        {"/map_name?item_index=0&count=7", 400},
        {"/author_uncensored?item_index=0&count=7", 400},
        {"/map_name?map_name=" + std::string(101, 'x') + "&item_index=0&count=7", 400},
        {"/get_map_new?map_id=1", 400},
        {"/get_map_new?map_id=1&downloaded=2", 400},
        {"/get_map_new?map_id=abc&downloaded=0", 400},
        {"/get_map_new?map_id=999&downloaded=0", 404},
        {"/add_metrics_new?mode=4&map_id=1", 400},
        {"/add_metrics_new?mode=0&map_id=1", 400},
        {"/add_metrics_new?mode=1", 400},
        {"/add_metrics_new?mode=1&map_id=999", 404},
        {"/nothing_here", 404},
        {"/upload_map", 405},
    };
    for (const auto& c : gets) EXPECT_EQ(Get(c.path).status, c.status) << c.path;

    const std::string doc = SmallMap("x");
    using Fields = std::vector<std::pair<std::string, std::string>>;
    const std::vector<std::pair<Fields, long>> forms = {
        {{{"author", "a"}, {"map_name", "x"}, {"description", "d"}}, 400},
        {{{"author", ""}, {"map_name", "x"}, {"description", "d"}, {"json_data", doc}}, 400},
        {{{"author", "a"}, {"map_name", ""}, {"description", "d"}, {"json_data", doc}}, 400},
        {{{"author", std::string(51, 'a')}, {"map_name", "x"}, {"description", "d"}, {"json_data", doc}},
         400},
        {{{"author", "a"}, {"map_name", std::string(101, 'x')}, {"description", "d"}, {"json_data", doc}},
         400},
        {{{"author", "a"}, {"map_name", "x"}, {"description", std::string(1001, 'd')}, {"json_data", doc}},
         400},
        {{{"author", "a"}, {"map_name", "x"}, {"description", "d"}, {"json_data", "[1,2]"}}, 400},
        {{{"author", "a"}, {"map_name", "x"}, {"description", "d"}, {"json_data", SmallMap("x", "Atlantis")}},
         400},
        {{{"author", std::string("nul\0", 4)}, {"map_name", "x"}, {"description", "d"}, {"json_data", doc}},
         400},
        {{{"author", "a"},
          {"map_name", "x"},
          {"description", "d"},
          {"json_data", doc + std::string(20000, ' ')}},
         413},
        {{{"author", "a"}, {"map_name", "x"}, {"description", std::string(70000, 'd')}, {"json_data", doc}},
         413},
    };
    for (const auto& [fields, status] : forms) {
        const HttpResult r = https_.PostForm(server_.mapPort, "/upload_map", fields);
        EXPECT_EQ(r.status, status) << r.body;
        EXPECT_EQ(r.body.find("successful"), std::string::npos);
    }
    EXPECT_EQ(
        https_
            .PostRaw(server_.mapPort, "/upload_map", "author=a&author=b", "application/x-www-form-urlencoded")
            .status,
        400);
    EXPECT_EQ(https_.PostRaw(server_.mapPort, "/upload_map", "{}", "application/json").status, 400);
    EXPECT_EQ(
        https_.PostRaw(server_.mapPort, "/upload_map", "a=%", "application/x-www-form-urlencoded").status,
        400);

    // None of it changed anything.
    const auto after = List("/popular?item_index=0&count=50");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0].views, before[0].views);
    EXPECT_NE(Admin({"counts"}).find("maps 1 "), std::string::npos);
}

TEST_P(ServerTest, RateLimitsPerClientAddress) {
    StartServer({"--uploads-per-hour", "2", "--requests-per-minute", "5", "--metrics-per-minute", "3"});
    EXPECT_NE(Upload("a", "x", "d").body.find("successful"), std::string::npos);
    EXPECT_NE(Upload("b", "x", "d").body.find("successful"), std::string::npos);
    EXPECT_EQ(Upload("c", "x", "d").status, 429);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Get("/popular?item_index=0&count=6", "10.1.1.1").status, 200);
    EXPECT_EQ(Get("/popular?item_index=0&count=6", "10.1.1.1").status, 429);
    EXPECT_EQ(Get("/get_map_new?map_id=1&downloaded=0", "10.1.1.1").status, 429);
    EXPECT_EQ(Get("/messages_get?language=English", "10.1.1.1").status, 429);
    EXPECT_EQ(https_.Get(server_.messagePort, "/messages_get?language=English", {"X-Forwarded-For: 10.1.1.1"})
                  .status,
              429);
    EXPECT_EQ(Get("/popular?item_index=0&count=6", "10.1.1.2").status, 200);  // another client
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Get("/add_metrics_new?mode=1&map_id=1", "10.1.1.3").status, 200);
    EXPECT_EQ(Get("/add_metrics_new?mode=1&map_id=1", "10.1.1.3").status, 429);
    EXPECT_EQ(List("/popular?item_index=0&count=6")[0].likes, 3);
}

TEST_P(ServerTest, NewsMessagePerLanguage) {
    StartServer();
    // The message port and the map port (the browser page's own origin) give the same news.
    const auto news = [&](const std::string& language) {
        const HttpResult r = https_.Get(server_.messagePort, "/messages_get?language=" + language);
        const HttpResult onMapPort = https_.Get(server_.mapPort, "/messages_get?language=" + language);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(onMapPort.status, 200);
        EXPECT_EQ(onMapPort.body, r.body);
        return ClientReadNews(r.body).value_or("<unreadable>");
    };
    EXPECT_EQ(news("English"), "");
    Admin({"message", "English", "New maps! http://example.org/news<endlink> it's \"here\""});
    Admin({"message", "Chinese", "新地图"});
    EXPECT_EQ(news("English"), "New maps! http://example.org/news<endlink> it's \"here\"");
    EXPECT_EQ(news("Chinese"), "新地图");
    EXPECT_EQ(news("French"), news("English"));
    EXPECT_EQ(https_.PostRaw(server_.mapPort, "/messages_get", "x", "text/plain").status, 405);
    EXPECT_EQ(https_.Get(server_.messagePort, "/popular?item_index=0&count=6").status, 404);
}

// Team maps go into a new database once; the log names paths and parameter names, not values.
TEST_P(ServerTest, SeedMapsLogLinesAndRestart) {
    std::vector<std::string> args = Args();
    *std::find(args.begin(), args.end(), "none") = MARCHLANDS_SERVER_DATA "/seed";
    ASSERT_TRUE(server_.Start(args, folder_.Path().string())) << server_.Log();
    auto maps = List("/most_recent?item_index=0&count=50");
    EXPECT_EQ(maps.size(), 5u);
    for (const auto& m : maps) EXPECT_EQ(m.author, "Marchlands Team");
    EXPECT_NE(Admin({"show", std::to_string(maps[0].mapId)}).find("the team's own map"), std::string::npos);
    List("/map_name?map_name=" + Encode("secret search") + "&item_index=0&count=7");
    // Reports never hide the team's own maps; only the operator does.
    const std::string teamMap = std::to_string(maps[1].mapId);
    for (const char* client : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "10.0.0.4"})
        EXPECT_EQ(Get("/add_metrics_new?mode=3&map_id=" + teamMap, client).status, 200);
    EXPECT_EQ(List("/most_recent?item_index=0&count=50").size(), 5u);
    Admin({"hide", teamMap});
    EXPECT_EQ(List("/most_recent?item_index=0&count=50").size(), 4u);
    Admin({"unhide", teamMap});
    const int deleted = maps[0].mapId;
    Admin({"delete", std::to_string(deleted)});
    EXPECT_EQ(server_.Stop(), 0);
    const std::string log = server_.Log();
    EXPECT_NE(log.find("map 127.0.0.1 GET /most_recent?item_index&count 200 "), std::string::npos) << log;
    EXPECT_NE(log.find("map 127.0.0.1 GET /map_name?map_name&item_index&count 200 "), std::string::npos)
        << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;

    ASSERT_TRUE(server_.Start(args, folder_.Path().string())) << server_.Log();
    EXPECT_EQ(List("/most_recent?item_index=0&count=50").size(), 4u);  // not seeded again
    const auto welcome =
        ClientReadNews(https_.Get(server_.messagePort, "/messages_get?language=English").body);
    EXPECT_NE(welcome.value_or("").find("Welcome"), std::string::npos);
}

// SIGTERM while an upload is half sent: the server finishes it, answers, and exits cleanly.
TEST_P(ServerTest, SigtermLetsRequestsInFlightFinish) {
    StartServer();
    const std::string body = "author=slow&map_name=Slow&description=d&json_data=" + Encode(SmallMap("Slow"));
    std::atomic<size_t> sent = 0;
    std::atomic<bool> halfway = false;
    HttpResult reply;
    std::thread client([&] {
        reply = https_.PostStreamed(server_.mapPort, "/upload_map", static_cast<long long>(body.size()),
                                    [&](char* buffer, size_t room) -> size_t {
                                        if (sent == body.size() / 2 && !halfway) {
                                            halfway = true;
                                            std::this_thread::sleep_for(std::chrono::milliseconds(400));
                                        }
                                        const size_t limit =
                                            sent < body.size() / 2 ? body.size() / 2 : body.size();
                                        const size_t n = std::min(room, limit - sent);
                                        std::memcpy(buffer, body.data() + sent, n);
                                        sent += n;
                                        return n;
                                    });
    });
    while (!halfway) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const pid_t pid = server_.Pid();
    kill(pid, SIGTERM);
    client.join();
    EXPECT_EQ(reply.status, 200);
    EXPECT_NE(reply.body.find("successful"), std::string::npos) << reply.body;
    EXPECT_EQ(server_.Stop(), 0) << server_.Log();
    EXPECT_NE(server_.Log().find("stopped"), std::string::npos);
    EXPECT_NE(Admin({"counts"}).find("maps 1 "), std::string::npos);
}

// Two server processes on one database, started at the same moment (one migrates, the other
// waits): what one stores the other lists, and the rate limits count across both.
TEST_P(ServerTest, TwoServersShareOneDatabase) {
    ServerProcess other;
    const auto args = Args({"--uploads-per-hour", "3"});
    bool startedOther = false;
    std::thread second([&] { startedOther = other.Start(args, folder_.Path().string()); });
    StartServer({"--uploads-per-hour", "3"});
    second.join();
    ASSERT_TRUE(startedOther) << other.Log();
    UploadOk("from one");
    UploadOk("from one again");
    const auto seen = ClientReadList(https_.Get(other.mapPort, "/most_recent?item_index=0&count=6").body);
    ASSERT_TRUE(seen);
    EXPECT_EQ(Names(*seen), (std::vector<std::string>{"from one again", "from one"}));
    const auto viaOther = [&](const std::string& name) {
        return https_.PostForm(
            other.mapPort, "/upload_map",
            {{"author", "a"}, {"map_name", name}, {"description", "d"}, {"json_data", SmallMap(name)}});
    };
    EXPECT_NE(viaOther("from the other").body.find("successful"), std::string::npos);
    EXPECT_EQ(viaOther("one too many").status, 429);
    EXPECT_EQ(other.Stop(), 0);
}

// SIGKILL in the middle of many concurrent uploads: after a restart the database passes its
// integrity check, every upload that was answered "successful" is there with its whole
// document, and every stored map is one that was sent in full.
TEST_P(ServerTest, KilledDuringAnUploadStormLosesNothingAnswered) {
    StartServer();
    // Documents of a few hundred kilobytes keep writes in progress when the kill comes.
    const auto documentFor = [](const std::string& name) {
        nlohmann::ordered_json doc = nlohmann::json::parse(SmallMap(name));
        doc["mapDescription"] = std::string(200000, 'x') + name;
        return doc.dump();
    };
    std::mutex mutex;
    std::map<std::string, int> answered;  // name -> id
    std::atomic<bool> stop = false;
    std::atomic<int> attempts = 0;
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c) {
        clients.emplace_back([&, c] {
            for (int i = 0; !stop; ++i) {
                const std::string name = "storm " + std::to_string(c) + "-" + std::to_string(i);
                ++attempts;
                const HttpResult r = Upload(name, "storm", "d", documentFor(name));
                if (r.body.find("successful") != std::string::npos) {
                    std::lock_guard lock(mutex);
                    answered[name] = std::atoi(r.body.substr(r.body.rfind(' ') + 1).c_str());
                }
            }
        });
    }
    while (attempts < 40) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    server_.Kill();
    stop = true;
    for (auto& t : clients) t.join();
    ASSERT_FALSE(answered.empty());

    if (GetParam() == "sqlite") {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* check = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
        EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
        sqlite3_finalize(check);
        sqlite3_close(db);
    } else {
        // PostgreSQL's own checker: every table's heap and every index of the schema.
        PGconn* db = PQconnectdb(database_.substr(std::string("postgres:").size()).c_str());
        ASSERT_EQ(PQstatus(db), CONNECTION_OK);
        const auto run = [&](const char* sql) {
            PGresult* r = PQexec(db, sql);
            const std::string error = PQresultErrorMessage(r);
            std::string rows;
            for (int i = 0; i < PQntuples(r); ++i) rows += std::string(PQgetvalue(r, i, 0)) + "\n";
            PQclear(r);
            EXPECT_EQ(error, "") << sql;
            return rows;
        };
        run("CREATE EXTENSION IF NOT EXISTS amcheck");
        EXPECT_EQ(
            run("SELECT c.relname FROM pg_class c, LATERAL verify_heapam(c.oid) v WHERE c.relkind = 'r' AND"
                " c.relnamespace = 'public'::regnamespace"),
            "");
        run("SELECT bt_index_check(c.oid, true) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN "
            "pg_am a"
            " ON a.oid = c.relam WHERE a.amname = 'btree' AND c.relnamespace = 'public'::regnamespace");
        PQfinish(db);
    }
    StartServer();
    std::map<std::string, int> stored;
    for (int index = 0;; index += 50) {
        const auto page = List("/most_recent?item_index=" + std::to_string(index) + "&count=50");
        for (const auto& m : page) stored[m.mapName] = static_cast<int>(m.mapId);
        if (page.size() < 50) break;
    }
    for (const auto& [name, id] : answered) {
        ASSERT_EQ(stored.count(name), 1u) << name;
        EXPECT_EQ(stored[name], id);
    }
    for (const auto& [name, id] : stored) {
        const auto document =
            ClientReadDownload(Get("/get_map_new?map_id=" + std::to_string(id) + "&downloaded=1").body);
        ASSERT_TRUE(document) << name;
        EXPECT_EQ(*document, documentFor(name)) << name;
    }
}

// /health asks the database; after an outage no request fails on a connection that went stale.
TEST_P(ServerTest, HealthFollowsTheDatabaseAndStaleConnectionsAreReplaced) {
    StartServer();
    UploadOk("before the outage");
    EXPECT_EQ(Get("/health").status, 200);
    if (GetParam() != "postgres") return;
    std::string why;
    PgCluster* cluster = PgCluster::Get(why);
    // Several pooled connections, all of which go stale.
    std::vector<std::thread> readers;
    for (int i = 0; i < 6; ++i) readers.emplace_back([&] { List("/popular?item_index=0&count=6"); });
    for (auto& t : readers) t.join();
    ASSERT_TRUE(cluster->StopServer());
    EXPECT_EQ(Get("/health").status, 503);
    EXPECT_EQ(Get("/popular?item_index=0&count=6").status, 503);
    ASSERT_TRUE(cluster->StartServer());
    EXPECT_EQ(Get("/health").status, 200);
    readers.clear();
    std::atomic<int> failed = 0;
    for (int i = 0; i < 6; ++i) {
        readers.emplace_back([&] {
            if (Get("/popular?item_index=0&count=6").status != 200) ++failed;
        });
    }
    for (auto& t : readers) t.join();
    EXPECT_EQ(failed, 0);
    UploadOk("after the outage");
}

// An online backup while the server runs, restored by copying it back in place.
TEST_P(ServerTest, BackupAndRestore) {
    StartServer();
    UploadOk("one");
    UploadOk("two");
    const std::string backup = folder_.File("backup.db");
    if (GetParam() == "postgres") {
        Admin({"backup", backup}, 1);  // pg_dump's work; the README says how
        return;
    }
    Admin({"backup", backup});
    Admin({"backup", backup}, 1);  // never over an existing file
    UploadOk("after the backup");
    for (const std::string& file : {database_, database_ + "-wal", backup}) {
        struct stat st {};
        ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
    }
    EXPECT_EQ(server_.Stop(), 0);
    for (const std::string& file : {database_, database_ + "-wal", database_ + "-shm"})
        std::remove(file.c_str());
    std::filesystem::copy_file(backup, database_);
    StartServer();
    EXPECT_EQ(Names(List("/most_recent?item_index=0&count=6")), (std::vector<std::string>{"two", "one"}));
}

TEST(ServerBinaryTest, HelpAndBadFlags) {
    std::string out;
    EXPECT_EQ(RunToEnd({MARCHLANDS_SERVER_BINARY, "--help"}, out), 0);
    EXPECT_NE(out.find("MARCHLANDS_SERVER_DATABASE"), std::string::npos);
    EXPECT_EQ(RunToEnd({MARCHLANDS_SERVER_BINARY, "--bogus"}, out), 2);
    TempFolder folder;
    // No certificate: HTTPS only, so the server refuses to start.
    EXPECT_EQ(RunToEnd({MARCHLANDS_SERVER_BINARY, "--database", folder.File("x.db"), "--seed", "none"}, out),
              2);
}

std::string BackendName(const testing::TestParamInfo<std::string>& info) {
    return info.param;
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ServerTest, testing::Values("sqlite"), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, ServerTest, testing::Values("postgres"), BackendName);

}  // namespace
