#include <gtest/gtest.h>

#include "Settings.h"

using namespace mapserver;

namespace {

Command Parse(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), "marchlands-server");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), env);
}

TEST(SettingsTest, FlagsAndEnvironmentVariables) {
    const Command c =
        Parse({"--map-port", "1234", "--uploads-per-hour=3", "--trusted-proxy", "10.0.0.1,10.0.0.2"},
              {"MARCHLANDS_SERVER_MAP_PORT=999", "MARCHLANDS_SERVER_DATABASE=postgres:dbname=x",
               "MARCHLANDS_SERVER_REPORT_THRESHOLD=5"});
    ASSERT_EQ(c.kind, Command::Serve) << c.error;
    EXPECT_EQ(c.settings.mapPort, 1234);  // the flag wins
    EXPECT_EQ(c.settings.messagePort, 9751);
    EXPECT_EQ(c.settings.limits.uploadsPerHour, 3);
    EXPECT_EQ(c.settings.limits.reportThreshold, 5);
    EXPECT_EQ(c.settings.database, "postgres:dbname=x");
    EXPECT_EQ(c.settings.trustedProxies, (std::vector<std::string>{"10.0.0.1", "10.0.0.2"}));
}

TEST(SettingsTest, BadInputIsAnError) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--map-port", "70000"},
                                                                  {"--map-port"},
                                                                  {"--nope", "1"},
                                                                  {"serve"},
                                                                  {"--threads", "-1"},
                                                                  {"admin"}}) {
        EXPECT_EQ(Parse(args).kind, Command::Error) << args[0];
    }
    EXPECT_EQ(Parse({}, {"MARCHLANDS_SERVER_THREADS=lots"}).kind, Command::Error);
}

TEST(SettingsTest, AdminTakesTheRestAndHelpListsEveryVariable) {
    const Command c = Parse({"--database", "x.db", "admin", "hide", "4"});
    EXPECT_EQ(c.kind, Command::Admin);
    EXPECT_EQ(c.adminArgs, (std::vector<std::string>{"hide", "4"}));
    EXPECT_EQ(Parse({"--help"}).kind, Command::Help);
    const std::string help = HelpText();
    for (const char* name : {"--cert", "MARCHLANDS_SERVER_CERT", "--max-body",
                             "MARCHLANDS_SERVER_REQUESTS_PER_MINUTE", "admin reported", "admin message"}) {
        EXPECT_NE(help.find(name), std::string::npos) << name;
    }
}

}  // namespace
