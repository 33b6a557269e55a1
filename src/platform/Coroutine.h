#pragma once

// The coroutine library types under one name: the standard header where the library has it,
// the older experimental one otherwise (the browser build's library), which the compiler accepts
// in C++20 mode as well.
#if __has_include(<coroutine>)
#include <coroutine>
namespace ml {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace ml
#else
#include <experimental/coroutine>
namespace ml {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace ml
#endif
