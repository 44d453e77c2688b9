/*
 * Describes the running build from constants and the release flag in the application record. The
 * flag decides the build type, and the type name, label, title and update address are built from
 * these, so callers should ask once start-up has settled the flag. Empty parts of the label are
 * left out with their separators.
 */
#include "app/BuildInfo.h"

#include "app/BuildRevision.h"
#include "app/ServiceEndpoints.h"
#include "app/Version.h"
#include "core/AppContext.h"

#include <QUrl>

namespace {

const char* const versionNumber = "1.0.00";
// Counted as in BuildTypeNameOf: 3 is Beta, so both IsPreReleaseBuild and IsBetaBuild hold outside
// release mode.
const int preReleaseBuildType = 3;
const char* const buildNumber = "5";
const qint64 buildTimestamp = 1794398610;
const char* const preReleaseSuffix = "_PreRelease";
const char* const productName = "Quenmark";
const quint32 releaseTimestamp = 1792691636;

} // namespace

// The source is a constant-initialised pointer, so it is ready when this string is built before
// main().
const QString AppVersionCopy = QString::fromLatin1(versionNumber);

QString MakeProgramTitle()
{
    return QString::fromLatin1(productName) + QLatin1Char(' ') + AppVersionNumber() + BuildLabel(false);
}

int CurrentBuildType()
{
    return theApp.releaseMode ? 5 : preReleaseBuildType;
}

QString BuildTypeNameOf(unsigned buildType)
{
    // Taken as unsigned, a negative type becomes a large number and ends up as Release, just as 5
    // does.
    switch (buildType) {
    case 0:
        return QStringLiteral("Dev");
    case 1:
        return QStringLiteral("Nightly");
    case 2:
        return QStringLiteral("Alpha");
    case 3:
        return QStringLiteral("Beta");
    case 4:
        return QStringLiteral("RC");
    default:
        return QStringLiteral("Release");
    }
}

QString BuildTypeName()
{
    return BuildTypeNameOf(static_cast<unsigned>(CurrentBuildType()));
}

bool IsReleaseBuild()
{
    return CurrentBuildType() == 5;
}

bool IsPreReleaseBuild()
{
    // Type 4, RC, is neither a pre-release nor a release by these tests.
    return CurrentBuildType() <= 3;
}

bool IsBetaBuild()
{
    return CurrentBuildType() == 3;
}

QString AppVersionNumber()
{
    return QString::fromLatin1(versionNumber);
}

QString BuildHash()
{
    return QString::fromLatin1(BuildSourceRevision);
}

QString QtVersionText()
{
    return QStringLiteral("Qt") + QString::fromLatin1(qVersion());
}

QString BuildLabel(bool shortForm)
{
    if (theApp.releaseMode) return QString();
    QString label = QLatin1Char('-') + BuildTypeName();
    const QString number = QString::fromLatin1(buildNumber);
    if (!number.isEmpty()) label += QLatin1Char('-') + number;
    if (shortForm) return label;
    const QString hash = BuildHash();
    if (!hash.isEmpty()) label += QStringLiteral(" @ ") + hash;
    const QString qt = QtVersionText();
    if (!qt.isEmpty()) label += QLatin1Char(' ') + qt;
    return label;
}

Version GetAppVersion()
{
    // Outside release mode this parses "1.0.00-Beta-5"; the short label keeps the revision and the
    // Qt version out.
    return Version::Parse(AppVersionNumber() + BuildLabel(true));
}

QString PreReleaseSuffix()
{
    return theApp.releaseMode ? QString() : QString::fromLatin1(preReleaseSuffix);
}

QString UpdateIndexUrl(int buildType)
{
    return UpdateIndexUrl(QString::fromLatin1(ServiceEndpoints::UpdateServer), buildType);
}

QString UpdateIndexUrl(const QString& server, int buildType)
{
    if (server.isEmpty()) return QString();
    // Type 3 ends in Beta.json. A single arg() call fills all three places, so a percent sign in
    // the server text is not taken for a placeholder.
    return QStringLiteral("%1/%2/cv_private/%3.json")
        .arg(server, QString::fromLatin1(productName), BuildTypeNameOf(static_cast<unsigned>(buildType)));
}

QString CurrentUpdateIndexUrl()
{
    return UpdateIndexUrl(CurrentBuildType());
}

qint64 BuildTimestamp()
{
    return buildTimestamp;
}

QString ReleaseFileHost()
{
    return QUrl(QString::fromLatin1(ServiceEndpoints::UpdateServer)).host();
}

QString ReleaseSiteHost()
{
    return QString::fromLatin1(ServiceEndpoints::ReleaseSite);
}

quint32 ReleaseTimestamp()
{
    return releaseTimestamp;
}
