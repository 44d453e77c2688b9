#pragma once

#include <QByteArray>
#include <QString>

class Version;

// What the maker's update index offers for this platform.
struct VersionData
{
    bool valid = false;
    // Why the data is not valid; empty when it is.
    QString error;
    QString versionText;
    QString downloadAddress;
    // Seconds since 1970 UTC; 0 when the index gives none.
    quint32 releaseTime = 0;
};

// The key of this platform's entry in the update index.
inline constexpr const char* UpdatePlatformKey = "win64";

// Reads the downloaded update index.
VersionData ParseVersionData(const QByteArray& data);

enum class UpdateVerdict
{
    UpToDate,
    // A higher version than the program's.
    NewerVersion,
    // The program's own version, released later.
    CriticalPatch,
};

// Whether the index offers a build: not when its version is the one the user
// chose to skip, lower than the program's, or the program's own released no
// later than this build.
UpdateVerdict JudgeUpdate(
    const VersionData& data, const Version& own, quint32 ownReleaseTime, const QString& skipVersion);

// The change log published beside a download: the address up to and
// including its last "/", then "CHANGELOG". An address on the release site is
// read from the release file host instead. Empty when the download address is
// not a web address or has no "/".
QString ChangelogAddress(const QString& downloadAddress, const QString& siteHost, const QString& fileHost);

// Where the update check asks; the values of the build unless changed.
struct UpdateEndpoints
{
    QString indexAddress;
    QString siteHost;
    QString fileHost;

    static UpdateEndpoints FromBuild();
};
