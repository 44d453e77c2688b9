#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// Qt environment variables that must be set before the application object
// exists (high-DPI scaling, scale rounding, font DPI), kept in "env.json" in
// the program's dot-folder of the home folder.
class EnvSettings
{
public:
    // Reads the file, writing it with the defaults first when it is missing;
    // invalid values become their defaults.
    static EnvSettings Load();

    static QString FilePath();

    void ReadFile();
    void WriteFile(const QMap<QString, QString>& values) const;
    void Save() const;

    bool IsValid(const QString& name) const;
    // Puts every current value into the process environment.
    void Apply() const;

    bool HighDpiScalingEnabled() const;
    bool HasScaleRoundingPolicy() const;
    // Sets the four values that follow the high-DPI switch; the rounding
    // policy is left as it is.
    void SetHighDpiScaling(bool on);
    void SetScaleRounding(bool on);

    QMap<QString, QString> defaults;
    QMap<QString, QStringList> allowed;
    QMap<QString, QString> current;
};
