#pragma once

// The headless platform (the replay checker, the map server) draws nothing and links no SDL
// library: in its build of Text.cpp these stand where SDL_ttf's and SDL's texture calls are. The
// font engine never starts (as when SDL_ttf cannot start), so every font lookup finds none and
// text is measured with the approximate metrics; nothing is ever drawn.

#include <cstdint>

using Uint32 = uint32_t;

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_RWops;
struct SDL_Surface {
    int w = 0, h = 0;
};
struct SDL_Color {
    uint8_t r, g, b, a;
};
struct TTF_Font;

enum { SDL_BLENDMODE_BLEND = 1, SDL_ScaleModeLinear = 1 };
enum { TTF_STYLE_BOLD = 1, TTF_DIRECTION_LTR = 4, TTF_DIRECTION_RTL = 5 };

inline int TTF_Init() {
    return -1;
}
inline void TTF_Quit() {}
inline const char* TTF_GetError() {
    return "the headless build has no font engine";
}
inline TTF_Font* TTF_OpenFontIndex(const char*, int, long) {
    return nullptr;
}
inline TTF_Font* TTF_OpenFontIndexRW(SDL_RWops*, int, int, long) {
    return nullptr;
}
inline void TTF_CloseFont(TTF_Font*) {}
inline int TTF_GlyphMetrics32(TTF_Font*, Uint32, int*, int*, int*, int*, int*) {
    return -1;
}
inline int TTF_GlyphIsProvided32(TTF_Font*, Uint32) {
    return 0;
}
inline void TTF_SetFontStyle(TTF_Font*, int) {}
inline int TTF_SetFontScriptName(TTF_Font*, const char*) {
    return -1;
}
inline int TTF_SetFontDirection(TTF_Font*, int) {
    return -1;
}
inline int TTF_SizeUTF8(TTF_Font*, const char*, int*, int*) {
    return -1;
}
inline int TTF_FontAscent(const TTF_Font*) {
    return 0;
}
inline int TTF_FontDescent(const TTF_Font*) {
    return 0;
}
inline SDL_Surface* TTF_RenderUTF8_Blended(TTF_Font*, const char*, SDL_Color) {
    return nullptr;
}
inline SDL_RWops* SDL_RWFromConstMem(const void*, int) {
    return nullptr;
}
inline SDL_Texture* SDL_CreateTextureFromSurface(SDL_Renderer*, SDL_Surface*) {
    return nullptr;
}
inline void SDL_FreeSurface(SDL_Surface*) {}
inline void SDL_DestroyTexture(SDL_Texture*) {}
inline int SDL_SetTextureBlendMode(SDL_Texture*, int) {
    return -1;
}
inline int SDL_SetTextureScaleMode(SDL_Texture*, int) {
    return -1;
}
