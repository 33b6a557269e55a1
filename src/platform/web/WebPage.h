#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/Notifications.h"
#include "platform/System.h"

// What the game asks of the page it runs in (the browser build only): the page's JavaScript
// (web/index.html and cmake/web/library_marchlands.js) mounts the save folder from IndexedDB,
// takes the save lock and keeps the clipboard before the game starts.
namespace ml::web {

// Tells the page that the game drew its first frame (the loading screen goes).
void FirstFrameShown();

// Writes the save folder through to IndexedDB; a save is durable once this has finished
// (the page's `Module.savesDurable()` then holds). Writes made meanwhile are written by a sync
// right after the running one.
void PersistFiles();
// Whether this tab holds the save lock (Web Locks): a second tab of the game does not.
bool HoldsSaveLock();

// The clipboard, links in a new tab and the browser's language.
std::unique_ptr<System::Services> CreateSystemServices();
// The reminder through the browser's Notifications API, once the player allows it.
std::unique_ptr<NotificationService> CreateNotificationService();

// Fonts that are not in the first download (the CJK collection): fetched into `path` in the
// background on the first call; true once the file is there.
bool EnsureLateFont(const std::string& path);

}  // namespace ml::web

namespace ml::web {

// A bundled font file for a family (or, with `anyFamily`, for the language alone).
struct BundledFont {
    std::string file;
    int index = 0;
    bool synthBold = false;  // no bold face of its own: the font engine emboldens it
};
// Nothing when no bundled font fits, or when its file is still being fetched (the text is drawn
// again with it once it has arrived: TakeLateFileArrived).
std::optional<BundledFont> FindBundledFont(const std::string& family, const std::string& lang, bool bold,
                                           bool anyFamily);
// The bundled font for a character, by its script; nothing when none has it.
std::optional<BundledFont> FindFontForCharacter(char32_t c);
// True once after a late file has arrived since the last call.
bool TakeLateFileArrived();

}  // namespace ml::web
