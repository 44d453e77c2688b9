#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "shapes/TabWizardSettings.h"

#include <QHash>
#include <QList>

class PathShape;
class Shape;

// Spaces holding tabs evenly along the outlines of shapes, by count or by
// distance, and writes them into each shape's current tab list (manual or
// automatic). The tab wizard configures it after every option change and
// generates again; the options and the outlines of the last run live in the
// wizard's settings record.
class TabGenerator
{
public:
    TabGenerator() = default;
    TabGenerator(const TabGenerator&) = delete;
    TabGenerator& operator=(const TabGenerator&) = delete;

    void Configure(const QList<Shape*>& shapes, bool bySpacing, float spacing, int count, int maximum,
        bool limitToMaximum, bool skipInner);
    void Generate();
    // Drops the outlines of the last run.
    void Clear();

    const TabWizardSettings& Settings() const { return settings; }
    // The outlines of the last run (world coordinates) and where each came from.
    const QList<Shape*>& Outlines() const { return settings.Results; }
    Shape* OriginOf(const PathShape* outline) const { return origin.value(outline, nullptr); }

private:
    TabWizardSettings settings;
    QHash<const PathShape*, Shape*> origin;
};

// The tab points along the outline (world), the first at offset from its
// start, or at the start itself for an offset of 0, then one every spacing;
// a last tab that would sit closer than one spacing to the first (round the
// start) is dropped. Each point is mapped by toShape.
QList<Point2> PlaceTabsAlongPath(
    const PathShape& outline, float spacing, float offset, const Matrix2& toShape);
