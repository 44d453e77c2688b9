#pragma once

#include <QtGlobal>

#include <chrono>

namespace WebAPI {

// Whole milliseconds of the monotonic clock; 0 is kept free for "not yet".
inline qint64 steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() + 1;
}

} // namespace WebAPI
