#include "platform/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <unordered_map>

#include "platform/ComponentRegistry.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/SharedLibrary.h"

namespace ml {
namespace {

constexpr size_t kPlayLogLimit = 1024;

// SDL_mixer is opened with the device instead of with the program: with its decoders (MIDI
// synthesis, trackers, FLAC, MP3, Opus, Vorbis) and their sound servers it brings some thirty
// libraries whose loading would slow every start, though the game plays only its WAV clips.
struct MixerLibrary {
    bool ok = false;
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_PlayChannel) PlayChannel = nullptr;
    decltype(&Mix_Volume) Volume = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    decltype(&Mix_GetChunk) GetChunk = nullptr;
};

MixerLibrary OpenMixer() {
    MixerLibrary m;
#ifdef __EMSCRIPTEN__
    // The browser build links SDL_mixer in: there is no library to open.
    m = {true,
         &Mix_OpenAudio,
         &Mix_CloseAudio,
         &Mix_QuerySpec,
         &Mix_AllocateChannels,
         &Mix_QuickLoad_RAW,
         &Mix_FreeChunk,
         &Mix_PlayChannel,
         &Mix_Volume,
         &Mix_HaltChannel,
         &Mix_Playing,
         &Mix_GetChunk};
    return m;
#endif
    void* h = OpenLibrary("libSDL2_mixer-2.0.so.0", "no sound: cannot load SDL_mixer");
    if (!h) return m;
    m.ok = BindFunction(h, "Mix_OpenAudio", m.OpenAudio) && BindFunction(h, "Mix_CloseAudio", m.CloseAudio) &&
           BindFunction(h, "Mix_QuerySpec", m.QuerySpec) &&
           BindFunction(h, "Mix_AllocateChannels", m.AllocateChannels) &&
           BindFunction(h, "Mix_QuickLoad_RAW", m.QuickLoad_RAW) &&
           BindFunction(h, "Mix_FreeChunk", m.FreeChunk) &&
           BindFunction(h, "Mix_PlayChannel", m.PlayChannel) && BindFunction(h, "Mix_Volume", m.Volume) &&
           BindFunction(h, "Mix_HaltChannel", m.HaltChannel) && BindFunction(h, "Mix_Playing", m.Playing) &&
           BindFunction(h, "Mix_GetChunk", m.GetChunk);
    if (!m.ok) Log::Warning("no sound: the SDL_mixer found lacks functions the game uses");
    return m;  // the library stays loaded for the run
}

// nullptr when SDL_mixer cannot be used; loaded on the first call.
const MixerLibrary* Mixer() {
    static const MixerLibrary library = OpenMixer();
    return library.ok ? &library : nullptr;
}

struct AudioState {
    bool open = false;
    bool requested = false;  // the device is wanted but not tried yet (RequestDevice)
    int freq = 0, channels = 0;
    Uint16 format = 0;
    std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips;
    std::set<std::string> missing;  // names already warned about
    std::vector<Audio::Play> log;
};

AudioState& S() {
    static AudioState s;
    return s;
}

std::string ResourcePath(const std::string& name) {
    return name.rfind("Sounds/", 0) == 0 ? name : "Sounds/" + name;
}

#ifndef MARCHLANDS_HEADLESS  // the device side, which the headless build has not
// Linear resampling of interleaved 16-bit frames so that the sound plays `pitch` times faster.
std::vector<unsigned char> Resample16(const std::vector<unsigned char>& in, int channels, float pitch) {
    const auto* src = reinterpret_cast<const Sint16*>(in.data());
    size_t frames = in.size() / (2 * size_t(channels));
    size_t outFrames = std::max<size_t>(1, size_t(double(frames) / pitch));
    std::vector<unsigned char> out(outFrames * 2 * size_t(channels));
    auto* dst = reinterpret_cast<Sint16*>(out.data());
    for (size_t f = 0; f < outFrames; ++f) {
        double pos = double(f) * pitch;
        size_t i = std::min(frames - 1, size_t(pos));
        size_t j = std::min(frames - 1, i + 1);
        double t = pos - double(i);
        for (int c = 0; c < channels; ++c) {
            double v = src[i * channels + c] * (1 - t) + src[j * channels + c] * t;
            dst[f * channels + c] = Sint16(std::clamp(v, -32768.0, 32767.0));
        }
    }
    return out;
}

// Sound libraries without a device (ALSA on a machine with no card, sound servers that are
// not running) print their own lines to standard error while SDL tries them. Those lines are
// kept from the console for the length of one call; `Text()` gives them back.
class QuietStderr {
public:
    QuietStderr() {
        std::fflush(stderr);
        file_ = std::tmpfile();
        saved_ = file_ ? dup(STDERR_FILENO) : -1;
        if (saved_ >= 0) dup2(fileno(file_), STDERR_FILENO);
    }
    ~QuietStderr() { Restore(); }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

    // Ends the capture and returns what was written meanwhile.
    std::string Text() {
        Restore();
        std::string out;
        if (!file_) return out;
        std::rewind(file_);
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) out.append(buf, n);
        std::fclose(file_);
        file_ = nullptr;
        return out;
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        dup2(saved_, STDERR_FILENO);
        close(saved_);
        saved_ = -1;
    }
    FILE* file_ = nullptr;
    int saved_ = -1;
};

// The captured lines go to the log as information (shown with the verbose switch).
void LogQuietLines(const std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) Log::Info("audio: " + text.substr(start, end - start));
        start = end + 1;
    }
}
#endif

}  // namespace

// ---------------------------------------------------------------- clips

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& name) {
    AudioState& s = S();
    std::string path = ResourcePath(name);
    if (auto it = s.clips.find(path); it != s.clips.end()) return it->second;
    if (s.missing.count(path)) return nullptr;
    auto fail = [&](const std::string& why) -> std::shared_ptr<AudioClip> {
        s.missing.insert(path);
        Log::Warning("sound " + path + ": " + why);
        return nullptr;
    };
    auto file = Resources::Find(path);
    if (!file) return fail("not found");
#ifdef MARCHLANDS_HEADLESS
    // Nothing plays without a sound device: the clip is its name only.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = name.rfind("Sounds/", 0) == 0 ? name.substr(7) : name;
#else
    SDL_AudioSpec wav;
    Uint8* buf = nullptr;
    Uint32 len = 0;
    if (!SDL_LoadWAV(file->c_str(), &wav, &buf, &len))
        return fail(std::string("cannot read: ") + SDL_GetError());
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->name_ = name.rfind("Sounds/", 0) == 0 ? name.substr(7) : name;
    clip->wav_.assign(buf, buf + len);
    SDL_FreeWAV(buf);
    clip->wavFreq_ = wav.freq;
    clip->wavChannels_ = wav.channels;
    clip->wavFormat_ = wav.format;
    int frameBytes = int(SDL_AUDIO_BITSIZE(wav.format) / 8) * wav.channels;
    clip->length_ = frameBytes > 0 && wav.freq > 0 ? float(len) / float(frameBytes) / float(wav.freq) : 0;
#endif
    s.clips[path] = clip;
    return clip;
}

AudioClip::~AudioClip() {
    FreeChunks();
}

void AudioClip::FreeChunks() {
    for (auto& [k, p] : pitched_)
        if (p.chunk) Mixer()->FreeChunk(p.chunk);
    pitched_.clear();
}

Mix_Chunk* AudioClip::ChunkFor(float pitch) {
    AudioState& s = S();
    if (!s.open) return nullptr;
    int key = std::clamp(int(std::lround(pitch * 100)), 10, 400);
    if (auto it = pitched_.find(key); it != pitched_.end()) return it->second.chunk;
#ifdef MARCHLANDS_HEADLESS
    return nullptr;
#else
    Pitched p;
    // Convert the file to the device's format, then resample for the pitch.
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wavFormat_, Uint8(wavChannels_), wavFreq_, s.format, Uint8(s.channels),
                          s.freq) < 0) {
        Log::Warning("sound " + name_ + ": cannot convert: " + SDL_GetError());
        pitched_[key] = {};
        return nullptr;
    }
    std::vector<unsigned char> work(wav_.size() * size_t(std::max(1, cvt.len_mult)));
    std::memcpy(work.data(), wav_.data(), wav_.size());
    cvt.buf = work.data();
    cvt.len = int(wav_.size());
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        pitched_[key] = {};
        return nullptr;
    }
    work.resize(size_t(cvt.needed ? cvt.len_cvt : cvt.len));
    if (key != 100 && SDL_AUDIO_BITSIZE(s.format) == 16)
        work = Resample16(work, s.channels, float(key) / 100.f);
    p.samples = std::move(work);
    p.chunk = Mixer()->QuickLoad_RAW(p.samples.data(), Uint32(p.samples.size()));
    return (pitched_[key] = std::move(p)).chunk;
#endif
}

// ---------------------------------------------------------------- device and log

bool Audio::OpenDevice() {
    AudioState& s = S();
    if (s.open) return true;
    s.requested = false;
    // Without a working device the game plays silently; one warning says so.
#ifdef MARCHLANDS_HEADLESS
    return false;  // the headless build has no sound device
#else
    if (!Mixer()) return false;
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::string why = SDL_GetError();
        LogQuietLines(quiet.Text());
        Log::Warning("no sound device, playing without sound (" + why + ")");
        return false;
    }
    if (Mixer()->OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::string why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        LogQuietLines(quiet.Text());
        Log::Warning("no sound device, playing without sound (" + why + ")");
        return false;
    }
    LogQuietLines(quiet.Text());
    Mixer()->QuerySpec(&s.freq, &s.format, &s.channels);
    Mixer()->AllocateChannels(32);
    s.open = true;
    return true;
#endif
}

void Audio::RequestDevice() {
    AudioState& s = S();
    if (!s.open) s.requested = true;
}

void Audio::OpenRequestedDevice() {
    if (S().requested) OpenDevice();
}

void Audio::CloseDevice() {
    AudioState& s = S();
    s.requested = false;
    if (!s.open) return;
    Mixer()->HaltChannel(-1);
    for (auto& [k, clip] : s.clips) clip->FreeChunks();
    Mixer()->CloseAudio();
#ifndef MARCHLANDS_HEADLESS
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
#endif
    s.open = false;
}

bool Audio::DeviceOpen() {
    return S().open;
}

const std::vector<Audio::Play>& Audio::PlayLog() {
    return S().log;
}
void Audio::ClearPlayLog() {
    S().log.clear();
}

void Audio::ClearCache() {
    AudioState& s = S();
    if (s.open) Mixer()->HaltChannel(-1);
    s.clips.clear();
    s.missing.clear();
}

int Audio::Start(AudioClip* clip, float volume, float pitch, bool oneShot) {
    AudioState& s = S();
    // The steps of a jump through a replay are not drawn, nor heard: hundreds of them in a
    // frame would play all their sounds at once.
    if (!clip || !Engine::Get().StepShown()) return -1;
    volume = std::clamp(volume * masterVolume, 0.f, 1.f);
    if (!std::isfinite(pitch) || pitch <= 0) pitch = 1;
    if (s.log.size() >= kPlayLogLimit) s.log.erase(s.log.begin(), s.log.begin() + kPlayLogLimit / 2);
    s.log.push_back({clip->name(), volume, pitch, oneShot});
    OpenRequestedDevice();
    Mix_Chunk* chunk = clip->ChunkFor(pitch);
    if (!chunk) return -1;
    int channel = Mixer()->PlayChannel(-1, chunk, 0);
    if (channel >= 0) Mixer()->Volume(channel, int(std::lround(volume * MIX_MAX_VOLUME)));
    return channel;
}

// ---------------------------------------------------------------- source

void AudioSource::Play() {
    Stop();
    channel_ = Audio::Start(clip.get(), volume, pitch, false);
    chunk_ = channel_ >= 0 ? Mixer()->GetChunk(channel_) : nullptr;
}

void AudioSource::Stop() {
    if (isPlaying()) Mixer()->HaltChannel(channel_);
    channel_ = -1;
    chunk_ = nullptr;
}

bool AudioSource::isPlaying() const {
    return channel_ >= 0 && Audio::DeviceOpen() && Mixer()->Playing(channel_) &&
           Mixer()->GetChunk(channel_) == chunk_;
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
    Audio::Start(oneShot.get(), volume * volumeScale, pitch, true);
}

void AudioSource::ReadFields(FieldReader& reader) {
    std::string name;
    reader.Read("clip", name);
    if (!name.empty()) clip = AudioClip::Load(name);
    reader.Read("volume", volume);
    reader.Read("pitch", pitch);
}

}  // namespace ml
