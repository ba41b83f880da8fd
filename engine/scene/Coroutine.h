#pragma once
// The standard coroutine names the engine uses. The web build's library (libc++ of clang 14) has
// them only under std::experimental, and its compiler looks them up there; elsewhere this is
// simply <coroutine>.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
