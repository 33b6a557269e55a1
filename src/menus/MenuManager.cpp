#include "menus/MenuManager.h"

#include <algorithm>
#include <cctype>

#include "maps/MapManager.h"
#include "match/PrefabManager.h"
#include "menus/LockedHint.h"
#include "menus/Popup.h"
#include "menus/ReminderWatch.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Notifications.h"
#include "platform/Review.h"
#include "platform/System.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/PrefKeys.h"
#include "playerdata/Tools.h"
#include "playerdata/Translator.h"
#include "simulation/Tile.h"

std::string MenuManager::LanguageForDevice(const std::string& device) {
    std::string code;
    for (char c : device) {
        if (c == '-' || c == '_') break;
        code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // Chinese, simplified and traditional, all read as Chinese.
    static const std::pair<const char*, const char*> table[] = {
        {"zh", "Chinese"}, {"fr", "French"},  {"es", "Spanish"},   {"ja", "Japanese"},
        {"ru", "Russian"}, {"ar", "Arabic"},  {"uk", "Ukrainian"}, {"de", "German"},
        {"pl", "Polish"},  {"en", "English"}, {"hi", "Hindi"},
    };
    for (auto& [c, name] : table)
        if (code == c) return name;
    return {};
}

int MenuManager::LanguageIndex(const std::string& language) {
    for (int i = 0; i < 11; ++i)
        if (language == kLanguages[i]) return i;
    return -1;
}

const char* MenuManager::LanguageAt(int index) {
    return index >= 0 && index < 11 ? kLanguages[index] : nullptr;
}

std::string MenuManager::SaveNoticeText() {
    const SaveFolderStatus& s = MyPlayerPrefs::saveStatus;
    std::string text;
    auto line = [&text](const std::string& l) { text += (text.empty() ? "" : "\n") + l; };
    if (s.anotherCopyRunning)
        line(Tools::TranslateText(
            "The game is already running in another window. Progress made here will not be saved."));
    if (s.newerVersion)
        line(
            Tools::TranslateText("Your saved progress belongs to a newer version of the game. It is kept "
                                 "unchanged, and progress made here will not be saved."));
    if (s.lockUnusable) {
        line(
            Tools::TranslateText("The save folder's lock file cannot be used, so progress made here will not "
                                 "be saved. Remove or repair this file:"));
        line(MyPlayerPrefs::LockFilePath());
    }
    const bool explained = s.anotherCopyRunning || s.newerVersion || s.lockUnusable;
    if (s.resetFromUnreadable)
        line(Tools::TranslateText(
            "Saved progress could not be read, so the game started fresh. The old files were kept in:"));
    if (s.saveFailed || (s.readOnly && !explained))
        line(Tools::TranslateText("Progress cannot be saved. Make sure this folder can be written:"));
    if (s.resetFromUnreadable || s.saveFailed || (s.readOnly && !explained))
        line(MyPlayerPrefs::GetDataPath());
    return text;
}

void MenuManager::Start() {
    DetectLanguage();
    LockScreensUntilTutorialWon();
    ShowNewsButton();
    AskForReviewOnce();
    ShowLanguageInUse();
    ml::Time::timeScale = 1;
    ml::Application::targetFrameRate = 60;
    WriteFirstRunValues();
    // After the first-run save, so that a folder that cannot be written shows at once.
    ShowSaveNotice();
}

// The interface language from the device, while the player has chosen none.
void MenuManager::DetectLanguage() {
    if (!MyPlayerPrefs::GetString(PrefKeys::kLanguage).empty()) return;
    std::string device = ml::System::DeviceLanguage();
    if (device.empty())
        ml::Log::Info("can't get language");
    else if (std::string name = LanguageForDevice(device); !name.empty())
        MyPlayerPrefs::SetString(PrefKeys::kLanguage, name);
}

// Screens that open once the tutorial is won.
void MenuManager::LockScreensUntilTutorialWon() {
    if (MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(0)) != 0) return;
    for (auto& b : initiallyDisabledButtons)
        if (b) {
            b->interactable = false;
            LockedHint::Attach(b.Get(), kLockedReason);
        }
}

// After five match starts the player is asked once for a store review, whatever comes of it.
void MenuManager::AskForReviewOnce() {
    if (MyPlayerPrefs::GetInt(PrefKeys::kReviewTime) != kReviewAfterMatches) return;
    MyPlayerPrefs::SetInt(PrefKeys::kReviewTime, kReviewAsked);
    MyPlayerPrefs::SaveData();
    ml::ReviewService* review = ml::Review::Service();
    if (!review) return;
    review->RequestReviewFlow([](const std::string& error, const ml::ReviewInfo& info) {
        if (!error.empty()) return;
        if (ml::ReviewService* r = ml::Review::Service())
            r->LaunchReviewFlow(info, [](const std::string&) {});
    });
}

// The dropdown shows the language in use, set as a pick would so that the choice is stored.
void MenuManager::ShowLanguageInUse() {
    if (ml::Dropdown* d = languageDropdown.Get())
        if (int i = LanguageIndex(MyPlayerPrefs::GetString(PrefKeys::kLanguage)); i >= 0) d->SetValue(i);
}

// A new install starts with coins, five of each perk and every AI battle open; saved at once.
void MenuManager::WriteFirstRunValues() {
    using namespace PrefKeys;
    if (MyPlayerPrefs::GetInt(kPlayedBefore) != 0) return;
    MyPlayerPrefs::SetInt(kMoney, 250);
    MyPlayerPrefs::SetInt(kPlayedBefore, 1);
    for (int i = 0; i < 3; ++i) MyPlayerPrefs::SetInt(Perk(i), 5);
    MyPlayerPrefs::SetInt(LevelsUnlocked(2), 10000);
    MyPlayerPrefs::SaveData();
}

void MenuManager::OnDropdownChanged() {
    ml::Dropdown* d = languageDropdown.Get();
    if (const char* name = d ? LanguageAt(d->GetValue()) : nullptr)
        MyPlayerPrefs::SetString(PrefKeys::kLanguage, name);
    MyPlayerPrefs::SaveData();
    RelabelScene();
}

void MenuManager::ScheduleNotifications() {
    if (MyPlayerPrefs::GetInt(PrefKeys::kScheduledNotification) != 0) return;
    // Saved at once: a reminder is scheduled once per install, not once per launch.
    MyPlayerPrefs::SetInt(PrefKeys::kScheduledNotification, 1);
    MyPlayerPrefs::SaveData();
    ml::NotificationService& service = ml::Notifications::Service();
    ml::NotificationChannel channel{kChannelId, "Default Channel", "Generic notifications", 3};
    channel.name = Tools::TranslateText(channel.name);
    channel.description = Tools::TranslateText(channel.description);
    std::string error = service.RegisterChannel(channel);
    if (error.empty())
        error = service.Send({Tools::TranslateText("Try some new maps!"),
                              Tools::TranslateText("It's never too late for a quick game"), kReminderMinutes},
                             kChannelId);
    if (!error.empty()) ml::Log::Warning("reminder not scheduled: " + error);
    // What the service learns later (the scheduler's exit status) is logged as it comes.
    if (service.Waiting()) ReminderWatch::Begin();
}

void MenuManager::ToScene(int index) {
    ScheduleNotifications();
    if (index == 3 && MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(0)) == 0) {
        // A new player goes straight into the tutorial.
        MapManager::isEditor = false;
        MapManager::isPlayerMap = false;
        MapManager::mapCategory = 0;
        MapManager::mapIndex = 0;
        ml::LoadScene(1);
        return;
    }
    ml::LoadScene(index);
}

void MenuManager::ShowSaveNotice() {
    const std::string text = SaveNoticeText();
    if (!text.empty()) ml::Log::Warning("main menu notice: " + text);
    if (ml::Label* l = saveNotice.Get()) l->text = text;
    if (ml::Image* panel = saveNoticePanel.Get())
        panel->gameObject()->SetActive(!text.empty());
    else if (ml::Label* l = saveNotice.Get())
        l->gameObject()->SetActive(!text.empty());
}

void MenuManager::SetMessage(const std::string& message) {
    msg = message;
    const std::string key = PrefKeys::LastMessage(MyPlayerPrefs::GetString(PrefKeys::kLanguage));
    if (ml::Image* dot = messagesDot.Get())
        dot->gameObject()->SetActive(!msg.empty() && msg != MyPlayerPrefs::GetString(key));
    ShowNewsButton();
}

void MenuManager::ShowNewsButton() {
    ml::Button* b = newsButton.Get();
    if (!b) return;
    const bool won = MyPlayerPrefs::GetInt(PrefKeys::LevelsUnlocked(0)) != 0;
    b->interactable = !msg.empty() && won;
    LockedHint::Attach(b, won ? TR("No news yet") : kLockedReason);
}

// Everything on screen in the language now chosen: captions translated once, the demo map's
// tiles and the notice. Labels that translate every frame follow by themselves.
void MenuManager::RelabelScene() {
    for (ml::GameObject* root : ml::Engine::Get().SceneRoots()) {
        for (Translator* t : root->GetComponentsInChildren<Translator>(true))
            if (!t->constantUpdate && !t->englishTranslation.empty())
                if (auto* l = t->GetComponent<ml::Label>())
                    l->text = Tools::TranslateText(t->englishTranslation);
        for (Tile* tile : root->GetComponentsInChildren<Tile>(true)) tile->UpdatePopulation();
    }
    ShowSaveNotice();
}

void MenuManager::OpenMessage() {
    if (msg.empty()) return;
    if (ml::Image* dot = messagesDot.Get()) dot->gameObject()->SetActive(false);
    MyPlayerPrefs::SetString(PrefKeys::LastMessage(MyPlayerPrefs::GetString(PrefKeys::kLanguage)), msg);
    MyPlayerPrefs::SaveData();
    PrefabManager* prefabs = PrefabManager::instance.Get();
    ml::GameObject* tmpl = prefabs ? prefabs->messagesPopup.Get() : nullptr;
    ml::GameObject* canvas = ml::GameObject::Find("Canvas");
    if (!tmpl || !canvas) {
        ml::Log::Warning("no message popup to show");
        return;
    }
    ml::GameObject* popup = ml::Instantiate(tmpl, &canvas->transform());
    if (auto* p = popup->GetComponent<MessagePopup>()) p->SetMessage(msg);
}
