#include "platform/web/WebPage.h"

#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/Log.h"

extern "C" {
void marchlands_first_frame();
void marchlands_persist_files();
int marchlands_holds_save_lock();
char* marchlands_clipboard_get();
void marchlands_clipboard_set(const char* text);
int marchlands_open_url(const char* url);
char* marchlands_language();
int marchlands_notify(const char* title, const char* text, double minutes);
void marchlands_fetch_late_file(const char* path);
}

namespace ml::web {

namespace {

bool lateFileArrived = false;

std::string TakeText(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

class PageServices : public System::Services {
public:
    bool GetClipboard(std::string& out) override {
        out = TakeText(marchlands_clipboard_get());
        return true;
    }
    bool SetClipboard(const std::string& text) override {
        marchlands_clipboard_set(text.c_str());
        return true;
    }
    bool OpenURL(const std::string& url) override { return marchlands_open_url(url.c_str()) != 0; }
    std::string PreferredLanguage() override { return TakeText(marchlands_language()); }
};

class PageNotifications : public NotificationService {
public:
    std::string RegisterChannel(const NotificationChannel&) override { return {}; }
    std::string Send(const Notification& n, const std::string&) override {
        switch (marchlands_notify(n.title.c_str(), n.text.c_str(), n.dueInMinutes)) {
            case 0:
                return {};
            case 1:
                return {};  // asked; the page schedules it if the player allows, or says why not
            default:
                return "reminders are unavailable: the browser does not allow notifications";
        }
    }
};

struct FontFamily {
    const char* family;
    const char* lang;  // the language tag the family is for ("" for any Latin text)
    const char* regular;
    const char* bold;  // nullptr: emboldened regular
    int index;
};

constexpr const char* kCjkFile = "/fonts/NotoSansCJK-Regular.ttc";

// The fonts the page bundles (cmake/web/WebBuild.cmake), by the names the text engine asks for.
const FontFamily kFamilies[] = {
    {"Noto Sans", "en", "/fonts/NotoSans-Regular.ttf", "/fonts/NotoSans-Bold.ttf", 0},
    {"Noto Sans Arabic", "ar", "/fonts/NotoSansArabic-Regular.ttf", "/fonts/NotoSansArabic-Bold.ttf", 0},
    {"Noto Sans Devanagari", "hi", "/fonts/NotoSansDevanagari-Regular.ttf",
     "/fonts/NotoSansDevanagari-Bold.ttf", 0},
    {"Noto Sans CJK JP", "ja", kCjkFile, nullptr, 0},
    {"Noto Sans CJK KR", "ko", kCjkFile, nullptr, 1},
    {"Noto Sans CJK SC", "zh-cn", kCjkFile, nullptr, 2},
    {"Noto Sans CJK TC", "zh-tw", kCjkFile, nullptr, 3},
};

bool FileExists(const char* path) {
    struct stat st {};
    return ::stat(path, &st) == 0 && st.st_size > 0;
}

}  // namespace

void FirstFrameShown() {
    marchlands_first_frame();
}

void PersistFiles() {
    marchlands_persist_files();
}

bool HoldsSaveLock() {
    return marchlands_holds_save_lock() != 0;
}

std::unique_ptr<System::Services> CreateSystemServices() {
    return std::make_unique<PageServices>();
}

std::unique_ptr<NotificationService> CreateNotificationService() {
    return std::make_unique<PageNotifications>();
}

bool EnsureLateFont(const std::string& path) {
    if (FileExists(path.c_str())) return true;
    marchlands_fetch_late_file(path.c_str());  // once per file; later calls find it running
    return false;
}

std::optional<BundledFont> FindBundledFont(const std::string& family, const std::string& lang, bool bold,
                                           bool anyFamily) {
    for (const FontFamily& f : kFamilies) {
        const bool fits = anyFamily ? lang.rfind(f.lang, 0) == 0 : family == f.family;
        if (!fits) continue;
        const char* file = bold && f.bold ? f.bold : f.regular;
        if (!EnsureLateFont(file)) return std::nullopt;
        return BundledFont{file, f.index, bold && !f.bold};
    }
    return std::nullopt;
}

std::optional<BundledFont> FindFontForCharacter(char32_t c) {
    auto in = [c](char32_t first, char32_t last) { return c >= first && c <= last; };
    const char* family = "Noto Sans";
    if (in(0x0600, 0x06FF) || in(0x0750, 0x077F) || in(0x08A0, 0x08FF) || in(0xFB50, 0xFDFF) ||
        in(0xFE70, 0xFEFF))
        family = "Noto Sans Arabic";
    else if (in(0x0900, 0x097F) || in(0xA8E0, 0xA8FF))
        family = "Noto Sans Devanagari";
    else if (in(0x1100, 0x11FF) || in(0x2E80, 0x9FFF) || in(0xA960, 0xA97F) || in(0xAC00, 0xD7FF) ||
             in(0xF900, 0xFAFF) || in(0xFE30, 0xFE4F) || in(0xFF00, 0xFFEF) || in(0x20000, 0x3134F))
        family = "Noto Sans CJK SC";
    else if (c > 0x24F && !in(0x0370, 0x052F) && !in(0x1E00, 0x20CF))
        return std::nullopt;  // beyond Latin, Greek and Cyrillic: not in the bundled fonts
    return FindBundledFont(family, "", false, false);
}

bool TakeLateFileArrived() {
    const bool arrived = lateFileArrived;
    lateFileArrived = false;
    return arrived;
}

}  // namespace ml::web

extern "C" EMSCRIPTEN_KEEPALIVE void marchlands_late_file_arrived() {
    ml::web::lateFileArrived = true;
}
