#include "nesting/StripNester.h"

#include "nesting/NestData.h"

StripNester::StripNester(const Preferences&, float stripHeight, const QList<Shape*>& shapes, float)
    : shapeCount(int(shapes.size()))
    , handle(stripnest_create())
{
    instance.name = "packwise";
    instance.strip_height = stripHeight;
}

StripNester::~StripNester()
{
    {
        std::lock_guard lock(progressLock);
        progress = nullptr;
    }
    stripnest_free(handle);
}

StripNestResult StripNester::Run(Progress, int)
{
    StripNestResult result;
    result.status = StripNestFailed;
    result.message = QStringLiteral("No valid shapes to nest");
    return result;
}

void StripNester::Stop()
{
    if (handle) stripnest_request_stop(handle);
}

StripNestResult StripNester::Convert(const StripNestSolution&) const { return {}; }

void StripNester::OnProgress(const StripNestSolution*, int32_t, void*) {}

void ShowPackWiseLayout(const StripNestResult&, const QList<Shape*>&, const NestData&, const Point2&, float, bool) {}
