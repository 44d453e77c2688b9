/*
 * Reduces a screen's name and serial number to one short text that can be compared between runs.
 */
#include "mainwindow/ScreenHash.h"

#include <QCryptographicHash>
#include <QScreen>

QString ScreenHash(const QString& name, const QString& serialNumber)
{
    const QString builtIn = QStringLiteral("Built-in");
    // "Built-in Display" and "Built-in Panel" with equal serial numbers therefore give the same
    // hash.
    const QString text = (name.contains(builtIn) ? builtIn : name) + serialNumber;
    return QString::fromLatin1(QCryptographicHash::hash(text.toLatin1(), QCryptographicHash::Md5).toBase64());
}

QString ScreenHash(const QScreen* screen)
{
    return screen ? ScreenHash(screen->name(), screen->serialNumber()) : QString();
}
