/*
 * Fills a flute ramp combo in two passes, texts with their values first and then icons, so a
 * picture that fails to load costs an entry only its icon.
 */
#include "ui/operations/widgets/FluteShapeCombo.h"

#include "ui/operations/widgets/OperationPictures.h"

#include <QComboBox>
#include <QDebug>
#include <QIcon>
#include <QObject>
#include <QSignalBlocker>

void FillFluteShapeCombo(QComboBox* combo, bool entry)
{
    InitOperationsWidgetsResources();
    // Clearing, adding and selecting would each emit currentIndexChanged to connected slots.
    const QSignalBlocker blocker(combo);
    combo->clear();
    const char* const names[] = { QT_TR_NOOP("Linear"), QT_TR_NOOP("Fall"), QT_TR_NOOP("Arc"),
        QT_TR_NOOP("Ogee"), QT_TR_NOOP("Smooth") };
    // Same order as names, though the first file name differs from its text.
    const char* const icons[] = { "Ramp", "Fall", "Arc", "Ogee", "Smooth" };
    for (int i = 0; i < 5; ++i)
        combo->addItem(QObject::tr(names[i]), i + 1);
    // An index, not a value: index 1 is "Fall", whose item data is 2.
    combo->setCurrentIndex(1);
    const QString side = entry ? QStringLiteral("Entry") : QStringLiteral("Exit");
    for (int i = 0; i < 5; ++i) {
        // Named, not read into a pixmap: the icon engine then gives the picture the theme's colours.
        const QIcon picture(QStringLiteral(":/res/icons/flute/") + side + QLatin1String(icons[i]) + ".png");
        if (picture.isNull()) {
            qDebug() << "Flute icon failed to load";
            continue;
        }
        combo->setItemIcon(i, picture);
    }
}
