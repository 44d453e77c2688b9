#include "cnc/widgets/CutBuildDialogs.h"

#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"

#include <QCoreApplication>
#include <QProgressDialog>

CutBuildDialogs::CutBuildDialogs(QWidget* parentIn)
    : parent(parentIn ? parentIn : MainWindowWidget)
{
}

CutBuildDialogs::~CutBuildDialogs()
{
    hold.reset();
    delete progress;
}

void CutBuildDialogs::Start(int maximum)
{
    hold.reset();
    delete progress;
    progress = new QProgressDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    hold.emplace(progress);
    progress->setAutoReset(false);
    progress->setAutoClose(false);
    progress->setRange(0, maximum);
    progress->setMinimumWidth(300);
    progress->setMinimumDuration(200);
    progress->setWindowModality(Qt::WindowModal);
    progress->setValue(0);
    progress->show();
    QCoreApplication::processEvents();
}

void CutBuildDialogs::SetValue(int value)
{
    if (progress) progress->setValue(value);
}

void CutBuildDialogs::SetLabel(const QString& text)
{
    if (progress) progress->setLabelText(text);
}

bool CutBuildDialogs::WasCanceled()
{
    QCoreApplication::processEvents();
    return progress && progress->wasCanceled();
}

void CutBuildDialogs::Finish()
{
    if (!progress) return;
    progress->setValue(progress->maximum());
    progress->hide();
    QCoreApplication::processEvents();
    hold.reset();
}

void CutBuildDialogs::ShowCritical(const QString& title, const QString& text)
{
    ::ShowCritical(title, text, false, false, parent);
}

bool CutBuildDialogs::AskCritical(const QString& title, const QString& text)
{
    return ::ShowCritical(title, text, true, true, parent);
}

int CutBuildDialogs::AskWarningChoice(const QString& title, const QString& text, const QString& first,
    const QString& second, const QString& third)
{
    // The second button is the default and also answers Escape.
    return ShowChoice(AlertIcon::Warning, title, text, first, second, third, QString(), 1, parent);
}

bool CutBuildDialogs::AskWarningTwoButtons(
    const QString& title, const QString& text, const QString& accept, const QString& reject)
{
    return ShowChoice(AlertIcon::Warning, title, text, accept, reject, QString(), QString(), 1, parent) == 0;
}
