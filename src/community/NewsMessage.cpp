#include "community/NewsMessage.h"

#include "community/MapServer.h"
#include "menus/MenuManager.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"

void NewsMessage::Start() {
    if (MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(0)) > 0) StartCoroutine(GetMessage());
}

ml::Routine NewsMessage::GetMessage() {
    ml::HttpReply reply =
        co_await ml::Http::Get(MapServer::NewsUrl(MyPlayerPrefs::GetString(PrefKeys::kLanguage)));
    // An error page (too many requests, a time-out) is no news: the menu keeps what it had.
    if (!reply.ok || reply.status != 200) {
        ml::Log::Info("no news: " + (reply.ok ? "status " + std::to_string(reply.status) : reply.error));
        co_return;
    }
    std::optional<std::string> message = MapServer::ReadNewsReply(reply.body);
    if (!message) co_return;
    if (MenuManager* m = menu.Get()) m->SetMessage(*message);
}
