// The licence agreement: its fingerprint, accepting and rejecting it, and
// saving a copy.

#include "WidgetsTestSupport.h"

#include "core/LaserEventType.h"
#include "ui/widgets/EULAViewer.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <memory>

namespace {

// The search covers all descendants of the dialog. A control that is not there is recorded as a
// failure under its name, and the null pointer still goes back to the caller.
template<class T> T* child(const QWidget& dialog, const char* name)
{
    T* found = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_TRUE(found) << name;
    return found;
}

class Agreement : public WidgetsSandbox
{
protected:
    // An agreement file of the given text, written as UTF-8.
    QString writeAgreement(const QString& text, const QString& name = QStringLiteral("EULA.html"))
    {
        const QString path = file(name);
        // The stream is closed when it goes out of scope at the return, so the whole text is on
        // disk before a caller hands the path to a viewer. Truncate lets a second call replace an
        // earlier text under the same name.
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(text.toUtf8());
        return path;
    }
    // Waits until the window is on screen, because the tests go on to check isVisible() on the
    // dialog and its buttons. The caller owns the viewer.
    std::unique_ptr<EULAViewer> open(const QString& path)
    {
        auto viewer = std::make_unique<EULAViewer>(nullptr, path);
        viewer->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(viewer.get()));
        return viewer;
    }
    // Static, so the captureless lambdas in the table of endings further down can call it without
    // a fixture object.
    static QPushButton* button(EULAViewer& viewer, QDialogButtonBox::StandardButton which)
    {
        return child<QDialogButtonBox>(viewer, "buttonBox")->button(which);
    }
    // The markup makes the source differ from the plain text the browser shows, and the two
    // letters outside ASCII make a wrong encoding change the bytes.
    const QString text = QStringLiteral("<p>Gr\u00f6\u00dfe: use it well.</p>");
};

TEST_F(Agreement, TheFingerprintIsTheBase64Md5OfTheUtf8Text)
{
    // UTF-8 spends two bytes each on the two accented letters, so the five-letter word is hashed
    // as seven bytes. The third text adds one character and gets an entirely different value.
    const struct
    {
        QString text;
        const char* fingerprint;
    } cases[] = {
        { QString(), "1B2M2Y8AsgTpgAmY7PhCfg==" },
        // Latin-1 bytes would give "5oLl0JdSN2XN5eWd9hOTYw==".
        { QStringLiteral("Gr\u00f6\u00dfe"), "0khFM2nPgqamRhfxNXCJxQ==" },
        { QStringLiteral("Gr\u00f6\u00dfe!"), "oqkC1xnHRgPJ7AoSb/HSlw==" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fingerprint);
        EXPECT_EQ(EULAViewer::Fingerprint(c.text), QByteArray(c.fingerprint));
        // An MD5 digest has 16 bytes. Base64 turns five groups of three into 20 characters and the
        // one byte left over into four more, padding included, which makes 24.
        EXPECT_EQ(EULAViewer::Fingerprint(c.text).size(), 24);
    }
}

TEST_F(Agreement, AcceptingStoresTheFingerprintAndTellsTheWindowWhileRejectingStoresNothing)
{
    const QString path = writeAgreement(text);
    {
        auto viewer = open(path);
        EXPECT_FALSE(viewer->property("alreadyAccepted").toBool());
        EXPECT_EQ(button(*viewer, QDialogButtonBox::Ok)->text(), QStringLiteral("Accept"));
        EXPECT_EQ(button(*viewer, QDialogButtonBox::Cancel)->text(), QStringLiteral("Reject"));
        EXPECT_TRUE(button(*viewer, QDialogButtonBox::Cancel)->isVisible());
        EXPECT_EQ(child<QTextBrowser>(*viewer, "txtEULA")->toPlainText(),
            QStringLiteral("Gr\u00f6\u00dfe: use it well."));
        button(*viewer, QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(viewer->result(), QDialog::Rejected);
        // A rejection leaves neither a stored fingerprint nor an event, so the second viewer below
        // starts from the same state as the first.
        EXPECT_TRUE(prefs.LastAcceptedEULA.isEmpty());
        EXPECT_TRUE(window.events.isEmpty());
    }
    {
        auto viewer = open(path);
        button(*viewer, QDialogButtonBox::Ok)->click();
        EXPECT_EQ(viewer->result(), QDialog::Accepted);
        // Base64 is pure ASCII, so the conversion from bytes to QString loses nothing and the
        // stored string can be compared exactly.
        EXPECT_EQ(prefs.LastAcceptedEULA, QString::fromLatin1(EULAViewer::Fingerprint(text)));
        EXPECT_EQ(window.events, QList<int> { LE_UNITS_CHANGED });
    }
    // The next start finds it accepted; one character more and it is new.
    EXPECT_TRUE(EULAViewer(nullptr, path).property("alreadyAccepted").toBool());
    // The added space lies behind the closing tag, outside the paragraph. The agreement counts as
    // new all the same, because the fingerprint covers the source text and not what the page
    // shows. Both viewers are asked without being shown, so the answer is known once the
    // constructor is done.
    writeAgreement(text + QLatin1Char(' '));
    EXPECT_FALSE(EULAViewer(nullptr, path).property("alreadyAccepted").toBool());
}

TEST_F(Agreement, AnAcceptedAgreementShowsOnlyOkAndOnlyItsButtonsEndInAcceptance)
{
    const QString path = writeAgreement(text);
    // Storing the fingerprint directly stands for an earlier acceptance, so the viewers below open
    // as already accepted without a first run through the dialog.
    prefs.LastAcceptedEULA = QString::fromLatin1(EULAViewer::Fingerprint(text));
    const struct
    {
        const char* how;
        std::function<void(EULAViewer&)> end;
        int result;
    } cases[] = {
        { "Ok", [](EULAViewer& v) { button(v, QDialogButtonBox::Ok)->click(); }, QDialog::Accepted },
        { "Escape", [](EULAViewer& v) { QTest::keyClick(&v, Qt::Key_Escape); }, QDialog::Rejected },
        { "close button", [](EULAViewer& v) { v.close(); }, QDialog::Rejected },
        // The box's own rejection (no button shows it any more) still accepts.
        { "button box rejection",
            [](EULAViewer& v) { emit child<QDialogButtonBox>(v, "buttonBox")->rejected(); },
            QDialog::Accepted },
    };
    // An ending closes its dialog, so the next case needs a fresh viewer. The stored fingerprint
    // stays the same throughout.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto viewer = open(path);
        EXPECT_TRUE(viewer->property("alreadyAccepted").toBool());
        EXPECT_FALSE(button(*viewer, QDialogButtonBox::Cancel)->isVisible());
        EXPECT_TRUE(button(*viewer, QDialogButtonBox::Ok)->isVisible());
        EXPECT_EQ(button(*viewer, QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
        c.end(*viewer);
        // A new QDialog already has the result Rejected, so the result alone would not show that
        // Escape or the close button did anything. The hidden window proves that the dialog ended.
        EXPECT_FALSE(viewer->isVisible());
        EXPECT_EQ(viewer->result(), c.result);
    }
}

TEST_F(Agreement, AMissingAgreementIsAnEmptyPageWithTheEmptyTextsFingerprint)
{
    // The path lies in the sandbox folder but no file is written there. The viewer can still be
    // built, and it has a fingerprint that is not taken for an accepted one.
    EULAViewer viewer(nullptr, file(QStringLiteral("missing.html")));
    EXPECT_TRUE(viewer.agreementText().isEmpty());
    EXPECT_TRUE(child<QTextBrowser>(viewer, "txtEULA")->toPlainText().isEmpty());
    EXPECT_EQ(viewer.fingerprint(), QByteArray("1B2M2Y8AsgTpgAmY7PhCfg=="));
    EXPECT_FALSE(viewer.isAlreadyAccepted());
}

TEST_F(Agreement, TheProgramsOwnAgreementIsBuiltIn)
{
    // Without a path the viewer falls back to its own text, and the fingerprint is computed from
    // that text in the same way as for a file.
    EULAViewer viewer;
    EXPECT_TRUE(viewer.agreementText().contains(QStringLiteral("Quenmark End User License Agreement")));
    EXPECT_EQ(viewer.fingerprint(), EULAViewer::Fingerprint(viewer.agreementText()));
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("End User License Agreement"));
    EXPECT_EQ(child<QPushButton>(viewer, "pbSave")->text(), QStringLiteral("Save EULA to Computer"));
    EXPECT_TRUE(child<QTextBrowser>(viewer, "txtEULA")->openExternalLinks());
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    savePicture(&viewer, "eula.png");
}

TEST_F(Agreement, SavingWritesTheTextAsUtf8OverAnOlderCopyAndACancelWritesNothing)
{
    auto viewer = open(writeAgreement(text));
    const QString target = file(QStringLiteral("copy.html"));

    // No reply has been queued in the chooser yet, and that counts as a cancelled dialog.
    child<QPushButton>(*viewer, "pbSave")->click(); // cancelled
    ASSERT_EQ(chooser.requests.size(), 1);
    // The reference points into the chooser's list, so it is read here, before the next click can
    // add another request.
    const FileDialogRequest& asked = chooser.requests.first();
    EXPECT_EQ(asked.mode, SaveFile);
    EXPECT_EQ(asked.title, QStringLiteral("Save EULA"));
    EXPECT_EQ(asked.filters, QStringList { "EULA File (*.html)" });
    EXPECT_EQ(asked.defaultSuffix, QStringLiteral("html"));
    EXPECT_TRUE(asked.folder.isEmpty());
    EXPECT_TRUE(asked.proposedName.isEmpty());
    // The folder also holds the agreement that the viewer was opened on, so the listing is
    // narrowed to names beginning with "copy".
    EXPECT_EQ(QDir(dir.path()).entryList({ "copy*" }, QDir::Files), QStringList());

    {
        QFile older(target);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        // The old copy is much longer than the agreement. A save that wrote over it without
        // truncating would leave a tail of x behind, and the comparison of the whole file below
        // would fail.
        older.write(QByteArray(4096, 'x'));
    }
    chooser.replies << QStringList { target };
    child<QPushButton>(*viewer, "pbSave")->click();
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), text.toUtf8());
    EXPECT_TRUE(messages.asked.isEmpty());
    EXPECT_TRUE(viewer->isVisible());

    // Two paths are not one answer: nothing is written.
    ASSERT_TRUE(QFile::remove(target));
    chooser.replies << QStringList { target, file(QStringLiteral("copy2.html")) };
    child<QPushButton>(*viewer, "pbSave")->click();
    EXPECT_EQ(QDir(dir.path()).entryList({ "copy*" }, QDir::Files), QStringList());
}

TEST_F(Agreement, ASaveThatCannotBeWrittenIsReportedByNameAndTheDialogStaysOpen)
{
    auto viewer = open(writeAgreement(text));
    // The folder is never created, so the target cannot be opened for writing.
    const QString target = file(QStringLiteral("no such folder/copy.html"));
    chooser.replies << QStringList { target };
    child<QPushButton>(*viewer, "pbSave")->click();
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.first().icon, AlertIcon::Warning);
    // The message shows the path in the platform's own notation, so the expected text is converted
    // too. On Windows that means backslashes.
    EXPECT_TRUE(messages.asked.first().text.contains(QDir::toNativeSeparators(target)))
        << messages.asked.first().text.toStdString();
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(prefs.LastAcceptedEULA.isEmpty());
}

} // namespace
