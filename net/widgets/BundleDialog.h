#pragma once

#include <QString>

class QGridLayout;
class QWidget;

// What the bundle export and import dialogs share: the rows that show a
// bundle's vendor information. Each row goes below the grid's last one, a
// bold title in column 0 and the value, at most maxWidth wide, in column 1.
class BundleDialog
{
public:
    static void AddInfoTextRow(QGridLayout* grid, int maxWidth, const QString& title, const QString& value,
        const QString& placeholder);
    // A link to the address; one without a scheme is a web address. Only
    // web and mail links are opened (the values come from a bundle): others
    // show as plain text. An empty address shows the placeholder, or no
    // row when that is empty too.
    static void AddInfoLinkRow(QGridLayout* grid, int maxWidth, const QString& title, const QString& url,
        const QString& placeholder);
    static void AddInfoMailRow(QGridLayout* grid, int maxWidth, const QString& title, const QString& address,
        const QString& placeholder);
    // A row widget that centres the widget between two stretches.
    static QWidget* CenterInRow(QWidget* widget);
};
