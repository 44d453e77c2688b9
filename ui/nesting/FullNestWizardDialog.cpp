/*
 * Wraps the wizard's page stack in a dialog whose buttons forward to the wizard and follow its
 * state. A click goes to the wizard, the wizard answers with navigationChanged, and updateButtons
 * then reads the page, mode and run state afresh, so no copy of that state is kept here. Both
 * Apply and reject save the options before the dialog closes, and the finished signal stores the
 * window's place, which the first show reads back.
 */
#include "ui/nesting/FullNestWizardDialog.h"

#include "app/PixelHelpers.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/JsonMembers.h"
#include "nesting/FullNestSession.h"
#include "ui/nesting/FullNestProgressWidget.h"
#include "ui/nesting/FullNestWizard.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

constexpr QLatin1StringView PositionKey("FullNest_WindowPos");
constexpr QLatin1StringView SizeKey("FullNest_WindowSize");

} // namespace

FullNestWizardDialog::FullNestWizardDialog(
    const QList<Shape*>& selection, bool mirrorX, bool mirrorY, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("Nest Wizard"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("vloMain"));
    m_wizard = new FullNestWizard(selection, mirrorX, mirrorY, this);
    layout->addWidget(m_wizard, 1);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    m_buttons->setObjectName(QStringLiteral("bbxButtons"));
    m_back = m_buttons->addButton(tr("< Back"), QDialogButtonBox::ActionRole);
    m_back->setObjectName(QStringLiteral("pbBack"));
    m_stop = m_buttons->addButton(tr("Stop Nesting"), QDialogButtonBox::ActionRole);
    m_stop->setObjectName(QStringLiteral("pbStop"));
    m_stop->setToolTip(tr("Stop searching and keep the best arrangement found"));
    m_next = m_buttons->addButton(tr("Next >"), QDialogButtonBox::ActionRole);
    m_next->setObjectName(QStringLiteral("pbNext"));
    layout->addWidget(m_buttons);

    connect(m_back, &QPushButton::clicked, m_wizard, &FullNestWizard::back);
    connect(m_stop, &QPushButton::clicked, m_wizard, &FullNestWizard::stop);
    connect(m_next, &QPushButton::clicked, m_wizard, &FullNestWizard::next);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &FullNestWizardDialog::reject);
    connect(m_wizard, &FullNestWizard::navigationChanged, this, &FullNestWizardDialog::updateButtons);
    // QDialog emits finished after accept and after reject, so one connection covers Apply and
    // Cancel alike.
    connect(this, &QDialog::finished, this, &FullNestWizardDialog::storeGeometry);
    // Apply ends in accept, which does not pass through the reject override, so the options are
    // saved here as well.
    connect(m_wizard, &FullNestWizard::applyRequested, this, [this] {
        m_wizard->saveOptions();
        accept();
    });
    // No navigationChanged has arrived yet, so the first page's buttons are set by hand.
    updateButtons();
}

void FullNestWizardDialog::updateButtons()
{
    const int page = m_wizard->page();
    m_back->setVisible(page != FullNestWizard::ModePage);
    m_back->setEnabled(page != FullNestWizard::ModePage);
    m_next->setVisible(page != FullNestWizard::ModePage);
    m_next->setEnabled(m_wizard->canGoNext());
    m_stop->setVisible(page == FullNestWizard::ProgressPage);
    switch (page) {
    case FullNestWizard::OptionsPage:
        // Simple mode skips the parts table, so its options page is the last stop before the run.
        m_next->setText(m_wizard->isAdvanced() ? tr("Next >") : tr("Start"));
        break;
    case FullNestWizard::PartsPage:
        m_next->setText(tr("Start"));
        break;
    case FullNestWizard::ProgressPage:
        m_next->setText(m_wizard->offersNextContainer() ? tr("Next Container >") : tr("Apply"));
        m_stop->setEnabled(m_wizard->progressPage()->isPreparing() || m_wizard->progressPage()->isRunning());
        break;
    default:
        m_next->setText(tr("Next >"));
        break;
    }
}

// Escape and the window's close button also end up here through QDialog, so they keep the options
// just as Cancel does.
void FullNestWizardDialog::reject()
{
    m_wizard->saveOptions();
    QDialog::reject();
}

void FullNestWizardDialog::storeGeometry()
{
    if (!theApp.preferences) return;
    const double ratio = devicePixelRatioF();
    // Place and size are stored after conversion with the current ratio, and restoreStoredGeometry
    // converts them back with the ratio in force then.
    const QPoint place = toDevicePixels(pos(), ratio);
    const QSize extent = toDeviceSize(size(), ratio);
    WriteJsonIntPair(theApp.preferences->Misc, PositionKey, place.x(), place.y());
    WriteJsonIntPair(theApp.preferences->Misc, SizeKey, extent.width(), extent.height());
}

void FullNestWizardDialog::restoreStoredGeometry()
{
    // Holding Shift while the wizard opens skips the stored geometry and leaves the default place
    // and size.
    if (!theApp.preferences || (QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)) return;
    int x = 0, y = 0, w = 0, h = 0;
    if (!ReadJsonIntPair(theApp.preferences->Misc, PositionKey, x, y)
        || !ReadJsonIntPair(theApp.preferences->Misc, SizeKey, w, h) || w <= 0 || h <= 0)
        return;
    const double ratio = devicePixelRatioF();
    const QPoint place = toLogicalPixels(QPoint(x, y), ratio);
    const QScreen* screen = QGuiApplication::screenAt(place);
    // Only the top-left corner is tested: if it lies on no screen, or outside the screen's
    // available area, the stored size is dropped too.
    if (!screen || !screen->availableGeometry().contains(place)) return;
    move(place);
    resize(toLogicalSize(QSize(w, h), ratio));
}

void FullNestWizardDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows of the same dialog keep the place and size the user has left it with.
    if (!m_firstShow) return;
    m_firstShow = false;
    restoreStoredGeometry();
}
