#include "platform/System.h"

#include "platform/Log.h"
#include "platform/PlatformConfig.h"

namespace ml {
namespace {

struct SystemState {
    std::unique_ptr<System::Services> services;
    std::string clipboard;  // also the fallback when the real clipboard is unavailable
    std::vector<std::string> opened;
    unsigned clipboardChanges = 0;
};

SystemState& S() {
    static SystemState s;
    return s;
}

}  // namespace

std::string System::GetClipboardText() {
    auto& s = S();
    std::string text;
    if (s.services && s.services->GetClipboard(text)) return text;
    return s.clipboard;
}

void System::SetClipboardText(const std::string& text) {
    auto& s = S();
    s.clipboard = text;
    if (s.services) s.services->SetClipboard(text);
    ++s.clipboardChanges;
}

unsigned System::ClipboardChanges() {
    return S().clipboardChanges;
}

void System::NoteClipboardMayHaveChanged() {
    ++S().clipboardChanges;
}

bool System::OpenURL(const std::string& url) {
    auto& s = S();
    s.opened.push_back(url);
    Log::Info("open URL " + url);
    return s.services ? s.services->OpenURL(url) : true;
}

std::string System::DeviceLanguage() {
    if (const char* env = Platform::Environment(Platform::Config().localeVariable)) return env;
    auto& s = S();
    return s.services ? s.services->PreferredLanguage() : "en";
}

const std::vector<std::string>& System::OpenedURLs() {
    return S().opened;
}

void System::SetServices(std::unique_ptr<Services> services) {
    S().services = std::move(services);
}

void System::Reset() {
    S().clipboard.clear();
    S().opened.clear();
}

}  // namespace ml
