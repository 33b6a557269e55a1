#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "fuzz/FuzzMatch.h"
#include "fuzz/FuzzTargets.h"
#include "platform/Files.h"

namespace {

// Every input committed under corpus/<target>/ runs through its target, and so do the
// shipped files a target is seeded with; inputs that once broke a property stay in the corpus
// as regressions.
void Replay(const std::string& target, const std::function<std::string(std::string_view)>& run,
            const std::vector<std::filesystem::path>& seeds = {}) {
    std::vector<std::filesystem::path> folders = {std::filesystem::path(MARCHLANDS_FUZZ_CORPUS) / target};
    folders.insert(folders.end(), seeds.begin(), seeds.end());
    int inputs = 0;
    for (const auto& folder : folders) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            auto bytes = ml::Files::ReadAll(entry.path().string(), size_t(64) << 20);
            ASSERT_TRUE(bytes) << entry.path();
            EXPECT_EQ(run(*bytes), "") << entry.path();
            ++inputs;
        }
    }
    EXPECT_GT(inputs, 0) << "no corpus for " << target;
}

const std::filesystem::path kResources = MARCHLANDS_FUZZ_RESOURCES;

TEST(FuzzReplayTest, SaveFileCorpus) {
    Replay("savefile", FuzzSaveFile);
    FuzzMatch::Drop();
}
TEST(FuzzReplayTest, SaveFileRecordCorpus) {
    Replay("savefile-record", FuzzSaveFileRecord);
    FuzzMatch::Drop();
}
TEST(FuzzReplayTest, TranslationsCorpus) {
    Replay("translations", FuzzTranslations, {kResources / "Translations"});
}
TEST(FuzzReplayTest, MapDocumentCorpus) {
    Replay("mapdocument", FuzzMapDocument, {kResources / "Maps"});
    FuzzMatch::Drop();
}
TEST(FuzzReplayTest, TemplateCorpus) {
    Replay("template", FuzzTemplate, {kResources / "Templates"});
    FuzzMatch::Drop();
}
TEST(FuzzReplayTest, ServerRepliesCorpus) {
    Replay("serverreplies", FuzzServerReplies);
    FuzzMatch::Drop();
}
TEST(FuzzReplayTest, TextLayoutCorpus) {
    Replay("textlayout", FuzzTextLayout);
}
TEST(FuzzReplayTest, FontCorpus) {
    Replay("font", FuzzFont, {kResources / "Fonts"});
}
TEST(FuzzReplayTest, PngCorpus) {
    Replay("png", FuzzPng, {kResources / "Images"});
}
TEST(FuzzReplayTest, HttpReplyCorpus) {
    Replay("http", FuzzHttpReply);
}
TEST(FuzzReplayTest, ReplayCorpus) {
    Replay("replay", FuzzReplay);
    FuzzMatch::Drop();
}
TEST(FuzzReplayTest, ClipboardCorpus) {
    Replay("clipboard", FuzzClipboard);
    FuzzMatch::Drop();
}

}  // namespace
