#pragma once

#include <QString>

class Version;

// What build of the program is running. Every answer depends on the release
// flag that start-up decides once, so within one run it never changes.

extern const QString AppVersionCopy; // made before main() for reports and the title

// "Quenmark", the version number and the long build label; set by start-up.
extern QString ProgramTitle;
QString MakeProgramTitle();

int CurrentBuildType();
QString BuildTypeNameOf(unsigned buildType);
QString BuildTypeName();
bool IsReleaseBuild();
bool IsPreReleaseBuild();
bool IsBetaBuild();

QString AppVersionNumber();
QString BuildHash();
QString QtVersionText();
// "-Beta-5" (short), "-Beta-5 @ <revision> Qt<version>" (long); empty in release mode.
QString BuildLabel(bool shortForm);
Version GetAppVersion();

QString PreReleaseSuffix();

// The channel's update index on the file host; empty without a host (the
// first form uses the build's).
QString UpdateIndexUrl(int buildType);
QString UpdateIndexUrl(const QString& server, int buildType);
QString CurrentUpdateIndexUrl();

// Seconds since 1970-01-01 UTC at which this build was made.
qint64 BuildTimestamp();

// The update check: the host of the maker's release files, the host of the
// release site whose downloads have their change logs on the file host, and
// the release time of this build in seconds since 1970 UTC.
QString ReleaseFileHost();
QString ReleaseSiteHost();
quint32 ReleaseTimestamp();
