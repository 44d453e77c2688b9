#include "core/DashPatterns.h"

const std::array<QList<qreal>, DashPatternCount> BaseDashPatterns {
    QList<qreal> { 20, 20 },
    QList<qreal> { 7.5, 2.5 },
    QList<qreal> { 7.5, 2.5, 2.5, 2.5, 2.5, 2.5 },
    QList<qreal> { 3, 1 },
    QList<qreal> { 3, 1, 1, 1, 1, 1 },
};

std::array<QList<qreal>, DashPatternCount> WorkingDashPatterns = BaseDashPatterns;

const QList<qreal> FullSpanCursorDashes { 3, 3 };
const QList<qreal> CentreCrossDashes { 5, 5 };

void RebuildDashPatterns(qreal devicePixelRatio)
{
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1;
    for (int p = 0; p < DashPatternCount; ++p) {
        const QList<qreal>& base = BaseDashPatterns[p];
        QList<qreal>& working = WorkingDashPatterns[p];
        for (qsizetype i = 0; i < base.size(); ++i)
            working[i] = base[i] * ratio;
    }
}
