#include <gtest/gtest.h>

#include <cstdlib>

#include "community/MapServer.h"
#include "platform/Log.h"
#include "playerdata/PrefKeys.h"
#include "support/ScopedPlayerPrefs.h"

// The game's requests for verified records and its reading of the server's answers: the keys
// of built-in and downloaded maps, the addresses, and replies of every shape a broken or hostile
// server could send, which must read as a failure and never as a record.
namespace {

class MapServerRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("MARCHLANDS_MAP_SERVER", "maps.test", 1); }
    void TearDown() override { unsetenv("MARCHLANDS_MAP_SERVER"); }
    ScopedPlayerPrefs prefs_;
};

ml::HttpReply Reply(long status, const std::string& body, bool ok = true) {
    return {ok, status, body, ok ? "" : "failed"};
}

TEST_F(MapServerRecordsTest, KeysAndAddresses) {
    Replay builtIn;
    builtIn.category = 1;
    builtIn.level = 12;
    Replay downloaded;
    downloaded.playerMap = true;
    downloaded.mapId = "abc";
    MyPlayerPrefs::SetInt(PrefKeys::IsOnlineMap("abc"), 1);
    MyPlayerPrefs::SetInt(PrefKeys::MapIdOfMap("abc"), 77);
    Replay ownMap;  // made here, never on the server
    ownMap.playerMap = true;
    ownMap.mapId = "mine";
    const std::string map = "https://maps.test:8964/";
    struct Case {
        std::string got, want;
    } cases[] = {
        {MapServer::RecordKeyOf(builtIn), "b1.12"},
        {MapServer::RecordKeyOf(downloaded), "c77"},
        {MapServer::RecordKeyOf(ownMap), ""},
        {MapServer::RecordKeyOf(Replay{}), ""},
        {MapServer::RecordsSubmitUrl("Zoë & co"), map + "records_submit?author=Zo%C3%AB%20%26%20co"},
        {MapServer::RecordsStatusUrl("0a1b"), map + "records_status?ticket=0a1b"},
        {MapServer::RecordsGetUrl("b0.3", "a=b"), map + "records_get?map=b0.3&author=a%3Db"},
        {MapServer::CleanAuthor("  a\\b\"c "), "a/b'c"},
        {MapServer::RecordTime(64.34), "1:04.3"},
        {MapServer::RecordTime(59.96), "1:00.0"},
        {MapServer::RecordTime(3725.5), "1:02:05.5"},
        {MapServer::RecordTime(-1), "0:00.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(MapServer::AuthorProblem("  "), "Enter an author name.");
    EXPECT_NE(MapServer::AuthorProblem(std::string(51, 'a')), "");
    EXPECT_NE(MapServer::AuthorProblem("a\tb"), "");
    EXPECT_EQ(MapServer::AuthorProblem(std::string(50, 'a')), "");
}

TEST_F(MapServerRecordsTest, SubmitReplies) {
    using S = RecordStatus::State;
    struct Case {
        const char* name;
        ml::HttpReply reply;
        S state;
        std::string ticketOrReason;
    } cases[] = {
        {"checking", Reply(202, R"({"ticket":"00ff9a","state":"checking"})"), S::Checking, "00ff9a"},
        {"checked at once", Reply(200, R"({"state":"accepted","rank":2,"time":61.5})"), S::Accepted, ""},
        {"a refusal with its reason", Reply(400, "not a win"), S::Refused, "not a win"},
        {"a refusal without a readable reason", Reply(400, "<html>bad</html>"), S::Refused, ""},
        {"too big", Reply(413, ""), S::Failed, "The replay is too big for the map server."},
        {"too many", Reply(429, "slow down"), S::Failed, "The map server is busy. Try again in a minute."},
        {"records off", Reply(503, "verified records are not kept on this server"), S::Failed,
         "The map server answered with an error: verified records are not kept on this server"},
        {"busy checking", Reply(503, ""), S::Failed, "The map server is busy. Try again in a minute."},
        {"no connection", Reply(0, "", false), S::Failed, "Cannot reach the map server."},
        {"cut off", Reply(200, "", false), S::Failed, "The map server answered with an error."},
        {"server error", Reply(500, "oops"), S::Failed, "The map server answered with an error."},
        {"not JSON", Reply(202, "ticket=1"), S::Failed, "The map server answered with an error."},
        {"no ticket", Reply(202, R"({"state":"checking"})"), S::Failed,
         "The map server answered with an error."},
        {"a ticket that is no hex", Reply(202, R"({"ticket":"../admin?x=1","state":"checking"})"), S::Failed,
         "The map server answered with an error."},
        {"a huge ticket", Reply(202, R"({"ticket":")" + std::string(100, 'a') + R"(","state":"checking"})"),
         S::Failed, "The map server answered with an error."},
        {"an unknown state", Reply(202, R"({"ticket":"aa","state":"won"})"), S::Failed,
         "The map server answered with an error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordStatus s = MapServer::ReadSubmitReply(c.reply);
        EXPECT_EQ(s.state, c.state);
        EXPECT_EQ(s.state == S::Checking ? s.ticket : s.reason, c.ticketOrReason);
    }
}

TEST_F(MapServerRecordsTest, StatusReplies) {
    using S = RecordStatus::State;
    auto accepted = MapServer::ReadStatusReply(R"({"state":"accepted","rank":3,"time":70.25})");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->state, S::Accepted);
    EXPECT_EQ(accepted->rank, 3);
    EXPECT_DOUBLE_EQ(accepted->time, 70.25);
    auto refused = MapServer::ReadStatusReply(R"({"state":"refused","reason":"the replay does not win"})");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->state, S::Refused);
    EXPECT_EQ(refused->reason, "the replay does not win");
    // A reason no player should read is dropped, the refusal stays.
    auto ugly = MapServer::ReadStatusReply(R"({"state":"refused","reason":"<script>x</script>"})");
    ASSERT_TRUE(ugly);
    EXPECT_EQ(ugly->reason, "");
    const char* unreadable[] = {
        "",
        "checking",
        "[]",
        R"({"state":1})",
        R"({"state":"accepted"})",
        R"({"state":"accepted","rank":0,"time":5})",
        R"({"state":"accepted","rank":-4,"time":5})",
        R"({"state":"accepted","rank":1.5,"time":5})",
        R"({"state":"accepted","rank":99999999999,"time":5})",
        R"({"state":"accepted","rank":1,"time":-5})",
        R"({"state":"accepted","rank":1,"time":1e300})",
        R"({"state":"accepted","rank":1,"time":"5"})",
    };
    for (const char* body : unreadable) EXPECT_FALSE(MapServer::ReadStatusReply(body)) << body;
    EXPECT_FALSE(MapServer::ReadStatusReply(std::string(MapServer::kMaxRecordsReplyBytes + 1, ' ') +
                                            R"({"state":"checking"})"));
}

TEST_F(MapServerRecordsTest, RecordsReplies) {
    auto r = MapServer::ReadRecordsReply(
        R"({"records":[{"rank":1,"author":"Ann","time":50.5},{"rank":2,"author":"B\u0007ob\n","time":60}],)"
        R"("own":{"rank":2,"time":60}})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->top.size(), 2u);
    EXPECT_EQ(r->top[0].author, "Ann");
    EXPECT_EQ(r->top[1].author, "B ob") << "control characters are never shown";
    ASSERT_TRUE(r->own);
    EXPECT_EQ(r->own->rank, 2);
    auto none = MapServer::ReadRecordsReply(R"({"records":[],"own":null})");
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->top.empty());
    EXPECT_FALSE(none->own);

    // More than the top ten shows ten; a name longer than an author's is cut.
    std::string many = R"({"records":[)";
    for (int i = 1; i <= 150; ++i)
        many += std::string(i > 1 ? "," : "") + R"({"rank":)" + std::to_string(i) + R"(,"author":")" +
                std::string(300, 'x') + R"(","time":)" + std::to_string(i) + "}";
    many += "]}";
    auto capped = MapServer::ReadRecordsReply(many);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->top.size(), MapServer::kTopRecords);
    EXPECT_EQ(capped->top[0].author.size(), MapServer::kMaxAuthorLength);

    const char* unreadable[] = {
        "",
        "null",
        R"({"records":{}})",
        R"({"own":null})",
        R"({"records":[1]})",
        R"({"records":[{"rank":1,"time":5}]})",
        R"({"records":[{"rank":1,"author":7,"time":5}]})",
        R"({"records":[{"rank":"1","author":"a","time":5}]})",
        R"({"records":[{"rank":1,"author":"a","time":NaN}]})",
        R"({"records":[],"own":{"rank":0,"time":5}})",
        R"({"records":[],"own":"first"})",
        "{\"records\":[{\"rank\":1,\"author\":\"\xFF\",\"time\":5}",
    };
    for (const char* body : unreadable) EXPECT_FALSE(MapServer::ReadRecordsReply(body)) << body;
}

}  // namespace
