/*
 * Checks sound loading, playback and device handling with small WAV files written to a temporary
 * directory. The fixture points the resource root there before each test, so clip names resolve to
 * those files, and afterwards restores the root and master volume and empties the clip cache and
 * play log. Tests that leave the device closed judge playback by the play log. The others ask SDL
 * for its dummy driver and skip themselves if no device opens.
 */
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "platform/Audio.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "support/EngineFixture.h"
#include "support/TempDataDir.h"

using namespace ml;

namespace {

// A mono 16-bit WAV of `seconds` of a sine tone.
void WriteWav(const std::filesystem::path& path, int rate, float seconds) {
    std::filesystem::create_directories(path.parent_path());
    // The fraction is cut off: 22050 Hz for 0.1 s gives 2205 frames, and at two bytes each 4410
    // bytes of data.
    uint32_t frames = uint32_t(rate * seconds);
    uint32_t data = frames * 2;
    std::ofstream f(path, std::ios::binary);
    // Both helpers write a value's bytes as they lie in memory, which matches the little-endian
    // WAV layout only on a little-endian host.
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    // The size field counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of
    // the data header make 36, so 4410 data bytes give 4446.
    f.write("RIFF", 4), u32(36 + data), f.write("WAVE", 4);
    f.write("fmt ", 4), u32(16), u16(1), u16(1), u32(uint32_t(rate)), u32(uint32_t(rate) * 2), u16(2),
        u16(16);
    f.write("data", 4), u32(data);
    // The peak of 8000 fits in 16 bits. The cast goes through int16_t first because converting a
    // negative floating-point value straight to an unsigned type is undefined.
    for (uint32_t i = 0; i < frames; ++i) u16(uint16_t(int16_t(8000 * std::sin(i * 0.1))));
}

class AudioTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        previousRoot_ = Resources::Root();
        Resources::SetRoot(dir_.Path().string());
        WriteWav(dir_.Path() / "Sounds" / "Click.wav", 22050, 0.1f);
        std::ofstream(dir_.Path() / "Sounds" / "Broken.wav") << "not a sound";
        // Clips are cached by file, so one kept from an earlier root could otherwise answer for
        // "Click" here.
        Audio::ClearCache();
        Audio::ClearPlayLog();
    }
    void TearDown() override {
        Audio::CloseDevice();
        Audio::ClearCache();
        Audio::ClearPlayLog();
        Audio::masterVolume = 1;
        Resources::SetRoot(previousRoot_);
        EngineTest::TearDown();
    }
    TempDataDir dir_;
    std::string previousRoot_;
};

}  // namespace

TEST_F(AudioTest, ClipsLoadByNameOnceAndMissingOnesWarnOnce) {
    auto a = AudioClip::Load("Click");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, AudioClip::Load("Sounds/Click"));  // one clip per file
    EXPECT_EQ(a->name(), "Click");
    EXPECT_NEAR(a->length(), 0.1f, 1e-3f);
    LogCapture log;
    EXPECT_EQ(AudioClip::Load("Boom"), nullptr);
    EXPECT_EQ(AudioClip::Load("Boom"), nullptr);
    EXPECT_EQ(AudioClip::Load("Broken"), nullptr);
    // Three failed loads give two lines, because the second try for "Boom" is silent.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Texts()[0], "sound Sounds/Boom: not found");
    EXPECT_EQ(log.Texts()[1].rfind("sound Sounds/Broken: cannot read", 0), 0u);
}

TEST_F(AudioTest, SilentBackEndRecordsWhatWouldBeHeard) {
    auto* source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    source->clip = AudioClip::Load("Click");
    source->volume = 0.5f;
    source->pitch = 1.5f;
    source->Play();
    source->PlayOneShot(AudioClip::Load("Click"), 0.5f);
    Audio::masterVolume = 0.5f;
    source->PlayOneShot(source->clip, 4);  // never louder than full
    source->PlayOneShot(nullptr);          // a clip that failed to load plays nothing
    // The logged volume is the source's times the scale: 0.5 * 0.5 = 0.25 for the first one-shot.
    // The next comes to 0.5 * 4 = 2 before the master volume and is logged as 1. The last flag
    // marks one-shots.
    const std::vector<Audio::Play> expected{
        {"Click", 0.5f, 1.5f, false}, {"Click", 0.25f, 1.5f, true}, {"Click", 1.f, 1.5f, true}};
    EXPECT_EQ(Audio::PlayLog(), expected);
    EXPECT_FALSE(source->isPlaying());  // no device
}

TEST_F(AudioTest, TemplateFieldsLoadTheClip) {
    GameObject* root = TemplateLoader::Load(
        R"({"format": 1, "root": {"name": "S", "components": [
            {"type": "AudioSource", "fields": {"clip": "Click", "volume": 0.3, "pitch": 0.8}}]}})",
        "test");
    ASSERT_NE(root, nullptr);
    auto* s = root->GetComponent<AudioSource>();
    ASSERT_NE(s->clip, nullptr);
    EXPECT_EQ(s->clip->name(), "Click");
    EXPECT_FLOAT_EQ(s->volume, 0.3f);
    EXPECT_FLOAT_EQ(s->pitch, 0.8f);
}

TEST_F(AudioTest, MixerPlaysAndResamplesForPitch) {
    // Set before the device opens, since SDL reads the driver name when audio starts. The final 0
    // keeps a driver already chosen in the environment.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (!Audio::OpenDevice()) GTEST_SKIP() << "no audio device, not even the dummy one";
    auto clip = AudioClip::Load("Click");
    Mix_Chunk* normal = clip->ChunkFor(1);
    Mix_Chunk* high = clip->ChunkFor(2);
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(clip->ChunkFor(2), high);  // made once per pitch
    // Converted to the device rate, then played twice as fast: half as many samples.
    int freq = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&freq, &format, &channels);
    // Sizes are in bytes, with 2 per sample. At 44100 Hz stereo, 0.1 s would be 17640 bytes, give
    // or take 0.002 s of sound, about 353.
    EXPECT_NEAR(double(normal->alen), 0.1 * freq * channels * 2, freq * channels * 2 * 0.002);
    EXPECT_NEAR(double(high->alen) / normal->alen, 0.5, 0.01);

    auto* source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    source->clip = clip;
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, RequestedDeviceOpensWithTheFirstSoundOrWhenAskedTo) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    Audio::RequestDevice();
    EXPECT_FALSE(Audio::DeviceOpen());  // nothing loaded or opened before a sound needs it
    auto* source = GameObject::Create("Speaker")->AddComponent<AudioSource>();
    source->clip = AudioClip::Load("Click");
    source->Play();
    if (!Audio::DeviceOpen()) GTEST_SKIP() << "no audio device, not even the dummy one";
    EXPECT_TRUE(source->isPlaying());

    // Closed, the device stays closed: the request is called off with it.
    Audio::CloseDevice();
    Audio::RequestDevice();
    Audio::CloseDevice();
    // Neither a play nor an explicit open may bring the device back here, because closing also
    // dropped the request made just before it.
    source->Play();
    Audio::OpenRequestedDevice();
    EXPECT_FALSE(Audio::DeviceOpen());
    EXPECT_EQ(Audio::PlayLog().size(), 2u);  // both plays are still recorded

    // Requested and opened before any sound; a second call changes nothing.
    Audio::RequestDevice();
    Audio::OpenRequestedDevice();
    EXPECT_TRUE(Audio::DeviceOpen());
    Audio::OpenRequestedDevice();
    EXPECT_TRUE(Audio::DeviceOpen());
}
