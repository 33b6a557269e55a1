// The game's own community client code (request builders and reply readers) against the real
// server: what a player's game sends is understood, and what the server answers reads back to
// the stored texts through the game's steps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "Text.h"
#include "community/MapServer.h"
#include "support/ClientSteps.h"
#include "support/Https.h"
#include "support/ServerProcess.h"
#include "support/TempFolder.h"

namespace {

// The path and query of a URL the game built for https://127.0.0.1:<port>/.
std::string PathOf(const std::string& url) {
    const size_t start = url.find('/', std::string("https://").size());
    return start == std::string::npos ? "/" : url.substr(start);
}

class GameClientTest : public testing::Test {
protected:
    void SetUp() override {
        const TestCertificate& cert = GetTestCertificate();
        ASSERT_TRUE(server_.Start(
            {MARCHLANDS_SERVER_BINARY, "--bind", "127.0.0.1", "--map-port", "0", "--message-port", "0",
             "--admin-port", "0", "--cert", cert.cert, "--key", cert.key, "--database",
             folder_.File("maps.db"), "--seed", "none", "--uploads-per-hour", "1000"},
            folder_.Path().string()))
            << server_.Log();
        setenv("MARCHLANDS_MAP_SERVER", "127.0.0.1", 1);
        setenv("MARCHLANDS_MAP_SERVER_PORT", std::to_string(server_.mapPort).c_str(), 1);
        setenv("MARCHLANDS_MESSAGE_SERVER_PORT", std::to_string(server_.messagePort).c_str(), 1);
    }

    std::string Get(const std::string& url) {
        const int port = url.find(":" + std::to_string(server_.messagePort) + "/") != std::string::npos
                             ? server_.messagePort
                             : server_.mapPort;
        const HttpResult r = https_.Get(port, PathOf(url));
        EXPECT_EQ(r.status, 200) << url << ": " << r.body;
        return r.body;
    }

    TempFolder folder_;
    ServerProcess server_;
    HttpsClient https_{GetTestCertificate().cert};
};

TEST_F(GameClientTest, EveryRequestOfTheGameRoundTrips) {
    nlohmann::ordered_json doc = {
        {"tiles", nlohmann::json::array({{{"e", true}, {"t", 1}, {"tn", "Texas"}}})},
        {"templateName", "US Southwest"}};
    size_t uploaded = 0;
    for (const std::string& text : AwkwardTexts()) {
        SCOPED_TRACE(text);
        if (mapserver::HasControlCharacter(text)) {
            // Refused with a reason the game shows the player as it is.
            const auto form = MapServer::UploadForm("by " + text, "map " + text, "about", "{}");
            const HttpResult upload = https_.PostForm(server_.mapPort, PathOf(MapServer::UploadUrl()), form);
            EXPECT_EQ(upload.status, 400);
            EXPECT_NE(upload.body.find("control characters"), std::string::npos) << upload.body;
            continue;
        }
        ++uploaded;
        const std::string name = "map " + text;
        doc["mapName"] = name;
        doc["mapDescription"] = text;
        const auto form = MapServer::UploadForm("by " + text, name, "about " + text, doc.dump());
        const HttpResult upload = https_.PostForm(server_.mapPort, PathOf(MapServer::UploadUrl()), form);
        ASSERT_EQ(MapServer::JudgeUploadReply(upload.body), UploadResult::Success) << upload.body;
        EXPECT_EQ(MapServer::JudgeUploadReply(
                      https_.PostForm(server_.mapPort, PathOf(MapServer::UploadUrl()), form).body),
                  UploadResult::Duplicate);

        OnlineMapInformation page;
        ASSERT_TRUE(MapServer::ReadListReply(Get(MapServer::MapNameSearchUrl(name, false, 0)), page));
        ASSERT_FALSE(page.strData.empty());
        const OnlineMapInformation2 m = page.strData.front();
        EXPECT_EQ(m.map_name, name);
        EXPECT_EQ(m.author, form[0].second);  // as the game sent it (its own quote-mark rule applied)
        EXPECT_EQ(m.description, "about " + text);
        ASSERT_TRUE(MapServer::ReadListReply(Get(MapServer::AuthorSearchUrl(form[0].second, true, 0)), page));
        EXPECT_FALSE(page.strData.empty());

        const auto stored = MapServer::ReadDownloadReply(Get(MapServer::DownloadUrl(m.map_id, false)));
        ASSERT_TRUE(stored);
        EXPECT_EQ(nlohmann::json::parse(*stored), nlohmann::json::parse(doc.dump()));
        Get(MapServer::MetricsUrl(1, m.map_id));
    }
    OnlineMapInformation page;
    for (const DataType type : {DataType::popular, DataType::most_recent, DataType::author}) {
        ASSERT_TRUE(MapServer::ReadListReply(Get(MapServer::ListUrl(type, 0)), page));
        EXPECT_EQ(page.strData.size(), 6u);
    }
    ASSERT_TRUE(MapServer::ReadListReply(Get(MapServer::ListUrl(DataType::popular, 2)), page));
    EXPECT_EQ(page.strData.size(), uploaded - 10);

    std::string out;
    const std::string message = "Update! http://example.org/news<endlink> it's \"new\"";
    ASSERT_EQ(RunToEnd({MARCHLANDS_SERVER_BINARY, "--database", folder_.File("maps.db"), "admin", "message",
                        "English", message},
                       out),
              0);
    EXPECT_EQ(MapServer::ReadNewsReply(Get(MapServer::NewsUrl("French"))), message);
}

}  // namespace
