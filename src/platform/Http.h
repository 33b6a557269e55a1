#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/Routine.h"

namespace ml {

// The outcome of one request. `ok` is false for anything that did not bring a whole reply:
// no connection, a failed certificate check, a time-out, a reply over the size cap.
struct HttpReply {
    bool ok = false;
    long status = 0;    // the HTTP status, 0 without a reply
    std::string body;   // empty unless ok
    std::string error;  // why it failed, for the log
};

// Limits and trust of every request; the app sets them at start-up.
struct HttpSettings {
    std::string caFile;  // an extra certificate authority to trust (a self-hosted server)
    long connectTimeoutMs = 8000;
    long totalTimeoutMs = 20000;
    size_t maxReplyBytes = 4 * 1024 * 1024;
};

// HTTPS requests driven from the frame loop: every frame the engine calls Poll, which moves all
// transfers on without blocking and completes the Pending results of finished ones, on the main
// thread. Certificates are always verified. Requests still running when the engine resets or
// Shutdown is called complete as failed.
class Http {
public:
    static void Configure(const HttpSettings& settings);
    static const HttpSettings& Settings();

    static Pending<HttpReply> Get(const std::string& url);
    // A form-encoded POST (application/x-www-form-urlencoded) of the fields in order.
    static Pending<HttpReply> PostForm(const std::string& url,
                                       const std::vector<std::pair<std::string, std::string>>& fields);
    // A POST of raw bytes (a file) sent as they are, with their content type.
    static Pending<HttpReply> PostBytes(const std::string& url, const std::string& bytes,
                                        const std::string& contentType);

    // Once per frame: progress without waiting; completes finished requests.
    static void Poll();
    // Requests not finished yet.
    static size_t InFlight();
    // Fails every request in flight and frees the transfer machinery.
    static void Shutdown();

    // Percent-encodes a text as a URL query value (UTF-8 bytes; unreserved characters kept).
    static std::string EncodeQueryValue(const std::string& text);
    // The body of a form POST: name=value pairs, encoded as query values, joined by '&'.
    static std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields);
};

}  // namespace ml
