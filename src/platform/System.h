#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ml {

// The machine's clipboard, browser and language. The SDL back end installs the real services;
// without it (tests, headless runs) the clipboard lives in memory, opened URLs are logged and
// recorded, and the language comes from the configured locale variable or is "en".
class System {
public:
    // Text on the clipboard; empty when it holds no text.
    static std::string GetClipboardText();
    static void SetClipboardText(const std::string& text);
    // Grows whenever the clipboard may hold something new: this program set it, another one
    // did (where the system says so), or the window got the focus back. Screens that follow the
    // clipboard compare it with the value they last saw.
    static unsigned ClipboardChanges();
    static void NoteClipboardMayHaveChanged();
    // Opens the address in the user's browser; false when the system refused.
    static bool OpenURL(const std::string& url);
    // The user's preferred language as "language" or "language-COUNTRY" ("en", "zh-TW");
    // empty when it cannot be read. The configured locale variable (PlatformConfig) overrides
    // it on every back end.
    static std::string DeviceLanguage();

    // Every URL opened this run, in order (tests).
    static const std::vector<std::string>& OpenedURLs();

    class Services {
    public:
        virtual ~Services() = default;
        virtual bool GetClipboard(std::string& out) = 0;  // false: not available
        virtual bool SetClipboard(const std::string& text) = 0;
        virtual bool OpenURL(const std::string& url) = 0;
        virtual std::string PreferredLanguage() = 0;
    };
    // nullptr returns to the headless services.
    static void SetServices(std::unique_ptr<Services> services);
    // Forgets the in-memory clipboard and the opened URLs (tests).
    static void Reset();
};

}  // namespace ml
