#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sdl/PngTexture.h"
#include "support/TempDataDir.h"

using namespace ml;

namespace {

// A small picture with every kind of pixel: opaque, see-through, half see-through, greys.
constexpr int kW = 7, kH = 5;

std::vector<uint8_t> Pattern(int channels, bool sixteenBit) {
    std::vector<uint8_t> px;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < channels; ++c) {
                int v = (x * 37 + y * 61 + c * 89) % 256;
                if (c == 3 && channels == 4) v = x == 0 ? 0 : (x == 1 ? 128 : 255);
                px.push_back(uint8_t(v));
                if (sixteenBit) px.push_back(uint8_t(255 - v));  // the low byte, cut off when read
            }
    return px;
}

// Writes a PNG with libpng's simple writer (grey, colour, alpha, 16-bit, colour maps).
void WritePng(const std::string& path, png_uint_32 format) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kW;
    image.height = kH;
    image.format = format;
    const bool linear = format & PNG_FORMAT_FLAG_LINEAR;
    const int channels = int(PNG_IMAGE_SAMPLE_CHANNELS(format));
    std::vector<uint8_t> px = Pattern(channels, linear);
    std::vector<uint8_t> colormap;
    if (format & PNG_FORMAT_FLAG_COLORMAP) {
        // Four colours (one see-through, one half) indexed by position.
        image.format = PNG_FORMAT_RGBA_COLORMAP;
        image.colormap_entries = 4;
        colormap = {255, 0, 0, 255, 0, 255, 0, 0, 0, 0, 255, 128, 9, 99, 199, 255};
        px.clear();
        for (int i = 0; i < kW * kH; ++i) px.push_back(uint8_t(i % 4));
    }
    ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, px.data(), 0,
                                        colormap.empty() ? nullptr : colormap.data()))
        << image.message;
}

// Every pixel of a surface as RGBA bytes.
std::vector<uint8_t> Rgba(SDL_Surface* s) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    std::vector<uint8_t> out;
    for (int y = 0; y < c->h; ++y) {
        auto* row = static_cast<uint8_t*>(c->pixels) + y * c->pitch;
        out.insert(out.end(), row, row + c->w * 4);
    }
    SDL_FreeSurface(c);
    return out;
}

}  // namespace

// The game reads its images as SDL_image did: the same pixels, and for colour without alpha an
// opaque surface, so textures come out as before.
TEST(PngTexture, ReadsEveryKindOfPngAsSdlImageDoes) {
    struct Case {
        const char* name;
        png_uint_32 format;
        bool opaque;
    } cases[] = {
        {"grey", PNG_FORMAT_GRAY, false},
        {"grey+alpha", PNG_FORMAT_GA, false},
        {"rgb", PNG_FORMAT_RGB, true},
        {"rgba", PNG_FORMAT_RGBA, false},
        {"rgba 16-bit", PNG_FORMAT_LINEAR_RGB_ALPHA, false},
        {"palette+alpha", PNG_FORMAT_RGBA_COLORMAP, false},
    };
    TempDataDir dir;
    for (const Case& c : cases) {
        const std::string path = (dir.Path() / (std::string(c.name) + ".png")).string();
        WritePng(path, c.format);
        SDL_Surface* expected = IMG_Load(path.c_str());
        ASSERT_NE(expected, nullptr) << c.name << ": " << IMG_GetError();
        std::string why;
        SDL_Surface* got = LoadPngSurface(path, why);
        ASSERT_NE(got, nullptr) << c.name << ": " << why;
        EXPECT_EQ(got->w, kW) << c.name;
        EXPECT_EQ(got->h, kH) << c.name;
        EXPECT_EQ(got->format->format, c.opaque ? SDL_PIXELFORMAT_RGB24 : SDL_PIXELFORMAT_RGBA32) << c.name;
        EXPECT_EQ(Rgba(got), Rgba(expected)) << c.name;
        SDL_FreeSurface(got);
        SDL_FreeSurface(expected);
    }
}

TEST(PngTexture, FilesThatAreNoPngSayWhy) {
    TempDataDir dir;
    const std::string good = (dir.Path() / "good.png").string();
    WritePng(good, PNG_FORMAT_RGBA);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "not an image at all"},
        {"cut short", bytes.substr(0, bytes.size() / 2)},
    };
    for (const Case& c : cases) {
        const std::string path = (dir.Path() / (std::string(c.name) + ".png")).string();
        std::ofstream(path, std::ios::binary) << c.bytes;
        std::string why;
        EXPECT_EQ(LoadPngSurface(path, why), nullptr) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
    std::string why;
    EXPECT_EQ(LoadPngSurface((dir.Path() / "missing.png").string(), why), nullptr);
    EXPECT_FALSE(why.empty());
}

// A preloaded image gives the texture a plain load gives, and so does a later load of the same
// file (the preload is used once); a failed preload keeps its reason; what is never asked for
// is freed.
TEST(PngTexture, PreloadedImagesMakeTheSameTextures) {
    TempDataDir dir;
    const std::string path = (dir.Path() / "pic.png").string();
    WritePng(path, PNG_FORMAT_RGBA);
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(renderer, nullptr) << SDL_GetError();
    auto pixelsOf = [&](SDL_Texture* t) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 0);
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, t, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        return Rgba(target);
    };
    std::string why;
    SDL_Texture* plain = LoadPngTexture(renderer, path, why);
    ASSERT_NE(plain, nullptr) << why;
    const std::vector<uint8_t> expected = pixelsOf(plain);

    const std::string broken = (dir.Path() / "broken.png").string();
    std::ofstream(broken) << "not a picture";
    PreloadPng({path, broken, (dir.Path() / "unused.png").string()});
    SDL_Texture* preloaded = LoadPngTexture(renderer, path, why);
    ASSERT_NE(preloaded, nullptr) << why;
    EXPECT_EQ(pixelsOf(preloaded), expected);
    SDL_Texture* again = LoadPngTexture(renderer, path, why);
    ASSERT_NE(again, nullptr) << why;
    EXPECT_EQ(pixelsOf(again), expected);
    why.clear();
    EXPECT_EQ(LoadPngTexture(renderer, broken, why), nullptr);  // the worker's reason comes along
    EXPECT_FALSE(why.empty());
    DropPreloadedPng();

    SDL_DestroyTexture(plain);
    SDL_DestroyTexture(preloaded);
    SDL_DestroyTexture(again);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
}

// A header can claim any size; a file too short to hold that many pixels is refused before a
// surface is made for them (found by fuzzing: 100 bytes asked for a gigabyte), while a real
// image whose rows pack tightly still reads.
TEST(PngTexture, ImageBiggerThanItsFileCouldHoldIsRefusedBeforeAllocating) {
    TempDataDir dir;
    auto chunk = [](std::string& out, const char* type, const std::string& data) {
        auto u32 = [&out](uint32_t v) {
            for (int i = 3; i >= 0; --i) out.push_back(char((v >> (8 * i)) & 0xFF));
        };
        u32(uint32_t(data.size()));
        const std::string body = std::string(type) + data;
        out += body;
        u32(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    };
    auto header = [](uint32_t w, uint32_t h) {
        std::string ihdr;
        for (uint32_t v : {w, h})
            for (int i = 3; i >= 0; --i) ihdr.push_back(char((v >> (8 * i)) & 0xFF));
        ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, not interlaced
        return ihdr;
    };
    std::string huge("\x89PNG\r\n\x1a\n", 8);
    chunk(huge, "IHDR", header(16384, 16384));
    chunk(huge, "IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8));
    chunk(huge, "IEND", "");
    const std::string path = dir.File("huge.png");
    std::ofstream(path, std::ios::binary) << huge;
    std::string why;
    EXPECT_EQ(LoadPngSurface(path, why), nullptr);
    EXPECT_EQ(why, "image data too short for its size");

    // One colour over 1000 x 1000 pixels deflates to a few kilobytes and still reads.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 1000;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> flat(size_t(1000) * 1000 * 4, 200);
    ASSERT_TRUE(png_image_write_to_file(&image, dir.File("flat.png").c_str(), 0, flat.data(), 0, nullptr));
    SDL_Surface* s = LoadPngSurface(dir.File("flat.png"), why);
    ASSERT_NE(s, nullptr) << why;
    EXPECT_EQ(s->w, 1000);
    SDL_FreeSurface(s);
}
