#include <gtest/gtest.h>

#include "match/Node.h"
#include "menus/DesktopControls.h"
#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/ui/Dropdown.h"
#include "platform/ui/InputField.h"
#include "playerdata/PrefKeys.h"
#include "support/AppFixture.h"
#include "support/OffscreenBackend.h"

class DesktopE2ETest : public AppTest {
protected:
    void Key(ml::Key k) {
        ml::Input::SimulateKey(k);
        Frames(1);
        ml::Input::SimulateKeyUp(k);
    }
    // A second start of the game on the same save folder.
    void Restart() {
        ml::Engine::Get().Reset();
        MyPlayerPrefs::instance = nullptr;
        auto backend = OffscreenBackend(W, H, /*audio=*/true);
        ASSERT_TRUE(backend);
        sdl_ = backend.get();
        ml::Engine::Get().SetBackend(std::move(backend));
        GameScenes::RegisterAll();
        GameScenes::Boot();
        Frames(3);
    }
};

TEST_F(DesktopE2ETest, EscAndSpacePauseAMatchAndEscBacksOutOfScreens) {
    GameScenes::BootToMatch(0, 1);
    Frames(3);
    ASSERT_TRUE(Node::instance);
    Key(ml::Key::Escape);
    EXPECT_EQ(ml::Time::timeScale, 0) << "Esc pauses";
    EXPECT_TRUE(ml::Screen::width > 0 && Node::instance->pauseUI->GetScreenRect().Contains(
                                             {ml::Screen::width * 0.5f, ml::Screen::height * 0.5f}));
    Key(ml::Key::Escape);
    Frames(2);
    EXPECT_EQ(ml::Time::timeScale, 1) << "Esc again resumes";
    Key(ml::Key::Space);
    EXPECT_EQ(ml::Time::timeScale, 0) << "Space pauses";
    Key(ml::Key::Space);
    Frames(2);
    EXPECT_EQ(ml::Time::timeScale, 1);

    ml::LoadScene(GameScenes::kLevelSelect);
    Frames(2);
    ASSERT_EQ(ml::Engine::Get().ActiveSceneIndex(), GameScenes::kLevelSelect);
    // With a list open, Esc closes the list and stays on the screen.
    ml::Dropdown* category = nullptr;
    for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
        if (auto* d = root->GetComponentInChildren<ml::Dropdown>()) category = d;
    ASSERT_NE(category, nullptr);
    Click(CentreOf(category));
    ASSERT_TRUE(category->IsExpanded());
    Key(ml::Key::Escape);
    Frames(2);
    EXPECT_FALSE(category->IsExpanded());
    EXPECT_EQ(ml::Engine::Get().ActiveSceneIndex(), GameScenes::kLevelSelect);
    Key(ml::Key::Escape);
    Frames(2);
    EXPECT_EQ(ml::Engine::Get().ActiveSceneIndex(), GameScenes::kMainMenu) << "Esc backs out to the menu";
    Key(ml::Key::Escape);
    Frames(2);
    EXPECT_EQ(ml::Engine::Get().ActiveSceneIndex(), GameScenes::kMainMenu);
    EXPECT_FALSE(ml::Engine::Get().QuitPending()) << "Esc never quits from the menu";
}

// Typing in a text field: Esc ends the typing and leaves the screen where it is.
TEST_F(DesktopE2ETest, EscWhileTypingEndsTheTypingFirst) {
    GameScenes::Boot();
    Frames(3);
    ml::LoadScene(GameScenes::kMapEditor);
    Frames(3);
    ASSERT_EQ(ml::Engine::Get().ActiveSceneIndex(), GameScenes::kMapEditor);
    ml::InputField* field = nullptr;
    for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
        for (ml::InputField* f : root->GetComponentsInChildren<ml::InputField>())
            if (!field && f->IsActiveAndEnabled() && f->interactable) field = f;
    ASSERT_NE(field, nullptr);
    Click(CentreOf(field));
    ASSERT_TRUE(field->IsFocused());
    Key(ml::Key::Escape);
    Frames(2);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(ml::Engine::Get().ActiveSceneIndex(), GameScenes::kMapEditor);
    Key(ml::Key::Escape);
    Frames(2);
    EXPECT_EQ(ml::Engine::Get().ActiveSceneIndex(), GameScenes::kMainMenu);
}

TEST_F(DesktopE2ETest, FullScreenWindowSizeAndSoundAreRememberedAndQuitEndsTheRun) {
    GameScenes::Boot();
    Frames(3);
    ASSERT_FALSE(sdl_->IsFullscreen());
    // The player drags the window to a new size, then switches sound off.
    SDL_SetWindowSize(sdl_->Window(), 1000, 640);
    Frames(40);
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::kWindowWidth), 1000);
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::kWindowHeight), 640);
    ml::Button* sound = ButtonWithText("Sound: On");
    ASSERT_NE(sound, nullptr);
    Click(CentreOf(sound));
    Frames(1);
    EXPECT_EQ(ml::Audio::masterVolume, 0);
    EXPECT_NE(ButtonWithText("Sound: Off"), nullptr) << "the caption follows";

    Restart();
    int w = 0, h = 0;
    sdl_->GetWindowSize(w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 640);
    EXPECT_EQ(ml::Audio::masterVolume, 0) << "sound stays off";
    EXPECT_NE(ButtonWithText("Sound: Off"), nullptr);
    Key(ml::Key::F11);
    EXPECT_TRUE(sdl_->IsFullscreen());
    EXPECT_EQ(MyPlayerPrefs::GetInt(PrefKeys::kFullScreen), 1);

    Restart();
    EXPECT_TRUE(sdl_->IsFullscreen()) << "full screen is remembered";
    Key(ml::Key::F11);
    EXPECT_FALSE(sdl_->IsFullscreen());
    Click(CentreOf(ButtonWithText("Sound: Off")));
    EXPECT_EQ(ml::Audio::masterVolume, 1);

    Click(CentreOf(ButtonWithText("Quit")));
    EXPECT_TRUE(ml::Engine::Get().QuitPending()) << "the menu's quit entry ends the run";
}
