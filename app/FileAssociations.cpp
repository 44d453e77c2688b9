#include "app/FileAssociations.h"

#include "core/AppContext.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const char* const projectType = "application/x-quenmark-project";
const char* const templateType = "application/x-quenmark-template";

QByteArray mimePackage()
{
    // Both are text underneath, as the files are XML a user may open in an editor.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"application/x-quenmark-project\">\n"
                             "    <comment>Quenmark project</comment>\n"
                             "    <sub-class-of type=\"text/plain\"/>\n"
                             "    <glob pattern=\"*.qnpj\"/>\n"
                             "  </mime-type>\n"
                             "  <mime-type type=\"application/x-quenmark-template\">\n"
                             "    <comment>Quenmark project template</comment>\n"
                             "    <sub-class-of type=\"text/plain\"/>\n"
                             "    <glob pattern=\"*.qnt\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n");
}

} // namespace

QString DesktopExecCommand(const QString& programPath)
{
    QString quoted;
    for (const QChar c : programPath) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    // The Exec value is itself a desktop-file string, whose backslashes are escaped once more.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QStringLiteral("\" %f");
}

QList<AssociationFile> FileAssociationFiles(const QString& programPath, const QString& dataHome)
{
    const QByteArray desktop = "[Desktop Entry]\n"
                               "Type=Application\n"
                               "Name=Quenmark\n"
                               "Exec="
        + DesktopExecCommand(programPath).toUtf8()
        + "\n"
          "MimeType="
        + projectType + ";" + templateType
        + ";\n"
          "Terminal=false\n"
          "NoDisplay=true\n";
    return { { dataHome + QStringLiteral("/mime/packages/quenmark.xml"), mimePackage() },
        { dataHome + QStringLiteral("/applications/quenmark.desktop"), desktop } };
}

bool WriteAssociationFile(const AssociationFile& file)
{
    QFile existing(file.path);
    const bool existed = existing.open(QIODevice::ReadOnly);
    const QByteArray old = existed ? existing.readAll() : QByteArray();
    existing.close();
    if (existed && old == file.content) {
        qDebug().noquote() << "RegSet( '" + file.path + "' ): already correct";
        return false;
    }
    QDir().mkpath(QFileInfo(file.path).absolutePath());
    QSaveFile out(file.path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file.content) != file.content.size() || !out.commit()) {
        qDebug().noquote() << "Error: writing" << file.path << ":" << out.errorString();
        return false;
    }
    if (existed)
        qDebug().noquote() << "RegSet(" << file.path << "): changed";
    else
        qDebug().noquote() << "RegSet(" << file.path << "): set";
    return true;
}

bool RemoveUserChoice(const QString& mimeAppsPath)
{
    QFile file(mimeAppsPath);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "no old user association found";
        return false;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    QByteArray kept;
    bool inDefaults = false;
    bool removed = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) inDefaults = trimmed == "[Default Applications]";
        const bool ours = trimmed.startsWith(QByteArray(projectType) + '=')
            || trimmed.startsWith(QByteArray(templateType) + '=');
        if (inDefaults && ours) {
            removed = true;
            continue;
        }
        kept += line;
        if (i + 1 < lines.size()) kept += '\n';
    }
    if (!removed) {
        qDebug() << "no old user association found";
        return false;
    }
    QSaveFile out(mimeAppsPath);
    if (out.open(QIODevice::WriteOnly) && out.write(kept) == kept.size() && out.commit()) {
        qDebug() << "removed old user association";
        return true;
    }
    qDebug() << "Error: writing" << mimeAppsPath << out.errorString();
    return false;
}

bool RegisterFileAssociationsIn(const QString& programPath, const QString& dataHome,
    const QString& configHome, const std::function<void(const QString& dataHome)>& notify)
{
    bool changed = RemoveUserChoice(configHome + QStringLiteral("/mimeapps.list"));
    for (const AssociationFile& file : FileAssociationFiles(programPath, dataHome))
        changed = WriteAssociationFile(file) || changed;
    if (changed && notify) notify(dataHome);
    return changed;
}

void RegisterFileAssociations()
{
    if (!theApp.releaseMode) return;
    RegisterFileAssociationsIn(QCoreApplication::applicationFilePath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), [](const QString& dataHome) {
            // Fixed programs and arguments, no shell; absent tools are skipped.
            const QString mime = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
            if (!mime.isEmpty()) QProcess::startDetached(mime, { dataHome + QStringLiteral("/mime") });
            const QString desktop = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
            if (!desktop.isEmpty())
                QProcess::startDetached(desktop, { dataHome + QStringLiteral("/applications") });
        });
}
