#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Files.h"
#include "playerdata/PlayerPrefsData.h"

// What start-up and the saves of a run found about the save folder; the main menu tells the
// player.
struct SaveFolderStatus {
    bool anotherCopyRunning = false;    // the folder's lock is held by another process
    bool lockUnusable = false;          // the lock file cannot be used (see Files::Lock)
    bool newerVersion = false;          // a save file was written by a newer version of the game
    bool readOnly = false;              // nothing is written this run (see MyPlayerPrefs)
    bool saveFailed = false;            // a save of this run could not be written
    bool resetFromUnreadable = false;   // only unreadable files were found: the data start empty
    std::vector<std::string> setAside;  // where unreadable files were moved
};

// The preference store: every value the game keeps between runs, by key (the keys are in
// PrefKeys.h). The store lives on a run-long scene object created in the main menu; the
// static operations below act on that one store's live data `d`. Setting a value changes
// memory only; whoever needs a change to survive the end of the app calls SaveData after it.
//
// Save files: "/myPlayerPrefs.sav" and its backup "/myPlayerPrefsBackup.sav" in the
// persistent data folder, both always written with the same record. Each is replaced the
// crash-safe way, and the main file is complete before the backup is begun, so an
// interruption at any moment leaves a readable file with the old or the new record.
//
// A file the game cannot read (damaged, not a regular file, too big) is never overwritten:
// start-up renames it aside first (Files::MoveAside, the reason in the name) and logs where it
// went. A file written by a newer version of the game is left where it is and the run is
// read-only: it plays with the files this version can read (or a fresh record) and writes
// nothing, so the newer version finds its progress as it left it. The store holds a lock on
// its folder for the life of the process; a second copy of the game started on the same
// folder, or a copy that cannot use the lock file, reads the files but never writes them
// (read-only), so it cannot put stale data over another copy's progress.
class MyPlayerPrefs : public ml::ComponentT<MyPlayerPrefs> {
public:
    MyPlayerPrefs() = default;
    MyPlayerPrefs(const MyPlayerPrefs&) = default;
    ~MyPlayerPrefs() override;

    std::string TypeName() const override { return "MyPlayerPrefs"; }
    // On creation: the object survives scene loads; the first store loads the save files, a
    // later copy (entering the main menu again) destroys its object. No per-frame work.
    void Awake() override;

    static constexpr const char* kMainFileName = "/myPlayerPrefs.sav";
    static constexpr const char* kBackupFileName = "/myPlayerPrefsBackup.sav";
    static constexpr const char* kLockFileName = "/myPlayerPrefs.lock";
    // Larger save files are unreadable; the biggest real ones (many player maps) are far below.
    static constexpr size_t kMaxSaveFileBytes = size_t(64) << 20;

    using SaveStatus = SaveFolderStatus;
    // Reset when the first store is created.
    static inline SaveStatus saveStatus;

    // The live data; every get and set works on it.
    std::shared_ptr<PlayerPrefsData> d;
    // The one live store; empty until the first store is created.
    static inline MyPlayerPrefs* instance = nullptr;

    // Absent keys read as 0, 0.0, the empty text, or a new empty list that is not stored.
    static int32_t GetInt(const std::string& key);
    static float GetFloat(const std::string& key);
    static std::string GetString(const std::string& key);
    // The stored list object itself: changes to it change the live data.
    static StringList GetStringList(const std::string& key);

    static void SetInt(const std::string& key, int32_t value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    // Stores the list object itself (an empty pointer stores a new empty list).
    static void SetStringList(const std::string& key, StringList value);

    // Writes `data` (the live data when none is given) to the main file, then to the backup.
    // Without data logs "data not present" and writes nothing; in a read-only run writes
    // nothing either. Returns whether both files were written; when the main file fails the
    // backup is left as it was, and saveStatus.saveFailed is set.
    static bool SaveData(const PlayerPrefsData* data = nullptr);
    // Writes `data` to the backup file only.
    static bool SaveBackupData(const PlayerPrefsData& data);
    // The start-up read: the main file, else the backup, else a new empty record. A readable
    // main file is copied to the backup. Unreadable files are set aside before anything
    // could be written over them; a file from a newer version makes the run read-only.
    static PlayerPrefsData LoadData();
    // The backup file alone, or a new empty record when it is missing or unreadable.
    static PlayerPrefsData LoadBackupData();

    // The live data, or (with a warning) a new empty record that is not stored.
    std::shared_ptr<PlayerPrefsData> GetData();
    // Makes `newData` the live data and saves it at once.
    void OverrideData(std::shared_ptr<PlayerPrefsData> newData);

    // The persistent data folder, without a trailing slash.
    static std::string GetDataPath();
    static std::string MainFilePath() { return GetDataPath() + kMainFileName; }
    static std::string BackupFilePath() { return GetDataPath() + kBackupFileName; }
    static std::string LockFilePath() { return GetDataPath() + kLockFileName; }

    // Creation of a store: the first one becomes `instance` and loads the save files; a
    // later one is refused (false) and must remove itself, leaving the live data as they are.
    static bool Adopt(MyPlayerPrefs* created);

    // The lock on the save folder, shared by copies of the component; released with the
    // store (or by the system when the process ends).
    std::shared_ptr<ml::Files::FolderLock> folderLock;
};
