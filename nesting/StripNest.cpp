#include "nesting/StripNest.h"

#include <atomic>
#include <memory>
#include <string>

struct StripNestHandle {
    std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
};

namespace {

thread_local std::unique_ptr<std::string> lastError;

} // namespace

extern "C" {

StripNestHandle* stripnest_create(void) { return new StripNestHandle; }

int32_t stripnest_run(StripNestHandle*, const StripNestInstance*, uint64_t, uint64_t, uint64_t, uint8_t,
                      StripNestProgressFn, void*, StripNestSolution*)
{
    lastError = std::make_unique<std::string>("Pack Wise Unsuccessful: an internal error occurred");
    return -1;
}

void stripnest_request_stop(StripNestHandle* handle)
{
    if (handle) handle->stop->store(true);
}

const char* stripnest_last_error(void) { return lastError ? lastError->c_str() : nullptr; }

void stripnest_free_error(const char* text)
{
    if (text) lastError.reset();
}

void stripnest_free_result(StripNestSolution* solution)
{
    if (!solution || !solution->placements || solution->placement_count == 0) return;
    delete[] solution->placements;
    solution->placements = nullptr;
    solution->placement_count = 0;
}

void stripnest_free(StripNestHandle* handle) { delete handle; }

} // extern "C"
