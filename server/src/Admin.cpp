#include "Admin.h"

#include <cstdio>
#include <iostream>

#include "Settings.h"
#include "Text.h"

namespace mapserver {

namespace {

const char* StateName(int moderation) {
    switch (moderation) {
        case kHiddenByReports:
            return "hidden by reports";
        case kHiddenByOperator:
            return "hidden";
        case kKeptByOperator:
            return "kept";
        default:
            return "listed";
    }
}

std::optional<int64_t> MapId(const std::vector<std::string>& args) {
    if (args.size() != 2) return std::nullopt;
    const auto id = ParseCount(args[1], 2147483647);
    if (!id || *id < 1) return std::nullopt;
    return *id;
}

int Usage() {
    std::cerr << "admin: unknown command or bad arguments (see --help)\n";
    return 2;
}

}  // namespace

int RunAdmin(Store& store, const std::vector<std::string>& args) {
    const std::string& command = args.at(0);
    if (command == "reported" && args.size() == 1) {
        const auto maps = store.Reported();
        if (maps.empty()) std::cout << "no reported or hidden maps\n";
        for (const auto& m : maps) {
            std::cout << m.listing.mapId << "\t" << m.reports << " reports\t" << StateName(m.moderation)
                      << "\t" << m.listing.mapName << " by " << m.listing.author << "\n";
        }
        return 0;
    }
    if (command == "counts" && args.size() == 1) {
        const Totals t = store.Count();
        std::cout << "maps " << t.maps << " (listed " << t.listed << ", hidden " << t.hidden
                  << ", caught by the word filter " << t.filtered << ")\nviews " << t.views << "\nlikes "
                  << t.likes << "\ndislikes " << t.dislikes << "\nreports " << t.reports << "\n";
        return 0;
    }
    if (command == "backup" && args.size() == 2) {
        store.Backup(args[1]);
        std::cout << "backup written to " << args[1] << "\n";
        return 0;
    }
    if (command == "message") {
        if (args.size() != 3 || args[1].empty() || args[1].size() > kMaxLanguageLength ||
            !IsValidUtf8(args[2])) {
            return Usage();
        }
        store.SetMessage(args[1], args[2]);
        std::cout << "news message for " << args[1] << " set\n";
        return 0;
    }
    if (command != "show" && command != "hide" && command != "unhide" && command != "delete") return Usage();
    const auto id = MapId(args);
    if (!id) return Usage();
    bool found = false;
    if (command == "show") {
        if (const auto m = store.Get(*id)) {
            found = true;
            std::cout << "map " << m->listing.mapId << ": " << m->listing.mapName << "\nauthor "
                      << m->listing.author << "\ndescription " << m->listing.description << "\nviews "
                      << m->listing.views << ", likes " << m->listing.likes << ", dislikes "
                      << m->listing.dislikes << ", reports " << m->reports << "\nstate "
                      << StateName(m->moderation) << (m->filtered ? ", caught by the word filter" : "")
                      << (m->teamMap ? ", the team's own map" : "") << "\n";
        }
    } else if (command == "hide") {
        found = store.SetModeration(*id, kHiddenByOperator);
    } else if (command == "unhide") {
        found = store.SetModeration(*id, kKeptByOperator);
    } else {
        found = store.Delete(*id);
    }
    if (!found) {
        std::cerr << "admin: no map " << *id << "\n";
        return 1;
    }
    if (command != "show") std::cout << "map " << *id << ": " << command << " done\n";
    return 0;
}

}  // namespace mapserver
