#include "net/bundles/BundleEntryNames.h"

#include "net/bundles/BundleManifest.h"

BundleEntryNames::BundleEntryNames()
    : taken { QLatin1String(BundleManifestName), QLatin1String(BundleVendorInfoName) }
{
}

QString BundleEntryNames::Claim(const QString& fileName)
{
    if (!taken.contains(fileName)) {
        taken.insert(fileName);
        return fileName;
    }
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? fileName : fileName.left(dot);
    const QString rest = dot < 0 ? QString() : fileName.mid(dot);
    int n = next.value(fileName, 1);
    QString candidate;
    do {
        candidate = base + QLatin1Char('_') + QString::number(n++) + rest;
    } while (taken.contains(candidate));
    taken.insert(candidate);
    next.insert(fileName, n);
    return candidate;
}
