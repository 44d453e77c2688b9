/*
 * Holds a version text with the numeric fields parsed from it; equality and order look at those
 * fields alone.
 */
#pragma once

#include <QString>

// A parsed version text "major.minor.patch[-][BuildType][-][build]".
class Version
{
public:
    static Version Parse(const QString& text);

    bool operator==(const Version& other) const;
    bool operator<(const Version& other) const;
    bool operator>(const Version& other) const;

    QString text;
    qint32 major = 0;
    qint32 minor = 0;
    qint32 patch = 0;
    qint32 buildType = 5;
    double build = 0;
    // Stays false unless Parse matched the whole text and the numbers fit.
    bool valid = false;
};
