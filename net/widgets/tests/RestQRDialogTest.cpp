// The pendant pairing dialog and the firewall question. Run with
// QM_SCREENSHOT_DIR set (under a real X server) to save a picture of the dialog.

#include "net/widgets/RestQRDialog.h"
#include "net/widgets/RestFirewallPrompt.h"

#include "net/rest/RestFirewall.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// The dark share of a square of modules, sampled at module centres.
int DarkModules(const QImage& image, int moduleSize, int fromModule, int count)
{
    int dark = 0;
    // One start index serves both axes, so the square lies on the diagonal from the top-left
    // corner and must fit inside the image. With 3 pixels a module, module 2 covers pixels 6 to 8
    // and is sampled at 2 * 3 + 1 = 7.
    for (int y = fromModule; y < fromModule + count; ++y)
        for (int x = fromModule; x < fromModule + count; ++x)
            if (qGray(image.pixel(x * moduleSize + moduleSize / 2, y * moduleSize + moduleSize / 2)) < 128)
                ++dark;
    return dark;
}

} // namespace

TEST(RestQRDialog, TheCodeHasItsMarginAndFinderPatterns)
{
    const int module = 3;
    const QImage image
        = RestQRDialog::QrImage(QStringLiteral("http://192.168.1.20:20000/pair?s=abc"), module);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), image.height());
    // The width must be a whole number of modules, or the sampling points would drift off their
    // centres.
    EXPECT_EQ(image.width() % module, 0);
    const int modules = image.width() / module;
    // Versions 1 to 40 are 21 to 177 modules, plus two white modules each side.
    EXPECT_GE(modules, 21 + 4);
    // Each version is 4 modules wider than the last. Version 3, for example, has 29 modules and 33
    // with the margin, and 33 - 4 - 21 = 8 divides by 4.
    EXPECT_EQ((modules - 4 - 21) % 4, 0);
    // The two outermost modules at the corner belong to the margin, so the finder starts at module
    // 2.
    EXPECT_EQ(DarkModules(image, module, 0, 2), 0);
    // The top-left finder: a dark 7 x 7 ring around a light ring and a dark 3 x 3 centre.
    EXPECT_EQ(DarkModules(image, module, 2, 7), 24 + 9);
    // The centre begins two modules into the finder, past the dark and the light ring: 2 + 2 = 4.
    // Together with the count above this leaves 24 dark modules for the outer ring, 4 * 7 less the
    // 4 shared corners.
    EXPECT_EQ(DarkModules(image, module, 4, 3), 9);

    // Too long for any code.
    EXPECT_TRUE(RestQRDialog::QrImage(QString(8000, u'x'), module).isNull());
    // A module of no pixels gives a null image too, just like text that doesn't fit.
    EXPECT_TRUE(RestQRDialog::QrImage(QStringLiteral("x"), 0).isNull());
}

TEST(RestQRDialog, ShowsTheAddressBelowACodeThatReadsBackAsIt)
{
    // Declared before the dialog so that it is destroyed after it. The other way round, the parent
    // would delete a child that lives on the stack.
    QWidget parent;
    const QString url = QStringLiteral("http://192.168.1.20:20000/#secret=Ab2mOr7zTn1wDw2g");
    RestQRDialog dialog(url, &parent);
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.parentWidget(), &parent);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pendant Connection"));
    auto* instructions = dialog.findChild<QLabel*>(QStringLiteral("labelInstructions"));
    auto* code = dialog.findChild<QLabel*>(QStringLiteral("labelQrCode"));
    auto* address = dialog.findChild<QLabel*>(QStringLiteral("labelUrl"));
    ASSERT_TRUE(instructions && code && address);
    EXPECT_EQ(instructions->text(),
        QStringLiteral("Scan this QR code with your phone to open the pendant controls.\nIf you cannot scan "
                       "the code, enter the URL below in your phone's browser."));
    EXPECT_EQ(address->text(), url);

    // Eight pixels a module and 16 white pixels around.
    const QImage shown = code->pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.width(), shown.height());
    // Two margin modules of 8 pixels make 16 on each side, 32 in all.
    EXPECT_EQ((shown.width() - 32) % 8, 0);
    // Division and remainder run from left to right. A 29-module code is 29 * 8 + 32 = 264 pixels
    // wide; 264 - 32 = 232, 232 / 8 = 29, and 29 % 4 = 1.
    EXPECT_EQ((shown.width() - 32) / 8 % 4, 1); // 21, 25, ... modules
    // Removed with its contents at the end of the scope, so it has to outlive the process that
    // reads the picture.
    QTemporaryDir scratch;
    const QString png = scratch.filePath(QStringLiteral("code.png"));
    ASSERT_TRUE(shown.save(png));
    QProcess zbar;
    // With --raw the tool prints the decoded text without the name of the code type; trimmed()
    // below drops the line end.
    zbar.start(QStringLiteral("zbarimg"), { QStringLiteral("--raw"), QStringLiteral("-q"), png });
    // Also false when the program could not be started, so this test needs zbarimg installed.
    ASSERT_TRUE(zbar.waitForFinished(10000));
    EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), url);

    auto* copy = dialog.findChild<QPushButton*>(QStringLiteral("pbCopyUrl"));
    auto* close = dialog.findChild<QPushButton*>(QStringLiteral("pbClose"));
    ASSERT_TRUE(copy && close);
    EXPECT_EQ(copy->text(), QStringLiteral("Copy URL"));
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    copy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), url);

    // An address too long for a code must still give a working dialog, with words in the label
    // where the picture would be.
    RestQRDialog tooLong(QString(8000, u'x'));
    auto* none = tooLong.findChild<QLabel*>(QStringLiteral("labelQrCode"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->pixmap().isNull());
    EXPECT_FALSE(none->text().isEmpty());

    // Kept at the end because the return leaves the whole test when no folder is set.
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/rest-qr-dialog.png")));
}

TEST(AskRestFirewallSetup, AsksAndAddsTheRuleOnlyWhenTheUserAgrees)
{
    RecordingMessageBoxResponder answers;
    SetMessageBoxResponder(&answers);
    QList<QStringList> calls;
    // Replaces the runner, so no real program is started. Each call is stored with the program
    // first and its arguments after it, and is reported back as a success.
    SetRestFirewallRunner([&](const QString& program, const QStringList& arguments, int) {
        calls << (QStringList { program } + arguments);
        return RestFirewallRun { true, true, 0, {} };
    });
    QWidget parent;

    // The reply is the index of the button to press, here Cancel, and the function returns that
    // same index.
    answers.reply = 1;
    EXPECT_EQ(AskRestFirewallSetup(&parent), 1);
    EXPECT_TRUE(calls.isEmpty());
    ASSERT_EQ(answers.requests.size(), 1);
    // A reference into the recorded list, used only before the next question is asked, since
    // adding a request may move the elements.
    const MessageRequest& asked = answers.requests.first();
    EXPECT_EQ(asked.title, QStringLiteral("Firewall Setup"));
    EXPECT_TRUE(asked.text.startsWith(
        "The Pendant API needs an inbound firewall rule so devices on your network can connect."));
    EXPECT_TRUE(
        asked.text.endsWith("Click \"Set Up Firewall Rule\" to add the rule to the system's firewall "
                            "(firewalld), which asks for administrator permission. You can skip this step "
                            "and set it up later if you prefer."));
    // value() gives an empty string for a missing button, so a short list fails the comparison
    // instead of stopping the program.
    EXPECT_EQ(asked.buttons.value(0), QStringLiteral("Set Up Firewall Rule"));
    EXPECT_EQ(asked.buttons.value(1), QStringLiteral("Cancel"));
    EXPECT_EQ(asked.defaultIndex, 0);
    EXPECT_EQ(asked.parent, &parent);

    answers.reply = 0;
    EXPECT_EQ(AskRestFirewallSetup(&parent), 0);
    ASSERT_FALSE(calls.isEmpty());
    // Adding the rule needs administrator rights, so the first command must go through pkexec.
    EXPECT_EQ(calls.first().value(0), QStringLiteral("pkexec"));

    // Both hooks outlast this test but refer to its local variables, so they are cleared before
    // those go out of scope.
    SetRestFirewallRunner(nullptr);
    SetMessageBoxResponder(nullptr);
}
