/*
 * Runs the bundle export from the item tree to the written file, and in vendor mode the vendor
 * pane above the tree. Showing the dialog fills the tree, ticks pass through UpdateLinkedItems,
 * and accepting goes through done, which checks the choice, asks for a target and writes.
 * ShowVendorInfo and EditVendorInfo rebuild the same pane, as a list of values or as fields; both
 * start with ClearVendorPane, and SaveVendorInfo writes the file and returns to the list. The
 * vendorInfo member holds the loaded or saved state, not text being typed.
 */
#include "net/widgets/BundleExportDialog.h"

#include "ui_BundleDialog.h"

#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/InputHold.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/StartupTables.h"
#include "net/bundles/BundleExport.h"
#include "net/bundles/VendorInfo.h"
#include "net/bundles/ZipActionModel.h"

#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>

namespace {

constexpr int ValueWidth = 500;

QString VendorInfoPath()
{
    return GetSettingsDir() + QStringLiteral("/vendor.json");
}

// The title arrives as an untranslated literal and is looked up at each call, so the literals must
// be marked for translation where they are passed in.
QString FieldTitle(const char* title)
{
    return QStringLiteral("<b>%1:</b>")
        .arg(QCoreApplication::translate("BundleExportDialog", title, "Vendor Bundle Info"));
}

void ShowImage(QLabel* label, const QImage& image)
{
    if (image.isNull())
        label->clear();
    else
        label->setPixmap(QPixmap::fromImage(image));
}

} // namespace

QString ChoosePngFile(QWidget* parent)
{
    int filterIndex = 0;
    const QStringList paths = RunExternalFileDialog(parent,
        QCoreApplication::translate("BundleExportDialog", "Import Image File"),
        { QCoreApplication::translate("BundleExportDialog", "PNG File (*.png)") }, &filterIndex,
        GetDocumentsDir(), OpenFile);
    return paths.value(0);
}

QImage LoadSquareImage(const QString& path, int minSize, int maxSize, const QImage& previous, QLabel* preview)
{
    const QImage icon = SquareIconImage(QImage(path), minSize, maxSize);
    if (icon.isNull()) {
        if (preview)
            preview->setText(
                QCoreApplication::translate("BundleExportDialog", "Image Too Small", "bundles status text"));
        // The label now shows the message while the stored picture stays the previous one, so a
        // refused choice loses nothing.
        return previous;
    }
    if (preview) ShowImage(preview, icon);
    return icon;
}

BundleExportDialog::BundleExportDialog(QWidget* parent, bool vendor)
    : QDialog(parent)
    , vendor(vendor)
    , ui(new Ui::BundleDialog)
{
    ui->setupUi(this);
    model = new ZipActionModel(this);
    // The icon size follows the font: a height of 15 gives 22.5, cut to 22 pixels.
    model->LoadIcons(int(1.5 * ui->tvBundle->fontMetrics().height()));
    // The header ignores widths for columns it does not have, so the model is set before them.
    ui->tvBundle->setModel(model);
    const int widths[] = { 300, 100, 40, 200 };
    for (int column = 0; column < 4; ++column)
        ui->tvBundle->setColumnWidth(column, widths[column]);

    if (vendor) {
        // The splitter takes over the three existing widgets. Index 1, the tool row, cannot be
        // collapsed, which keeps its button within reach.
        auto* splitter = new QSplitter(Qt::Vertical, this);
        splitter->addWidget(ui->saVendorInfo);
        splitter->addWidget(ui->fVendorTools);
        splitter->addWidget(ui->tvBundle);
        splitter->setCollapsible(1, false);
        ui->verticalLayout->insertWidget(0, splitter);
        // vendorInfo must be loaded before the first show, because PopulateItems copies it into
        // the sources.
        LoadVendorInfo();
    } else {
        ui->saVendorInfo->hide();
        ui->fVendorTools->hide();
    }

    connect(model, &ZipActionModel::rowChecked, this,
        [this](const QModelIndex& index, bool) { UpdateLinkedItems(ZipActionModel::ActionAt(index)); });
    connect(ui->pbSelectAll, &QPushButton::clicked, this, [this] { SetAllChecked(*model, true); });
    connect(ui->pbSelectNone, &QPushButton::clicked, this, [this] { SetAllChecked(*model, false); });
}

BundleExportDialog::~BundleExportDialog()
{
    delete ui;
}

// Reads vendorInfoOnly and, through PopulateItems, deviceFilter here and not in the constructor,
// because callers set them on the finished object. With vendorInfoOnly the tree is not filled.
void BundleExportDialog::showEvent(QShowEvent* event)
{
    if (QPushButton* ok = ui->buttonBox->button(QDialogButtonBox::Ok)) ok->setText(tr("Export"));
    if (vendorInfoOnly) {
        setWindowTitle(tr("Edit Vendor Info"));
    } else {
        setWindowTitle(vendor ? tr("Export Vendor Bundle") : tr("Export Bundle"));
        PopulateItems();
    }
    QDialog::showEvent(event);
}

void BundleExportDialog::PopulateItems()
{
    BundleExportSources sources;
    sources.preferences = theApp.preferences;
    sources.settingsDir = GetSettingsDir();
    sources.vendor = vendor;
    sources.deviceFilter = deviceFilter;
    sources.vendorInfo = vendorInfo;
    PopulateBundleItems(*model, sources);
    ui->tvBundle->collapseAll();
    ui->tvBundle->expandToDepth(0);
}

// The leading scope operator in the call reaches the free function, which this method of the same
// name hides inside the class.
void BundleExportDialog::UpdateLinkedItems(ZipAction* item)
{
    ::UpdateLinkedItems(*model, item);
}

// Both accept and reject end up here. Returning without calling QDialog::done keeps the dialog
// open, so a failed check, a cancelled file choice or a failed write leaves the user free to try
// again.
void BundleExportDialog::done(int result)
{
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
    if (vendor && !VendorInfoComplete(vendorInfo)) {
        ShowWarning(QStringLiteral("Vendor Info"),
            QStringLiteral("Some vendor information fields are still empty"), false, false, this);
        return;
    }
    if (vendor && !HasCheckedDevice(*model)) {
        ShowWarning(tr("Export Vendor Bundle"),
            tr("Select at least one device. A vendor bundle cannot be saved without devices."), false, false,
            this);
        return;
    }
    const QString path = ChooseBundlePath();
    if (path.isEmpty() || !ExportBundle(path)) return;
    QDialog::done(QDialog::Accepted);
}

QString BundleExportDialog::ChooseBundlePath()
{
    QString folder = theApp.preferences ? theApp.preferences->LastExportPath : QString();
    if (folder.isEmpty()) folder = GetDocumentsDir();
    const QString title
        = vendor ? tr("Export %1 Vendor Bundle").arg(ProductName) : tr("Export %1 Bundle").arg(ProductName);
    const QString filter = vendor ? tr("%1 Vendor Bundle (*.%2)").arg(ProductName, QStringLiteral("qnvendor"))
                                  : tr("%1 Bundle (*.%2)").arg(ProductName, QStringLiteral("qnzip"));
    int filterIndex = 0;
    return RunExternalFileDialog(this, title, { filter }, &filterIndex, folder, SaveFile).value(0);
}

bool BundleExportDialog::ExportBundle(const QString& path)
{
    // The null button text leaves out the Cancel button. The range ends at 1000, and the writer's
    // progress values go to the bar unscaled.
    QProgressDialog progress(tr("Exporting Bundle"), QString(), 0, 1000, parentWidget());
    progress.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    progress.setMinimumWidth(300);
    progress.setMinimumDuration(300);
    progress.setWindowModality(Qt::WindowModal);
    // Setting the minimum starts the time estimate; with the minimum duration of 300 ms a quick
    // write shows no box.
    progress.setValue(0);
    // The progress runs the event loop: a close or a termination meanwhile
    // waits for the bundle to be whole on disk.
    const InputHold hold(&progress);
    QString error;
    const bool ok = WriteBundle(
        *model, path, vendor ? VendorInfoPath() : QString(), [&](int value) { progress.setValue(value); },
        &error);
    progress.reset();
    if (!ok)
        ShowCritical(tr("Export Bundle"),
            tr("The bundle could not be saved as %1.\n%2").arg(QDir::toNativeSeparators(path), error), false,
            false, this);
    return ok;
}

void BundleExportDialog::LoadVendorInfo()
{
    ReadVendorInfoFile(VendorInfoPath(), vendorInfo);
    ShowVendorInfo(vendorInfo);
}

void BundleExportDialog::ShowVendorInfo(const QJsonObject& info)
{
    ClearVendorPane();
    // A missing key or a value that is not a string yields an empty text, which brings up the
    // row's placeholder.
    const auto text = [&](const char* key) { return info.value(QLatin1String(key)).toString(); };
    auto* banner = new QLabel;
    banner->setAlignment(Qt::AlignHCenter);
    const QImage image = PngFromBase64(text("banner_png"));
    if (image.isNull()) {
        banner->setTextFormat(Qt::RichText);
        banner->setText(
            QStringLiteral("<span style=\"color:red;\">&lt;%1&gt;</span>").arg(tr("no banner image")));
    } else {
        // The member keeps the full picture; the label gets a copy fitted into 512x128. A 1024x512
        // banner is scaled by 0.25 to 256x128, its height being the tighter limit.
        bannerImage = image;
        const QPixmap pixmap
            = QPixmap::fromImage(image.scaled(512, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        banner->setPixmap(pixmap);
        banner->setMinimumSize(pixmap.size());
    }

    auto* frame = new QFrame;
    frame->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    AddInfoTextRow(grid, ValueWidth, tr("Vendor"), text("vendor_name"), tr("<no vendor name>"));
    AddInfoTextRow(grid, ValueWidth, tr("About"), text("vendor_about"), tr("<no vendor about>"));
    AddInfoLinkRow(grid, ValueWidth, tr("WebSite"), text("vendor_url"), tr("<no website url>"));
    AddInfoLinkRow(grid, ValueWidth, tr("Support Page"), text("support_url"), tr("<no resources url>"));
    AddInfoMailRow(grid, ValueWidth, tr("Support EMail"), text("support_email"), tr("<no email address>"));
    // With an empty placeholder too, a missing community address leaves the row out, unlike the
    // rows above.
    AddInfoLinkRow(grid, ValueWidth, tr("Community Page"), text("community_url"), QString());

    ui->verticalLayout_2->addWidget(banner, 0, Qt::AlignHCenter);
    ui->verticalLayout_2->addWidget(CenterInRow(frame));
    ui->verticalLayout_2->addStretch(1);

    if (vendor) {
        ui->saVendorInfo->setMinimumSize(0, 0);
        ui->horizontalLayout_2->addStretch(1);
        auto* edit = new QPushButton(tr("Edit Vendor Info"), ui->fVendorTools);
        edit->setObjectName(QStringLiteral("pbEditVendorInfo"));
        ui->horizontalLayout_2->addWidget(edit);
        // The lambda keeps its own copy of info, as the reference is not sure to outlive this
        // call.
        connect(edit, &QPushButton::clicked, this, [this, info] { EditVendorInfo(info); });
    }
    FitVendorPane();
}

// Hiding the button box along with the tree keeps its Export button out of reach while the editor
// holds unsaved text.
void BundleExportDialog::SetEditing(bool editing)
{
    ui->buttonBox->setVisible(!editing);
    ui->pbSelectAll->setVisible(!editing);
    ui->pbSelectNone->setVisible(!editing);
    ui->tvBundle->setVisible(!editing);
}

void BundleExportDialog::EditVendorInfo(const QJsonObject& info)
{
    SetEditing(true);
    // Clearing comes first because it also nulls the field pointers that are set below.
    ClearVendorPane();
    const auto text = [&](const char* key) { return info.value(QLatin1String(key)).toString(); };

    auto* frame = new QFrame;
    auto* form = new QFormLayout(frame);
    form->setLabelAlignment(Qt::AlignRight);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const auto line = [&](const char* title, const char* key, const char* name) {
        auto* edit = new QLineEdit(text(key));
        edit->setObjectName(QLatin1String(name));
        form->addRow(FieldTitle(title), edit);
        return edit;
    };
    editName = line(QT_TRANSLATE_NOOP("BundleExportDialog", "Vendor Name"), "vendor_name", "leVendorName");
    editAbout = new QPlainTextEdit(text("vendor_about"));
    editAbout->setObjectName(QStringLiteral("teVendorAbout"));
    form->addRow(FieldTitle(QT_TRANSLATE_NOOP("BundleExportDialog", "About Text")), editAbout);
    editUrl = line(QT_TRANSLATE_NOOP("BundleExportDialog", "WebSite URL"), "vendor_url", "leVendorUrl");
    editSupportUrl
        = line(QT_TRANSLATE_NOOP("BundleExportDialog", "Support Page URL"), "support_url", "leSupportUrl");
    editSupportEmail
        = line(QT_TRANSLATE_NOOP("BundleExportDialog", "Support Email"), "support_email", "leSupportEmail");
    editCommunityUrl = line(
        QT_TRANSLATE_NOOP("BundleExportDialog", "Community Page URL"), "community_url", "leCommunityUrl");
    editMenu = line(QT_TRANSLATE_NOOP("BundleExportDialog", "Menu Title"), "vendor_menu", "leVendorMenu");

    // The image, preview and infoLabel parameters are references to members, so one call per
    // picture fills the three that the matching chooser later updates.
    const auto imageRows = [&](const QString& title, const QString& buttonText, const char* name,
                               QImage& image, const QString& base64, QLabel*& preview, QLabel*& infoLabel) {
        // Assigned even when null: ShowVendorInfo leaves bannerImage alone when there is no
        // banner, so an older one could otherwise survive and be saved.
        image = PngFromBase64(base64);
        preview = new QLabel;
        preview->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        preview->setMinimumWidth(100);
        ShowImage(preview, image);
        infoLabel = new QLabel(DescribeImage(image, base64));
        auto* button = new QPushButton(buttonText + QStringLiteral("..."));
        button->setObjectName(QLatin1String(name));
        form->addRow(QStringLiteral("<b>%1:</b>").arg(title), button);
        form->addRow(QString(), preview);
        form->addRow(QString(), infoLabel);
        return button;
    };
    QPushButton* chooseBanner = imageRows(tr("Banner Image PNG"),
        tr("Choose 256x128 to 1024x512 PNG File", "Vendor Bundle Info Button"), "pbChooseBanner", bannerImage,
        text("banner_png"), bannerPreview, bannerInfo);
    connect(chooseBanner, &QPushButton::clicked, this, &BundleExportDialog::ChooseBannerImage);
    QPushButton* chooseIcon = imageRows(tr("Device Icon PNG"),
        tr("Choose 64x64 to 256x256 Square PNG File", "Vendor Bundle Info Button"), "pbChooseDeviceIcon",
        deviceIconImage, text("device_png"), iconPreview, iconInfo);
    connect(chooseIcon, &QPushButton::clicked, this, &BundleExportDialog::ChooseDeviceIcon);

    ui->verticalLayout_2->addWidget(frame);
    ui->horizontalLayout_2->addStretch(1);
    auto* save = new QPushButton(tr("Save Vendor Info", "Vendor Bundle Info Button"), ui->fVendorTools);
    save->setObjectName(QStringLiteral("pbSaveVendorInfo"));
    ui->horizontalLayout_2->addWidget(save);
    connect(save, &QPushButton::clicked, this, &BundleExportDialog::SaveVendorInfo);
    FitVendorPane();
}

void BundleExportDialog::ChooseBannerImage()
{
    const QString path = ChoosePngFile(this);
    if (path.isEmpty()) return;
    const QImage banner = FitBannerImage(QImage(path));
    // A null result leaves bannerImage untouched. The preview then shows the message, while the
    // text under it goes on describing the kept banner.
    if (banner.isNull()) {
        bannerPreview->setText(tr("Image Too Small", "bundles status text"));
    } else {
        bannerImage = banner;
        ShowImage(bannerPreview, bannerImage);
    }
    bannerInfo->setText(DescribeImage(bannerImage));
}

void BundleExportDialog::ChooseDeviceIcon()
{
    const QString path = ChoosePngFile(this);
    if (path.isEmpty()) return;
    // The current icon is passed as the fallback, so a refused file assigns the same picture back
    // and iconInfo still describes the stored icon.
    deviceIconImage = LoadSquareImage(path, 64, 256, deviceIconImage, iconPreview);
    iconInfo->setText(DescribeImage(deviceIconImage));
}

bool BundleExportDialog::SaveVendorInfo()
{
    // editName stands for the whole editor: the fields are created and nulled together, so null
    // means there is nothing to save.
    if (!editName) return false;
    // The object holds these nine keys alone; other keys of the object the editor was opened with
    // are not carried over. Empty fields are accepted here, as completeness is checked in done.
    const QJsonObject info {
        { QStringLiteral("vendor_name"), editName->text() },
        { QStringLiteral("vendor_about"), editAbout->toPlainText() },
        { QStringLiteral("vendor_url"), editUrl->text() },
        { QStringLiteral("vendor_menu"), editMenu->text() },
        { QStringLiteral("support_url"), editSupportUrl->text() },
        { QStringLiteral("support_email"), editSupportEmail->text() },
        { QStringLiteral("community_url"), editCommunityUrl->text() },
        { QStringLiteral("banner_png"), ImageToPngBase64(bannerImage) },
        { QStringLiteral("device_png"), ImageToPngBase64(deviceIconImage) },
    };
    QString error;
    if (!WriteVendorInfoFile(VendorInfoPath(), info, &error)) {
        ShowCritical(tr("Save Vendor Info", "Vendor Bundle Info Button"),
            tr("The vendor information could not be saved as %1.\n%2")
                .arg(QDir::toNativeSeparators(VendorInfoPath()), error),
            false, false, this);
        return false;
    }
    // The qualified call skips this class's done, which would go on to check the devices and ask
    // for a bundle file.
    if (vendorInfoOnly) {
        QDialog::done(QDialog::Accepted);
        return true;
    }
    SetEditing(false);
    FitVendorPane();
    // vendorInfo is set before PopulateItems, which hands it to the bundle sources. LoadVendorInfo
    // reads the written file back and rebuilds the pane, which removes the editor.
    vendorInfo = info;
    LoadVendorInfo();
    PopulateItems();
    return true;
}

void BundleExportDialog::ClearVendorPane()
{
    for (QWidget* parent : { ui->wVendorContents, static_cast<QWidget*>(ui->fVendorTools) }) {
        // Direct children only: deleting a widget deletes its descendants, so a recursive list
        // would hold pointers that are already freed.
        const QList<QWidget*> children
            = parent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        qDeleteAll(children);
    }
    // Deleted widgets have left their layouts by now; what remains, such as the stretches, is
    // taken out here, or it would pile up with each rebuild.
    for (QLayout* layout :
        { static_cast<QLayout*>(ui->verticalLayout_2), static_cast<QLayout*>(ui->horizontalLayout_2) })
        while (QLayoutItem* item = layout->takeAt(0))
            delete item;
    editName = nullptr;
    editAbout = nullptr;
    editUrl = editSupportUrl = editSupportEmail = editCommunityUrl = editMenu = nullptr;
    bannerPreview = bannerInfo = iconPreview = iconInfo = nullptr;
}

// Gives the pane its preferred height, with a lower limit of 240 on the minimum: a hint of 180
// sets 240, one of 400 sets 400. The hint is read once, so this must be called again after the
// contents change.
void BundleExportDialog::FitVendorPane()
{
    const QSize hint = ui->saVendorInfo->sizeHint();
    ui->saVendorInfo->resize(ui->saVendorInfo->width(), hint.height());
    ui->saVendorInfo->setMinimumSize(hint.width(), qMax(hint.height(), 240));
}
