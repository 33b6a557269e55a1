#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mapserver {

// One file of the browser build as it is to be sent.
struct StaticFile {
    std::filesystem::path path;  // the file to send: F, or F.br / F.gz beside it
    std::string contentType;     // by F's extension
    std::string encoding;        // "br", "gzip" or empty
    std::string cacheControl;
    uint64_t size = 0;
};

// The browser build's folder, served on the map port: "/" is index.html; a file F is sent from
// F.br or F.gz beside it when the request's Accept-Encoding allows; names that carry a content
// hash (name.<8+ hex>.ext) may be kept for a year, others are checked again on every use. No
// target, however spelled, reaches outside the folder (symbolic links that lead out included).
class WebRoot {
public:
    // Empty when `folder` is not a folder.
    static std::optional<WebRoot> Open(const std::string& folder);

    // The file for a request target (path and query) or nothing (404).
    std::optional<StaticFile> Find(std::string_view target, std::string_view acceptEncoding) const;

private:
    std::filesystem::path root_;  // canonical
};

// Whether an Accept-Encoding value allows `coding` ("br", "gzip"), with q-values and "*".
bool AcceptsEncoding(std::string_view acceptEncoding, std::string_view coding);
std::string ContentTypeFor(const std::filesystem::path& file);

}  // namespace mapserver
