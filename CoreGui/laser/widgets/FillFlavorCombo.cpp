#include "CoreGui/laser/widgets/FillFlavorCombo.h"

#include "CoreGui/laser/GCodeFlavor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QIcon>

void FillFlavorCombo(QComboBox* box, int wantedId)
{
    const bool wasBlocked = box->blockSignals(true);
    int index = -1;
    for (int id : SelectableFlavors()) {
        box->addItem(QIcon(), GCodeFlavorName(id), id);
        if (id == wantedId) index = box->count() - 1;
    }
    if (index < 0) {
        box->addItem(QIcon(), QCoreApplication::translate("FillFlavorCombo", "(unknown)"), wantedId);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
    box->blockSignals(wasBlocked);
}
