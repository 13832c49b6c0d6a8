/*
 * Keeps the one process-wide handler for caught exceptions and writes a line to stderr while none
 * is set.
 */
#include "rtl/Guard.h"

#include <cstdio>

namespace rtl {

namespace {
ExceptionHandler handler = nullptr;
}

void setExceptionHandler(ExceptionHandler h)
{
    handler = h;
}

void handleException(std::exception_ptr e)
{
    if (handler) {
        handler(e);
        return;
    }
    std::fputs("unhandled exception with no handler installed\n", stderr);
}

} // namespace rtl
