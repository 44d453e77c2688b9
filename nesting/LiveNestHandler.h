#pragma once

// What the Pack Wise command needs of whoever runs a page's nesting while the
// user watches: the Pack Wise window in the application, a plain runner in
// tests.

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "nesting/StripNester.h"

#include <QList>

class Preferences;
class Shape;
struct NestData;

class LiveNestHandler
{
public:
    virtual ~LiveNestHandler() = default;

    // Nests the remaining part copies into a strip containerHeight high from
    // origin and gives the result, whose transforms follow the order of
    // remaining. Previews set transforms on sources, each starting from
    // liveTransforms (same order); both lists may be changed. page counts
    // from 1; placedBefore of total parts went onto earlier pages. The status
    // says how the page ended: Done or Failed from the nester, Stopped when
    // the user stopped and kept the layout, Cancelled when the user gave up.
    virtual StripNestResult PerformLiveNesting(const Preferences& prefs, const NestData& data,
        const QList<Shape*>& remaining, QList<Shape*>& sources, QList<Matrix2>& liveTransforms,
        const Point2& origin, float containerHeight, float containerWidth, int page, int placedBefore,
        int total)
        = 0;
};
