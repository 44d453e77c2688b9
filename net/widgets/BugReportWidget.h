#pragma once

#include "net/services/ReportAttachment.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
namespace Ui {
class BugReportWidget;
}

// The problem report form: description, contact details, attachments and
// the include options. It only collects and checks; the report dialog reads
// it and sends.
class BugReportWidget : public QWidget
{
    Q_OBJECT

public:
    // window: the window "Take Screenshot" photographs; null disables it.
    explicit BugReportWidget(QWidget* window, QWidget* parent = nullptr);
    ~BugReportWidget() override;

    // Warns and moves the focus to the field at fault when the form is incomplete.
    bool Validate();

    QString GetDescription() const;
    QString GetEmail() const;
    QString GetName() const;
    QString GetContactDetails() const;
    bool IncludeProject() const;
    bool IncludeSupportData() const;
    bool IncludeUsageData() const;
    bool IncludeCrashReports() const;

    void SetEmail(const QString& address);
    void SetSupportDataAvailable(bool available);
    void SetProjectAvailable(bool available);
    void SetCrashReportCount(int count);
    void SetStatus(const QString& text);

    // Adds the files in order; folders, missing and unreadable files are
    // skipped, one that does not fit is refused with a warning.
    void AddFiles(const QStringList& paths);
    // A picture of the window's top-level window as "screenshot-N.png".
    void TakeScreenshot();
    void RemoveCurrentAttachment();

    // In list order, as the list shows them.
    QList<ReportAttachment> attachments;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool fits(const QString& fileName, qint64 size);
    void append(const ReportAttachment& attachment);
    void updateHint();

    Ui::BugReportWidget* ui;
    QPointer<QWidget> photographed;
    int screenshotCount = 0;
    QLabel* hint;
};
