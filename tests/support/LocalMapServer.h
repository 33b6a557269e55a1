#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Http.h"
#include "server/support/ServerProcess.h"
#include "server/support/TempFolder.h"

// The real map server for a test of the game: a certificate of its own, loopback, free ports and
// a fresh database in a folder of its own; once started, the game's map server settings point at
// it and its certificate is trusted. Stopped, and the settings put back, when it goes.
class LocalMapServer {
public:
    explicit LocalMapServer(const char* name) : folder(name) {}
    LocalMapServer(const LocalMapServer&) = delete;
    ~LocalMapServer() {
        unsetenv("MARCHLANDS_MAP_SERVER_PORT");
        unsetenv("MARCHLANDS_MESSAGE_SERVER_PORT");
        ml::Http::Configure({});
        if (process.Running()) process.Stop();
    }

    // Starts the server with `extra` flags after the usual ones; false with the reason in `why`.
    bool Start(const std::vector<std::string>& extra, std::string& why) {
        cert = folder.File("cert.pem");
        const std::string key = folder.File("key.pem");
        const std::string make =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost "
            "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
            key + "' -out '" + cert + "' >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) {
            why = "openssl could not make a certificate";
            return false;
        }
        std::vector<std::string> args = {MARCHLANDS_SERVER_BINARY,
                                         "--bind",
                                         "127.0.0.1",
                                         "--map-port",
                                         "0",
                                         "--message-port",
                                         "0",
                                         "--admin-port",
                                         "0",
                                         "--cert",
                                         cert,
                                         "--key",
                                         key,
                                         "--database",
                                         Database()};
        args.insert(args.end(), extra.begin(), extra.end());
        if (!process.Start(args, folder.Path().string())) {
            why = process.Log();
            return false;
        }
        setenv("MARCHLANDS_MAP_SERVER", "127.0.0.1", 1);
        setenv("MARCHLANDS_MAP_SERVER_PORT", std::to_string(process.mapPort).c_str(), 1);
        setenv("MARCHLANDS_MESSAGE_SERVER_PORT", std::to_string(process.messagePort).c_str(), 1);
        ml::HttpSettings s;
        s.caFile = cert;
        ml::Http::Configure(s);
        return true;
    }
    std::string Database() const { return folder.File("maps.db"); }

    TempFolder folder;
    ServerProcess process;
    std::string cert;
};
