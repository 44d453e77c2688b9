/*
 * Reads a bundle while the dialog is constructed, lists its items in a checkable tree and imports
 * the checked ones when the import button is clicked. The check state lives in the ZipAction items
 * of the import's model, so row clicks, the select buttons and the link updates all work on the
 * same data. Both long steps, the read and the import, run under a progress dialog with an input
 * hold. Because the read has ended when the constructor returns, the caller can look at its
 * outcome and leave the dialog unshown.
 */
#include "net/widgets/BundleImportDialog.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/InputHold.h"
#include "core/LaserEventDelivery.h"
#include "net/bundles/VendorInfo.h"
#include "net/widgets/BundleCheckDelegate.h"

#include "ui_BundleImportDialog.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QSplitter>

namespace {

constexpr int ValueWidth = 500;

const QString kChecked = QStringLiteral("checked");
const QString kCheckable = QStringLiteral("checkable");
const QString kStatus = QStringLiteral("status");
const QString kFilename = QStringLiteral("filename");
// An item carrying link-filename follows the item whose filename equals that value; PropagateLink
// copies the followed item's check state into link-checked.
const QString kLinkFilename = QStringLiteral("link-filename");
const QString kLinkChecked = QStringLiteral("link-checked");

// Shared by row clicks and the select buttons, so both leave the same rows alone: null items,
// items not checkable and items already done.
bool UserToggles(const ZipAction* item)
{
    return item && item->isTrue(kCheckable) && item->value(kStatus).toString() != QLatin1String("done");
}

// Appears only when the work lasts longer than 300 ms.
std::unique_ptr<QProgressDialog> MakeProgress(const QString& label, QWidget* parent)
{
    // The null button text leaves out the Cancel button. The range makes the reported values
    // thousandths: 250 draws a quarter of the bar.
    auto progress = std::make_unique<QProgressDialog>(label, QString(), 0, 1000, parent);
    progress->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumWidth(300);
    progress->setMinimumDuration(300);
    progress->setValue(0);
    return progress;
}

} // namespace

BundleImportDialog::BundleImportDialog(const QString& path, QWidget* parent, bool devicesOnly,
    bool leaveDevicesUnchecked, BundleImportHost* host)
    : QDialog(parent)
    , ui(std::make_unique<Ui::BundleImportDialog>())
    , import(std::make_unique<BundleImport>(path, devicesOnly, leaveDevicesUnchecked, host))
{
    ui->setupUi(this);
    ui->buttonBox->addButton(ui->pbImport, QDialogButtonBox::AcceptRole);
    // Set before the bundle is read below, so that it is in place for the read as well as for the
    // import.
    Import().beforeMessage = [this] { HideProgress(); };

    ZipActionModel& model = import->Model();
    // Link updates hang on the model's signal, so ToggleRow needs no call of its own. SetAll
    // writes the items directly and therefore calls PropagateLink itself.
    connect(&model, &ZipActionModel::rowChecked, this,
        [this](const QModelIndex& index, bool) { PropagateLink(ZipActionModel::ActionAt(index)); });
    model.LoadIcons(int(QFontMetrics(ui->tvBundle->font()).height() * 1.5));
    ui->tvBundle->setModel(&model);
    ui->tvBundle->setItemDelegate(new BundleCheckDelegate(ui->tvBundle));
    const int widths[] = { 300, 100, 40, 200 };
    for (int column = 0; column < 4; ++column)
        ui->tvBundle->setColumnWidth(column, widths[column]);

    // Has to come before the next two calls: expandAll opens only the rows present when it is
    // called, and the vendor panel is built once from what the import holds then. The result is
    // not used here; RunBundleImportDialog asks Refused() instead.
    ParseBundleManifest();
    ui->tvBundle->expandAll();
    BuildVendorPanel();

    connect(ui->tvBundle, &QTreeView::clicked, this, &BundleImportDialog::ToggleRow);
    connect(ui->pbSelectAll, &QPushButton::clicked, this, [this] { SetAll(true); });
    connect(ui->pbSelectNone, &QPushButton::clicked, this, [this] { SetAll(false); });
    connect(ui->pbImport, &QPushButton::clicked, this, [this] {
        ImportSelected();
        done(QDialog::Accepted);
    });
}

BundleImportDialog::~BundleImportDialog() = default;

bool BundleImportDialog::ParseBundleManifest()
{
    // Parented to the dialog's parent: the dialog itself is still under construction and not on
    // the screen, so the window-modal progress has to block the window behind it.
    const auto shown = MakeProgress(tr("Opening Bundle"), parentWidget());
    // The QPointer clears itself when the local progress is destroyed on return, so a later
    // HideProgress finds null and does nothing.
    progress = shown.get();
    // The progress runs the event loop: a close or a termination meanwhile
    // waits for the read's end.
    const InputHold hold(shown.get());
    const bool read = Import().ParseBundleManifest([&](int value) { shown->setValue(value); });
    // Hides the progress while input is still held. On return the hold ends first and the progress
    // after it, the reverse of their creation.
    shown->reset();
    return read;
}

// Leaves closing to the caller, which is why the button's handler calls done() afterwards.
void BundleImportDialog::ImportSelected()
{
    const auto shown = MakeProgress(tr("Importing Bundle"), parentWidget());
    progress = shown.get();
    // The import changes the preferences' devices and libraries step by step.
    const InputHold hold(shown.get());
    Import().ImportSelected([&](int value) { shown->setValue(value); });
    shown->reset();
}

void BundleImportDialog::HideProgress()
{
    // Shown over an open message box, the progress (modal to the same
    // window) would take the input the box waits for. Reset, it stays hidden
    // until its next step, after the box was answered.
    if (progress) progress->reset();
}

void BundleImportDialog::ToggleRow(const QModelIndex& index)
{
    // The click can land in any column, but the check state is set through column 0: a click in
    // column 2 is mapped to the first cell of its row.
    const QModelIndex first = index.sibling(index.row(), 0);
    ZipAction* item = ZipActionModel::ActionAt(first);
    if (!UserToggles(item)) return;
    Model().setData(first, item->isTrue(kChecked) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

// Changes the items in one pass and announces them in a second, so no view update or link search
// runs in the middle of the tree walk, and each notification already sees the final state of the
// whole tree.
void BundleImportDialog::SetAll(bool checked)
{
    QList<ZipAction*> changed;
    Model().Root().Visit([&](ZipAction* item) {
        if (!UserToggles(item)) return;
        item->set(kChecked, checked);
        changed.append(item);
    });
    for (ZipAction* item : changed) {
        Model().NotifyChanged(item);
        PropagateLink(item);
    }
}

// Goes one step only: checking the item with filename "a" sets link-checked on the items whose
// link-filename is "a", leaves their own checked value as it is and does not follow links further.
// An item without a filename cannot be linked to, so the search is skipped.
void BundleImportDialog::PropagateLink(ZipAction* item)
{
    if (!item) return;
    const QString filename = item->value(kFilename).toString();
    if (filename.isEmpty()) return;
    QList<ZipAction*> linking;
    Model().Root().FindAll(kLinkFilename, filename, linking);
    for (ZipAction* other : linking) {
        other->set(kLinkChecked, item->isTrue(kChecked));
        Model().NotifyChanged(other);
    }
}

void BundleImportDialog::BuildVendorPanel()
{
    const QJsonObject& info = import->VendorInfo();
    if (info.isEmpty()) {
        // Without vendor information no splitter is made, and the tree stays where the form placed
        // it.
        ui->saVendorInfo->hide();
        return;
    }
    // A missing key or a value that is not a string gives an empty text.
    const auto text = [&](const char* key) { return info.value(QLatin1String(key)).toString(); };
    auto* banner = new QLabel;
    const QImage image = PngFromBase64(text("banner_png"));
    if (!image.isNull()) {
        // Fits the image into 512 by 128 with its proportions kept, shrinking or enlarging: 1024
        // by 512 becomes 256 by 128, and 256 by 64 becomes 512 by 128.
        const QPixmap pixmap
            = QPixmap::fromImage(image.scaled(512, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        banner->setPixmap(pixmap);
        banner->setMinimumSize(pixmap.size());
    }
    auto* frame = new QFrame;
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(6);
    AddInfoTextRow(grid, ValueWidth, tr("Vendor"), text("vendor_name"), tr("<no vendor name>"));
    AddInfoTextRow(grid, ValueWidth, tr("About"), text("vendor_about"), QString());
    AddInfoLinkRow(grid, ValueWidth, tr("WebSite"), text("vendor_url"), QString());
    AddInfoLinkRow(grid, ValueWidth, tr("Support Page"), text("support_url"), QString());
    AddInfoLinkRow(grid, ValueWidth, tr("Community Page"), text("community_url"), QString());
    AddInfoMailRow(grid, ValueWidth, tr("Support EMail"), text("support_email"), QString());
    ui->verticalLayout_2->addWidget(banner, 0, Qt::AlignHCenter);
    ui->verticalLayout_2->addWidget(CenterInRow(frame));
    ui->verticalLayout_2->addStretch(1);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("splitter"));
    // Adding the two form widgets reparents them, which takes them out of the form's own layout;
    // the splitter then takes the first place there. The equal sizes act as proportions, not as
    // pixel heights.
    splitter->addWidget(ui->saVendorInfo);
    splitter->addWidget(ui->tvBundle);
    splitter->setSizes({ 100, 100 });
    ui->verticalLayout->insertWidget(0, splitter);
}

void RunBundleImportDialog(const QString& path, QWidget* parent, bool devicesOnly, bool leaveDevicesUnchecked,
    BundleImportHost* host)
{
    BundleImportDialog dialog(path, parent, devicesOnly, leaveDevicesUnchecked, host);
    // Asked to end while the bundle was read: the end comes first, without
    // the dialog. A bundle refused with a warning has nothing to list.
    if (InputHold::EndPending() || dialog.Import().Refused()) return;
    DialogFactory::instance().runModal(dialog);
}
