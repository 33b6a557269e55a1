#pragma once

#include <string>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace ml {

// Reads a PNG file into a new surface: RGB24 for an opaque colour image, RGBA32 for every other
// kind (alpha, grey, palette and transparency are expanded), 16-bit channels cut to 8. Gamma is
// left as stored. nullptr and the reason in `why` when the file cannot be read.
SDL_Surface* LoadPngSurface(const std::string& file, std::string& why);

// The image as a texture of `renderer`, made from that surface as SDL makes one from any. A file
// given to PreloadPng is taken from its worker instead of being read again.
SDL_Texture* LoadPngTexture(SDL_Renderer* renderer, const std::string& file, std::string& why);

// Starts reading the files into surfaces on a worker thread each, for images the first frame
// shows: their decoding then overlaps the start of the window and the building of the scene.
void PreloadPng(const std::vector<std::string>& files);
// Frees what was preloaded and never asked for (the back end's shutdown).
void DropPreloadedPng();

}  // namespace ml
