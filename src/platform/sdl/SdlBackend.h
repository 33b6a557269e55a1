#pragma once

#include <memory>
#include <string>

#include "platform/Backend.h"
#include "platform/Math.h"

struct SDL_Window;
struct SDL_Renderer;

namespace ml {

class SceneRenderer;

struct SdlBackendOptions {
    std::string title;  // empty: the application name of the platform configuration
    int width = 1280;   // window size in screen coordinates
    int height = 720;
    bool hidden = false;  // no visible window (screenshots, tests)
    bool resizable = true;
    bool audio = true;  // open the mixer (after the first frame); without it sounds go to the silent back end
};

// The real back end: an SDL window with an SDL_Renderer, the event pump feeding Input, the
// scene renderer, SDL_mixer audio and the system services (clipboard, URLs, locale). Works on
// SDL's offscreen video driver (SDL_VIDEODRIVER=offscreen) with the software renderer.
class SdlBackend : public Backend {
public:
    // nullptr (and a warning) when SDL cannot give a window and renderer.
    static std::unique_ptr<SdlBackend> Create(const SdlBackendOptions& options = {});
    ~SdlBackend() override;

    void PollEvents() override;
    void Render() override;
    bool QuitRequested() const override { return quit_; }
    double Now() const override;
    void SleepFor(double seconds) override;
    // Draws the current scene again and saves it, so it works whether or not a frame was shown.
    bool SaveScreenshot(const std::string& path) override;
    bool IsHeadless() const override { return false; }
    void SetFullscreen(bool on) override;
    bool IsFullscreen() const override;
    void SetWindowSize(int width, int height) override;
    void GetWindowSize(int& width, int& height) const override;

    SDL_Window* Window() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    SceneRenderer& Scene() const { return *scene_; }

private:
    SdlBackend() = default;
    void UpdateScreenSize();
    // Window coordinates (top left) -> screen pixels (bottom left).
    Vector2 WindowToScreen(float x, float y) const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;
    bool quit_ = false;
    bool audio_ = false;
    bool firstFrameShown_ = false;  // the requested sound device opens after it
    long long fingerId_ = -1;       // the touch that drives the primary pointer
    bool fingerActive_ = false;
    bool twoFingerPan_ = false;     // two fingers down: their centre drags the view
    Vector2 fingerPosition_{0, 0};  // where that touch last was
};

}  // namespace ml
