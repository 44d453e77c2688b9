/*
 * Drives three callbacks of the window from the fixture: opening the export dialog, running a job
 * into a sink, and saving an operation to an open library. Results are read from outside the
 * window, through the active modal widget, a flag set by the sink, and the library file on disk.
 */
#include "mainwindow/MainWindow.h"

#include "WindowFixture.h"

#include "cnc/Cut_Profile.h"
#include "cnc/oplibrary/OperationsLibraryEntry.h"
#include "cnc/oplibrary/OperationsLibraryFile.h"
#include "core/AppContext.h"
#include "machine/JobRequest.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/operations/widgets/OperationsExportDialog.h"
#include "ui/widgets/OperationsLibrary.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class MainWindowOperationsExportTest : public WindowFixture
{
};

} // namespace

TEST_F(MainWindowOperationsExportTest, TheSaveButtonsExportOpensTheExportDialog)
{
    ASSERT_TRUE(window->openOperationsExport);
    QString seen;
    // Queued before the call that opens the dialog, so it fires inside the modal event loop;
    // queued afterwards, it would never get to dismiss the dialog.
    QTimer::singleShot(0, [&seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<OperationsExportDialog*>(modal)) {
            seen = dialog->windowTitle();
            dialog->reject();
        } else if (modal) {
            // Another modal is closed too, so the test fails on the empty title instead of
            // hanging.
            modal->close();
        }
    });
    window->openOperationsExport(window.get());
    EXPECT_EQ(seen, "Export operations to G-code");
}

TEST_F(MainWindowOperationsExportTest, TheExportsJobAndSaveToLibraryGoThroughTheWindow)
{
    // Without a device the job road delivers nothing.
    UserDeviceDef* device = theApp.currentDevice;
    theApp.currentDevice = nullptr;
    bool delivered = false;
    JobSink sink;
    sink.write = [&delivered](const char*, qint64) { delivered = true; };
    EXPECT_FALSE(window->runJobToSink(sink));
    EXPECT_FALSE(delivered);
    // Puts the fixture's device back before the library half runs.
    theApp.currentDevice = device;

    // Save to Library reaches the dock's library at that position.
    Cut_Profile op;
    op.name = QStringLiteral("Kept");
    const QString path = settings.filePath(QStringLiteral("Lib.qnops"));
    auto library = std::make_shared<OperationsLibraryFile>();
    ASSERT_TRUE(library->saveAs(path));
    window->operationsLibraryDock()->addLibrary(library, false);
    // indexOf gives -1 for a library that was not registered, which the next assertion catches.
    const int position = int(openOperationsLibraries.indexOf(library));
    ASSERT_GE(position, 0);
    window->saveOperationToLibrary(&op, position);
    window->saveOperationToLibrary(&op, position + 1); // no library there
    // A fresh object loads from disk, so the one child shows the first save reached the file and
    // the second added nothing to it.
    OperationsLibraryFile reread;
    ASSERT_TRUE(reread.load(path));
    ASSERT_EQ(reread.root->children.size(), 1);
    EXPECT_EQ(reread.root->children.at(0)->json.value(QStringLiteral("name")).toString(), "Kept");
}
