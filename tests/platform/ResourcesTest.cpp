#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Log.h"
#include "platform/PlatformConfig.h"
#include "platform/Resources.h"
#include "support/TempDataDir.h"

using namespace ml;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousRoot_ = Resources::Root();
        Resources::SetRoot(dir_.Path().string());
        std::filesystem::create_directories(dir_.Path() / "Maps");
        Write("Maps/b.json", "second");
        Write("Maps/a.json", std::string(100000, 'x'));  // bigger than one read buffer
        Write("Maps/.hidden", "skipped");
        Write("Maps/empty.txt", "");
    }
    void TearDown() override { Resources::SetRoot(previousRoot_); }
    void Write(const std::string& path, const std::string& text) {
        std::ofstream(dir_.Path() / path, std::ios::binary) << text;
    }
    static std::vector<std::string> Names(const std::vector<TextAsset>& assets) {
        std::vector<std::string> names;
        for (const TextAsset& a : assets) names.push_back(a.name);
        return names;
    }
    TempDataDir dir_;
    std::string previousRoot_;
};

}  // namespace

TEST_F(ResourcesTest, FolderReadsWholeFilesInNameOrderWithoutHiddenOnes) {
    std::vector<TextAsset> assets = Resources::LoadAllText("Maps");
    ASSERT_EQ(Names(assets), (std::vector<std::string>{"a", "b", "empty"}));
    EXPECT_EQ(assets[0].text, std::string(100000, 'x'));
    EXPECT_EQ(assets[1].text, "second");
    EXPECT_EQ(assets[2].text, "");
    EXPECT_TRUE(Resources::LoadAllText("Nowhere").empty());
}

// A folder read ahead gives what a plain read gives, once: the next read looks at the folder
// again. A folder that is not there reads ahead as empty.
TEST_F(ResourcesTest, FolderReadAheadIsTakenOnceAndMatchesAPlainRead) {
    const std::vector<TextAsset> plain = Resources::LoadAllText("Maps");
    Resources::PreloadAllText({"Maps", "Nowhere"});
    std::vector<TextAsset> ahead = Resources::LoadAllText("Maps");
    ASSERT_EQ(Names(ahead), Names(plain));
    for (size_t i = 0; i < ahead.size(); ++i) EXPECT_EQ(ahead[i].text, plain[i].text) << ahead[i].name;
    EXPECT_TRUE(Resources::LoadAllText("Nowhere").empty());

    Write("Maps/c.json", "new");
    EXPECT_EQ(Names(Resources::LoadAllText("Maps")), (std::vector<std::string>{"a", "b", "c", "empty"}));
}

// A stray huge file among the maps (here 2 GB, sparse) is skipped on its size, with a warning,
// and the files beside it still load; a plain read of it is refused the same way.
TEST_F(ResourcesTest, FilesOverTheSizeLimitAreSkippedUnread) {
    Write("Maps/huge.json", "");
    std::filesystem::resize_file(dir_.Path() / "Maps/huge.json", uint64_t(2) << 30);
    Write("Maps/limit.json", std::string(Resources::kMaxFileBytes, 'y'));
    ml::LogCapture log;
    std::vector<TextAsset> assets = Resources::LoadAllText("Maps");
    EXPECT_EQ(Names(assets), (std::vector<std::string>{"a", "b", "empty", "limit"}));
    const std::string huge = (dir_.Path() / "Maps/huge.json").string();
    EXPECT_TRUE(log.Contains("resource file " + huge + " is over 8 MB; skipped"));
    EXPECT_FALSE(Resources::LoadText("Maps/huge.json"));
}

// What start-up checks before it opens a window: a resources variable naming no folder is an
// error (never a quiet fall back to another folder), and so is a folder that lacks a file or
// a filled folder the game needs.
TEST_F(ResourcesTest, ProblemNamesAMissingFolderOrAMissingPart) {
    Resources::SetRoot("");
    ml::PlatformConfig saved = ml::Platform::Config();
    ml::PlatformConfig config = saved;
    config.resourcesVariable = "TEST_RESOURCES_DIR";
    ml::Platform::Configure(config);
    const std::string missing = (dir_.Path() / "nowhere").string();
    setenv("TEST_RESOURCES_DIR", missing.c_str(), 1);
    {
        ml::LogCapture log;
        EXPECT_EQ(Resources::Problem({}), "TEST_RESOURCES_DIR names " + missing + ", which is not a folder");
    }
    setenv("TEST_RESOURCES_DIR", dir_.Path().c_str(), 1);
    ml::Platform::Configure(config);
    std::filesystem::create_directories(dir_.Path() / "Empty");
    Write("Sounds.txt", "");
    EXPECT_EQ(Resources::Problem({"Maps", "Sounds.txt"}), std::nullopt);
    EXPECT_EQ(Resources::Problem({"Maps", "Empty"}),
              "the game's data folder " + dir_.Path().string() + " is incomplete: Empty is missing");
    EXPECT_EQ(Resources::Problem({"Translations/Translations.csv"}),
              "the game's data folder " + dir_.Path().string() +
                  " is incomplete: Translations/Translations.csv is missing");
    unsetenv("TEST_RESOURCES_DIR");
    ml::Platform::Configure(saved);
}
