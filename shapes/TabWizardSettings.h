#pragma once

#include <QList>
#include <QMap>
#include <cstdint>

class Shape;

// The record behind the tab wizard dialog; the dialog stores its fields here on
// every change and then recomputes.
class TabWizardSettings
{
public:
    TabWizardSettings() = default;
    ~TabWizardSettings();

    TabWizardSettings(const TabWizardSettings&) = delete;
    TabWizardSettings& operator=(const TabWizardSettings&) = delete;

    void Set(const QList<Shape*>& shapes, bool useSpacing, float spacing, int32_t tabCount,
        int32_t maxTabCount, int32_t limitMax, bool skipInner);
    // Drops the results of the last computation.
    void Clear();

    uint8_t Computed = 0;
    QList<Shape*> Shapes;
    // Intermediate paths of the last computation, owned.
    QList<Shape*> Results;
    QMap<int, double> ResultMap;
    uint8_t SkipInner = 0;
    uint8_t UseSpacing = 1;
    float Spacing = 50.0f;
    int32_t TabCount = -1;
    int32_t MaxTabCount = -1;
    int32_t LimitMax = 0;
};
