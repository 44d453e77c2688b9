/*
 * Lays a panel with three commands over a sibling widget, which it disables. An event filter on
 * that widget makes the panel copy its geometry whenever it moves, resizes or is shown. The
 * commands act on the covered widget's window, or on the registered host when leaving without
 * saving.
 */
#include "net/widgets/VendorEditOverlay.h"

#include "app/UiStyle.h"
#include "net/bundles/VendorEditMode.h"
#include "net/widgets/BundleImportDialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QString Tr(const char* text)
{
    return QCoreApplication::translate("VendorEditMode", text);
}

} // namespace

// The covered widget must have a parent: sharing it puts both in the same coordinates, so the
// geometry can be copied as it is.
VendorEditOverlay::VendorEditOverlay(QWidget* covered)
    : QWidget(covered->parentWidget())
    , covered(covered)
{
    setObjectName(QStringLiteral("frmVendorEditOverlay"));
    setAutoFillBackground(true);
    auto* grid = new QGridLayout(this);
    grid->setObjectName(QStringLiteral("gloOverlay"));

    auto* mode = new QLabel(Tr("Vendor Bundle Edit Mode"), this);
    mode->setObjectName(QStringLiteral("lblMode"));
    mode->setStyleSheet(UiStyle::global().styleSheet(QStringLiteral("SettingLabelHeadGroup")));
    mode->setAlignment(Qt::AlignCenter);
    auto* help = new QLabel(Tr("Edit the devices,\nlibraries and settings of\n%1\nwith the normal tools.")
                                .arg(QFileInfo(VendorEditBundlePath()).fileName()),
        this);
    help->setObjectName(QStringLiteral("lblHelp"));
    help->setAlignment(Qt::AlignCenter);
    auto* info = new QPushButton(Tr("Edit Vendor Info"), this);
    info->setObjectName(QStringLiteral("pbVendorInfo"));
    auto* save = new QPushButton(Tr("Save Changes and Exit"), this);
    save->setObjectName(QStringLiteral("pbSaveExit"));
    auto* exit = new QPushButton(Tr("Discard Changes and Exit"), this);
    exit->setObjectName(QStringLiteral("pbExit"));
    // The five widgets take rows 1 to 5; the empty rows 0 and 6 stretch equally and keep the group
    // centred vertically.
    int row = 1;
    for (QWidget* widget : std::initializer_list<QWidget*> { mode, help, info, save, exit })
        grid->addWidget(widget, row++, 0, Qt::AlignHCenter);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(6, 1);

    QWidget* window = covered->window();
    connect(info, &QPushButton::clicked, this, [window] { EditVendorInfoOfBundle(window); });
    connect(save, &QPushButton::clicked, this, [window] { SaveVendorBundleFromWindow(window); });
    // The host is looked up at the click, and without one the button does nothing.
    connect(exit, &QPushButton::clicked, this, [] {
        if (BundleImportHost* host = RegisteredBundleHost()) ExitVendorEditMode(*host, true);
    });

    covered->setEnabled(false);
    covered->installEventFilter(this);
    // Takes its place before show(), so the panel doesn't first appear at a default position.
    Follow();
    show();
}

VendorEditOverlay::~VendorEditOverlay() = default;

void VendorEditOverlay::Follow()
{
    setGeometry(covered->geometry());
    // Raised each time, so that it stays above siblings that came to the front meanwhile.
    raise();
}

bool VendorEditOverlay::eventFilter(QObject* object, QEvent* event)
{
    if (object == covered
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize
            || event->type() == QEvent::Show))
        Follow();
    // The event is passed on, so the covered widget still handles its own move or resize.
    return QWidget::eventFilter(object, event);
}
