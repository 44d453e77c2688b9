#include "ui/widgets/HelpDialog.h"

#include "ui_HelpDialog.h"

#include "app/BuildInfo.h"
#include "app/SettingsPaths.h"
#include "ui/widgets/UiWidgetsResources.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimeZone>
#include <QUrl>

namespace {

// The libraries the program links, credited in this order. The licence file
// is the copyright file of the library's Debian package, copied beside the
// program by the build (ui/widgets/CMakeLists.txt keeps the same names).
// Potrace's line carries no licence link; its copyright file is installed
// with the others all the same.
struct Credit
{
    const char* name;
    const char* homePage;
    const char* notice;
    const char* licenceFile;
};

const Credit credits[] = {
    { "Potrace", "https://potrace.sourceforge.net",
        QT_TRANSLATE_NOOP("HelpDialog",
            "traces bitmaps into outlines; licensed under the GNU General Public License, "
            "version 2 or later."),
        nullptr },
    { "OpenCV", "https://opencv.org",
        QT_TRANSLATE_NOOP(
            "HelpDialog", "computer vision for the camera; licensed under the Apache License 2.0."),
        "OpenCV_License.txt" },
    { "Zstandard", "https://facebook.github.io/zstd/",
        QT_TRANSLATE_NOOP("HelpDialog", "compression; licensed under the BSD license."), "zstd_License.txt" },
    { "liblouis", "https://liblouis.io",
        QT_TRANSLATE_NOOP("HelpDialog",
            "Braille translation; licensed under the GNU Lesser General Public License, "
            "version 2.1 or later."),
        "liblouis_License.txt" },
    { "Qt", "https://www.qt.io",
        QT_TRANSLATE_NOOP("HelpDialog",
            "the application framework; licensed under the GNU Lesser General Public "
            "License, version 3."),
        "Qt_License.txt" },
    { "Zint", "https://www.zint.org.uk",
        QT_TRANSLATE_NOOP("HelpDialog", "bar code generation; licensed under the BSD license."),
        "zint_License.txt" },
    { "QPDF", "https://qpdf.sourceforge.io",
        QT_TRANSLATE_NOOP("HelpDialog", "PDF reading; licensed under the Apache License 2.0."),
        "qpdf_License.txt" },
    { "libzip", "https://libzip.org",
        QT_TRANSLATE_NOOP("HelpDialog", "ZIP archives; licensed under the BSD license."),
        "libzip_License.txt" },
    { "QR Code generator", "https://www.nayuki.io/page/qr-code-generator-library",
        QT_TRANSLATE_NOOP("HelpDialog", "QR codes; licensed under the MIT license."),
        "qrcodegen_License.txt" },
    { "libusb", "https://libusb.info",
        QT_TRANSLATE_NOOP("HelpDialog",
            "USB device access; licensed under the GNU Lesser General Public License, "
            "version 2.1 or later."),
        "libusb_License.txt" },
    { "libudev", "https://systemd.io",
        QT_TRANSLATE_NOOP("HelpDialog",
            "device discovery; licensed under the GNU Lesser General Public License, "
            "version 2.1 or later."),
        "libudev_License.txt" },
    { "libsecret", "https://gnome.pages.gitlab.gnome.org/libsecret/",
        QT_TRANSLATE_NOOP("HelpDialog",
            "the desktop keyring; licensed under the GNU Lesser General Public License, "
            "version 2.1 or later."),
        "libsecret_License.txt" },
    { "libexif", "https://libexif.github.io",
        QT_TRANSLATE_NOOP("HelpDialog",
            "photo metadata; licensed under the GNU Lesser General Public License, "
            "version 2.1 or later."),
        "libexif_License.txt" },
    { "SQLite", "https://sqlite.org",
        QT_TRANSLATE_NOOP("HelpDialog", "the art library's database; in the public domain."),
        "SQLite_License.txt" },
    { "OpenSSL", "https://www.openssl.org",
        QT_TRANSLATE_NOOP("HelpDialog", "cryptography; licensed under the Apache License 2.0."),
        "OpenSSL_License.txt" },
    { "zlib", "https://zlib.net",
        QT_TRANSLATE_NOOP("HelpDialog", "compression; licensed under the zlib license."),
        "zlib_License.txt" },
};

QString LicenceFolderUrl()
{
    return QUrl::fromLocalFile(GetAppDir()).toString() + QStringLiteral("/Licenses");
}

} // namespace

HelpDialog::HelpDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::HelpDialog>())
{
    InitUiWidgetsResources();
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The About page only lists links: each one opens on the desktop, in the
    // viewer for its kind, while the page stays where it is.
    ui->textBrowser_3->setOpenLinks(false);
    ui->textBrowser_3->setOpenExternalLinks(false);
    connect(ui->textBrowser_3, &QTextBrowser::anchorClicked, this,
        [](const QUrl& url) { QDesktopServices::openUrl(url); });
    updateTexts();
}

HelpDialog::~HelpDialog() = default;

void HelpDialog::OpenInstead(const std::function<bool()>& open)
{
    if (open()) accept();
}

void HelpDialog::setLanguageActions(const QList<QAction*>& actions)
{
    if (actions.isEmpty() || languageBox) return;
    auto* holder = new QWidget(ui->tabWidget);
    holder->setObjectName(QStringLiteral("wLanguage"));
    auto* layout = new QHBoxLayout(holder);
    layout->setObjectName(QStringLiteral("hloLanguage"));
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel(holder);
    icon->setObjectName(QStringLiteral("icoLanguage"));
    languageLabel = new QLabel(holder);
    languageLabel->setObjectName(QStringLiteral("lblLanguage"));
    languageBox = new QComboBox(holder);
    languageBox->setObjectName(QStringLiteral("cmbLanguage"));
    int current = -1;
    for (QAction* action : actions) {
        languageBox->addItem(action->text(), QVariant::fromValue(action));
        if (action->isChecked()) current = languageBox->count() - 1;
    }
    languageBox->setCurrentIndex(current);
    const int side = languageBox->sizeHint().height();
    icon->setFixedSize(side, side);
    icon->setScaledContents(true);
    icon->setPixmap(QPixmap(QStringLiteral(":/res/icons/globe-128.png")));
    layout->addWidget(icon);
    layout->addWidget(languageLabel);
    layout->addWidget(languageBox);
    ui->tabWidget->setCornerWidget(holder, Qt::TopRightCorner);
    holder->show();
    connect(languageBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        auto* action = languageBox->itemData(index).value<QAction*>();
        if (action && !action->isChecked()) action->trigger();
    });
    updateTexts();
}

void HelpDialog::showAboutPage()
{
    ui->tabWidget->setCurrentIndex(2);
}

void HelpDialog::showUsagePage()
{
    ui->tabWidget->setCurrentIndex(1);
}

QString HelpDialog::AboutPageHtml()
{
    QString html = QStringLiteral(
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">"
        "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">p, li { white-space: "
        "pre-wrap; }</style></head><body><p align=\"left\"></p><p align=\"left\"><span "
        "style=\"font-size:10pt;\">");
    html += ProgramTitle.toHtmlEscaped() + QStringLiteral("<br><br>");
    html += tr("Made by %1.")
                .arg(QStringLiteral("<b>") + tr("the Quenmark developers") + QStringLiteral("</b>"))
        + QStringLiteral("<br><br>");
    html += tr("<b>Built on: </b>")
        + QDateTime::fromSecsSinceEpoch(BuildTimestamp(), QTimeZone::utc())
              .toString(QStringLiteral("yyyy-MM-dd @ hh:mm:ss"))
        + QStringLiteral(" UTC<br><br>") + QStringLiteral("<br><br><br>");
    const QString folder = LicenceFolderUrl();
    for (const Credit& credit : credits) {
        html += QChar(0x2022)
            + QStringLiteral(" <a href=\"%1\"><b>%2</b></a> ")
                  .arg(QLatin1String(credit.homePage), QLatin1String(credit.name))
            + QCoreApplication::translate("HelpDialog", credit.notice);
        if (credit.licenceFile)
            html += QStringLiteral(" (<a href=\"%1/%2\">").arg(folder, QLatin1String(credit.licenceFile))
                + tr("license") + QStringLiteral("</a>)");
        html += QStringLiteral("<br>");
    }
    html += QStringLiteral("</span></p></body></html>");
    return html;
}

QStringList HelpDialog::LicenceFileNames()
{
    QStringList names;
    for (const Credit& credit : credits)
        if (credit.licenceFile) names << QLatin1String(credit.licenceFile);
    return names;
}

void HelpDialog::updateTexts()
{
    ui->textBrowser_3->setHtml(AboutPageHtml());
    if (languageLabel) languageLabel->setText(QCoreApplication::translate("MainWindow", "Language"));
    // The notes and their translations name the program by its working
    // name; the page shows the product's.
    QString notes = ui->textBrowser_2->toHtml();
    notes.replace(QStringLiteral("Kestrix"), QStringLiteral("Quenmark"));
    ui->textBrowser_2->setHtml(notes);
}

void HelpDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        updateTexts();
    }
    QDialog::changeEvent(event);
}
