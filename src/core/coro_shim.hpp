#pragma once
// g++ ships <coroutine>; the browser build's libc++ 13 only has the experimental header.
// Everything else names tw::coro::... and never the std spelling.
#if __has_include(<coroutine>)
#include <coroutine>
namespace tw::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace tw::coro
#elif __has_include(<experimental/coroutine>)
#include <experimental/coroutine>
#if defined(__clang__)
// clang 14 warns at every coroutine that the experimental traits are going away; this
// header is exactly where that is handled.
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif
namespace tw::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace tw::coro
#else
#error "No coroutine support in this standard library"
#endif
