#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "match/Node.h"
#include "menus/MenuManager.h"
#include "platform/Files.h"
#include "platform/Graphic.h"
#include "platform/Log.h"
#include "playerdata/PlayerPrefsFormat.h"
#include "support/AppFixture.h"

// The main menu's notice about the save folder, on the real app.
class MenuNoticeTest : public AppTest {
protected:
    void SetUp() override {
        setenv("MARCHLANDS_LOCALE", "en-US", 1);
        AppTest::SetUp();
    }
    void TearDown() override {
        AppTest::TearDown();
        unsetenv("MARCHLANDS_LOCALE");
    }
    static std::string Folder() { return MyPlayerPrefs::GetDataPath(); }
    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // The notice's text while it is shown, else nothing.
    static std::optional<std::string> Notice() {
        ml::GameObject* panel = ml::GameObject::Find("SaveNotice");
        if (!panel || !panel->ActiveInHierarchy()) return std::nullopt;
        return panel->GetComponentInChildren<ml::Label>(true)->text;
    }
    void Boot() {
        GameScenes::Boot();
        Frames(3);
    }
};

TEST_F(MenuNoticeTest, NothingIsShownWhileProgressIsSafe) {
    Boot();
    EXPECT_FALSE(Notice());
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 250);
}

// Both save files damaged: the player is told, the files are kept, and the notice does not
// stand in the way of the menu.
TEST_F(MenuNoticeTest, ResetFromUnreadableFilesIsShownWithTheFolderAndTakesNoClicks) {
    PlayerPrefsData d;
    d.intDict["money"] = 777;
    std::string damaged = PlayerPrefsFormat::Encode(d);
    damaged[20] ^= 0x10;
    Write(MyPlayerPrefs::MainFilePath(), damaged);
    Write(MyPlayerPrefs::BackupFilePath(), damaged);
    ml::LogCapture log(true);
    Boot();
    ASSERT_TRUE(Notice());
    EXPECT_EQ(*Notice(),
              "Saved progress could not be read, so the game started fresh. The old files were kept in:\n" +
                  Folder());
    EXPECT_TRUE(log.Contains("main menu notice: " + *Notice()));
    EXPECT_EQ(MyPlayerPrefs::saveStatus.setAside.size(), 2u);
    for (const std::string& kept : MyPlayerPrefs::saveStatus.setAside)
        EXPECT_EQ(ml::Files::ReadAll(kept, 1 << 20), damaged);
    EXPECT_TRUE(Screenshot("menu-notice-reset.png"));

    // Play still works with the notice up: a fresh install goes into the tutorial.
    ml::Button* play = ButtonWithText("Play");
    ASSERT_NE(play, nullptr);
    Click(CentreOf(play));
    Frames(3);
    EXPECT_TRUE(Node::instance);
}

// A save from a newer version of the game: the menu says so, the run plays fresh, and the
// files are still as the newer version left them when the run ends.
TEST_F(MenuNoticeTest, SaveFromANewerVersionIsKeptAndTheMenuSaysSo) {
    PlayerPrefsData d;
    d.intDict["money"] = 777;
    std::string newer = PlayerPrefsFormat::Encode(d);
    newer[8] = 2;
    Write(MyPlayerPrefs::MainFilePath(), newer);
    Write(MyPlayerPrefs::BackupFilePath(), newer);
    ml::LogCapture log;
    Boot();
    ASSERT_TRUE(Notice());
    EXPECT_EQ(*Notice(),
              "Your saved progress belongs to a newer version of the game. It is kept unchanged, and "
              "progress made here will not be saved.");
    EXPECT_TRUE(Screenshot("menu-notice-newer.png"));
    ml::Engine::Get().Reset();
    EXPECT_EQ(ml::Files::ReadAll(MyPlayerPrefs::MainFilePath(), 1 << 20), newer);
    EXPECT_EQ(ml::Files::ReadAll(MyPlayerPrefs::BackupFilePath(), 1 << 20), newer);
}

// A folder where the lock file goes: the menu names it and the run writes nothing.
TEST_F(MenuNoticeTest, LockFileThatCannotBeUsedIsNamed) {
    const std::string lock = Folder() + MyPlayerPrefs::kLockFileName;
    std::filesystem::create_directory(lock);
    ml::LogCapture log;
    Boot();
    ASSERT_TRUE(Notice());
    EXPECT_EQ(*Notice(),
              "The save folder's lock file cannot be used, so progress made here will not be saved. "
              "Remove or repair this file:\n" +
                  lock);
    EXPECT_FALSE(ml::Files::Exists(MyPlayerPrefs::MainFilePath())) << "the first-run values were not saved";
}

// The save folder cannot be written (here: its path runs through a file).
TEST_F(MenuNoticeTest, FolderThatCannotBeWrittenIsNamed) {
    const std::string file = Folder() + "/file";
    Write(file, "x");
    setenv("MARCHLANDS_DATA_DIR", (file + "/saves").c_str(), 1);
    ml::LogCapture log;
    Boot();
    ASSERT_TRUE(Notice());
    EXPECT_EQ(*Notice(),
              "Progress cannot be saved. Make sure this folder can be written:\n" + file + "/saves");
}

// A second copy of the game on the same folder, here in German: the notice says so in the
// player's language and the copy saves nothing.
TEST_F(MenuNoticeTest, SecondCopyOfTheGameIsToldItWillNotSave) {
    setenv("MARCHLANDS_LOCALE", "de-DE", 1);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        std::unique_ptr<ml::Files::FolderLock> lock;
        const char c =
            ml::Files::Lock(Folder() + MyPlayerPrefs::kLockFileName, lock) == ml::Files::LockStatus::Held
                ? 'y'
                : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(2);
        pause();
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    ml::LogCapture log;
    Boot();
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_TRUE(Notice());
    EXPECT_EQ(*Notice(),
              "Das Spiel läuft bereits in einem anderen Fenster. Fortschritte in diesem Fenster werden nicht "
              "gespeichert.");
    EXPECT_FALSE(ml::Files::Exists(MyPlayerPrefs::MainFilePath())) << "the first-run values were not saved";
    EXPECT_TRUE(Screenshot("menu-notice-second-copy.png"));
}
