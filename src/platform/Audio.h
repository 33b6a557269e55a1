#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"

struct Mix_Chunk;

namespace ml {

// A sound loaded from a WAV file under Resources/Sounds. Loaded once per name and shared;
// pitched copies for the mixer are made on first use of each pitch and kept.
class AudioClip {
public:
    // "Click" or "Sounds/Click" (extension optional). A missing or unreadable file logs one
    // warning and gives nullptr; later calls for the same name stay silent.
    static std::shared_ptr<AudioClip> Load(const std::string& name);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    const std::string& name() const { return name_; }
    float length() const { return length_; }  // seconds

    // Mixer chunk for a pitch (1 = as recorded); nullptr without an open audio device.
    Mix_Chunk* ChunkFor(float pitch);

private:
    AudioClip() = default;
    friend class Audio;
    void FreeChunks();
    std::string name_;
    float length_ = 0;
    // The decoded file as SDL loaded it.
    std::vector<unsigned char> wav_;
    int wavFreq_ = 0, wavChannels_ = 0;
    unsigned short wavFormat_ = 0;
    // Device-format copies by pitch in hundredths; each buffer owns its chunk's samples.
    struct Pitched {
        std::vector<unsigned char> samples;
        Mix_Chunk* chunk = nullptr;
    };
    std::map<int, Pitched> pitched_;
};

// Plays clips on the object: Play restarts the source's own clip, PlayOneShot layers a clip
// over whatever is playing. Volume is 0..1; pitch scales speed and tone together.
class AudioSource : public ComponentT<AudioSource> {
public:
    std::shared_ptr<AudioClip> clip;
    float volume = 1;
    float pitch = 1;

    AudioSource() = default;
    // A copy plays nothing yet: the original's channel stays the original's.
    AudioSource(const AudioSource& o) : ComponentT(o), clip(o.clip), volume(o.volume), pitch(o.pitch) {}

    void Play();
    void Stop();
    bool isPlaying() const;
    void PlayOneShot(const std::shared_ptr<AudioClip>& clip, float volumeScale = 1);

    void OnDestroy() override { Stop(); }
    void ReadFields(FieldReader& reader) override;  // "clip" (name), "volume", "pitch"
    std::string TypeName() const override { return "AudioSource"; }

private:
    int channel_ = -1;
    Mix_Chunk* chunk_ = nullptr;  // what channel_ was started with (channels are reused)
};

// The audio device (SDL_mixer, loaded with the device) and the record of every play. Without an open device
// the sounds are silent but still recorded, so tests can assert what would have been heard.
class Audio {
public:
    struct Play {
        std::string clip;
        float volume;  // after the source volume, the one-shot scale and the master volume
        float pitch;
        bool oneShot;
        bool operator==(const Play&) const = default;
    };
    static inline float masterVolume = 1;  // 0..1 over every sound

    // Opens the mixer (SDL_AUDIODRIVER=dummy works); false and a warning when it cannot.
    static bool OpenDevice();
    // Asks for the mixer without waiting for it, so that the first frame of the game waits for
    // neither the mixer's libraries nor the sound server: it opens at OpenRequestedDevice (the
    // back end calls it once the first frame is shown) or with the first sound, whichever
    // comes first. CloseDevice calls the request off.
    static void RequestDevice();
    static void OpenRequestedDevice();
    static void CloseDevice();
    static bool DeviceOpen();

    static const std::vector<Play>& PlayLog();  // the most recent plays, oldest first
    static void ClearPlayLog();
    // Forgets loaded clips and warnings (tests).
    static void ClearCache();

    // Used by AudioSource: starts the chunk, returns the mixer channel or -1.
    static int Start(AudioClip* clip, float volume, float pitch, bool oneShot);
};

}  // namespace ml
