#pragma once

#include <dlfcn.h>

#include <string>

#include "platform/Log.h"

namespace ml {

// Loads a shared library for the rest of the run (libraries the game opens only when it first
// needs them); nullptr, with the warning "<what>: <the loader's reason>", when it cannot.
inline void* OpenLibrary(const char* file, const std::string& what) {
    void* handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        Log::Warning(what + ": " + (why ? why : "unknown reason"));
    }
    return handle;
}

// Points `out` at the library's function `name`; false when the library lacks it.
template <class F>
bool BindFunction(void* library, const char* name, F& out) {
    out = reinterpret_cast<F>(dlsym(library, name));
    return out != nullptr;
}

}  // namespace ml
