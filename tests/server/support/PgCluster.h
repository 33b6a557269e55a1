#pragma once

#include <string>

// A private PostgreSQL cluster for the tests: initdb and pg_ctl in a temporary folder, reached
// only through a Unix socket in that folder. Made on first use, stopped when the test process
// ends. When running as root the cluster runs as the unprivileged user "nobody".
class PgCluster {
public:
    // The running cluster, or nullptr with `why` set when PostgreSQL cannot be started here.
    static PgCluster* Get(std::string& why);

    // A new empty database; its connection text for --database.
    std::string NewDatabase();
    void Stop();
    // Stops and starts the database server of the cluster, as an outage would.
    bool StopServer();
    bool StartServer();

private:
    std::string folder_;
    std::string bin_;
    std::string runAs_;
    int port_ = 0;
    int databases_ = 0;
};
