// The main window's side of the art libraries: the name-clash box, the new
// name prompt, the importer and the reload on activation. Run with
// QM_SCREENSHOT_DIR set (under a real X server) to save the clash box.

#include "ShapeCommandFixture.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "mainwindow/ArtLibraryPrompts.h"
#include "project/ArtLibraries.h"
#include "project/ArtLibrary.h"
#include "project/ArtLibraryHost.h"
#include "shapes/bitmap/BitmapShape.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

class ArtLibraryPromptsTest : public ShapeCommandTest
{
public:
    // The dialog factory and the art libraries outlive each test, so whatever a test changed in
    // them is put back here. A runModal left replaced would keep later dialogs from being shown,
    // and a reload listener left in place would refer to a counter that no longer exists.
    void TearDown() override
    {
        DialogFactory::instance().remove(QLatin1String(DialogNames::TargetFilename));
        DialogFactory::instance().runModal = [](QDialog& dialog) { return dialog.exec(); };
        ArtLibraries::closeAll();
        ArtLibraries::reloadListener() = nullptr;
        ShapeCommandTest::TearDown();
    }
    // Looked up afresh at each call, because the current host goes away with the window that
    // provides it.
    ArtLibraryHost* Host() const { return ArtLibraryHost::Current(); }
    // Deleted with the fixture, after TearDown has closed the libraries opened from it.
    QTemporaryDir files;
};

} // namespace

TEST_F(ArtLibraryPromptsTest, TheWindowAnswersForTheLibrariesWhileItLives)
{
    ASSERT_NE(Host(), nullptr);
    EXPECT_NE(dynamic_cast<ArtLibraryPrompts*>(Host()), nullptr);
    window.reset();
    EXPECT_EQ(Host(), nullptr);
    // Puts a window back, so that the fixture's shared teardown finds one as it does after the
    // other tests.
    window = std::make_unique<MainWindow>();
}

TEST_F(ArtLibraryPromptsTest, TheNameClashOffersSkipRenameAndReplaceWithSkipForEscape)
{
    struct Case
    {
        // The index of the pressed button in the request: 0 is Rename, 1 Replace and 2 Skip. With
        // -1 no button was pressed.
        int pressed;
        ArtLibraryHost::ClashAnswer answer;
    };
    const Case cases[] = {
        { 0, ArtLibraryHost::ClashAnswer::Rename }, { 1, ArtLibraryHost::ClashAnswer::Replace },
        { 2, ArtLibraryHost::ClashAnswer::Skip },
        { -1, ArtLibraryHost::ClashAnswer::Skip }, // Escape or closed
    };
    for (const Case& c : cases) {
        answers.requests.clear();
        answers.reply = c.pressed;
        EXPECT_EQ(Host()->AskNameClash(QStringLiteral("Logo")), c.answer) << c.pressed;
        // Has to stop the test on failure, since first() on an empty list is not allowed.
        ASSERT_EQ(answers.requests.size(), 1);
        const MessageRequest& r = answers.requests.first();
        EXPECT_EQ(r.icon, AlertIcon::Warning);
        EXPECT_EQ(r.title, QStringLiteral("Name already in use"));
        EXPECT_EQ(r.text,
            QStringLiteral("That name is already in use.\nWould you like to skip this file, rename "
                           "it, or replace the existing one?"));
        // value() gives an empty string for an index out of range, so a wrong escape or default
        // index fails the comparison instead of crashing. Both must lead to Skip, the answer that
        // leaves the existing entry alone.
        EXPECT_EQ(r.buttons.value(r.escapeIndex), QStringLiteral("Skip"));
        EXPECT_EQ(r.buttons.value(r.defaultIndex), QStringLiteral("Skip"));
        EXPECT_EQ(r.roles.value(r.escapeIndex), MessageButtonRole::Reject);
        EXPECT_TRUE(r.buttons.contains(QStringLiteral("Rename")));
        EXPECT_TRUE(r.buttons.contains(QStringLiteral("Replace")));
    }
}

TEST_F(ArtLibraryPromptsTest, EscapeOnTheShownClashBoxSkips)
{
    // Without the responder the real message box is shown, which is what this test needs. It is
    // set again at the end.
    SetMessageBoxResponder(nullptr);
    QString title;
    QStringList buttons;
    // Must be set up before AskNameClash, which blocks until the box is closed. The timer then
    // fires inside the box's own event loop, where the box is the active modal widget.
    QTimer::singleShot(50, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            const QString path = QDir(folder).filePath(QStringLiteral("ArtLibraryNameClash.png"));
            EXPECT_TRUE(box->grab().save(path)) << path.toStdString();
        }
        // Closes the box and so lets the blocked AskNameClash return. Title and button texts were
        // copied before this, as they are checked after the box is done.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(Host()->AskNameClash(QStringLiteral("Logo")), ArtLibraryHost::ClashAnswer::Skip);
    EXPECT_EQ(title, QStringLiteral("Name already in use"));
    EXPECT_EQ(buttons.size(), 3);
    SetMessageBoxResponder(&answers);
}

TEST_F(ArtLibraryPromptsTest, ANewNameComesFromTheNamePrompt)
{
    // What the prompt was asked to show. Both flags start as true, so finding them false proves
    // that the call passed false.
    struct Seen
    {
        QString title, label, proposed;
        int maxLength = 0;
        bool checked = true, enabled = true;
    } seen;
    QString typed;
    DialogFactory& dialogs = DialogFactory::instance();
    // The maker registered here notes its arguments and writes the typed name through its last
    // one, before the dialog has any result. The name is thus delivered on rejection too, and it
    // is up to AskNewName to ignore it.
    dialogs.addDialog<QString, QString, QString, int, bool, bool, QString*>(
        QLatin1String(DialogNames::TargetFilename),
        [&](QWidget* parent, QString title, QString label, QString proposed, int maxLength, bool checked,
            bool enabled, QString* entered) {
            seen = { title, label, proposed, maxLength, checked, enabled };
            *entered = typed;
            return new QDialog(parent);
        });
    // Accepted turns "Logo" into "Logo 2" and returns true. Rejected returns false and leaves
    // "Logo", although "Logo 2" was entered both times.
    for (int result : { int(QDialog::Accepted), int(QDialog::Rejected) }) {
        // Ends the dialog at once with the chosen result, without showing it. The result is
        // captured by value because the function is stored in the factory beyond this loop.
        dialogs.runModal = [result](QDialog&) { return result; };
        typed = QStringLiteral("Logo 2");
        QString name = QStringLiteral("Logo");
        EXPECT_EQ(Host()->AskNewName(name, 52), result == QDialog::Accepted);
        EXPECT_EQ(name, result == QDialog::Accepted ? QStringLiteral("Logo 2") : QStringLiteral("Logo"));
        EXPECT_EQ(seen.title, QStringLiteral("Enter new name"));
        EXPECT_EQ(seen.label, QStringLiteral("Name:"));
        EXPECT_EQ(seen.proposed, QStringLiteral("Logo"));
        EXPECT_EQ(seen.maxLength, 52);
        EXPECT_FALSE(seen.checked);
        EXPECT_FALSE(seen.enabled);
    }
    dialogs.remove(QLatin1String(DialogNames::TargetFilename));
    QString name = QStringLiteral("Logo");
    EXPECT_FALSE(Host()->AskNewName(name, 52)); // no prompt to ask with
    EXPECT_EQ(name, QStringLiteral("Logo"));
}

TEST_F(ArtLibraryPromptsTest, FilesComeInThroughTheWindowsImporter)
{
    QImage image(8, 4, QImage::Format_Grayscale8);
    image.fill(60);
    const QString path = QDir(files.path()).filePath(QStringLiteral("Dot.png"));
    ASSERT_TRUE(image.save(path));
    // The caller owns the shape that ImportFile returns, hence the unique_ptr.
    std::unique_ptr<Shape> imported(Host()->ImportFile(path));
    ASSERT_TRUE(imported);
    EXPECT_EQ(imported->GetType(), ShapeType::Bitmap);
    EXPECT_TRUE(PageShapes().isEmpty()); // the library owns it, not the page
    answers.reply = 0;
    // A file that cannot be read gives null, so there is nothing to own or free.
    EXPECT_EQ(Host()->ImportFile(QDir(files.path()).filePath(QStringLiteral("Missing.png"))), nullptr);
}

TEST_F(ArtLibraryPromptsTest, ActivatingTheWindowReloadsChangedLibraries)
{
    const QString path = QDir(files.path()).filePath(QStringLiteral("Shared.kxart"));
    // A second library object on the same file, separate from the one opened through ArtLibraries,
    // plays the other program.
    ArtLibrary writer;
    ASSERT_TRUE(writer.Create(path));
    ASSERT_TRUE(ArtLibraries::open(path));
    int reloads = 0;
    ArtLibraries::reloadListener() = [&] { ++reloads; };
    QSignalSpy messages(window->statusBar(), &QStatusBar::messageChanged);

    QEvent activate(QEvent::WindowActivate);
    // sendEvent delivers directly, so any reload is done when it returns. The file is unchanged so
    // far: the check is announced in the status bar, but nothing is reloaded.
    QCoreApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(reloads, 0);
    ASSERT_GE(messages.size(), 1);
    EXPECT_EQ(messages.first().first().toString(), QStringLiteral("Checking for modified art libraries..."));

    // Another program adds an entry.
    std::unique_ptr<Shape> square(Box(0, 0, 10, 10));
    ASSERT_TRUE(writer.AddShapes({ square.get() }, QStringLiteral("Square")));
    ASSERT_TRUE(writer.Save());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moves the modification time clearly ahead. The save may come so soon after the opening that
    // the file system gives both the same time, and the change would then not show. setFileTime
    // needs the file open.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
    file.close();
    QCoreApplication::sendEvent(window.get(), &activate);
    EXPECT_EQ(reloads, 1);
    // The library was created empty, so a count of 1 shows that the opened copy took in the new
    // entry.
    EXPECT_EQ(ArtLibraries::at(0)->Count(), 1);
}
