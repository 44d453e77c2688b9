#include "nesting/WorkerPriority.h"

#include <algorithm>

#if defined(__linux__)
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace FullNest {

void LowerWorkerPriority()
{
#if defined(__linux__)
    // Linux keeps a nice value per thread: PRIO_PROCESS with a thread id changes that
    // thread alone, never the GUI thread.
    const pid_t tid = ::gettid();
    errno = 0;
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (current == -1 && errno != 0) return;
    // Raising one's own nice needs no privilege; a failure leaves the thread as it was.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), std::min(current + WorkerNiceIncrement, 19));
#endif
}

} // namespace FullNest
