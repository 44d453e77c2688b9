#include "shapes/TabWizardSettings.h"

#include "shapes/Shape.h"

TabWizardSettings::~TabWizardSettings()
{
    Clear();
}

void TabWizardSettings::Clear()
{
    qDeleteAll(Results);
    Results.clear();
    ResultMap.clear();
}

void TabWizardSettings::Set(const QList<Shape*>& shapes, bool useSpacing, float spacing, int32_t tabCount,
    int32_t maxTabCount, int32_t limitMax, bool skipInner)
{
    Clear();
    Shapes = shapes;
    UseSpacing = useSpacing ? 1 : 0;
    Spacing = spacing;
    TabCount = tabCount;
    MaxTabCount = maxTabCount;
    LimitMax = limitMax;
    SkipInner = skipInner ? 1 : 0;
    Computed = 0;
}
