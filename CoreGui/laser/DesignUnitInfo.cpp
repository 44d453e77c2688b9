#include "CoreGui/laser/DesignUnitInfo.h"

#include <QCoreApplication>

DesignUnitInfo DesignUnitInfo::ForType(int t)
{
    static const float speedScales[6] = {1.0f, 60.0f, 0.03937008f, 2.3622048f, 1.0f, 60.0f};
    static const char* const labels[6] = {QT_TRANSLATE_NOOP("UnitInfo", "mm/sec"), QT_TRANSLATE_NOOP("UnitInfo", "mm/min"),
                                          QT_TRANSLATE_NOOP("UnitInfo", "in/sec"), QT_TRANSLATE_NOOP("UnitInfo", "in/min"),
                                          QT_TRANSLATE_NOOP("UnitInfo", "mm/sec"), QT_TRANSLATE_NOOP("UnitInfo", "mm/min")};
    if (t < 0 || t > 5)
        t = 0;
    DesignUnitInfo info;
    info.type = t;
    info.distanceScale = t >= 2 ? 0.03937008f : 1.0f;
    info.speedScale = speedScales[t];
    info.speedLabel = QCoreApplication::translate("UnitInfo", labels[t]);
    return info;
}
