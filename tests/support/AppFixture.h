#pragma once

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "maps/MapManager.h"
#include "maps/MapTemplates.h"
#include "platform/Audio.h"
#include "platform/Camera.h"
#include "platform/Canvas.h"
#include "platform/Engine.h"
#include "platform/Graphic.h"
#include "platform/Screen.h"
#include "platform/Time.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/ui/Button.h"
#include "playerdata/MyPlayerPrefs.h"
#include "scenes/GameScenes.h"
#include "simulation/Tile.h"
#include "support/EngineFixture.h"
#include "support/OffscreenBackend.h"
#include "support/TempDataDir.h"

// The whole game on SDL's offscreen driver with a fresh data folder: tests push real SDL
// mouse events and step frames, as a player's machine would run them.
class AppTest : public EngineTest {
protected:
    static constexpr int W = 1280, H = 720;

    void SetUp() override {
        EngineTest::SetUp();
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        data_ = std::make_unique<TempDataDir>();
        MyPlayerPrefs::instance = nullptr;
        auto backend = OffscreenBackend(W, H, /*audio=*/true);
        if (!backend) GTEST_SKIP() << "the offscreen video driver cannot start";
        sdl_ = backend.get();
        ml::Engine::Get().SetBackend(std::move(backend));
        MapTemplates::UseFolder("Templates");
        GameScenes::RegisterAll();
    }
    void TearDown() override {
        ml::Engine::Get().Reset();
        ml::Audio::masterVolume = 1;  // a test that switched sound off leaves it on for the next
        MyPlayerPrefs::instance = nullptr;
        ml::Screen::SetSize(1280, 720);
        data_.reset();
        EngineTest::TearDown();
    }

    void Frames(int n) { Step(n); }
    // Frames until `done` holds, a little apart in wall time, as network replies and child
    // processes need it; whether it held within `limit` frames.
    template <class F>
    bool FramesUntil(F done, int limit = 600) {
        for (int i = 0; i < limit && !done(); ++i) {
            Frames(1);
            usleep(2000);
        }
        return done();
    }

    // Screen points have their origin at the bottom left; SDL windows at the top left.
    void Push(Uint32 type, ml::Vector2 screen) {
        SDL_Event e{};
        int x = static_cast<int>(screen.x),
            y = static_cast<int>(static_cast<float>(ml::Screen::height) - screen.y);
        if (type == SDL_MOUSEMOTION) {
            e.motion.type = type;
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = down_ ? SDL_BUTTON_LMASK : 0;
        } else {
            e.button.type = type;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
            e.button.x = x;
            e.button.y = y;
            down_ = type == SDL_MOUSEBUTTONDOWN;
        }
        SDL_PushEvent(&e);
    }
    void PressAt(ml::Vector2 p) {
        Push(SDL_MOUSEMOTION, p);
        Push(SDL_MOUSEBUTTONDOWN, p);
        Frames(1);
    }
    void MoveTo(ml::Vector2 p) {
        Push(SDL_MOUSEMOTION, p);
        Frames(1);
    }
    void ReleaseAt(ml::Vector2 p) {
        Push(SDL_MOUSEMOTION, p);
        Push(SDL_MOUSEBUTTONUP, p);
        Frames(1);
    }
    // Press, drag in a few steps, release.
    void Drag(ml::Vector2 from, ml::Vector2 to, int steps = 6) {
        PressAt(from);
        for (int i = 1; i <= steps; ++i) MoveTo(from + (to - from) * (static_cast<float>(i) / steps));
        ReleaseAt(to);
    }
    // Mouse wheel notches over a screen point (positive: away from the player, zooming in).
    void Wheel(ml::Vector2 p, float notches) {
        Push(SDL_MOUSEMOTION, p);
        SDL_Event e{};
        e.wheel.type = SDL_MOUSEWHEEL;
        e.wheel.y = static_cast<Sint32>(notches);
        e.wheel.preciseY = notches;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
        Frames(1);
    }
    // Press or release of the right (3) or middle (2) button, as SDL numbers them.
    void OtherButton(Uint8 button, bool down, ml::Vector2 p) {
        SDL_Event e{};
        e.button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = static_cast<int>(p.x);
        e.button.y = static_cast<int>(static_cast<float>(ml::Screen::height) - p.y);
        SDL_PushEvent(&e);
    }
    void Click(ml::Vector2 p) {
        PressAt(p);
        ReleaseAt(p);
    }

    static ml::Vector2 ScreenOf(ml::Vector3 world) {
        return ml::Camera::main()->WorldToScreenPoint(world).XY();
    }
    static Tile* TileNamed(const std::string& name) {
        ml::GameObject* g = ml::GameObject::Find(name);
        return g ? g->GetComponent<Tile>() : nullptr;
    }
    static ml::Vector2 CentreOf(const ml::Component* c) {
        auto* rt = c->GetComponent<ml::RectTransform>();
        return rt ? rt->GetScreenRect().Center() : ml::Vector2{};
    }
    // The first active button whose caption (a label below it) reads `text`.
    static ml::Button* ButtonWithText(const std::string& text) {
        for (ml::GameObject* root : ml::Engine::Get().SceneRoots())
            for (ml::Button* b : root->GetComponentsInChildren<ml::Button>())
                for (ml::Label* l : b->gameObject()->GetComponentsInChildren<ml::Label>())
                    if (l->text == text) return b;
        return nullptr;
    }
    bool Screenshot(const std::string& name) {
        std::string path = std::string(MARCHLANDS_BINARY_DIR) + "/" + name;
        return ml::Engine::Get().GetBackend().SaveScreenshot(path);
    }

    ml::SdlBackend* sdl_ = nullptr;

private:
    std::unique_ptr<TempDataDir> data_;
    bool down_ = false;
};
