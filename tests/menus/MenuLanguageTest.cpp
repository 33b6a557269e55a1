/*
 * Checks how the menus pick a language, relabel themselves and explain greyed buttons. The mapping
 * from device codes is tested as a plain table, and the hint on a bare canvas with one button. The
 * last two tests boot the real app, because they need its menu, demo map and level list. Language
 * is shared state in the preferences: Tools::TranslateText follows it, so expected texts are asked
 * for after the language is set.
 */
#include <gtest/gtest.h>

#include "maps/LevelSelect.h"
#include "menus/LockedHint.h"
#include "menus/MenuManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "playerdata/MyPlayerPrefs.h"
#include "playerdata/Tools.h"
#include "simulation/Tile.h"
#include "support/AppFixture.h"
#include "support/EngineFixture.h"
#include "support/ScopedPlayerPrefs.h"

// Every language of the game is chosen from its device code, Hindi included.
TEST(LanguageForDevice, EveryLanguageOfTheGameFromItsDeviceCode) {
    // The region after a hyphen or underscore does not matter, nor do capitals: "zh_TW" gives
    // Chinese and "HI" gives Hindi. A language the game lacks, such as "pt-BR", gives an empty
    // string, as does an empty code.
    struct Case {
        const char* device;
        const char* language;
    } cases[] = {{"en-US", "English"}, {"zh-CN", "Chinese"}, {"zh_TW", "Chinese"},
                 {"fr-CA", "French"},  {"es", "Spanish"},    {"de-AT", "German"},
                 {"pl", "Polish"},     {"ru-RU", "Russian"}, {"uk_UA", "Ukrainian"},
                 {"ja", "Japanese"},   {"ar-EG", "Arabic"},  {"hi-IN", "Hindi"},
                 {"HI", "Hindi"},      {"pt-BR", ""},        {"", ""}};
    for (auto c : cases) EXPECT_EQ(MenuManager::LanguageForDevice(c.device), c.language) << c.device;
    // The reverse check: a language added to kLanguages fails here until the table has a device
    // code for it. Wrapping one side in std::string makes this compare text, not pointers.
    for (const char* language : MenuManager::kLanguages) {
        bool reached = false;
        for (auto c : cases) reached = reached || language == std::string(c.language);
        EXPECT_TRUE(reached) << language << " is never chosen from a device";
    }
}

class LockedHintTest : public EngineTest {
protected:
    ScopedPlayerPrefs prefs;
};

TEST_F(LockedHintTest, AGreyedButtonSaysWhyWhenPressed) {
    MyPlayerPrefs::SetInt("playedBefore", 1);
    ml::GameObject* canvas = ml::GameObject::Create("Canvas");
    auto* menu = canvas->AddComponent<MenuManager>();
    auto* shop = ml::GameObject::Create("Shop", &canvas->transform())->AddComponent<ml::Button>();
    // Filled in before the first frame, in which the menu greys these buttons and gives them their
    // hints.
    menu->initiallyDisabledButtons = {shop};
    Step(1);
    ASSERT_FALSE(shop->interactable);
    ASSERT_NE(shop->GetComponent<LockedHint>(), nullptr);
    // Calls the handler directly, so no pointer position or hit test is involved.
    shop->GetComponent<LockedHint>()->OnPointerClick({});
    Step(1);
    ml::GameObject* toast = ml::GameObject::Find("Toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->GetComponentInChildren<ml::Label>()->text, "Win the tutorial first");
    // The toast's time in frames at 60 a second, plus five to be past the end.
    Step(static_cast<int>(Toast::kSeconds * 60) + 5);
    EXPECT_EQ(ml::GameObject::Find("Toast"), nullptr) << "the line goes by itself";
    // A usable button says nothing.
    shop->interactable = true;
    // The hint stays attached to the button, so it has to look at interactable on each press.
    shop->GetComponent<LockedHint>()->OnPointerClick({});
    Step(1);
    EXPECT_EQ(ml::GameObject::Find("Toast"), nullptr);
}

class MenuLanguageTest : public AppTest {
protected:
    static MenuManager* Menu() {
        ml::GameObject* c = ml::GameObject::Find("Canvas");
        return c ? c->GetComponent<MenuManager>() : nullptr;
    }
};

// After German and then Arabic, every label on the menu reads Arabic, the demo map's tiles too.
TEST_F(MenuLanguageTest, ChoosingALanguageRelabelsEverythingOnScreen) {
    GameScenes::Boot();
    Frames(3);
    ASSERT_NE(Menu(), nullptr);
    // Arabic is chosen while the labels read German, so relabelling cannot count on finding the
    // English text on screen.
    for (const char* language : {"German", "Arabic"}) {
        Menu()->languageDropdown->SetValue(MenuManager::LanguageIndex(language));
        Frames(2);
        ASSERT_EQ(MyPlayerPrefs::GetString("language"), language);
        // Fetched after the switch, since the translation follows the current language.
        const std::string max = Tools::TranslateText("Max: ");
        int tiles = 0;
        for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
            for (Tile* t : root->GetComponentsInChildren<Tile>())
                if (ml::Label* l = t->maxPopulationText.Get()) {
                    ++tiles;
                    EXPECT_EQ(l->text, max + std::to_string(t->maxPopulation)) << language;
                }
        // Without a minimum count the loop would also pass if no tile had a label to check.
        EXPECT_GT(tiles, 10);
        EXPECT_NE(ButtonWithText(Tools::TranslateText("Map Editor")), nullptr) << language;
        EXPECT_TRUE(Screenshot(std::string("menu-relabelled-") + language + ".png"));
    }
}

// Level select shows the chosen level's description under its name.
TEST_F(MenuLanguageTest, LevelSelectShowsTheLevelsDescription) {
    GameScenes::Boot();
    Frames(3);
    // Set before the scene loads, so level select builds its texts in German.
    MyPlayerPrefs::SetString("language", "German");
    ml::LoadScene(GameScenes::kLevelSelect);
    Frames(3);
    ml::GameObject* c = ml::GameObject::Find("Canvas");
    LevelSelect* levels = c ? c->GetComponent<LevelSelect>() : nullptr;
    ASSERT_NE(levels, nullptr);
    ASSERT_TRUE(levels->mapDescriptionText);
    EXPECT_EQ(levels->mapDescriptionText->text,
              Tools::TranslateText("Press on California, drag to Nevada and let go."));
    // If TranslateText gave the English back unchanged, the check above would still pass; this one
    // would fail.
    EXPECT_NE(levels->mapDescriptionText->text, "Press on California, drag to Nevada and let go.")
        << "shown in the player's language";
    EXPECT_TRUE(Screenshot("level-select-description-German.png"));
    // A level not open yet: greyed, and a press says why.
    levels->levelSelectDropdown->SetValue(3);
    Frames(2);
    // Nothing has been won in this run, so the level at index 3 is still locked.
    ASSERT_FALSE(levels->playButton->interactable);
    ASSERT_NE(levels->playButton->GetComponent<LockedHint>(), nullptr);
    levels->playButton->GetComponent<LockedHint>()->OnPointerClick({});
    Frames(2);
    ml::GameObject* toast = ml::GameObject::Find("Toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->GetComponentInChildren<ml::Label>()->text,
              Tools::TranslateText("Win the level before it first"));
}
