/*
 * Shows the settings pages in a browser and settles what happens to edited values when the dialog
 * closes. While it is open, rows may preview a change through their onChange hook. Accepting
 * applies all values, reports changed camera values and may request a restart; rejecting calls the
 * hooks again with the original values.
 */
#include "ui/widgets/settings/AppSettingsDialog.h"

#include "app/Preferences.h"
#include "app/UiStyle.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "ui/widgets/settings/SettingRow.h"
#include "ui/widgets/settings/SettingsBrowser.h"
#include "ui/widgets/settings/SettingsHost.h"
#include "ui_AppSettingsDialog.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

// The names between dollar signs are style tokens that resolveTokens must replace before Qt can
// parse the sheet. The selector relies on the button box keeping the object name SettingsButtons.
const char* const buttonStyleSheet
    = R"(QDialogButtonBox#SettingsButtons QPushButton { background: $Button$; color: $ButtonText$; border: 1px solid $Mid$; border-radius: 6px; padding: 6px 18px; min-width: 80px; }
QDialogButtonBox#SettingsButtons QPushButton:hover { background: $Midlight$; }
QDialogButtonBox#SettingsButtons QPushButton:pressed { background: $Mid$; }
QDialogButtonBox#SettingsButtons QPushButton:focus { border: 1px solid $BrandColorBase$; }
QDialogButtonBox#SettingsButtons QPushButton:default { background: $BrandColorBase$; color: $HighlightedText$; border: 1px solid $BrandColorBase$; }
QDialogButtonBox#SettingsButtons QPushButton:default:hover { background: $BrandColorHigh$; border-color: $BrandColorHigh$; }
QDialogButtonBox#SettingsButtons QPushButton:default:pressed { background: $BrandColorLow$; border-color: $BrandColorLow$; }
)";

// The camera values whose change the camera views must hear about.
struct CameraValues
{
    int previewQuality = 0;
    float previewFps = 0;
    float modeFps = 0;

    // Without preferences all values are 0, so the snapshots before and after are equal and no
    // event is sent.
    static CameraValues current()
    {
        const Preferences* prefs = theApp.preferences;
        if (!prefs) return {};
        return { prefs->CameraPreviewQuality, prefs->CameraPreviewFps, prefs->CameraModeFps };
    }
    bool operator==(const CameraValues&) const = default;
};

} // namespace

AppSettingsDialog::AppSettingsDialog(const QList<SettingsSection>& pages, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AppSettingsDialog>())
{
    ui->setupUi(this);
    setWindowTitle(QCoreApplication::translate("SettingsDialog", "Settings"));
    resize(980, 680);
    browser = ui->browser;
    ui->dialogLayout->setStretchFactor(browser, 1);
    // The pages are added before valueChanged is connected, so signals emitted while they are
    // built do not reach onValueChanged.
    browser->addSections(pages);
    connect(browser, &SettingsBrowser::valueChanged, this, &AppSettingsDialog::onValueChanged);
    // Falls back to the global style if the application has none set.
    ui->SettingsButtons->setStyleSheet((theApp.uiStyle ? *theApp.uiStyle : UiStyle::global())
                                           .resolveTokens(QString::fromLatin1(buttonStyleSheet)));
    connect(ui->SettingsButtons, &QDialogButtonBox::accepted, this, &AppSettingsDialog::accept);
    connect(ui->SettingsButtons, &QDialogButtonBox::rejected, this, &AppSettingsDialog::reject);
}

AppSettingsDialog::~AppSettingsDialog() = default;

void AppSettingsDialog::onValueChanged(SettingRow* row)
{
    // The row's own preview has already switched the design units.
    if (row && row->entry.key == QLatin1String("DesignUnits")) browser->refreshUnits();
}

void AppSettingsDialog::accept()
{
    // Must be taken before applyAll, which can change the preferences; afterwards there would be
    // nothing to compare with.
    const CameraValues camera = CameraValues::current();
    const bool restart = browser->applyAll();
    if (!(CameraValues::current() == camera)) sendLaserEvent(1035);
    QDialog::accept();
    // The request comes after the dialog has finished with its accepted result, and is dropped if
    // there is no current host.
    if (restart) {
        if (SettingsHost* host = SettingsHost::current()) host->RequestRestart();
    }
}

// Also reached through Escape or by closing the window, as QDialog routes both here. Rows without
// a hook previewed nothing, and unchanged rows need no undoing, so both are passed over.
void AppSettingsDialog::reject()
{
    for (const SettingsBrowser::SectionView& view : browser->sections) {
        for (SettingRow* row : view.rows) {
            if (row->entry.onChange && row->isChanged()) row->entry.onChange(row->originalValue);
        }
    }
    QDialog::reject();
}
