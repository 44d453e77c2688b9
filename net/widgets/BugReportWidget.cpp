#include "net/widgets/BugReportWidget.h"

#include "ui_BugReportWidget.h"

#include "app/UiStyle.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"
#include "net/widgets/UsageDataDialog.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

namespace {

QString title()
{
    return BugReportWidget::tr("Report a Problem");
}

} // namespace

BugReportWidget::BugReportWidget(QWidget* window, QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::BugReportWidget)
    , photographed(window)
{
    ui->setupUi(this);
    setAcceptDrops(true);
    ui->lblEmailNotice->setStyleSheet(UiStyle::global().styleSheet(QStringLiteral("LabelCaption")));
    ui->pbTakeScreenshot->setEnabled(window != nullptr);
    ui->cbProject->setVisible(false);
    ui->cbCrashReports->setVisible(false);
    SetCrashReportCount(0);

    // The list paints its hint through a label over its viewport while it is empty.
    hint = new QLabel(
        tr("Attach screenshots, images, or any other file related to the problem. Drag files onto this "
           "window, or use the buttons beside this list."),
        ui->lvwAttachments->viewport());
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    hint->setForegroundRole(QPalette::PlaceholderText);
    ui->lvwAttachments->viewport()->installEventFilter(this);
    updateHint();

    connect(ui->pbAddFiles, &QPushButton::clicked, this,
        [this] { AddFiles(QFileDialog::getOpenFileNames(this, tr("Attach Files"))); });
    connect(ui->pbRemoveAttachment, &QPushButton::clicked, this, &BugReportWidget::RemoveCurrentAttachment);
    connect(ui->pbTakeScreenshot, &QPushButton::clicked, this, &BugReportWidget::TakeScreenshot);
    connect(ui->pbViewUsageData, &QPushButton::clicked, this, [this] { ShowUsageDataDialog(this); });
    connect(ui->lblWhatToInclude, &QLabel::linkActivated, this, [] {
        if (TheDocs && !TheDocs->homeAddress().isEmpty())
            QDesktopServices::openUrl(
                QUrl(TheDocs->homeAddress() + QStringLiteral("/latest/Troubleshooting/HowToAskForHelp/")));
    });
    connect(ui->lvwAttachments, &QListWidget::currentRowChanged, this,
        [this](int row) { ui->pbRemoveAttachment->setEnabled(row >= 0); });
    ui->txtDescription->setFocus();
}

BugReportWidget::~BugReportWidget()
{
    delete ui;
}

bool BugReportWidget::Validate()
{
    if (ui->txtDescription->toPlainText().trimmed().isEmpty()) {
        ShowWarning(title(), tr("Please describe the problem before sending."), false, false, this);
        ui->txtDescription->setFocus();
        return false;
    }
    if (!IsReportEmail(ui->txtEmail->text())) {
        ShowWarning(
            title(), tr("Please enter an email address, so we can reply to you."), false, false, this);
        ui->txtEmail->setFocus();
        return false;
    }
    return true;
}

QString BugReportWidget::GetDescription() const
{
    return ui->txtDescription->toPlainText();
}

QString BugReportWidget::GetEmail() const
{
    return ui->txtEmail->text().trimmed();
}

QString BugReportWidget::GetName() const
{
    return ui->txtName->text().trimmed();
}

QString BugReportWidget::GetContactDetails() const
{
    return ui->txtContactDetails->toPlainText().trimmed();
}

bool BugReportWidget::IncludeProject() const
{
    return ui->cbProject->isChecked();
}

bool BugReportWidget::IncludeSupportData() const
{
    return ui->cbSupportData->isChecked();
}

bool BugReportWidget::IncludeUsageData() const
{
    return ui->cbUsageData->isChecked();
}

bool BugReportWidget::IncludeCrashReports() const
{
    return ui->cbCrashReports->isChecked();
}

void BugReportWidget::SetEmail(const QString& address)
{
    ui->txtEmail->setText(address);
}

void BugReportWidget::SetSupportDataAvailable(bool available)
{
    ui->cbSupportData->setChecked(available);
    ui->cbSupportData->setEnabled(available);
}

void BugReportWidget::SetProjectAvailable(bool available)
{
    ui->cbProject->setChecked(available);
    ui->cbProject->setVisible(available);
}

void BugReportWidget::SetCrashReportCount(int count)
{
    ui->cbCrashReports->setText(tr("Include %n crash report(s) from previous crashes", nullptr, count));
    ui->cbCrashReports->setChecked(count > 0);
    ui->cbCrashReports->setVisible(count > 0);
}

void BugReportWidget::SetStatus(const QString& text)
{
    ui->lblStatus->setText(text);
}

bool BugReportWidget::fits(const QString& fileName, qint64 size)
{
    if (ReportAttachmentFits(attachments, size)) return true;
    ShowWarning(title(),
        tr("%1 does not fit (limit is %2 MB for the whole report).").arg(fileName).arg(ReportSizeLimitMB),
        false, false, this);
    return false;
}

void BugReportWidget::append(const ReportAttachment& attachment)
{
    attachments.append(attachment);
    ui->lvwAttachments->addItem(ReportAttachmentRow(attachment));
    updateHint();
}

void BugReportWidget::AddFiles(const QStringList& paths)
{
    for (const QString& path : paths) {
        ReportAttachment attachment;
        switch (ReadReportFile(path, attachments, &attachment)) {
        case ReportFileResult::Added:
            append(attachment);
            break;
        case ReportFileResult::TooLarge:
            fits(QFileInfo(path).fileName(), QFileInfo(path).size());
            break;
        case ReportFileResult::Skipped:
            break;
        }
    }
}

void BugReportWidget::TakeScreenshot()
{
    if (!photographed) return;
    const QPixmap picture = photographed->window()->grab();
    QByteArray png;
    QBuffer buffer(&png);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) return;
    const QString fileName = QStringLiteral("screenshot-%1.png").arg(screenshotCount + 1);
    if (!fits(fileName, png.size())) return;
    ++screenshotCount;
    append({ QStringLiteral("screenshot"), png, fileName, "image/png" });
}

void BugReportWidget::RemoveCurrentAttachment()
{
    const int row = ui->lvwAttachments->currentRow();
    if (row < 0 || row >= attachments.size()) return;
    attachments.removeAt(row);
    delete ui->lvwAttachments->takeItem(row);
    updateHint();
}

void BugReportWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void BugReportWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void BugReportWidget::dropEvent(QDropEvent* event)
{
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    AddFiles(paths);
    event->acceptProposedAction();
}

bool BugReportWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->lvwAttachments->viewport() && event->type() == QEvent::Resize)
        hint->setGeometry(ui->lvwAttachments->viewport()->rect().adjusted(6, 6, -6, -6));
    return QWidget::eventFilter(watched, event);
}

void BugReportWidget::updateHint()
{
    hint->setVisible(ui->lvwAttachments->count() == 0);
}
