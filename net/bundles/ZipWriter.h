#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

struct zip;

// A new zip archive file, filled entry by entry at the best compression.
// The zip library writes everything when the archive closes, so a caller that
// needs to know the file is whole checks close(); the destructor closes an
// archive still open and can only log a failure.
class ZipWriter : public QObject
{
public:
    explicit ZipWriter(const QString& path);
    ~ZipWriter() override;

    bool IsOpen() const { return state == 1; }
    // False, with nothing added, when the archive is not open or the name
    // cannot be stored. The bytes are kept until the archive closes.
    bool AddData(const QString& name, const QByteArray& bytes);
    // The file's content as it is when the archive closes; false when the
    // archive is not open or the file is not a readable file now.
    bool AddFile(const QString& name, const QString& sourcePath);
    // Writes the archive out. False when it never opened, was closed already
    // or could not be written (a source file gone, the disk full, ...); the
    // file at the path is then not a complete archive.
    bool close();
    // Gives the archive up without writing it.
    void discard();

private:
    bool Finish(bool log);

    QString archiveName;
    int state = 0;
    zip* archive = nullptr;
    int entries = 0;
    // Memory entries are read by the zip library only when it closes.
    QList<QByteArray> pending;
};
