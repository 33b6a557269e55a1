#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

// Points the game's persistent data folder (MARCHLANDS_DATA_DIR) at a new empty temporary
// folder (under `base`, by default the temporary folder) for the lifetime of the guard, and
// removes the folder afterwards.
class TempDataDir {
public:
    explicit TempDataDir(const std::filesystem::path& base = std::filesystem::temp_directory_path()) {
        std::random_device rd;
        path_ = base / ("marchlands-data-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
        if (const char* old = std::getenv("MARCHLANDS_DATA_DIR")) previous_ = old;
        setenv("MARCHLANDS_DATA_DIR", path_.c_str(), 1);
    }
    ~TempDataDir() {
        if (previous_)
            setenv("MARCHLANDS_DATA_DIR", previous_->c_str(), 1);
        else
            unsetenv("MARCHLANDS_DATA_DIR");
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};
