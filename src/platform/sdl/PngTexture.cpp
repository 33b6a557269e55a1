#include "platform/sdl/PngTexture.h"

#include <SDL.h>
#include <png.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ReadAhead.h"

namespace ml {
namespace {

// Sides beyond this are bad data, not an image of the game's.
constexpr png_uint_32 kMaxSide = 16384;
// The most pixel bytes one byte of a PNG file can hold: deflate packs at most about 1032 bytes
// into one, and a row's filter byte comes on top. An image claiming more than its file can
// hold is refused before its pixels are allocated (a file of a hundred bytes could otherwise
// ask for a gigabyte).
constexpr uint64_t kMaxBytesPerFileByte = 1100;

struct ReadState {
    std::string error;
    uint64_t fileBytes = 0;
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    static_cast<ReadState*>(png_get_error_ptr(png))->error = message ? message : "unknown error";
    png_longjmp(png, 1);
}

// libpng's warnings (an unusual colour profile, ...) say nothing about whether the picture reads.
void OnWarning(png_structp, png_const_charp) {}

// Sets the transforms for `info` and makes the surface the rows go into; `passes` is how often
// the rows are read (seven times for an interlaced image).
SDL_Surface* PrepareSurface(png_structp png, png_infop info, int& passes) {
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide) png_error(png, "image size out of range");
    const uint64_t rawBytes = uint64_t(png_get_rowbytes(png, info)) * h;
    const auto* state = static_cast<const ReadState*>(png_get_error_ptr(png));
    if (rawBytes > state->fileBytes * kMaxBytesPerFileByte)
        png_error(png, "image data too short for its size");
    const int colorType = png_get_color_type(png, info);
    const bool opaqueRgb = colorType == PNG_COLOR_TYPE_RGB && !png_get_valid(png, info, PNG_INFO_tRNS);
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);  // palette and low-bit grey to 8-bit channels, transparency to alpha
    png_set_gray_to_rgb(png);
    if (!opaqueRgb) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
    passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, int(w), int(h), opaqueRgb ? 24 : 32, opaqueRgb ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32);
    if (!surface) png_error(png, SDL_GetError());
    if (png_get_rowbytes(png, info) > size_t(surface->pitch)) {
        SDL_FreeSurface(surface);
        png_error(png, "unexpected row size");
    }
    return surface;
}

// Alone in its function with the setjmp that libpng's errors return to: nothing with a
// destructor lives between the two.
bool ReadRows(png_structp png, png_infop info, FILE* file, SDL_Surface*& surface) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_init_io(png, file);
    int passes = 1;
    surface = PrepareSurface(png, info, passes);
    auto* pixels = static_cast<png_bytep>(surface->pixels);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < surface->h; ++y)
            png_read_row(png, pixels + size_t(y) * size_t(surface->pitch), nullptr);
    png_read_end(png, nullptr);
    return true;
}

struct Decoded {
    SDL_Surface* surface = nullptr;
    std::string why;
};

// Images being read ahead, by file.
ReadAhead<Decoded>& Preloads() {
    static ReadAhead<Decoded> preloads;
    return preloads;
}

}  // namespace

SDL_Surface* LoadPngSurface(const std::string& file, std::string& why) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        why = std::strerror(errno);
        return nullptr;
    }
    ReadState state;
    struct stat st {};
    if (fstat(fileno(f), &st) == 0 && st.st_size > 0) state.fileBytes = uint64_t(st.st_size);
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    SDL_Surface* surface = nullptr;
    bool ok = png && info && ReadRows(png, info, f, surface);
    if (!png || !info) state.error = "out of memory";
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    if (!ok) {
        if (surface) SDL_FreeSurface(surface);
        why = state.error.empty() ? "not a PNG image" : state.error;
        return nullptr;
    }
    return surface;
}

SDL_Texture* LoadPngTexture(SDL_Renderer* renderer, const std::string& file, std::string& why) {
    SDL_Surface* surface = nullptr;
    if (std::optional<Decoded> decoded = Preloads().Take(file)) {
        surface = decoded->surface;
        why = decoded->why;
    } else {
        surface = LoadPngSurface(file, why);
    }
    if (!surface) return nullptr;
    SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, surface);
    if (!texture) why = SDL_GetError();
    SDL_FreeSurface(surface);
    return texture;
}

void PreloadPng(const std::vector<std::string>& files) {
    Preloads().Start(files, [](const std::string& file) {
        Decoded d;
        d.surface = LoadPngSurface(file, d.why);
        return d;
    });
}

void DropPreloadedPng() {
    for (const Decoded& d : Preloads().TakeAll())
        if (d.surface) SDL_FreeSurface(d.surface);
}

}  // namespace ml
