#include "playerdata/MyPlayerPrefs.h"

#include "platform/Engine.h"
#include "platform/Files.h"
#include "platform/Log.h"
#include "playerdata/PlayerPrefsFormat.h"

namespace {

PlayerPrefsData* Live() {
    return MyPlayerPrefs::instance ? MyPlayerPrefs::instance->d.get() : nullptr;
}

// A value set before the store exists would be lost at its start-up read.
PlayerPrefsData* LiveForWrite(const std::string& key) {
    PlayerPrefsData* d = Live();
    if (!d) ml::Log::Warning("preference store not created; not setting " + key);
    return d;
}

enum class FileState { Missing, Readable, Damaged, Newer, Unreadable };

struct FileRead {
    FileState state = FileState::Missing;
    std::optional<PlayerPrefsData> data;
};

// A file that cannot be opened counts as unreadable, like a damaged one.
FileRead ReadRecord(const std::string& path) {
    using ml::Files;
    Files::ReadResult bytes = Files::Read(path, MyPlayerPrefs::kMaxSaveFileBytes);
    if (bytes.status == Files::ReadStatus::Missing) return {};
    if (bytes.status != Files::ReadStatus::Ok) return {FileState::Unreadable, std::nullopt};
    auto result = PlayerPrefsFormat::Decode(bytes.bytes);
    switch (result.status) {
        case PlayerPrefsFormat::Status::Ok:
            return {FileState::Readable, std::move(result.data)};
        case PlayerPrefsFormat::Status::NewerVersion:
            return {FileState::Newer, std::nullopt};
        default:
            return {FileState::Damaged, std::nullopt};
    }
}

const char* AsideReason(FileState state) {
    switch (state) {
        case FileState::Damaged:
            return "damaged";
        default:
            return "unreadable";
    }
}

// Moves an unreadable save file out of the way before anything is written over it. When it
// cannot be moved, the run becomes read-only: the file stays as it is.
void SetAside(const std::string& path, FileState state) {
    auto& status = MyPlayerPrefs::saveStatus;
    if (status.readOnly) return;
    if (auto moved = ml::Files::MoveAside(path, AsideReason(state))) {
        ml::Log::Warning("unreadable save file " + path + " kept as " + *moved);
        status.setAside.push_back(*moved);
    } else {
        ml::Log::Warning("unreadable save file " + path + " cannot be set aside; progress will not be saved");
        status.readOnly = true;
    }
}

}  // namespace

MyPlayerPrefs::~MyPlayerPrefs() {
    if (instance == this) instance = nullptr;
}

void MyPlayerPrefs::Awake() {
    ml::DontDestroyOnLoad(gameObject());
    if (!Adopt(this)) ml::Destroy(gameObject());
}

int32_t MyPlayerPrefs::GetInt(const std::string& key) {
    const PlayerPrefsData* d = Live();
    if (!d) return 0;
    auto it = d->intDict.find(key);
    return it == d->intDict.end() ? 0 : it->second;
}

float MyPlayerPrefs::GetFloat(const std::string& key) {
    const PlayerPrefsData* d = Live();
    if (!d) return 0.0f;
    auto it = d->floatDict.find(key);
    return it == d->floatDict.end() ? 0.0f : it->second;
}

std::string MyPlayerPrefs::GetString(const std::string& key) {
    const PlayerPrefsData* d = Live();
    if (!d) return {};
    auto it = d->stringDict.find(key);
    return it == d->stringDict.end() ? std::string() : it->second;
}

StringList MyPlayerPrefs::GetStringList(const std::string& key) {
    if (const PlayerPrefsData* d = Live()) {
        auto it = d->stringListDict.find(key);
        if (it != d->stringListDict.end() && it->second) return it->second;
    }
    return std::make_shared<std::vector<std::string>>();
}

void MyPlayerPrefs::SetInt(const std::string& key, int32_t value) {
    if (PlayerPrefsData* d = LiveForWrite(key)) d->intDict[key] = value;
}

void MyPlayerPrefs::SetFloat(const std::string& key, float value) {
    if (PlayerPrefsData* d = LiveForWrite(key)) d->floatDict[key] = value;
}

void MyPlayerPrefs::SetString(const std::string& key, const std::string& value) {
    if (PlayerPrefsData* d = LiveForWrite(key)) d->stringDict[key] = value;
}

void MyPlayerPrefs::SetStringList(const std::string& key, StringList value) {
    if (!value) value = std::make_shared<std::vector<std::string>>();
    if (PlayerPrefsData* d = LiveForWrite(key)) d->stringListDict[key] = std::move(value);
}

bool MyPlayerPrefs::SaveData(const PlayerPrefsData* data) {
    if (!data) data = Live();
    if (!data) {
        ml::Log::Info("data not present");
        return false;
    }
    if (saveStatus.readOnly) return false;
    // Both files get the same bytes; the backup is begun only once the main file is complete.
    const std::string bytes = PlayerPrefsFormat::Encode(*data);
    if (ml::Files::WriteAtomic(MainFilePath(), bytes) && ml::Files::WriteAtomic(BackupFilePath(), bytes))
        return true;
    if (!saveStatus.saveFailed) ml::Log::Warning("progress cannot be saved in " + GetDataPath());
    saveStatus.saveFailed = true;
    return false;
}

bool MyPlayerPrefs::SaveBackupData(const PlayerPrefsData& data) {
    if (saveStatus.readOnly) return false;
    if (ml::Files::WriteAtomic(BackupFilePath(), PlayerPrefsFormat::Encode(data))) return true;
    if (!saveStatus.saveFailed) ml::Log::Warning("progress cannot be saved in " + GetDataPath());
    saveStatus.saveFailed = true;
    return false;
}

namespace {

// Files of a newer version are this version's to keep, not to replace: the run plays with
// the readable one, if any, and writes nothing.
std::optional<PlayerPrefsData> OpenNewerSaveReadOnly(FileRead& main, FileRead& backup) {
    if (main.state != FileState::Newer && backup.state != FileState::Newer) return std::nullopt;
    auto& status = MyPlayerPrefs::saveStatus;
    ml::Log::Warning("save files in " + MyPlayerPrefs::GetDataPath() +
                     " belong to a newer version of the game; they are kept unchanged and progress "
                     "will not be saved");
    status.newerVersion = true;
    status.readOnly = true;
    if (main.data) return std::move(*main.data);
    if (backup.data) return std::move(*backup.data);
    return PlayerPrefsData{};
}

}  // namespace

PlayerPrefsData MyPlayerPrefs::LoadData() {
    const std::string main = MainFilePath();
    FileRead record = ReadRecord(main);
    FileRead backupRecord = ReadRecord(BackupFilePath());
    if (auto data = OpenNewerSaveReadOnly(record, backupRecord)) return std::move(*data);
    if (record.state == FileState::Readable) {
        // The backup is about to be rewritten from the main file; a damaged one goes aside
        // first.
        if (backupRecord.state != FileState::Missing && backupRecord.state != FileState::Readable)
            SetAside(BackupFilePath(), backupRecord.state);
        SaveBackupData(*record.data);
        return std::move(*record.data);
    }
    if (record.state != FileState::Missing) {
        ml::Log::Info("cannot parse old data so trying backup now");
        SetAside(main, record.state);
        // Without a backup the progress is gone; an unreadable backup says so itself.
        if (!ml::Files::Exists(BackupFilePath())) saveStatus.resetFromUnreadable = true;
        return LoadBackupData();
    }
    if (ml::Files::Exists(BackupFilePath())) {
        ml::Log::Info("trying backup");
        return LoadBackupData();
    }
    ml::Log::Info("new data");
    return {};
}

PlayerPrefsData MyPlayerPrefs::LoadBackupData() {
    const std::string backup = BackupFilePath();
    FileRead record = ReadRecord(backup);
    if (record.state == FileState::Missing) {
        ml::Log::Warning("backup not found");
        return {};
    }
    if (record.data) return std::move(*record.data);
    if (record.state == FileState::Newer) return {};  // kept for the version that wrote it
    ml::Log::Warning("cannot parse backup so it means something is wrong now");
    SetAside(backup, record.state);
    saveStatus.resetFromUnreadable = true;
    return {};
}

std::shared_ptr<PlayerPrefsData> MyPlayerPrefs::GetData() {
    if (d) return d;
    ml::Log::Warning("export data not found; returning default");
    return std::make_shared<PlayerPrefsData>();
}

void MyPlayerPrefs::OverrideData(std::shared_ptr<PlayerPrefsData> newData) {
    d = std::move(newData);
    SaveData(d.get());
}

std::string MyPlayerPrefs::GetDataPath() {
    return ml::Files::PersistentDataPath();
}

bool MyPlayerPrefs::Adopt(MyPlayerPrefs* created) {
    if (instance) return false;
    instance = created;
    saveStatus = {};
    std::unique_ptr<ml::Files::FolderLock> lock;
    switch (ml::Files::Lock(LockFilePath(), lock)) {
        case ml::Files::LockStatus::Held:
            // Only this process writes here now, so temporary files of killed saves can go.
            ml::Files::RemoveLeftoverTemps(MainFilePath());
            ml::Files::RemoveLeftoverTemps(BackupFilePath());
            break;
        case ml::Files::LockStatus::Busy:
            ml::Log::Warning("another copy of the game uses " + GetDataPath() +
                             "; progress will not be saved");
            saveStatus.anotherCopyRunning = true;
            saveStatus.readOnly = true;
            break;
        case ml::Files::LockStatus::Unusable:
            // Without the lock another copy may be writing here too.
            ml::Log::Warning("the lock file " + LockFilePath() +
                             " cannot be used; progress will not be saved");
            saveStatus.lockUnusable = true;
            saveStatus.readOnly = true;
            break;
        case ml::Files::LockStatus::Unavailable:
            break;  // the folder cannot be written: saves will fail and say so
    }
    created->folderLock = std::move(lock);
    created->d = std::make_shared<PlayerPrefsData>(LoadData());
    return true;
}
