#pragma once

#include <cstdlib>
#include <memory>

#include "platform/sdl/SdlBackend.h"

// A hidden window on SDL's offscreen video driver (unless the environment names another), for
// tests that draw frames or read their pixels. Null when the driver cannot start.
inline std::unique_ptr<ml::SdlBackend> OffscreenBackend(int width, int height, bool audio = false) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ml::SdlBackendOptions options;
    options.width = width;
    options.height = height;
    options.hidden = true;
    options.audio = audio;
    return ml::SdlBackend::Create(options);
}
