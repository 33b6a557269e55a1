#pragma once

#include <string>

#include "platform/Component.h"
#include "platform/Graphic.h"

namespace ml {
class Button;
class Dropdown;
}  // namespace ml

// The level select screen: a category and a level of the built-in maps, the place the level
// shows, the colour the player commands (or that the level is only watched), its reward, and
// buttons to play it or copy it into the player's own maps. Levels open one after another.
class LevelSelect : public ml::ComponentT<LevelSelect> {
public:
    ml::Handle<ml::Dropdown> categoryDropdown;
    ml::Handle<ml::Dropdown> levelSelectDropdown;
    ml::Handle<ml::Label> mapNameText;
    ml::Handle<ml::Label> mapDescriptionText;  // the chosen level's description, under its name
    ml::Handle<ml::Label> rewardText;
    ml::Handle<ml::Image> playerColor;
    ml::Handle<ml::Button> playButton;
    ml::Handle<ml::Button> downloadButton;
    ml::Handle<ml::Label> detailsText;
    ml::Handle<ml::Label> bestTimeText;  // the player's fastest win of the level, when there is one

    void Start() override;
    std::string TypeName() const override { return "LevelSelect"; }

    void OnCategoryChanged();
    void OnDropdownChanged();
    void StartGame();
    void ToScene(int index);
    void DownloadMap();

    // How a level's name is listed in a language ("Election of 2016" -> "2016年大选" in Chinese).
    static std::string ListedName(const std::string& mapName, const std::string& language);

private:
    int Unlocked() const;
    // Whether the category in the category dropdown holds any level.
    bool HasLevels() const;
    // Clears the level's labels and indicators and disables play and copy.
    void ShowNoLevel();
};
