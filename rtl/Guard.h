#pragma once
// Where exceptions stop: every entry from the toolkit into our code runs
// through guard(), which hands a failure to the application's handler, so
// nothing unwinds through the toolkit's frames.

#include <exception>
#include <functional>

namespace rtl {

using ExceptionHandler = void (*)(std::exception_ptr);
void setExceptionHandler(ExceptionHandler h);
void handleException(std::exception_ptr e);

template <typename F>
void guard(F&& f) noexcept
{
    try {
        f();
    } catch (...) {
        handleException(std::current_exception());
    }
}

} // namespace rtl
