#include "app/KeyNames.h"

#include <QKeySequence>

QString ExpandKeyNames(QString text)
{
    const auto keyName = [](Qt::KeyboardModifier modifier) {
        // "Ctrl+A" without its key.
        QString name = QKeySequence(QKeyCombination(modifier, Qt::Key_A)).toString(QKeySequence::NativeText);
        name.chop(1);
        if (name.endsWith(u'+')) name.chop(1);
        return name;
    };
    text.replace(QLatin1String("{ctrl}"), keyName(Qt::ControlModifier));
    text.replace(QLatin1String("{shift}"), keyName(Qt::ShiftModifier));
    text.replace(QLatin1String("{alt}"), keyName(Qt::AltModifier));
    return text;
}
