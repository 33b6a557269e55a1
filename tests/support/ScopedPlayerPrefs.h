#pragma once

#include "playerdata/MyPlayerPrefs.h"
#include "support/TempDataDir.h"

// A preference store on a temporary data folder for the lifetime of the guard, without the
// engine: the store starts empty ("new data"), and MyPlayerPrefs's static operations work
// on it. Tests of code that reads or saves preferences create one first.
class ScopedPlayerPrefs {
public:
    ScopedPlayerPrefs() {
        MyPlayerPrefs::instance = nullptr;
        MyPlayerPrefs::Adopt(&store_);
    }
    ~ScopedPlayerPrefs() { MyPlayerPrefs::instance = nullptr; }
    ScopedPlayerPrefs(const ScopedPlayerPrefs&) = delete;
    ScopedPlayerPrefs& operator=(const ScopedPlayerPrefs&) = delete;

    MyPlayerPrefs& Store() { return store_; }
    const TempDataDir& Dir() const { return dir_; }

private:
    TempDataDir dir_;  // first: the store reads its files from here
    MyPlayerPrefs store_;
};
