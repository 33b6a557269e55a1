#include "support/Https.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "support/TempFolder.h"

namespace {

size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

size_t ReadStream(char* buffer, size_t size, size_t count, void* user) {
    return (*static_cast<const std::function<size_t(char*, size_t)>*>(user))(buffer, size * count);
}

struct Transfer {
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    HttpResult result;

    Transfer(const std::string& caFile, int port, const std::string& path,
             const std::vector<std::string>& extra) {
        static std::once_flag init;
        std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        const std::string url = "https://127.0.0.1:" + std::to_string(port) + path;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
        for (const auto& h : extra) headers = curl_slist_append(headers, h.c_str());
    }
    ~Transfer() {
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
    }
    HttpResult Run() {
        if (headers) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        if (curl_easy_perform(curl) == CURLE_OK) {
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
        } else {
            result.status = 0;
        }
        return result;
    }
};

}  // namespace

std::string Encode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const char c : value) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '-' ||
            c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
    return out;
}

HttpResult HttpsClient::Get(int port, const std::string& pathAndQuery,
                            const std::vector<std::string>& headers) const {
    Transfer t(caFile_, port, pathAndQuery, headers);
    return t.Run();
}

HttpResult HttpsClient::PostRaw(int port, const std::string& path, const std::string& body,
                                const std::string& contentType,
                                const std::vector<std::string>& headers) const {
    auto all = headers;
    all.push_back("Content-Type: " + contentType);
    Transfer t(caFile_, port, path, all);
    curl_easy_setopt(t.curl, CURLOPT_POST, 1L);
    curl_easy_setopt(t.curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(t.curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    return t.Run();
}

HttpResult HttpsClient::PostForm(int port, const std::string& path,
                                 const std::vector<std::pair<std::string, std::string>>& fields,
                                 const std::vector<std::string>& headers) const {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += Encode(name) + "=" + Encode(value);
    }
    return PostRaw(port, path, body, "application/x-www-form-urlencoded", headers);
}

HttpResult HttpsClient::PostStreamed(int port, const std::string& path, long long length,
                                     const std::function<size_t(char*, size_t)>& read) const {
    Transfer t(caFile_, port, path, {"Content-Type: application/x-www-form-urlencoded"});
    curl_easy_setopt(t.curl, CURLOPT_POST, 1L);
    curl_easy_setopt(t.curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(length));
    curl_easy_setopt(t.curl, CURLOPT_READFUNCTION, ReadStream);
    curl_easy_setopt(t.curl, CURLOPT_READDATA, &read);
    return t.Run();
}

const TestCertificate& GetTestCertificate() {
    static TempFolder folder("marchlands-cert");
    static TestCertificate certificate = [] {
        TestCertificate c{folder.File("cert.pem"), folder.File("key.pem")};
        const std::string command =
            "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=localhost"
            " -addext subjectAltName=IP:127.0.0.1,DNS:localhost -keyout '" +
            c.key + "' -out '" + c.cert + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "openssl could not make the test certificate\n");
            std::abort();
        }
        return c;
    }();
    return certificate;
}

std::vector<std::string> TestServerArgs(const std::string& database, const std::vector<std::string>& extra) {
    const TestCertificate& cert = GetTestCertificate();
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
                                     cert.cert,
                                     "--key",
                                     cert.key,
                                     "--database",
                                     database,
                                     "--seed",
                                     "none"};
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}
