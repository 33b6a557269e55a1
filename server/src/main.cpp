// marchlands-server: the map service and the message service the game's community screens
// talk to, and the operator's admin commands on the same database.
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "Admin.h"
#include "HttpFront.h"
#include "MapDocument.h"
#include "Records.h"
#include "Service.h"
#include "Settings.h"
#include "Store.h"

extern char** environ;

namespace {

// Where the shipped template list, word list and team maps are: <exe>/../share/marchlands-server,
// relative to the binary so an installed tree works wherever it lands (the build tree links
// that folder to the sources).
std::string ShippedFile(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::filesystem::path bin = ec ? std::filesystem::path(".") : exe.parent_path();
    return (bin / ".." / "share" / "marchlands-server" / name).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace mapserver;
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    Command command = ParseCommandLine(argc, argv, environment);
    if (command.kind == Command::Help) {
        std::cout << HelpText();
        return 0;
    }
    if (command.kind == Command::Version) {
        std::cout << "marchlands-server " << MARCHLANDS_VERSION << "\n";
        return 0;
    }
    if (command.kind == Command::Error) {
        std::cerr << "marchlands-server: " << command.error << "\n";
        return 2;
    }
    Settings& settings = command.settings;
    if (settings.templates.empty()) settings.templates = ShippedFile("templates.txt");
    if (settings.words.empty()) settings.words = ShippedFile("words.txt");
    if (settings.seed.empty()) settings.seed = ShippedFile("seed");
    if (settings.seed == "none") settings.seed.clear();

    // Stop signals are taken by one waiting thread, so every other thread blocks them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // The database, its journal and backups are the operator's alone (0600), whatever the
    // service manager's umask.
    umask(0077);
    // A database host that does not answer fails a connection attempt after a few seconds
    // instead of holding a worker for minutes (the operator's own setting wins).
    setenv("PGCONNECT_TIMEOUT", "3", 0);

    try {
        const TemplateList templates = TemplateList::Load(settings.templates);
        Store store(ConnectionFactory(settings.database), WordFilter::Load(settings.words),
                    settings.limits.reportThreshold);
        store.Open();
        if (command.kind == Command::Admin) return RunAdmin(store, command.adminArgs);

        if (settings.cert.empty() || settings.key.empty()) {
            std::cerr << "marchlands-server: --cert and --key are needed to serve (HTTPS only)\n";
            return 2;
        }
        if (const int seeded = store.SeedIfEmpty(settings.seed, kTeamAuthor); seeded > 0) {
            std::cerr << "loaded " << seeded << " maps by the team into the new database\n";
            if (store.Message("English").empty()) {
                store.SetMessage("English",
                                 "Welcome to the community maps! Share your own from the map editor.");
            }
        }
        Service service(store, templates, settings.limits);
        RecordStore recordStore(ConnectionFactory(settings.database), store.Filter());
        Records records(store, recordStore, settings);
        service.records = &records;
        return Serve(settings, service, store, stopSignals);
    } catch (const std::exception& e) {
        std::cerr << "marchlands-server: " << e.what() << "\n";
        return 1;
    }
}
