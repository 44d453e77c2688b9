#pragma once

#include <QHash>
#include <QSet>
#include <QString>

// Unique entry names of one bundle. The manifest's and the vendor
// information's names are taken from the start; a taken file name becomes
// base "_" n "." rest (base up to the first dot), n counting up from 1.
// Names compare exactly, letter case included.
class BundleEntryNames
{
public:
    BundleEntryNames();

    // The name the file gets, marked as taken.
    QString Claim(const QString& fileName);

private:
    QSet<QString> taken;
    QHash<QString, int> next;
};
