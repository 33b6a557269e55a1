#include "playerdata/MyPlayerPrefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "playerdata/PlayerPrefsFormat.h"
#include "support/TempDataDir.h"

namespace {

using Level = ml::Log::Level;

std::optional<std::string> Read(const std::string& path) {
    return ml::Files::ReadAll(path, MyPlayerPrefs::kMaxSaveFileBytes);
}

// The contents of the files start-up set aside beside `path`, by reason ("damaged", ...).
std::vector<std::pair<std::string, std::string>> SetAside(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> found;
    const std::string prefix = std::filesystem::path(path).filename().string() + ".";
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path())) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.find(".tmp-") != std::string::npos) continue;
        const std::string reason = name.substr(prefix.size(), name.find('-', prefix.size()) - prefix.size());
        found.emplace_back(reason, *Read(e.path().string()));
    }
    return found;
}

using Aside = std::vector<std::pair<std::string, std::string>>;

// A folder for the data of a test whose child drops to another user: the temporary folder
// when every user can pass through it and its parents, else /tmp (a private TMPDIR, 0700,
// would shut the child out).
std::filesystem::path FolderEveryoneReaches() {
    namespace fs = std::filesystem;
    const fs::path temp = fs::temp_directory_path();
    for (fs::path p = temp; !p.empty(); p = p.parent_path()) {
        if ((fs::status(p).permissions() & fs::perms::others_exec) == fs::perms::none) return "/tmp";
        if (p == p.root_path()) break;
    }
    return temp;
}

// Runs `body` with `folder` read-only to it. Root writes anywhere, so as root the body runs in
// a child process that owns the folder as an ordinary user (so `folder` must be reachable by
// that user: see FolderEveryoneReaches).
void WithReadOnlyFolder(const std::filesystem::path& folder, const std::function<void()>& body) {
    namespace fs = std::filesystem;
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec;
    if (geteuid() != 0) {
        fs::permissions(folder, readOnly);
        body();
        fs::permissions(folder, fs::perms::owner_all);
        return;
    }
    const uid_t nobody = 65534;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        bool ok = chown(folder.c_str(), nobody, nobody) == 0;
        for (const auto& e : fs::directory_iterator(folder))
            ok = ok && chown(e.path().c_str(), nobody, nobody) == 0;
        fs::permissions(folder, readOnly);
        ok = ok && setgid(nobody) == 0 && setuid(nobody) == 0;
        if (ok) body();
        _exit(ok && !::testing::Test::HasFailure() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the read-only run failed";
    fs::permissions(folder, fs::perms::owner_all);
}

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

PlayerPrefsData Record(int32_t money) {
    PlayerPrefsData d;
    d.intDict["money"] = money;
    return d;
}

std::string Encoded(int32_t money) {
    return PlayerPrefsFormat::Encode(Record(money));
}

int32_t MoneyIn(const PlayerPrefsData& d) {
    auto it = d.intDict.find("money");
    return it == d.intDict.end() ? 0 : it->second;
}

class MyPlayerPrefsTest : public ::testing::Test {
protected:
    void TearDown() override {
        ml::Files::SetWriteHook(nullptr);
        MyPlayerPrefs::instance = nullptr;
    }

    // Creates the store the way the main menu does at start-up.
    void Start(MyPlayerPrefs& store) { ASSERT_TRUE(MyPlayerPrefs::Adopt(&store)); }

    std::string MainPath() const { return MyPlayerPrefs::MainFilePath(); }
    std::string BackupPath() const { return MyPlayerPrefs::BackupFilePath(); }

    TempDataDir dir;
};

TEST_F(MyPlayerPrefsTest, FilesAreNamedInThePersistentDataFolder) {
    EXPECT_EQ(MyPlayerPrefs::GetDataPath(), dir.Path().string());
    EXPECT_EQ(MainPath(), dir.File("myPlayerPrefs.sav"));
    EXPECT_EQ(BackupPath(), dir.File("myPlayerPrefsBackup.sav"));
}

TEST_F(MyPlayerPrefsTest, StartUpReadFallsBackInOrder) {
    const std::string damaged = "not a save file";
    const std::string newer = [] {
        std::string b = Encoded(9);
        b[8] = 2;  // format version 2
        return b;
    }();
    struct Case {
        const char* name;
        std::optional<std::string> main, backup;
        std::vector<ml::Log::Line> log;
        int32_t money;  // -1: empty record
        std::optional<std::string> mainAfter, backupAfter;
        Aside mainAside = {}, backupAside = {};  // unreadable files kept under other names
        bool reset = false;                      // the player's progress was lost
        bool newerVersion = false;               // read-only: the files belong to a newer version
    };
    const std::string parse = "cannot parse old data so trying backup now";
    const std::string broken = "cannot parse backup so it means something is wrong now";
    const auto kept = [](const char* file) { return std::string("unreadable save file ") + file; };
    const std::string newerRun = "save files in " + dir.Path().string() +
                                 " belong to a newer version of the game; they are kept unchanged and "
                                 "progress will not be saved";
    const Case cases[] = {
        {"no files", {}, {}, {{Level::Info, "new data"}}, -1, {}, {}},
        {"main good, no backup", Encoded(1), {}, {}, 1, Encoded(1), Encoded(1)},
        {"main good, older backup is rewritten", Encoded(1), Encoded(2), {}, 1, Encoded(1), Encoded(1)},
        {"main good, damaged backup is set aside and rewritten",
         Encoded(1),
         damaged,
         {{Level::Warning, kept("backup")}},
         1,
         Encoded(1),
         Encoded(1),
         {},
         {{"damaged", damaged}}},
        {"main good, newer backup: read-only, both kept",
         Encoded(1),
         newer,
         {{Level::Warning, newerRun}},
         1,
         Encoded(1),
         newer,
         {},
         {},
         false,
         true},
        {"main damaged, backup good",
         damaged,
         Encoded(2),
         {{Level::Info, parse}, {Level::Warning, kept("main")}},
         2,
         {},
         Encoded(2),
         {{"damaged", damaged}}},
        {"main empty, backup good",
         "",
         Encoded(2),
         {{Level::Info, parse}, {Level::Warning, kept("main")}},
         2,
         {},
         Encoded(2),
         {{"damaged", ""}}},
        {"main newer, backup good: read-only with the backup's progress",
         newer,
         Encoded(2),
         {{Level::Warning, newerRun}},
         2,
         newer,
         Encoded(2),
         {},
         {},
         false,
         true},
        {"main newer, backup damaged: read-only, nothing moved",
         newer,
         damaged,
         {{Level::Warning, newerRun}},
         -1,
         newer,
         damaged,
         {},
         {},
         false,
         true},
        {"main missing, backup good", {}, Encoded(2), {{Level::Info, "trying backup"}}, 2, {}, Encoded(2)},
        {"both damaged",
         damaged,
         damaged,
         {{Level::Info, parse},
          {Level::Warning, kept("main")},
          {Level::Warning, broken},
          {Level::Warning, kept("backup")}},
         -1,
         {},
         {},
         {{"damaged", damaged}},
         {{"damaged", damaged}},
         true},
        {"both newer: a fresh read-only run",
         newer,
         newer,
         {{Level::Warning, newerRun}},
         -1,
         newer,
         newer,
         {},
         {},
         false,
         true},
        {"main damaged, no backup",
         damaged,
         {},
         {{Level::Info, parse}, {Level::Warning, kept("main")}, {Level::Warning, "backup not found"}},
         -1,
         {},
         {},
         {{"damaged", damaged}},
         {},
         true},
        {"main missing, backup damaged",
         {},
         damaged,
         {{Level::Info, "trying backup"}, {Level::Warning, broken}, {Level::Warning, kept("backup")}},
         -1,
         {},
         {},
         {},
         {{"damaged", damaged}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            std::filesystem::remove(e.path());
        if (c.main) Write(MainPath(), *c.main);
        if (c.backup) Write(BackupPath(), *c.backup);

        ml::LogCapture log;
        MyPlayerPrefs::saveStatus = {};
        PlayerPrefsData d = MyPlayerPrefs::LoadData();
        ASSERT_EQ(log.Lines().size(), c.log.size());
        for (size_t i = 0; i < c.log.size(); ++i) {
            EXPECT_EQ(log.Lines()[i].level, c.log[i].level);
            // The set-aside lines go on with the file's path and its new name.
            const std::string& expected = c.log[i].text;
            const std::string file = expected == kept("main") ? MainPath() : BackupPath();
            if (expected.rfind("unreadable save file ", 0) == 0)
                EXPECT_EQ(
                    log.Lines()[i].text.rfind("unreadable save file " + file + " kept as " + file + ".", 0),
                    0u)
                    << log.Lines()[i].text;
            else
                EXPECT_EQ(log.Lines()[i].text, expected);
        }
        EXPECT_EQ(SetAside(MainPath()), c.mainAside);
        EXPECT_EQ(SetAside(BackupPath()), c.backupAside);
        EXPECT_EQ(MyPlayerPrefs::saveStatus.resetFromUnreadable, c.reset);
        EXPECT_EQ(MyPlayerPrefs::saveStatus.newerVersion, c.newerVersion);
        EXPECT_EQ(MyPlayerPrefs::saveStatus.readOnly, c.newerVersion);
        EXPECT_EQ(MyPlayerPrefs::saveStatus.setAside.size(), c.mainAside.size() + c.backupAside.size());
        if (c.money < 0)
            EXPECT_TRUE(SameContents(d, PlayerPrefsData{}));
        else
            EXPECT_TRUE(SameContents(d, Record(c.money)));
        EXPECT_EQ(Read(MainPath()), c.mainAfter);
        EXPECT_EQ(Read(BackupPath()), c.backupAfter);
    }
}

TEST_F(MyPlayerPrefsTest, FreshStoreReadsDefaultsAndWritesNothing) {
    MyPlayerPrefs store;
    Start(store);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 0);
    EXPECT_EQ(MyPlayerPrefs::GetFloat("money"), 0.0f);
    EXPECT_EQ(MyPlayerPrefs::GetString("language"), "");
    StringList maps = MyPlayerPrefs::GetStringList("playerMaps");
    ASSERT_TRUE(maps);
    EXPECT_TRUE(maps->empty());
    maps->push_back("map");  // a fresh list is not stored
    EXPECT_TRUE(MyPlayerPrefs::GetStringList("playerMaps")->empty());
    EXPECT_NE(MyPlayerPrefs::GetStringList("playerMaps"), MyPlayerPrefs::GetStringList("playerMaps"));
    EXPECT_TRUE(store.d->stringListDict.empty());
    EXPECT_FALSE(ml::Files::Exists(MainPath()));
    EXPECT_FALSE(ml::Files::Exists(BackupPath()));
}

TEST_F(MyPlayerPrefsTest, OnlySavedValuesSurviveARestart) {
    {
        MyPlayerPrefs store;
        Start(store);
        MyPlayerPrefs::SetInt("money", 250);
        MyPlayerPrefs::SetString("language", "Polish");
        MyPlayerPrefs::SetFloat("volume", 0.25f);
        // A stored list is the caller's object: a change made after setting it is saved.
        auto maps = std::make_shared<std::vector<std::string>>();
        MyPlayerPrefs::SetStringList("playerMaps", maps);
        EXPECT_EQ(MyPlayerPrefs::GetStringList("playerMaps"), maps);
        maps->push_back("first");
        EXPECT_TRUE(MyPlayerPrefs::SaveData());    // a save made for one change carries them all
        MyPlayerPrefs::SetInt("playAdsTimer", 3);  // never saved
    }
    MyPlayerPrefs restarted;
    Start(restarted);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 250);
    EXPECT_EQ(MyPlayerPrefs::GetString("language"), "Polish");
    EXPECT_EQ(MyPlayerPrefs::GetFloat("volume"), 0.25f);
    EXPECT_EQ(*MyPlayerPrefs::GetStringList("playerMaps"), std::vector<std::string>{"first"});
    EXPECT_EQ(MyPlayerPrefs::GetInt("playAdsTimer"), 0);
    EXPECT_EQ(Read(MainPath()), Read(BackupPath()));
}

TEST_F(MyPlayerPrefsTest, SecondStoreRemovesItselfWithoutReloading) {
    MyPlayerPrefs first;
    Start(first);
    MyPlayerPrefs::SetInt("money", 5);
    Write(MainPath(), Encoded(99));
    MyPlayerPrefs second;
    EXPECT_FALSE(MyPlayerPrefs::Adopt(&second));
    EXPECT_EQ(MyPlayerPrefs::instance, &first);
    EXPECT_FALSE(second.d);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 5);
}

TEST_F(MyPlayerPrefsTest, WithoutLiveDataNothingIsWritten) {
    ml::LogCapture log;
    MyPlayerPrefs::SetInt("money", 1);
    EXPECT_FALSE(MyPlayerPrefs::SaveData());
    EXPECT_TRUE(log.Contains("data not present"));
    EXPECT_FALSE(ml::Files::Exists(MainPath()));

    MyPlayerPrefs store;
    EXPECT_EQ(store.GetData()->intDict.size(), 0u);
    EXPECT_TRUE(log.Contains("export data not found; returning default"));
    EXPECT_FALSE(store.d);
}

TEST_F(MyPlayerPrefsTest, OverrideDataReplacesAndSaves) {
    MyPlayerPrefs store;
    Start(store);
    auto imported = std::make_shared<PlayerPrefsData>(Record(42));
    store.OverrideData(imported);
    EXPECT_EQ(store.GetData(), imported);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 42);
    EXPECT_EQ(Read(MainPath()), Encoded(42));
    EXPECT_EQ(Read(BackupPath()), Encoded(42));
}

TEST_F(MyPlayerPrefsTest, FailedMainWriteIsReportedAndLeavesTheBackup) {
    Write(BackupPath(), Encoded(1));
    std::filesystem::create_directory(MainPath());  // the main file cannot be replaced
    ml::LogCapture log;
    const PlayerPrefsData d = Record(2);
    EXPECT_FALSE(MyPlayerPrefs::SaveData(&d));
    EXPECT_TRUE(MyPlayerPrefs::saveStatus.saveFailed);
    EXPECT_EQ(Read(BackupPath()), Encoded(1));
    EXPECT_TRUE(ml::Files::LeftoverTemps(MainPath()).empty());
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_EQ(log.Lines().back().level, Level::Warning);
}

struct SimulatedCrash {};

TEST_F(MyPlayerPrefsTest, CrashAfterAnyStepOfASaveReloadsOldOrNewRecord) {
    using Step = ml::Files::WriteStep;
    const Step steps[] = {Step::TempWritten, Step::TempSynced, Step::Renamed, Step::FolderSynced};
    for (int file = 0; file < 2; ++file) {
        for (Step step : steps) {
            SCOPED_TRACE("file " + std::to_string(file) + " step " + std::to_string(int(step)));
            const PlayerPrefsData old = Record(1), fresh = Record(2);
            ASSERT_TRUE(MyPlayerPrefs::SaveData(&old));
            const std::string target = file == 0 ? MainPath() : BackupPath();
            ml::Files::SetWriteHook([&](Step s, const std::string& path) {
                if (s == step && path == target) throw SimulatedCrash{};
            });
            EXPECT_THROW(MyPlayerPrefs::SaveData(&fresh), SimulatedCrash);
            ml::Files::SetWriteHook(nullptr);

            const bool mainReplaced = file == 1 || step >= Step::Renamed;
            ml::LogCapture log;
            EXPECT_EQ(MoneyIn(MyPlayerPrefs::LoadData()), mainReplaced ? 2 : 1);
            EXPECT_TRUE(log.Lines().empty());
            // Neither file is ever left unreadable.
            EXPECT_TRUE(PlayerPrefsFormat::Decode(*Read(MainPath())).data);
            EXPECT_TRUE(PlayerPrefsFormat::Decode(*Read(BackupPath())).data);
            // The next save replaces whatever the crash left behind.
            const PlayerPrefsData next = Record(3);
            ASSERT_TRUE(MyPlayerPrefs::SaveData(&next));
            EXPECT_EQ(Read(MainPath()), Encoded(3));
            EXPECT_EQ(Read(BackupPath()), Encoded(3));
            // The killed write's temporary file goes at the next start-up.
            {
                MyPlayerPrefs store;
                Start(store);
                EXPECT_TRUE(ml::Files::LeftoverTemps(MainPath()).empty());
                EXPECT_TRUE(ml::Files::LeftoverTemps(BackupPath()).empty());
                MyPlayerPrefs::instance = nullptr;
            }
        }
    }
}

// A child process saves an increasing counter and reports the start (as -counter) and the end
// of each save on a pipe; it is killed at a random moment once it has reported a save, spread
// over several save durations. The reload must hold at least the last reported counter.
TEST_F(MyPlayerPrefsTest, KilledWhileSavingNeverLosesAReportedSave) {
    std::mt19937 rng(12345);
    int32_t reported = 0;
    int midSave = 0;
    const int rounds = 200;
    for (int round = 0; round < rounds; ++round) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            MyPlayerPrefs::instance = nullptr;
            MyPlayerPrefs store;
            MyPlayerPrefs::Adopt(&store);
            for (int32_t counter = MyPlayerPrefs::GetInt("money") + 1;; ++counter) {
                MyPlayerPrefs::SetInt("money", counter);
                const int32_t start = -counter;
                if (write(fds[1], &start, sizeof start) != sizeof start) _exit(3);
                if (!MyPlayerPrefs::SaveData()) _exit(2);
                if (write(fds[1], &counter, sizeof counter) != sizeof counter) _exit(3);
            }
        }
        close(fds[1]);
        // Wait for two completed saves, timing the second, then kill within a few save lengths.
        int32_t message = 0, last = 0;
        int done = 0;
        auto firstDone = std::chrono::steady_clock::now(), secondDone = firstDone;
        while (done < 2 && read(fds[0], &message, sizeof message) == sizeof message) {
            last = message;
            if (message > 0) {
                reported = message;
                (++done == 1 ? firstDone : secondDone) = std::chrono::steady_clock::now();
            }
        }
        ASSERT_EQ(done, 2) << "the child saved nothing, round " << round;
        const auto saveLength = std::chrono::duration_cast<std::chrono::microseconds>(secondDone - firstDone);
        std::this_thread::sleep_for(std::chrono::microseconds(
            std::uniform_int_distribution<int64_t>(0, 4 * std::max<int64_t>(saveLength.count(), 50))(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child stopped by itself, status " << status;
        while (read(fds[0], &message, sizeof message) == sizeof message) {
            last = message;
            if (message > 0) reported = message;
        }
        close(fds[0]);
        if (last < 0) ++midSave;  // a save had started and not been reported done

        const int32_t reloaded = MoneyIn(MyPlayerPrefs::LoadData());
        ASSERT_GE(reloaded, reported) << "round " << round;
        // At most the one save in flight is ahead of the last report.
        ASSERT_LE(reloaded, reported + 1) << "round " << round;
        reported = std::max(reported, reloaded);
    }
    EXPECT_GT(reported, 2 * rounds);
    // The kills must land inside saves for the test to prove anything.
    EXPECT_GE(midSave, rounds / 2);
    EXPECT_TRUE(MyPlayerPrefs::saveStatus.setAside.empty());
}

// Files this build cannot read, and the first-run save that follows: a damaged pair is set
// aside before the fresh record is written; a pair with a newer format version (or a newer
// main file beside an older backup) stays exactly as it was, and nothing is written.
TEST_F(MyPlayerPrefsTest, SavesThisBuildCannotReadAreKeptAndNeverOverwritten) {
    std::string newer = Encoded(777);
    newer[8] = 2;
    std::string flipped = Encoded(777);
    flipped[20] ^= 0x10;
    struct Case {
        std::string main, backup;
        bool newerVersion;
        int32_t money;  // what the run plays with
    };
    for (const Case& c :
         {Case{newer, newer, true, 0}, Case{flipped, flipped, false, 0}, Case{newer, Encoded(5), true, 5}}) {
        for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
            std::filesystem::remove(e.path());
        Write(MainPath(), c.main);
        Write(BackupPath(), c.backup);
        ml::LogCapture log;
        MyPlayerPrefs store;
        Start(store);
        EXPECT_EQ(MyPlayerPrefs::GetInt("money"), c.money);
        MyPlayerPrefs::SetInt("money", 250);
        EXPECT_EQ(MyPlayerPrefs::SaveData(), !c.newerVersion);
        MyPlayerPrefs::instance = nullptr;

        EXPECT_EQ(MyPlayerPrefs::saveStatus.newerVersion, c.newerVersion);
        if (c.newerVersion) {
            EXPECT_EQ(Read(MainPath()), c.main);
            EXPECT_EQ(Read(BackupPath()), c.backup);
            EXPECT_TRUE(SetAside(MainPath()).empty());
            EXPECT_FALSE(MyPlayerPrefs::saveStatus.resetFromUnreadable);
            continue;
        }
        std::vector<std::string> kept;
        for (const auto& [reason, bytes] : SetAside(MainPath())) kept.push_back(bytes);
        EXPECT_EQ(kept, std::vector<std::string>{c.main});
        EXPECT_TRUE(MyPlayerPrefs::saveStatus.resetFromUnreadable);
        for (const std::string& where : MyPlayerPrefs::saveStatus.setAside) {
            const auto texts = log.Texts();
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) {
                return t.find("kept as " + where) != std::string::npos;
            })) << where;
        }
    }
}

// Something the lock cannot be taken on sits where the lock file goes: without the lock a
// second copy could be writing too, so the run reads the progress and never writes.
TEST_F(MyPlayerPrefsTest, LockFileThatCannotBeUsedMakesTheRunReadOnly) {
    namespace fs = std::filesystem;
    const std::string lock = MyPlayerPrefs::LockFilePath();
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a folder", [&] { fs::create_directory(lock); }},
        {"a link to a file", [&] { fs::create_symlink(dir.File("elsewhere"), lock); }},
        {"a dangling link", [&] { fs::create_symlink(dir.File("missing/lock"), lock); }},
    };
    for (const auto& [name, makeLock] : cases) {
        SCOPED_TRACE(name);
        for (const auto& e : fs::directory_iterator(dir.Path())) fs::remove_all(e.path());
        Write(dir.File("elsewhere"), "");
        Write(MainPath(), Encoded(40));
        makeLock();
        ml::LogCapture log;
        MyPlayerPrefs store;
        Start(store);
        EXPECT_TRUE(MyPlayerPrefs::saveStatus.lockUnusable);
        EXPECT_TRUE(MyPlayerPrefs::saveStatus.readOnly);
        EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 40);
        MyPlayerPrefs::SetInt("money", 250);
        EXPECT_FALSE(MyPlayerPrefs::SaveData());
        MyPlayerPrefs::instance = nullptr;
        EXPECT_EQ(Read(MainPath()), Encoded(40));
        EXPECT_FALSE(ml::Files::Exists(BackupPath()));
        EXPECT_TRUE(log.Contains("the lock file " + lock + " cannot be used; progress will not be saved"));
    }
}

// A folder the game cannot write: the unreadable file cannot be set aside, so nothing is
// written over it, and every save reports failure.
TEST_F(MyPlayerPrefsTest, UnreadableFileThatCannotBeMovedMakesTheRunReadOnly) {
    TempDataDir reachable(FolderEveryoneReaches());
    const std::string damaged = "damaged";
    Write(MainPath(), damaged);
    WithReadOnlyFolder(reachable.Path(), [&] {
        ml::LogCapture log;
        MyPlayerPrefs store;
        Start(store);
        EXPECT_TRUE(MyPlayerPrefs::saveStatus.readOnly);
        EXPECT_TRUE(MyPlayerPrefs::saveStatus.resetFromUnreadable);
        MyPlayerPrefs::SetInt("money", 250);
        EXPECT_FALSE(MyPlayerPrefs::SaveData());
        MyPlayerPrefs::instance = nullptr;
    });
    EXPECT_EQ(Read(MainPath()), damaged);
}

TEST_F(MyPlayerPrefsTest, ReadOnlyFolderMakesSavesFailAndSaySo) {
    TempDataDir reachable(FolderEveryoneReaches());
    WithReadOnlyFolder(reachable.Path(), [&] {
        ml::LogCapture log;
        MyPlayerPrefs store;
        Start(store);
        EXPECT_FALSE(MyPlayerPrefs::saveStatus.saveFailed);
        MyPlayerPrefs::SetInt("money", 250);
        EXPECT_FALSE(MyPlayerPrefs::SaveData());
        EXPECT_FALSE(MyPlayerPrefs::SaveData());
        EXPECT_TRUE(MyPlayerPrefs::saveStatus.saveFailed);
        EXPECT_FALSE(MyPlayerPrefs::saveStatus.resetFromUnreadable);
        EXPECT_TRUE(log.Contains("progress cannot be saved in " + reachable.Path().string()));
        MyPlayerPrefs::instance = nullptr;
    });
}

// Two copies of the game on one save folder: the second one reads the progress but never
// writes, so it cannot put its stale data over what the first one saves.
TEST_F(MyPlayerPrefsTest, SecondProcessOnTheSameFolderNeverSaves) {
    Write(MainPath(), Encoded(100));
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    const pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        MyPlayerPrefs::instance = nullptr;
        MyPlayerPrefs store;
        MyPlayerPrefs::Adopt(&store);
        char c = MyPlayerPrefs::saveStatus.readOnly ? 'r' : 'w';
        if (write(toParent[1], &c, 1) != 1) _exit(2);
        if (read(toChild[0], &c, 1) != 1) _exit(2);  // the second copy has started
        MyPlayerPrefs::SetInt("money", 200);         // won the tutorial
        _exit(MyPlayerPrefs::SaveData() ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'w') << "the first copy holds the folder";

    ml::LogCapture log;
    MyPlayerPrefs second;
    Start(second);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 100);
    EXPECT_TRUE(MyPlayerPrefs::saveStatus.anotherCopyRunning);
    ASSERT_EQ(write(toChild[1], "go", 1), 1);
    int status = 0;
    waitpid(first, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    MyPlayerPrefs::SetString("language", "French");
    EXPECT_FALSE(MyPlayerPrefs::SaveData());
    EXPECT_EQ(Read(MainPath()), Encoded(200));
    EXPECT_EQ(Read(BackupPath()), Encoded(200));
    EXPECT_TRUE(log.Contains("another copy of the game uses " + dir.Path().string() +
                             "; progress will not be saved"));
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
}

}  // namespace

namespace {

// The store as the main menu scene creates it, through the engine.
TEST_F(MyPlayerPrefsTest, StoreComponentLivesForTheRunAndKeepsTheFirstInstance) {
    auto& engine = ml::Engine::Get();
    engine.Reset();
    engine.RegisterScene(0, "MainMenu",
                         [] { ml::GameObject::Create("Prefs")->AddComponent<MyPlayerPrefs>(); });
    engine.RegisterScene(1, "Match", [] {});
    Write(MainPath(), Encoded(7));

    engine.LoadSceneNow(0);
    MyPlayerPrefs* first = MyPlayerPrefs::instance;
    ASSERT_TRUE(first);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 7);
    MyPlayerPrefs::SetInt("money", 8);
    Write(MainPath(), Encoded(99));  // not read again

    engine.LoadSceneNow(1);
    engine.LoadSceneNow(0);
    engine.Tick(1.0 / 60);
    EXPECT_EQ(MyPlayerPrefs::instance, first);
    EXPECT_EQ(MyPlayerPrefs::GetInt("money"), 8);
    int stores = 0;
    for (ml::GameObject* root : engine.SceneRoots())
        if (root->GetComponent<MyPlayerPrefs>()) ++stores;
    EXPECT_EQ(stores, 1);

    engine.Reset();
    EXPECT_FALSE(MyPlayerPrefs::instance);
}

}  // namespace
