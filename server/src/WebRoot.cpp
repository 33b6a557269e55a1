#include "WebRoot.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>

namespace mapserver {

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a target with its %XX escapes undone ('+' stays as it is in a path); nothing
// for a broken escape.
std::optional<std::string> DecodePath(std::string_view path) {
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            out += path[i];
            continue;
        }
        const int high = i + 1 < path.size() ? HexValue(path[i + 1]) : -1;
        const int low = i + 2 < path.size() ? HexValue(path[i + 2]) : -1;
        if (high < 0 || low < 0) return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// name.<8 or more hex digits>.ext
bool CarriesContentHash(const std::string& name) {
    const size_t lastDot = name.rfind('.');
    if (lastDot == std::string::npos || lastDot == 0) return false;
    const size_t hashDot = name.rfind('.', lastDot - 1);
    if (hashDot == std::string::npos || hashDot == 0) return false;
    const size_t digits = lastDot - hashDot - 1;
    if (digits < 8) return false;
    return std::all_of(name.begin() + static_cast<long>(hashDot) + 1,
                       name.begin() + static_cast<long>(lastDot), [](char c) { return HexValue(c) >= 0; });
}

bool IsInside(const std::filesystem::path& root, const std::filesystem::path& file) {
    const auto [r, f] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return r == root.end();
}

}  // namespace

bool AcceptsEncoding(std::string_view acceptEncoding, std::string_view coding) {
    std::optional<bool> named, star;
    size_t start = 0;
    while (start <= acceptEncoding.size()) {
        size_t end = acceptEncoding.find(',', start);
        if (end == std::string_view::npos) end = acceptEncoding.size();
        std::string_view item = Trim(acceptEncoding.substr(start, end - start));
        start = end + 1;
        if (item.empty()) continue;
        double q = 1.0;
        if (const size_t semi = item.find(';'); semi != std::string_view::npos) {
            std::string_view parameter = Trim(item.substr(semi + 1));
            item = Trim(item.substr(0, semi));
            if (parameter.size() >= 2 && (parameter[0] == 'q' || parameter[0] == 'Q') &&
                parameter[1] == '=') {
                const std::string value(parameter.substr(2));
                q = std::strtod(value.c_str(), nullptr);
            }
        }
        const std::string name = Lower(item);
        if (name == coding) named = q > 0;
        if (name == "*") star = q > 0;
    }
    if (named) return *named;
    return star.value_or(false);
}

std::string ContentTypeFor(const std::filesystem::path& file) {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".mjs", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".ttf", "font/ttf"},
        {".otf", "font/otf"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".txt", "text/plain; charset=utf-8"},
    };
    const auto it = types.find(Lower(file.extension().string()));
    return it == types.end() ? "application/octet-stream" : it->second;
}

std::optional<WebRoot> WebRoot::Open(const std::string& folder) {
    std::error_code ec;
    const auto root = std::filesystem::canonical(folder, ec);
    if (ec || !std::filesystem::is_directory(root, ec)) return std::nullopt;
    WebRoot web;
    web.root_ = root;
    return web;
}

std::optional<StaticFile> WebRoot::Find(std::string_view target, std::string_view acceptEncoding) const {
    const std::string_view rawPath = target.substr(0, target.find_first_of("?#"));
    auto path = DecodePath(rawPath);
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    if (*path == "/") *path = "/index.html";
    if (path->find('\0') != std::string::npos || path->find('\\') != std::string::npos) return std::nullopt;
    std::filesystem::path relative;
    size_t start = 1;
    while (start <= path->size()) {
        size_t end = path->find('/', start);
        if (end == std::string::npos) end = path->size();
        const std::string segment = path->substr(start, end - start);
        start = end + 1;
        if (segment.empty() || segment == "." || segment == "..") return std::nullopt;
        relative /= segment;
    }
    const std::filesystem::path wanted = root_ / relative;
    std::error_code ec;
    const auto resolved = std::filesystem::canonical(wanted, ec);
    if (ec || !IsInside(root_, resolved) || !std::filesystem::is_regular_file(resolved, ec))
        return std::nullopt;

    StaticFile file;
    file.contentType = ContentTypeFor(wanted);
    file.cacheControl =
        CarriesContentHash(wanted.filename().string()) ? "public, max-age=31536000, immutable" : "no-cache";
    file.path = resolved;
    for (const auto& [suffix, coding] : {std::pair{".br", "br"}, std::pair{".gz", "gzip"}}) {
        if (!AcceptsEncoding(acceptEncoding, coding)) continue;
        const auto packed = std::filesystem::canonical(wanted.string() + suffix, ec);
        if (ec || !IsInside(root_, packed) || !std::filesystem::is_regular_file(packed, ec)) continue;
        file.path = packed;
        file.encoding = coding;
        break;
    }
    file.size = std::filesystem::file_size(file.path, ec);
    if (ec) return std::nullopt;
    return file;
}

}  // namespace mapserver
