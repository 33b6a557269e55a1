#include "platform/sdl/SdlBackend.h"

#include <SDL.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "platform/Audio.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/PlatformConfig.h"
#include "platform/Renderer.h"
#include "platform/Screen.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "platform/sdl/PngTexture.h"

namespace ml {
namespace {

class SdlServices : public System::Services {
public:
    bool GetClipboard(std::string& out) override {
        if (!SDL_HasClipboardText()) return false;
        char* text = SDL_GetClipboardText();
        if (!text) return false;
        out = text;
        SDL_free(text);
        return true;
    }
    bool SetClipboard(const std::string& text) override { return SDL_SetClipboardText(text.c_str()) == 0; }
    bool OpenURL(const std::string& url) override {
        if (SDL_OpenURL(url.c_str()) == 0) return true;
        Log::Warning("cannot open URL " + url + ": " + SDL_GetError());
        return false;
    }
    std::string PreferredLanguage() override {
        SDL_Locale* locales = SDL_GetPreferredLocales();
        if (!locales) return {};
        std::string out;
        if (locales[0].language) {
            out = locales[0].language;
            if (locales[0].country) out += std::string("-") + locales[0].country;
        }
        SDL_free(locales);
        return out;
    }
};

std::optional<Key> MapKey(SDL_Keycode k, Uint16 mod) {
    if (mod & KMOD_CTRL) {
        if (k == SDLK_z) return (mod & KMOD_SHIFT) ? Key::Redo : Key::Undo;
        if (k == SDLK_y) return Key::Redo;
        if (k == SDLK_a) return Key::SelectAll;
        if (k == SDLK_c) return Key::Copy;
        if (k == SDLK_v) return Key::Paste;
        if (k == SDLK_x) return Key::Cut;
    }
    switch (k) {
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_DELETE:
            return Key::Delete;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Enter;
        case SDLK_ESCAPE:
        case SDLK_AC_BACK:
            return Key::Escape;  // the phone's back button
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_HOME:
            return Key::Home;
        case SDLK_END:
            return Key::End;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_F11:
            return Key::F11;
        case SDLK_1:
        case SDLK_KP_1:
            return Key::Digit1;
        case SDLK_2:
        case SDLK_KP_2:
            return Key::Digit2;
        case SDLK_3:
        case SDLK_KP_3:
            return Key::Digit3;
        case SDLK_4:
        case SDLK_KP_4:
            return Key::Digit4;
        default:
            return std::nullopt;
    }
}

// True when an OpenGL renderer is drawn by the CPU (Mesa's llvmpipe and softpipe, or the like
// on a machine without a GPU driver): SDL's own software renderer draws the game's frames two to
// three times faster there.
bool DrawnByCpu(SDL_Renderer* renderer) {
#ifdef __EMSCRIPTEN__
    (void)renderer;
    return false;
#else
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString || !SDL_GL_GetCurrentContext()) return false;
    constexpr unsigned int kGlRenderer = 0x1F01;
    const auto* name = reinterpret_cast<const char*>(getString(kGlRenderer));
    if (!name) return false;
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
        if (std::strstr(name, cpu)) return true;
    return false;
#endif
}

// The accelerated renderer where there is a GPU, else SDL's software one. Asking for a renderer
// by name (SDL_RENDER_DRIVER) is obeyed as it is.
SDL_Renderer* CreateRenderer(SDL_Window* window) {
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreen = driver && std::strcmp(driver, "offscreen") == 0;
    const char* asked = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool askedSoftware = asked && SDL_strcasecmp(asked, "software") == 0;
    SDL_Renderer* renderer = nullptr;
    if (!offscreen && !askedSoftware) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
        if (renderer && !(asked && *asked) && DrawnByCpu(renderer)) {
            Log::Info("OpenGL is drawn by the CPU here: drawing with the software renderer");
            SDL_DestroyRenderer(renderer);
            renderer = nullptr;
        }
        if (renderer) return renderer;
    }
    // The software renderer shows its picture through the window's framebuffer, which SDL would
    // put on an OpenGL texture wherever OpenGL answers. Without a GPU that costs ten times the
    // plain shared-memory copy (about 5 against 0.5 ms a frame at 1920x1080), and on the offscreen
    // driver it brings up an emulated GPU for nothing. SDL_FRAMEBUFFER_ACCELERATION, when set in
    // the environment, still wins.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

}  // namespace

std::unique_ptr<SdlBackend> SdlBackend::Create(const SdlBackendOptions& options) {
    // Touches drive the pointer themselves; SDL's synthetic mouse events would double them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    Text::PrepareFonts();  // while SDL opens the window
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
        Log::Warning(std::string("cannot start SDL video: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlBackend> b(new SdlBackend());
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    const std::string& title =
        options.title.empty() ? Platform::Config().identity.applicationName : options.title;
    b->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!b->window_) {
        Log::Warning(std::string("cannot open a window: ") + SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
        return nullptr;
    }
    b->renderer_ = CreateRenderer(b->window_);
    if (!b->renderer_) {
        Log::Warning(std::string("cannot create a renderer: ") + SDL_GetError());
        return nullptr;  // the destructor closes the window
    }
    b->scene_ = std::make_unique<SceneRenderer>(b->renderer_);
    if (options.audio) Audio::RequestDevice();  // opened once the first frame is shown
    b->audio_ = options.audio;
    System::SetServices(std::make_unique<SdlServices>());
    SDL_StartTextInput();
    b->UpdateScreenSize();
    return b;
}

SdlBackend::~SdlBackend() {
    scene_.reset();  // its textures belong to the renderer
    DropPreloadedPng();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) {
        SDL_DestroyWindow(window_);
        System::SetServices(nullptr);
        if (audio_) Audio::CloseDevice();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER);
    }
}

void SdlBackend::UpdateScreenSize() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return;
    // SDL 2.26 reports no notch or rounded-corner insets, so the safe area is the whole screen.
    if (w != Screen::width || h != Screen::height) Screen::SetSize(w, h);
}

Vector2 SdlBackend::WindowToScreen(float x, float y) const {
    int ww = 1, wh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    float sx = float(Screen::width) / float(std::max(1, ww)),
          sy = float(Screen::height) / float(std::max(1, wh));
    return {x * sx, float(Screen::height) - y * sy};
}

void SdlBackend::PollEvents() {
    if (firstFrameShown_ && audio_) Audio::OpenRequestedDevice();  // the frame after the first
    UpdateScreenSize();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateScreenSize();
                // Another program may have copied something while the window was away.
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) System::NoteClipboardMayHaveChanged();
                break;
            case SDL_CLIPBOARDUPDATE:
                System::NoteClipboardMayHaveChanged();
                break;
            case SDL_RENDER_TARGETS_RESET:  // the cached land's texture lost its pixels
                scene_->InvalidateLand();
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID)
                    Input::SimulatePointerMove(WindowToScreen(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                if (e.button.button == SDL_BUTTON_RIGHT || e.button.button == SDL_BUTTON_MIDDLE) {
                    Input::SimulatePointerMove(WindowToScreen(float(e.button.x), float(e.button.y)));
                    Input::SimulateButton(e.button.button == SDL_BUTTON_RIGHT ? 1 : 2,
                                          e.type == SDL_MOUSEBUTTONDOWN);
                    break;
                }
                if (e.button.button != SDL_BUTTON_LEFT) break;
                if (e.type == SDL_MOUSEBUTTONDOWN)
                    Input::SimulatePointerDown(WindowToScreen(float(e.button.x), float(e.button.y)));
                else
                    Input::SimulatePointerUp(WindowToScreen(float(e.button.x), float(e.button.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger positions are fractions of the window.
                Vector2 p{e.tfinger.x * float(Screen::width), float(Screen::height) * (1 - e.tfinger.y)};
                if (e.type == SDL_FINGERDOWN && !fingerActive_) {
                    fingerActive_ = true;
                    fingerId_ = e.tfinger.fingerId;
                    fingerPosition_ = p;
                    Input::SimulatePointerDown(p);
                } else if (e.type == SDL_FINGERDOWN && e.tfinger.fingerId != fingerId_) {
                    // A second finger: a pinch, so the first one's press is called off. The two
                    // fingers' centre drags the view as the right button does.
                    if (fingerActive_) {
                        fingerActive_ = false;
                        Input::SimulatePointerCancel(fingerPosition_);
                        twoFingerPan_ = true;
                        Input::SimulatePointerMove((fingerPosition_ + p) * 0.5f);
                        Input::SimulateButton(1, true);
                    }
                } else if (twoFingerPan_ && e.type == SDL_FINGERUP) {
                    twoFingerPan_ = false;
                    Input::SimulateButton(1, false);
                } else if (fingerActive_ && e.tfinger.fingerId == fingerId_) {
                    fingerPosition_ = p;
                    if (e.type == SDL_FINGERMOTION) {
                        Input::SimulatePointerMove(p);
                    } else if (e.type == SDL_FINGERUP) {
                        fingerActive_ = false;
                        Input::SimulatePointerUp(p);
                    }
                }
                break;
            }
            case SDL_MOUSEWHEEL:
                if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
                Input::SimulateWheel(e.wheel.preciseY *
                                     (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.f : 1.f));
                break;
            case SDL_MULTIGESTURE:
                // Two fingers: dDist is the change of their spread, as a fraction of the window.
                if (twoFingerPan_)
                    Input::SimulatePointerMove(
                        {e.mgesture.x * float(Screen::width), float(Screen::height) * (1 - e.mgesture.y)});
                if (e.mgesture.numFingers == 2 && e.mgesture.dDist != 0)
                    Input::SimulatePinch(e.mgesture.dDist, {e.mgesture.x * float(Screen::width),
                                                            float(Screen::height) * (1 - e.mgesture.y)});
                break;
            case SDL_KEYDOWN:
                if (auto k = MapKey(e.key.keysym.sym, e.key.keysym.mod)) {
                    // Held toggles (pause, full screen, back) act once, not at the repeat rate.
                    bool toggle = *k == Key::Space || *k == Key::F11 || *k == Key::Escape;
                    if (!(e.key.repeat && toggle)) Input::SimulateKey(*k);
                }
                break;
            case SDL_KEYUP:
                if (auto k = MapKey(e.key.keysym.sym, e.key.keysym.mod)) Input::SimulateKeyUp(*k);
                break;
            case SDL_TEXTINPUT:
                Input::SimulateText(e.text.text);
                break;
            default:
                break;
        }
    }
}

void SdlBackend::SetFullscreen(bool on) {
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(std::string("cannot change full screen: ") + SDL_GetError());
    UpdateScreenSize();
}

bool SdlBackend::IsFullscreen() const {
    return (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

void SdlBackend::SetWindowSize(int width, int height) {
    if (width <= 0 || height <= 0) return;
    SDL_SetWindowSize(window_, width, height);
    UpdateScreenSize();
}

void SdlBackend::GetWindowSize(int& width, int& height) const {
    SDL_GetWindowSize(window_, &width, &height);
}

void SdlBackend::Render() {
    scene_->DrawFrame();
    SDL_RenderPresent(renderer_);
    firstFrameShown_ = true;
}

double SdlBackend::Now() const {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

void SdlBackend::SleepFor(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

namespace {

// Rows read from the renderer at a time: a screenshot never holds a second copy of a whole frame.
constexpr int kScreenshotBandRows = 64;

// The PNG's rows, read band by band. Alone in its function with the setjmp that libpng's errors
// return to: nothing with a destructor lives between the two.
bool WritePngRows(png_structp png, png_infop info, FILE* file, SDL_Renderer* renderer, int w, int h,
                  unsigned char* band, std::string& why) {
    if (setjmp(png_jmpbuf(png))) {
        why = "the PNG could not be written";
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t pitch = size_t(w) * 4;
    for (int y = 0; y < h; y += kScreenshotBandRows) {
        const int rows = std::min(kScreenshotBandRows, h - y);
        const SDL_Rect rect{0, y, w, rows};
        if (SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_RGBA32, band, int(pitch)) != 0) {
            why = SDL_GetError();
            return false;
        }
        for (int i = 0; i < rows; ++i) png_write_row(png, band + size_t(i) * pitch);
    }
    png_write_end(png, nullptr);
    return true;
}

bool WritePng(SDL_Renderer* renderer, int w, int h, const std::string& path, std::string& why) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        why = std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<unsigned char> band(size_t(w) * 4 * kScreenshotBandRows);
    bool ok = png && info && WritePngRows(png, info, file, renderer, w, h, band.data(), why);
    if (!png || !info) why = "out of memory";
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0 && ok) {
        why = std::strerror(errno);
        ok = false;
    }
    return ok;
}

}  // namespace

bool SdlBackend::SaveScreenshot(const std::string& path) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    scene_->DrawFrame();
    std::string why;
    const bool ok = WritePng(renderer_, w, h, path, why);
    if (!ok) Log::Warning("cannot save screenshot " + path + ": " + why);
    return ok;
}

}  // namespace ml
