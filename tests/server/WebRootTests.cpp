// The browser build's files on the map port: index, precompressed copies, MIME types, cache
// headers for hashed names, and no way out of the folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "WebRoot.h"
#include "support/Https.h"
#include "support/RawClient.h"
#include "support/ServerProcess.h"
#include "support/TempFolder.h"

using namespace mapserver;

namespace {

TEST(WebRootTest, AcceptEncodingHonoursQValuesAndStar) {
    struct Case {
        const char* header;
        bool br, gzip;
    };
    const std::vector<Case> cases = {
        {"", false, false},         {"gzip, deflate, br", true, true},  {"br;q=0, gzip", false, true},
        {"*", true, true},          {"*;q=0, gzip;q=0.5", false, true}, {"BR", true, false},
        {"identity", false, false}, {"gzip;q=0.000", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AcceptsEncoding(c.header, "br"), c.br) << c.header;
        EXPECT_EQ(AcceptsEncoding(c.header, "gzip"), c.gzip) << c.header;
    }
}

class WebRootServerTest : public testing::Test {
protected:
    void SetUp() override {
        const auto web = folder_.Path() / "web";
        std::filesystem::create_directories(web / "assets");
        Write(web / "index.html", "<!doctype html>index");
        Write(web / "game.0123abcd.js", "plain js");
        Write(web / "game.0123abcd.js.br", "brotli js");
        Write(web / "game.0123abcd.js.gz", "gzip js");
        Write(web / "game.wasm", "wasm");
        Write(web / "game.wasm.gz", "gzip wasm");
        Write(web / "game.data", "data");
        Write(web / "assets" / "font.ttf", "font");
        Write(web / "style.css", "css");
        Write(folder_.Path() / "secret.txt", "secret");
        std::filesystem::create_symlink(folder_.Path() / "secret.txt", web / "link.txt");
        ASSERT_TRUE(server_.Start(TestServerArgs(folder_.File("maps.db"), {"--web-root", web.string()}),
                                  folder_.Path().string()))
            << server_.Log();
    }

    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string Fetch(const std::string& request, int timeoutMs = 5000) {
        RawConnection c;
        if (!c.Connect(server_.mapPort, {})) return "";
        c.Send(request);
        return c.ReadResponse(timeoutMs);
    }

    static std::string Body(const std::string& response) {
        const size_t end = response.find("\r\n\r\n");
        return end == std::string::npos ? "" : response.substr(end + 4);
    }

    TempFolder folder_;
    ServerProcess server_;
};

TEST_F(WebRootServerTest, ServesTheBuildAsAgreed) {
    struct Case {
        std::string target, acceptEncoding;
        int status;
        std::string body, type, encoding, cache;
    };
    const std::string immutable = "public, max-age=31536000, immutable";
    const std::vector<Case> cases = {
        {"/", "", 200, "<!doctype html>index", "text/html; charset=utf-8", "", "no-cache"},
        {"/game.0123abcd.js", "gzip, br", 200, "brotli js", "text/javascript; charset=utf-8", "br",
         immutable},
        {"/game.0123abcd.js", "gzip", 200, "gzip js", "text/javascript; charset=utf-8", "gzip", immutable},
        {"/game.0123abcd.js", "", 200, "plain js", "text/javascript; charset=utf-8", "", immutable},
        {"/game.0123abcd.js?v=2", "", 200, "plain js", "text/javascript; charset=utf-8", "", immutable},
        {"/game.wasm", "br, gzip", 200, "gzip wasm", "application/wasm", "gzip", "no-cache"},
        {"/game.data", "", 200, "data", "application/octet-stream", "", "no-cache"},
        {"/assets/font.ttf", "", 200, "font", "font/ttf", "", "no-cache"},
        {"/style.css", "", 200, "css", "text/css; charset=utf-8", "", "no-cache"},
        {"/missing.js", "", 404, "", "", "", ""},
        {"/assets", "", 404, "", "", "", ""},
        {"/../secret.txt", "", 404, "", "", "", ""},
        {"/%2e%2e/secret.txt", "", 404, "", "", "", ""},
        {"/assets/%2e%2e/%2e%2e/secret.txt", "", 404, "", "", "", ""},
        {"/link.txt", "", 404, "", "", "", ""},  // a link that leads out of the folder
        {"/%00index.html", "", 404, "", "", "", ""},
        {"/..%5csecret.txt", "", 404, "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target + " " + c.acceptEncoding);
        std::string request = "GET " + c.target + " HTTP/1.1\r\nHost: x\r\n";
        if (!c.acceptEncoding.empty()) request += "Accept-Encoding: " + c.acceptEncoding + "\r\n";
        const std::string response = Fetch(request + "\r\n");
        ASSERT_EQ(StatusOf(response), c.status) << response;
        if (c.status != 200) continue;
        EXPECT_EQ(Body(response), c.body);
        EXPECT_EQ(HeaderOf(response, "Content-Type"), c.type);
        EXPECT_EQ(HeaderOf(response, "Content-Encoding"), c.encoding);
        EXPECT_EQ(HeaderOf(response, "Cache-Control"), c.cache);
        EXPECT_EQ(HeaderOf(response, "Vary"), "Accept-Encoding");
    }
    const std::string head = Fetch("HEAD /game.wasm HTTP/1.1\r\nHost: x\r\n\r\n", 500);  // no body follows
    EXPECT_EQ(StatusOf(head), 200);
    EXPECT_EQ(HeaderOf(head, "Content-Length"), "4");
    const std::string post = Fetch("POST /index.html HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(StatusOf(post), 405);
    EXPECT_EQ(HeaderOf(post, "Allow"), "GET, HEAD");
    // The map service's own paths keep working beside the files.
    EXPECT_EQ(StatusOf(Fetch("GET /popular?item_index=0&count=6 HTTP/1.1\r\nHost: x\r\n\r\n")), 200);
}

}  // namespace
