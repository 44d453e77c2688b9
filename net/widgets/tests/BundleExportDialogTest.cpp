// The bundle export dialog: its checks before saving, the failure of a save,
// the vendor information pane and its editor, and the registered entries.
// Run with QM_SCREENSHOT_DIR set (under a real X server) to save a picture
// of the vendor bundle export.
#include "net/widgets/BundleExportDialog.h"
#include "net/widgets/BundleDialogs.h"

#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "net/bundles/VendorInfo.h"
#include "net/bundles/ZipActionModel.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace {

// A plain image of the given size; the tests compare sizes and do not look at the pixels.
QImage Filled(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(30, 90, 160));
    return image;
}

// Answers the file choosers in turn and keeps what was asked.
class QueuedFileAnswers : public FileDialogResponder
{
public:
    // The request is recorded before it is answered, so tests can also check that no chooser was
    // opened. With no answer queued the result is an empty list, which the dialog takes as a
    // cancelled chooser.
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return answers.isEmpty() ? QStringList() : QStringList { answers.takeFirst() };
    }
    QStringList answers;
    QList<FileDialogRequest> requests;
};

class BundleExportDialogTest : public ::testing::Test
{
protected:
    // Points the global application state at this fixture's folder and preferences, and leaves one
    // device, Router A, in the list. The old values are kept for TearDown(). vendorFile() follows
    // theApp.settingsDir, so the vendor file of each test lies in its own temporary folder.
    void SetUp() override
    {
        savedSettingsDir = theApp.settingsDir;
        savedPreferences = theApp.preferences;
        theApp.settingsDir = dir.filePath("settings");
        QDir().mkpath(theApp.settingsDir);
        theApp.preferences = &prefs;
        auto* device = new UserDeviceDef;
        device->Name = "Custom GCode";
        device->DisplayName = "Router A";
        device->GUID = "DEVAAAAAA1";
        prefs.DeviceList = { device };
        SetMessageBoxResponder(&boxes);
        SetFileDialogResponder(&files);
    }
    // Runs before the members are destroyed, so neither the responders nor theApp is left pointing
    // at them.
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        SetFileDialogResponder(nullptr);
        theApp.settingsDir = savedSettingsDir;
        theApp.preferences = savedPreferences;
    }
    QString vendorFile() const { return theApp.settingsDir + "/vendor.json"; }
    // Call this before constructing the dialog, which shows the file's contents as soon as it
    // exists. A failed ASSERT leaves just this helper; the calling test goes on.
    void writeVendorInfo(const QJsonObject& info)
    {
        QFile f(vendorFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(info).toJson());
    }
    QString savePng(const QString& name, int w, int h)
    {
        const QString file = dir.filePath(name);
        EXPECT_TRUE(Filled(w, h).save(file));
        return file;
    }
    // Information that passes the dialog's completeness check. The community address is empty on
    // purpose: it is the one field here that may be, and the pane test relies on its missing row.
    static QJsonObject CompleteInfo()
    {
        return {
            { "vendor_name", "Acme Routers" },
            { "vendor_about", "Routers for small shops.\nSince 1990." },
            { "vendor_url", "www.acme-routers.example" },
            { "support_url", "https://acme-routers.example/help" },
            { "support_email", "help@acme-routers.example" },
            { "community_url", "" },
            { "vendor_menu", "Acme" },
            { "banner_png", ImageToPngBase64(Filled(512, 128)) },
            { "device_png", ImageToPngBase64(Filled(64, 64)) },
        };
    }
    // Value label texts of the pane's rows, by their title.
    static QMap<QString, QLabel*> PaneRows(BundleExportDialog& dialog)
    {
        QMap<QString, QLabel*> rows;
        auto* pane = dialog.findChild<QWidget*>("wVendorContents");
        for (QGridLayout* grid : pane->findChildren<QGridLayout*>()) {
            for (int row = 0; row < grid->rowCount(); ++row) {
                QLayoutItem* title = grid->itemAtPosition(row, 0);
                QLayoutItem* value = grid->itemAtPosition(row, 1);
                if (title && value)
                    rows.insert(qobject_cast<QLabel*>(title->widget())->text(),
                        qobject_cast<QLabel*>(value->widget()));
            }
        }
        return rows;
    }
    // Joins title and text to one string per box, so a single comparison checks the number, order
    // and wording of the messages.
    static QStringList Titles(const QList<MessageRequest>& requests)
    {
        QStringList out;
        for (const MessageRequest& r : requests)
            out << r.title + ": " + r.text;
        return out;
    }

    QTemporaryDir dir;
    Preferences prefs;
    RecordingMessageBoxResponder boxes;
    QueuedFileAnswers files;
    QString savedSettingsDir;
    Preferences* savedPreferences = nullptr;
};

TEST_F(BundleExportDialogTest, ThePaneLinksOnlyWebAndMail)
{
    QJsonObject info = CompleteInfo();
    // A scheme that is neither web nor mail, in a field that is otherwise shown as a link.
    info.insert("support_url", "file:///etc/passwd");
    writeVendorInfo(info);
    BundleExportDialog dialog(nullptr, true);
    const QMap<QString, QLabel*> rows = PaneRows(dialog);
    ASSERT_TRUE(rows.contains("<b>WebSite:</b>"));
    EXPECT_EQ(rows.value("<b>WebSite:</b>")->text(),
        "<a href=\"https://www.acme-routers.example\">www.acme-routers.example</a>");
    EXPECT_TRUE(rows.value("<b>WebSite:</b>")->openExternalLinks());
    EXPECT_EQ(rows.value("<b>Support EMail:</b>")->text(),
        "<a href=\"mailto:help@acme-routers.example\">help@acme-routers.example</a>");
    // A bundle's other schemes are shown, never opened.
    QLabel* support = rows.value("<b>Support Page:</b>");
    // Plain text also keeps any markup in the value from being interpreted by the label.
    EXPECT_EQ(support->textFormat(), Qt::PlainText);
    EXPECT_EQ(support->text(), "file:///etc/passwd");
    EXPECT_FALSE(support->openExternalLinks());
    // An empty community page has no row at all.
    EXPECT_FALSE(rows.contains("<b>Community Page:</b>"));
    EXPECT_EQ(rows.value("<b>Vendor:</b>")->text(), "Acme Routers");
}

TEST_F(BundleExportDialogTest, EmptyInformationShowsPlaceholders)
{
    // No vendor file was written for this test, so the pane starts from nothing.
    BundleExportDialog dialog(nullptr, true);
    const QMap<QString, QLabel*> rows = PaneRows(dialog);
    EXPECT_EQ(rows.value("<b>WebSite:</b>")->text(), "<no website url>");
    EXPECT_EQ(rows.value("<b>Support EMail:</b>")->text(), "<no email address>");
    // The banner's placeholder is rich text and so has its angle brackets escaped, unlike the two
    // above. It is searched for by its text among the pane's labels, and one match is enough.
    bool redBanner = false;
    for (QLabel* label : dialog.findChild<QWidget*>("wVendorContents")->findChildren<QLabel*>())
        redBanner |= label->text() == "<span style=\"color:red;\">&lt;no banner image&gt;</span>";
    EXPECT_TRUE(redBanner);
}

TEST_F(BundleExportDialogTest, AVendorBundleNeedsItsInformationAndADevice)
{
    QJsonObject info = CompleteInfo();
    // One blank required field is enough for the refusal. The information is otherwise that of the
    // second half of the test, which gets past this check.
    info.insert("banner_png", "");
    writeVendorInfo(info);
    {
        BundleExportDialog dialog(nullptr, true);
        dialog.PopulateItems();
        // done(Accepted) is the way the dialog is closed by its save button, and it runs the
        // checks. When one fails the result is not set to Accepted, which is how the tests see
        // that the dialog stayed open.
        dialog.done(QDialog::Accepted);
        EXPECT_EQ(Titles(boxes.requests),
            QStringList { "Vendor Info: Some vendor information fields are still empty" });
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    boxes.requests.clear();
    writeVendorInfo(CompleteInfo());
    BundleExportDialog dialog(nullptr, true);
    dialog.PopulateItems();
    dialog.done(QDialog::Accepted);
    // The information is complete now, so the next check speaks: in a vendor bundle the devices
    // start unchecked.
    EXPECT_EQ(Titles(boxes.requests),
        QStringList { "Export Vendor Bundle: Select at least one device. A vendor bundle cannot be saved "
                      "without devices." });
    // The checks come before the file chooser, so nobody picks a name for a bundle that is then
    // refused.
    EXPECT_TRUE(files.requests.isEmpty());

    // "All" checks the device; the bundle is then written where the user says.
    boxes.requests.clear();
    dialog.findChild<QPushButton*>("pbSelectAll")->click();
    // Queued before done(), which asks for the file while it runs.
    files.answers << dir.filePath("acme.qnvendor");
    dialog.done(QDialog::Accepted);
    EXPECT_TRUE(boxes.requests.isEmpty()) << Titles(boxes.requests).join("\n").toStdString();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(files.requests.size(), 1);
    EXPECT_EQ(files.requests.at(0).mode, SaveFile);
    EXPECT_EQ(files.requests.at(0).filters, QStringList { "Quenmark Vendor Bundle (*.qnvendor)" });
    EXPECT_TRUE(QFileInfo(dir.filePath("acme.qnvendor")).isFile());
}

TEST_F(BundleExportDialogTest, AFailedExportSaysSoAndStaysOpen)
{
    BundleExportDialog dialog(nullptr, false);
    dialog.PopulateItems();
    // The folder in this path does not exist, so the file cannot be created. The bundle is not a
    // vendor bundle, hence no vendor check gets in the way.
    const QString target = dir.filePath("missing folder/b.qnzip");
    files.answers << target;
    dialog.done(QDialog::Accepted);
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests.at(0).icon, AlertIcon::Critical);
    EXPECT_TRUE(boxes.requests.at(0).text.contains(QDir::toNativeSeparators(target)));
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // A cancelled chooser leaves it open too, without a word.
    boxes.requests.clear();
    // The one queued answer is used up, so this time the chooser returns nothing.
    dialog.done(QDialog::Accepted);
    EXPECT_TRUE(boxes.requests.isEmpty());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
}

TEST_F(BundleExportDialogTest, TheEditorSizesItsImages)
{
    BundleExportDialog dialog(nullptr, true);
    dialog.EditVendorInfo(CompleteInfo());
    // The editor takes the place of the tree. isVisibleTo() asks whether the tree would show along
    // with the dialog, which itself is not shown in this test.
    EXPECT_FALSE(dialog.findChild<QTreeView*>("tvBundle")->isVisibleTo(&dialog));
    auto* chooseBanner = dialog.findChild<QPushButton*>("pbChooseBanner");
    auto* chooseIcon = dialog.findChild<QPushButton*>("pbChooseDeviceIcon");
    ASSERT_TRUE(chooseBanner && chooseIcon);

    // Pairs of chosen size and size held afterwards. Both larger and smaller pictures end at 1024
    // x 512: 2048 x 1024 is reduced and 300 x 150 enlarged. 200 x 100 is below what is accepted.
    const std::pair<QSize, QSize> banners[] = {
        { { 2048, 1024 }, { 1024, 512 } }, { { 300, 150 }, { 1024, 512 } },
        { { 200, 100 }, { 1024, 512 } }, // refused: the previous one stays
    };
    int n = 0;
    for (const auto& [in, kept] : banners) {
        files.answers << savePng(QStringLiteral("banner%1.png").arg(n++), in.width(), in.height());
        chooseBanner->click();
        EXPECT_EQ(dialog.bannerImage.size(), kept) << in.width();
    }
    // This refusal is told by a label inside the dialog, so it is looked for among the labels and
    // not in the recorded boxes.
    bool tooSmall = false;
    for (QLabel* label : dialog.findChildren<QLabel*>())
        tooSmall |= label->text() == "Image Too Small";
    EXPECT_TRUE(tooSmall);

    // The icon held is square. 300 x 200 gives 200 x 200, its shorter side; 600 x 400 comes down
    // to 256 x 256; 512 x 512 is kept as it is. 50 x 50 is refused, so the icon of the row before
    // it remains. The order of the rows matters for that last one.
    const std::pair<QSize, QSize> icons[] = {
        { { 300, 200 }, { 200, 200 } },
        { { 600, 400 }, { 256, 256 } },
        { { 512, 512 }, { 512, 512 } },
        { { 50, 50 }, { 512, 512 } },
    };
    for (const auto& [in, kept] : icons) {
        files.answers << savePng(QStringLiteral("icon%1.png").arg(n++), in.width(), in.height());
        chooseIcon->click();
        EXPECT_EQ(dialog.deviceIconImage.size(), kept) << in.width();
    }
    EXPECT_EQ(files.requests.at(0).filters, QStringList { "PNG File (*.png)" });

    // Saving writes what the editor holds and shows the tree again.
    dialog.findChild<QLineEdit*>("leVendorName")->setText("Acme Mills");
    // Collects the fields from the editor, writes the vendor file and leaves the editor. The file
    // is read back from disk below, and the dialog's own copy is checked as well, since the pane
    // and a later export must not work with the old values.
    ASSERT_TRUE(dialog.SaveVendorInfo());
    QJsonObject saved;
    ASSERT_TRUE(ReadVendorInfoFile(vendorFile(), saved));
    EXPECT_EQ(saved.value("vendor_name").toString(), "Acme Mills");
    // A field that was not touched in the editor comes through the save unchanged.
    EXPECT_EQ(saved.value("vendor_menu").toString(), "Acme");
    EXPECT_EQ(PngFromBase64(saved.value("banner_png").toString()).size(), QSize(1024, 512));
    // The size of the last accepted icon, not of the refused 50 x 50 one.
    EXPECT_EQ(PngFromBase64(saved.value("device_png").toString()).size(), QSize(512, 512));
    EXPECT_EQ(dialog.vendorInfo.value("vendor_name").toString(), "Acme Mills");
    EXPECT_TRUE(dialog.findChild<QTreeView*>("tvBundle")->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.findChild<QPushButton*>("pbEditVendorInfo"));
}

TEST_F(BundleExportDialogTest, VendorInfoOnlySavesAndCloses)
{
    BundleExportDialog dialog(nullptr, true);
    // In this mode the dialog serves the editor alone: a successful save accepts it at once,
    // without the device check and without asking for a bundle file. The flag is set before the
    // editor opens.
    dialog.vendorInfoOnly = true;
    dialog.EditVendorInfo(CompleteInfo());
    dialog.findChild<QPushButton*>("pbSaveVendorInfo")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(files.requests.isEmpty());
    EXPECT_TRUE(boxes.requests.isEmpty());
    QJsonObject saved;
    ASSERT_TRUE(ReadVendorInfoFile(vendorFile(), saved));
    EXPECT_EQ(saved.value("support_email").toString(), "help@acme-routers.example");
}

TEST_F(BundleExportDialogTest, AFailedSaveKeepsTheEditorAndItsFields)
{
    BundleExportDialog dialog(nullptr, true);
    dialog.vendorInfoOnly = true;
    dialog.EditVendorInfo(CompleteInfo());
    dialog.findChild<QLineEdit*>("leVendorName")->setText("typed, not lost");
    // A folder where the file should be.
    QDir().mkpath(vendorFile());
    EXPECT_FALSE(dialog.SaveVendorInfo());
    ASSERT_EQ(boxes.requests.size(), 1);
    EXPECT_EQ(boxes.requests.at(0).icon, AlertIcon::Critical);
    // Even with vendorInfoOnly set, a failed save must not close the dialog, or the typed text
    // would be gone with it.
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // ASSERT, because the next line uses the pointer; a null here means the editor was torn down.
    ASSERT_TRUE(dialog.findChild<QLineEdit*>("leVendorName"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("leVendorName")->text(), "typed, not lost");
}

TEST_F(BundleExportDialogTest, TheDeviceListExportsOnlyItsDevice)
{
    auto* second = new UserDeviceDef;
    second->Name = "Custom GCode";
    second->DisplayName = "Router B";
    second->GUID = "DEVBBBBBB2";
    prefs.DeviceList << second;
    RegisterBundleDialogs();
    DialogFactory& factory = DialogFactory::instance();
    ASSERT_TRUE(factory.has(DialogNames::BundleExport));
    QStringList shown;
    // runModal is the factory's hook for running a dialog. Replaced here, it lets the test look
    // into the dialog each entry creates without a modal loop. The lambda refers to local
    // variables, so the old hook has to be back before the test returns.
    const auto previous = factory.runModal;
    factory.runModal = [&](QDialog& dialog) {
        auto& exporter = dynamic_cast<BundleExportDialog&>(dialog);
        exporter.PopulateItems();
        // Notes each device row as its name with ":on" or ":off"; other actions in the tree are
        // passed over.
        exporter.Model()->Root().Visit([&](ZipAction* item) {
            if (item->value("action") == "import-device")
                shown << item->value("name").toString() + (item->value("checked").toBool() ? ":on" : ":off");
        });
        return int(QDialog::Rejected);
    };
    // Started for one device, the export offers that one and leaves Router A out.
    EXPECT_TRUE(factory.run(DialogNames::DeviceBundleExport, nullptr, *second));
    EXPECT_EQ(shown, QStringList { "Router B:on" });
    EXPECT_EQ(factory.exec(DialogNames::BundleExport, nullptr, false), int(QDialog::Rejected));
    // The list goes on growing over both runs: the first entry is from the device export, the
    // other two from the general one. There both devices start checked, unlike in a vendor bundle.
    EXPECT_EQ(shown, QStringList({ "Router B:on", "Router A:on", "Router B:on" }));
    factory.runModal = previous;
    // The factory is a shared instance, so the entries registered by this test are taken out
    // again.
    factory.remove(DialogNames::BundleExport);
    factory.remove(DialogNames::DeviceBundleExport);
}

TEST_F(BundleExportDialogTest, Screenshot)
{
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    // Without the variable the test simply passes and takes no picture.
    if (folder.isEmpty()) return;
    writeVendorInfo(CompleteInfo());
    BundleExportDialog dialog(nullptr, true);
    dialog.show();
    // grab() needs a laid-out dialog, so the test waits until the window is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.grab().save(folder + "/bundle-export-vendor.png"));
    dialog.EditVendorInfo(CompleteInfo());
    // The editor's layout settles through posted events.
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog.grab().save(folder + "/bundle-export-vendor-editor.png"));
}

} // namespace
