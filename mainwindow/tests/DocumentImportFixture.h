#pragma once

#include "mainwindow/document/DocumentImport.h"
#include "mainwindow/tests/DocumentSessionFixture.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QFile>
#include <QTemporaryDir>

// The session's import over the fake window, whose message boxes are the
// application's (answered by the responder), with a folder for the files
// it reads.
class DocumentImportFixture : public DocumentSessionFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(files.isValid());
        DocumentSessionFixture::SetUp();
        host.realBoxes = true;
        SetMessageBoxResponder(&answers);
    }
    void TearDown() override
    {
        DocumentSessionFixture::TearDown();
        SetMessageBoxResponder(nullptr);
    }
    DocumentImport& import() { return session.Importer(); }

    QString WriteFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir files;
    RecordingMessageBoxResponder answers;
};
