#include "support/PgCluster.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

namespace {

std::string FindPostgresBin() {
    std::error_code ec;
    std::string best;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const auto bin = entry.path() / "bin";
        if (std::filesystem::exists(bin / "initdb") && std::filesystem::exists(bin / "pg_ctl")) {
            if (bin.string() > best) best = bin.string();
        }
    }
    return best;
}

int Run(const std::string& command) {
    return std::system(command.c_str());
}

std::unique_ptr<PgCluster> cluster;
std::string failure;

class StopClusterAtExit : public testing::Environment {
public:
    void TearDown() override {
        if (cluster) cluster->Stop();
    }
};
testing::Environment* const stopAtExit = testing::AddGlobalTestEnvironment(new StopClusterAtExit);

}  // namespace

PgCluster* PgCluster::Get(std::string& why) {
    static std::once_flag once;
    std::call_once(once, [] {
        auto c = std::make_unique<PgCluster>();
        c->bin_ = FindPostgresBin();
        if (c->bin_.empty()) {
            failure = "no initdb/pg_ctl under /usr/lib/postgresql (scripts/setup installs postgresql)";
            return;
        }
        char pattern[] = "/tmp/marchlands-pg-XXXXXX";
        if (!mkdtemp(pattern)) {
            failure = "cannot make a temporary folder";
            return;
        }
        c->folder_ = pattern;
        if (geteuid() == 0) {
            const passwd* nobody = getpwnam("nobody");
            if (!nobody || chown(pattern, nobody->pw_uid, nobody->pw_gid) != 0) {
                failure = "running as root and cannot hand the cluster folder to the user nobody";
                return;
            }
            c->runAs_ = "runuser -u nobody -- ";
        }
        c->port_ = 20000 + static_cast<int>(getpid() % 20000);
        const std::string data = c->folder_ + "/data";
        const std::string log = c->folder_ + "/log";
        if (Run("cd / && " + c->runAs_ + c->bin_ + "/initdb -D " + data +
                " -A trust -U postgres --no-sync -E UTF8 --locale=C >" + c->folder_ + "/initdb.out 2>&1") !=
            0) {
            failure = "initdb failed (see " + c->folder_ + "/initdb.out)";
            return;
        }
        const std::string options = "-k " + c->folder_ + " -p " + std::to_string(c->port_) +
                                    " -c listen_addresses='' -c fsync=off -c max_connections=200";
        if (Run("cd / && " + c->runAs_ + c->bin_ + "/pg_ctl -D " + data + " -l " + log + " -w -o \"" +
                options + "\" start >/dev/null 2>&1") != 0) {
            failure = "pg_ctl start failed (see " + log + ")";
            return;
        }
        cluster = std::move(c);
    });
    why = failure;
    return cluster.get();
}

std::string PgCluster::NewDatabase() {
    const std::string name = "maps" + std::to_string(++databases_);
    const std::string admin =
        "host=" + folder_ + " port=" + std::to_string(port_) + " user=postgres dbname=postgres";
    PGconn* conn = PQconnectdb(admin.c_str());
    PGresult* r = PQexec(conn, ("CREATE DATABASE " + name).c_str());
    PQclear(r);
    PQfinish(conn);
    return "postgres:host=" + folder_ + " port=" + std::to_string(port_) + " user=postgres dbname=" + name;
}

bool PgCluster::StopServer() {
    return Run("cd / && " + runAs_ + bin_ + "/pg_ctl -D " + folder_ +
               "/data -m fast -w stop >/dev/null 2>&1") == 0;
}

bool PgCluster::StartServer() {
    const std::string options = "-k " + folder_ + " -p " + std::to_string(port_) +
                                " -c listen_addresses='' -c fsync=off -c max_connections=200";
    return Run("cd / && " + runAs_ + bin_ + "/pg_ctl -D " + folder_ + "/data -l " + folder_ +
               "/log -w -o \"" + options + "\" start >/dev/null 2>&1") == 0;
}

void PgCluster::Stop() {
    if (folder_.empty()) return;
    Run("cd / && " + runAs_ + bin_ + "/pg_ctl -D " + folder_ + "/data -m immediate -w stop >/dev/null 2>&1");
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    folder_.clear();
}
