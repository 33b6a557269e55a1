#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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
