#pragma once

#include <QString>

class QScreen;

// The identity of a screen kept with the window position, so that the next
// run finds the same monitor again: the Base64 text of the MD5 digest of the
// screen's name and serial number, as Latin-1. A name containing "Built-in"
// counts as exactly "Built-in", since laptops rename their panel.
QString ScreenHash(const QString& name, const QString& serialNumber);
// Empty for no screen.
QString ScreenHash(const QScreen* screen);
