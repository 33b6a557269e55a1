#include "platform/Http.h"
#include "platform/HttpTransport.h"

#include <string>
#include <utility>
#include <vector>

// What every transport of Http shares: the settings, the requests' texts and their starts.
namespace ml {

void Http::Configure(const HttpSettings& settings) {
    HttpTransport::Settings() = settings;
}

const HttpSettings& Http::Settings() {
    return HttpTransport::Settings();
}

Pending<HttpReply> Http::Get(const std::string& url) {
    return HttpTransport::StartRequest(url, nullptr);
}

Pending<HttpReply> Http::PostForm(const std::string& url,
                                  const std::vector<std::pair<std::string, std::string>>& fields) {
    const HttpTransport::PostBody post{EncodeForm(fields), "application/x-www-form-urlencoded"};
    return HttpTransport::StartRequest(url, &post);
}

Pending<HttpReply> Http::PostBytes(const std::string& url, const std::string& bytes,
                                   const std::string& contentType) {
    const HttpTransport::PostBody post{bytes, contentType};
    return HttpTransport::StartRequest(url, &post);
}

std::string Http::EncodeQueryValue(const std::string& text) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char ch : text) {
        bool unreserved = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
                          ch == '-' || ch == '_' || ch == '.' || ch == '~';
        if (unreserved) {
            out += static_cast<char>(ch);
        } else {
            out += '%';
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
        }
    }
    return out;
}

std::string Http::EncodeForm(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string form;
    for (const auto& [name, value] : fields) {
        if (!form.empty()) form += '&';
        form += EncodeQueryValue(name) + '=' + EncodeQueryValue(value);
    }
    return form;
}

}  // namespace ml
