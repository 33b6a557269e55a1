// Verified records on the real server: replays sent, checked by the replay checker off the
// request path, kept and ranked, on each back end.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <thread>

#include "maps/Replay.h"
#include "support/Https.h"
#include "support/PgCluster.h"
#include "support/ServerProcess.h"
#include "support/TempFolder.h"

namespace {

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(MARCHLANDS_GAME_TEST_DATA) + "/replays/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class RecordsTest : public testing::TestWithParam<std::string> {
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
        std::ofstream(folder_.File("words.txt")) << "badword\n";
        won_ = Fixture("big-sky-win.replay");
        document_ = Fixture("big-sky-win.json");
        ASSERT_TRUE(Replay::Decode(won_)) << "the recorded win in tests/data/replays";
    }

    void StartServer(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args =
            TestServerArgs(database_, {"--words", folder_.File("words.txt"), "--trusted-proxy", "127.0.0.1",
                                       "--game-resources", MARCHLANDS_RESOURCES_DIR, "--replay-checker",
                                       MARCHLANDS_REPLAY_CHECK});
        args.insert(args.end(), extra.begin(), extra.end());
        ASSERT_TRUE(server_.Start(args, folder_.Path().string())) << server_.Log();
    }

    // The community map the recorded win is of, shared on the server; its record key.
    std::string ShareMap() {
        const HttpResult r = https_.PostForm(
            server_.mapPort, "/upload_map",
            {{"author", "mapper"}, {"map_name", "Big Sky"}, {"description", "d"}, {"json_data", document_}});
        EXPECT_NE(r.body.find("successful"), std::string::npos) << r.body;
        return "c" + r.body.substr(r.body.rfind(' ') + 1, r.body.size() - r.body.rfind(' ') - 2);
    }

    HttpResult Submit(const std::string& author, const std::string& bytes,
                      const std::string& client = "10.0.0.1") {
        return https_.PostRaw(server_.mapPort, "/records_submit?author=" + Encode(author), bytes,
                              "application/octet-stream", {"X-Forwarded-For: " + client});
    }

    // The ticket's verdict once its check is done.
    nlohmann::json Verdict(const HttpResult& submitted) {
        EXPECT_EQ(submitted.status, 202) << submitted.body;
        const auto reply = nlohmann::json::parse(submitted.body, nullptr, false);
        if (!reply.is_object() || !reply.contains("ticket")) return {};
        EXPECT_EQ(reply.value("state", ""), "checking");
        const std::string ticket = reply["ticket"];
        for (int i = 0; i < 1200; ++i) {
            const HttpResult r = https_.Get(server_.mapPort, "/records_status?ticket=" + ticket);
            EXPECT_EQ(r.status, 200) << r.body;
            auto status = nlohmann::json::parse(r.body, nullptr, false);
            if (!status.is_object() || status.value("state", "") != "checking") return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the check did not end";
        return {};
    }

    nlohmann::json Board(const std::string& key, const std::string& author) {
        const HttpResult r =
            https_.Get(server_.mapPort, "/records_get?map=" + Encode(key) + "&author=" + Encode(author));
        EXPECT_EQ(r.status, 200) << r.body;
        return nlohmann::json::parse(r.body, nullptr, false);
    }

    std::string Spoiled(void (*spoil)(Replay&)) const {
        Replay r = *Replay::Decode(won_);
        spoil(r);
        return r.Encode();
    }

    TempFolder folder_;
    std::string database_, won_, document_;
    ServerProcess server_;
    HttpsClient https_{GetTestCertificate().cert};
};

std::string BackendName(const testing::TestParamInfo<std::string>& info) {
    return info.param;
}

}  // namespace

// A won match is answered "checking" at once, played back by the checker, accepted with its
// time and rank, and listed; a faster time is needed to move an author's record, ties go to the
// earlier record, the list holds ten, the sender's own rank comes with it, and a name the word
// filter catches keeps its record out of everyone else's list.
TEST_P(RecordsTest, WinsAreCheckedKeptAndRanked) {
    StartServer();
    const std::string key = ShareMap();
    const double seconds = Replay::Decode(won_)->gameSeconds;

    const auto first = Verdict(Submit("Ann", won_));
    ASSERT_EQ(first.value("state", ""), "accepted") << first.dump();
    EXPECT_EQ(first.value("rank", 0), 1);
    EXPECT_NEAR(first.value("time", 0.0), seconds, 0.001);

    auto board = Board(key, "ann");  // author names are matched in any case
    ASSERT_EQ(board["records"].size(), 1u) << board.dump();
    EXPECT_EQ(board["records"][0].value("author", ""), "Ann");
    EXPECT_EQ(board["records"][0].value("rank", 0), 1);
    EXPECT_EQ(board["own"].value("rank", 0), 1);
    EXPECT_TRUE(Board(key, "nobody")["own"].is_null());
    EXPECT_TRUE(Board("b0.3", "Ann")["records"].empty()) << "records are kept per map";

    // Eleven more authors with the same time: later ones rank after, the list stops at ten.
    for (int i = 0; i < 11; ++i) {
        const auto v = Verdict(Submit("player " + std::to_string(i), won_, "10.0.1." + std::to_string(i)));
        EXPECT_EQ(v.value("rank", 0), i + 2) << v.dump();
    }
    EXPECT_EQ(Verdict(Submit("Ann", won_)).value("rank", 0), 1)
        << "the same time again keeps the first place";
    board = Board(key, "player 10");
    ASSERT_EQ(board["records"].size(), 10u);
    EXPECT_EQ(board["records"][9].value("author", ""), "player 8");
    EXPECT_EQ(board["own"].value("rank", 0), 12);

    EXPECT_EQ(Verdict(Submit("badword", won_, "10.0.2.1")).value("state", ""), "accepted");
    EXPECT_EQ(Board(key, "badword")["own"].value("rank", 0), 13);
    EXPECT_EQ(Board(key, "player 10")["own"].value("rank", 0), 12) << "a filtered name is not counted ahead";
}

// What the file shows is refused at once with a reason a player can read; what only playing it
// shows is refused by its ticket; limits: size, rate per address, tickets and keys.
TEST_P(RecordsTest, RecordsThatDoNotCheckOutAreRefused) {
    StartServer({"--records-per-hour", "12"});
    const std::string key = ShareMap();
    const struct {
        const char* name;
        std::string author, bytes;
        const char* reason;
    } atOnce[] = {
        {"not a replay", "Ann", "a text file", "not a replay the game wrote"},
        {"a loss", "Ann", Spoiled([](Replay& r) { r.result = Replay::Result::Lost; }), "not of a win"},
        {"another version", "Ann", Spoiled([](Replay& r) { r.gameVersion = "0.0.9"; }), "another version"},
        {"an unknown map", "Ann", Spoiled([](Replay& r) { r.mapId = "999"; }), "does not have the map"},
        {"a changed map", "Ann", Spoiled([](Replay& r) { r.mapHash ^= 1; }), "not the one on the server"},
        {"an unknown built-in level", "Ann", Spoiled([](Replay& r) {
             r.playerMap = false;
             r.category = 0;
             r.level = 9999;
         }),
         "does not have the map"},
        {"no author", "", won_, "1 to 50 characters"},
        {"a line break in the name", "A\nB", won_, "control characters"},
    };
    for (const auto& c : atOnce) {
        SCOPED_TRACE(c.name);
        const HttpResult r = Submit(c.author, c.bytes);
        EXPECT_EQ(r.status, 400);
        EXPECT_NE(r.body.find(c.reason), std::string::npos) << r.body;
    }
    EXPECT_EQ(Submit("Ann", std::string((1 << 20) + 1, 'x')).status, 413);

    const auto diverged = Verdict(Submit("Ann", Spoiled([](Replay& r) { r.checkpoints[2].hash ^= 1; })));
    EXPECT_EQ(diverged.value("state", ""), "refused");
    EXPECT_NE(diverged.value("reason", "").find("went differently"), std::string::npos) << diverged.dump();
    const auto faster = Verdict(Submit("Ann", Spoiled([](Replay& r) { r.gameSeconds -= 5; })));
    EXPECT_NE(faster.value("reason", "").find("claims"), std::string::npos) << faster.dump();
    EXPECT_TRUE(Board(key, "Ann")["own"].is_null()) << "nothing refused is kept";

    EXPECT_EQ(Submit("Ann", "x").status, 400);  // the twelfth this hour
    EXPECT_EQ(Submit("Ann", won_).status, 429) << "every record sent counts, refused or not";
    EXPECT_EQ(Submit("Ann", won_, "10.9.9.9").status, 202) << "another address";

    EXPECT_EQ(https_.Get(server_.mapPort, "/records_status?ticket=00000000000000000000000000000000").status,
              404);
    EXPECT_EQ(https_.Get(server_.mapPort, "/records_status?ticket=nonsense").status, 404);
    EXPECT_EQ(https_.Get(server_.mapPort, "/records_get?map=x1&author=Ann").status, 400);
    EXPECT_EQ(https_.Get(server_.mapPort, "/records_get?map=c1").status, 200) << "the author is optional";
    EXPECT_EQ(https_.Get(server_.mapPort, "/records_submit?author=Ann").status, 405);
}

// Without the game's Resources folder the server still serves maps and says records are off.
TEST_P(RecordsTest, WithoutTheGameRecordsAreOff) {
    StartServer({"--game-resources", folder_.File("nowhere")});
    EXPECT_EQ(Submit("Ann", won_).status, 503);
    EXPECT_EQ(https_.Get(server_.mapPort, "/records_get?map=c1").status, 503);
    EXPECT_EQ(https_.Get(server_.mapPort, "/popular?item_index=0&count=6").status, 200);
    EXPECT_NE(server_.Log().find("verified records are off"), std::string::npos) << server_.Log();
}

// A checker that gives no verdict (here one that only fails) refuses the record without keeping
// anything, and says the server could not check it.
TEST_P(RecordsTest, ACheckerWithoutAVerdictKeepsNothing) {
    StartServer({"--replay-checker", "/bin/false"});
    const std::string key = ShareMap();
    const auto v = Verdict(Submit("Ann", won_));
    EXPECT_EQ(v.value("state", ""), "refused");
    EXPECT_NE(v.value("reason", "").find("could not check"), std::string::npos) << v.dump();
    EXPECT_TRUE(Board(key, "Ann")["records"].empty());
}

INSTANTIATE_TEST_SUITE_P(Sqlite, RecordsTest, testing::Values("sqlite"), BackendName);
INSTANTIATE_TEST_SUITE_P(Postgres, RecordsTest, testing::Values("postgres"), BackendName);
