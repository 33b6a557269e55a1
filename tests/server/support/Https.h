#pragma once

#include <functional>
#include <string>
#include <vector>

// A small libcurl client for the tests: HTTPS to 127.0.0.1 with the test certificate as the only
// trusted authority, so every request also checks the server's certificate.
struct HttpResult {
    long status = 0;  // 0 when the transfer failed
    std::string body;
};

class HttpsClient {
public:
    explicit HttpsClient(std::string caFile) : caFile_(std::move(caFile)) {}

    HttpResult Get(int port, const std::string& pathAndQuery,
                   const std::vector<std::string>& headers = {}) const;
    // A form-encoded POST; `fields` are encoded here.
    HttpResult PostForm(int port, const std::string& path,
                        const std::vector<std::pair<std::string, std::string>>& fields,
                        const std::vector<std::string>& headers = {}) const;
    HttpResult PostRaw(int port, const std::string& path, const std::string& body,
                       const std::string& contentType, const std::vector<std::string>& headers = {}) const;
    // A POST whose body is sent by `read` piece by piece (return 0 to end).
    HttpResult PostStreamed(int port, const std::string& path, long long length,
                            const std::function<size_t(char*, size_t)>& read) const;

private:
    std::string caFile_;
};

// Percent-encodes a query or form value (as the game does: UTF-8, every reserved byte escaped).
std::string Encode(const std::string& value);

// The certificate and key every test server uses: made once per test process with openssl,
// for 127.0.0.1 and localhost.
struct TestCertificate {
    std::string cert;
    std::string key;
};
const TestCertificate& GetTestCertificate();

// The command line of a test server on `database`: loopback, free ports for every service, the
// test certificate, no seed maps; then `extra`.
std::vector<std::string> TestServerArgs(const std::string& database,
                                        const std::vector<std::string>& extra = {});
