/*
 * Loads the licence agreement, compares its fingerprint with the one in the preferences and sets
 * up the buttons to match: a single Ok if this text was accepted before, Accept and Reject
 * otherwise. Accepting stores the fingerprint computed in the constructor, so the next viewer
 * finds it there. Saving writes out the text that was loaded, not what the text control makes of
 * it.
 */
#include "ui/widgets/EULAViewer.h"

#include "ui_EULAViewer.h"

#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "ui/widgets/UiWidgetsResources.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSaveFile>

EULAViewer::EULAViewer(QWidget* parent)
    : EULAViewer(parent, QStringLiteral(":/res/EULA.html"))
{
}

EULAViewer::EULAViewer(QWidget* parent, const QString& agreementPath)
    : QDialog(parent)
    , ui(std::make_unique<Ui::EULAViewer>())
{
    // Comes first because the default agreement is a Qt resource, which must be registered before
    // it can be opened.
    InitUiWidgetsResources();
    ui->setupUi(this);
    QFile file(agreementPath);
    if (file.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(file.readAll());
        ui->txtEULA->setHtml(text);
    }
    textFingerprint = Fingerprint(text);
    // Without preferences the agreement counts as not accepted.
    alreadyAccepted
        = theApp.preferences && theApp.preferences->LastAcceptedEULA == QString::fromLatin1(textFingerprint);
    if (alreadyAccepted) {
        ui->buttonBox->button(QDialogButtonBox::Cancel)->hide();
    } else {
        ui->buttonBox->button(QDialogButtonBox::Ok)->setText(tr("Accept"));
        ui->buttonBox->button(QDialogButtonBox::Cancel)->setText(tr("Reject"));
    }
}

EULAViewer::~EULAViewer() = default;

QByteArray EULAViewer::Fingerprint(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toBase64();
}

void EULAViewer::on_pbSave_clicked()
{
    const QStringList paths = RunExternalFileDialogSimple(this, tr("Save EULA"), tr("EULA File (*.html)"),
        QString(), SaveFile, QString(), QStringLiteral("html"));
    // A cancelled file dialog gives no path, and nothing is written.
    if (paths.size() != 1) return;
    const QString& path = paths.first();
    // Written in one piece: a save that fails leaves any earlier copy intact.
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    // Each step runs only if the one before succeeded, and a short write counts as failure. Only
    // commit() puts the new file in place of the old.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return;
    ShowWarning(tr("Save EULA"),
        tr("The agreement could not be saved to \"%1\": %2")
            .arg(QDir::toNativeSeparators(path), file.errorString()),
        false, false, this);
}

void EULAViewer::on_buttonBox_accepted()
{
    // Stored before the event goes out, so its receivers already find the new value.
    if (theApp.preferences) theApp.preferences->LastAcceptedEULA = QString::fromLatin1(textFingerprint);
    sendLaserEvent(LE_UNITS_CHANGED);
}

void EULAViewer::on_buttonBox_rejected()
{
    // Only Ok shows once the agreement is accepted; a rejection from the
    // button box then still counts as the acceptance it was.
    if (alreadyAccepted) accept();
}
