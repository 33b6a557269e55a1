// The game's PNG reader on any file: an image comes out whole (a sane size, pixels to its last
// row) or not at all, with a reason.

#include <SDL.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "fuzz/FuzzTargets.h"
#include "platform/sdl/PngTexture.h"

std::string FuzzPng(std::string_view bytes) {
    static const std::string file = [] {
        char pattern[] = "/tmp/marchlands-fuzz-png-XXXXXX";
        return std::string(mkdtemp(pattern)) + "/image.png";
    }();
    static SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    static SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), std::streamsize(bytes.size()));
    std::string why;
    SDL_Surface* surface = ml::LoadPngSurface(file, why);
    if (!surface) return why.empty() ? "a refused image gives no reason" : "";
    std::string broken;
    if (surface->w <= 0 || surface->h <= 0 || !surface->pixels) {
        broken = "an image without pixels";
    } else {
        // Reads the whole last row, so AddressSanitizer sees a buffer cut short.
        const auto* last =
            static_cast<const Uint8*>(surface->pixels) + size_t(surface->h - 1) * size_t(surface->pitch);
        const int rowBytes = surface->w * surface->format->BytesPerPixel;
        uint64_t sum = 0;
        for (int i = 0; i < rowBytes; ++i) sum += last[i];
        if (sum > uint64_t(rowBytes) * 255) broken = "a row holds more than its pixels";
    }
    SDL_FreeSurface(surface);
    if (renderer && broken.empty())
        if (SDL_Texture* texture = ml::LoadPngTexture(renderer, file, why)) SDL_DestroyTexture(texture);
    return broken;
}
