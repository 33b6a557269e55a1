#pragma once

#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Graphic.h"
#include "playerdata/Tools.h"

namespace ml {
class Button;
class Label;
class Dropdown;
}  // namespace ml

// The main menu: prepares a new install (first-run values, interface language from the
// device), lets the player choose the language and leaves for the other screens.
class MenuManager : public ml::ComponentT<MenuManager> {
public:
    ml::Handle<ml::Dropdown> languageDropdown;
    std::vector<ml::Handle<ml::Button>> initiallyDisabledButtons;
    ml::Handle<ml::Image> messagesDot;
    ml::Handle<ml::Button> newsButton;  // usable only while there is a message to show
    std::string msg;
    // A short line over the menu, shown without stopping anything when progress cannot be
    // saved or was reset from unreadable files; it names the save folder. Hidden otherwise.
    ml::Handle<ml::Label> saveNotice;
    ml::Handle<ml::Image> saveNoticePanel;  // the notice's backing, shown and hidden with it

    // The language dropdown's options by index.
    static constexpr const char* kLanguages[11] = {"English",  "Chinese", "French",  "Spanish",
                                                   "German",   "Polish",  "Russian", "Ukrainian",
                                                   "Japanese", "Arabic",  "Hindi"};

    void Start() override;
    std::string TypeName() const override { return "MenuManager"; }

    // Leaves for scene `index`; a player who has not won the tutorial is sent into it from
    // level select (3). The reminder is scheduled first, once per install.
    void ToScene(int index);
    void OnDropdownChanged();
    // Shows the current news message in its popup, hides the dot and remembers the message as
    // seen; nothing without a message.
    void OpenMessage();
    // A news message arrived: the dot shows while it differs from the last one opened under the
    // current language (fetching is not seeing), and the news button becomes usable.
    void SetMessage(const std::string& message);
    // Schedules the reminder once per install; a failure is logged as a warning.
    static void ScheduleNotifications();

    // The reminder: its channel and its text, due 7000 minutes after it is scheduled.
    static constexpr const char* kChannelId = "channel_id";
    static constexpr double kReminderMinutes = 7000;
    // Matches started at which the review is asked for, and the value after asking.
    static constexpr int kReviewAfterMatches = 5;
    static constexpr int kReviewAsked = 100;
    // Said when a screen that opens with the tutorial won is pressed before.
    static constexpr const char* kLockedReason = TR("Win the tutorial first");

    // The notice's text for what the preference store found this run, translated; empty
    // when progress is safe.
    static std::string SaveNoticeText();

    // The language name for a device language ("fr-CA" -> "French"); empty for others.
    static std::string LanguageForDevice(const std::string& device);
    // Index of a language name in the dropdown, or -1.
    static int LanguageIndex(const std::string& language);
    static const char* LanguageAt(int index);

private:
    void DetectLanguage();
    void LockScreensUntilTutorialWon();
    void ShowLanguageInUse();
    void WriteFirstRunValues();
    void AskForReviewOnce();
    void ShowSaveNotice();
    void ShowNewsButton();
    void RelabelScene();
};
