#include <gtest/gtest.h>

#include "match/PrefabManager.h"
#include "match/UISound.h"
#include "platform/Audio.h"
#include "platform/ui/Button.h"
#include "platform/ui/Dropdown.h"
#include "support/UIFixture.h"

using namespace ml;

namespace {

class UISoundTest : public UITest {
protected:
    void SetUp() override {
        UITest::SetUp();
        Audio::ClearPlayLog();
        GameObject* holder = GameObject::Create("PrefabManager");
        auto* prefabs = holder->AddComponent<PrefabManager>();
        auto* source = holder->AddComponent<AudioSource>();
        source->clip = AudioClip::Load("click");
        source->volume = 0.8f;
        prefabs->buttonSound = source;
    }
    void TearDown() override {
        Audio::ClearPlayLog();
        UITest::TearDown();
    }
    static size_t Plays() { return Audio::PlayLog().size(); }
};

TEST_F(UISoundTest, DropdownSetUpIsSilentAndLaterChangesClick) {
    Dropdown* d = ui::CreateDropdown(canvas->transform(), {"Campaign", "Elections", "Battles"});
    d->gameObject()->AddComponent<UISound>();
    Step();  // first frame: the screen sets its values
    d->SetValue(2);
    EXPECT_EQ(Plays(), 0u);
    Step();
    d->SetValue(1);
    ASSERT_EQ(Plays(), 1u);
    const Audio::Play& play = Audio::PlayLog().back();
    EXPECT_TRUE(play.oneShot);
    EXPECT_EQ(play.clip.find("click") != std::string::npos, true) << play.clip;
    EXPECT_NEAR(play.volume, 0.8f * 0.5f * 0.8f * Audio::masterVolume, 1e-5f);  // source volume x scale
}

TEST_F(UISoundTest, ButtonClicksPlayOnceEach) {
    Button* b = ui::CreateButton(canvas->transform(), "Play");
    b->gameObject()->AddComponent<UISound>();
    Step(2);
    Tap(Centre(b));
    Tap(Centre(b));
    EXPECT_EQ(Plays(), 2u);
    // Without a click source there is nothing to play and nothing breaks.
    Destroy(PrefabManager::instance->gameObject());
    Step();
    Tap(Centre(b));
    EXPECT_EQ(Plays(), 2u);
}

}  // namespace
