// Compares two PNG pictures pixel by pixel (screenshots of the same scene before and after a
// change to the drawing code). Prints how many pixels differ, the largest channel difference and
// the rectangle holding every difference; with --diff it also writes a picture that shows the
// differing pixels in red over a faded copy of the first picture.
//
// Exit status: 0 identical, 1 the pictures differ (size or pixels), 2 a file could not be read
// or the command line was not understood.

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kExitSame = 0;
constexpr int kExitDifferent = 1;
constexpr int kExitError = 2;

// The picture as 32-bit RGBA, or nullptr (with a message) when it cannot be read.
SDL_Surface* LoadRgba(const char* path) {
    SDL_Surface* loaded = IMG_Load(path);
    if (!loaded) {
        std::fprintf(stderr, "cannot read %s: %s\n", path, IMG_GetError());
        return nullptr;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) std::fprintf(stderr, "cannot convert %s: %s\n", path, SDL_GetError());
    return rgba;
}

const Uint8* Pixel(const SDL_Surface* s, int x, int y) {
    return static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
}

struct Difference {
    long long pixels = 0;
    int largest = 0;  // largest difference of one channel, 0..255
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

Difference Compare(const SDL_Surface* a, const SDL_Surface* b, SDL_Surface* diff) {
    Difference d;
    d.x0 = a->w, d.y0 = a->h;
    for (int y = 0; y < a->h; ++y) {
        for (int x = 0; x < a->w; ++x) {
            const Uint8* p = Pixel(a, x, y);
            const Uint8* q = Pixel(b, x, y);
            int worst = 0;
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(p[c]) - int(q[c])));
            if (diff) {
                Uint8* out = static_cast<Uint8*>(diff->pixels) + y * diff->pitch + x * 4;
                if (worst) {
                    out[0] = 255, out[1] = 0, out[2] = 0;
                } else {
                    for (int c = 0; c < 3; ++c) out[c] = Uint8(p[c] / 4 + 160);
                }
                out[3] = 255;
            }
            if (!worst) continue;
            ++d.pixels;
            d.largest = std::max(d.largest, worst);
            d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y);
            d.x1 = std::max(d.x1, x), d.y1 = std::max(d.y1, y);
        }
    }
    return d;
}

int Usage() {
    std::fprintf(stderr, "usage: marchlands-image-diff A.png B.png [--diff OUT.png]\n");
    return kExitError;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 5) return Usage();
    std::string diffPath;
    if (argc == 5) {
        if (std::string(argv[3]) != "--diff") return Usage();
        diffPath = argv[4];
    }
    SDL_Surface* a = LoadRgba(argv[1]);
    SDL_Surface* b = a ? LoadRgba(argv[2]) : nullptr;
    if (!a || !b) {
        SDL_FreeSurface(a);
        return kExitError;
    }
    int status = kExitSame;
    if (a->w != b->w || a->h != b->h) {
        std::printf("sizes differ: %dx%d and %dx%d\n", a->w, a->h, b->w, b->h);
        status = kExitDifferent;
    } else {
        SDL_Surface* diff = diffPath.empty()
                                ? nullptr
                                : SDL_CreateRGBSurfaceWithFormat(0, a->w, a->h, 32, SDL_PIXELFORMAT_RGBA32);
        Difference d = Compare(a, b, diff);
        if (d.pixels == 0) {
            std::printf("identical (%dx%d)\n", a->w, a->h);
        } else {
            std::printf("%lld of %lld pixels differ, by up to %d; within x %d..%d, y %d..%d\n", d.pixels,
                        (long long)a->w * a->h, d.largest, d.x0, d.x1, d.y0, d.y1);
            status = kExitDifferent;
        }
        if (diff && IMG_SavePNG(diff, diffPath.c_str()) != 0) {
            std::fprintf(stderr, "cannot write %s: %s\n", diffPath.c_str(), IMG_GetError());
            status = kExitError;
        }
        SDL_FreeSurface(diff);
    }
    SDL_FreeSurface(a);
    SDL_FreeSurface(b);
    return status;
}
