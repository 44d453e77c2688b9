#include "app/widgets/MessageBoxes.h"

#include "core/AppContext.h"

#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>

namespace {

MessageBoxResponder* responder = nullptr;

struct AlertIcons
{
    bool loaded = false;
    QPixmap pixmaps[5];
};

AlertIcons& alertIcons()
{
    static AlertIcons icons;
    return icons;
}

int iconSlot(AlertIcon icon)
{
    switch (icon) {
    case AlertIcon::Information: return 0;
    case AlertIcon::Question: return 1;
    case AlertIcon::Warning: return 2;
    case AlertIcon::Critical: return 3;
    case AlertIcon::Tick: return 4;
    case AlertIcon::None: break;
    }
    return -1;
}

qreal pixelRatioFor(QWidget* parent)
{
    if (parent)
        return parent->devicePixelRatioF();
    return qApp ? qApp->devicePixelRatio() : 1.0;
}

int run(const MessageRequest& request)
{
    if (responder)
        return responder->answer(request);

    LoadAlertIcons(pixelRatioFor(request.parent));
    QMessageBox box(request.parent ? request.parent : MainWindowWidget);
    box.setWindowTitle(request.title);
    box.setText(request.text);
    const int slot = iconSlot(request.icon);
    if (slot >= 0 && !alertIcons().pixmaps[slot].isNull())
        box.setIconPixmap(alertIcons().pixmaps[slot]);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < request.buttons.size(); ++i) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (i == request.escapeIndex)
            role = QMessageBox::RejectRole;
        else if (i == 2)
            role = QMessageBox::DestructiveRole;
        buttons << box.addButton(request.buttons.at(i), role);
    }
    if (request.defaultIndex >= 0 && request.defaultIndex < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.at(request.defaultIndex)));
    if (request.escapeIndex >= 0 && request.escapeIndex < buttons.size())
        box.setEscapeButton(buttons.at(request.escapeIndex));
    box.exec();
    const int index = buttons.indexOf(box.clickedButton());
    return index >= 0 ? index : request.escapeIndex;
}

} // namespace

void InitAppWidgetResources();

void SetMessageBoxResponder(MessageBoxResponder* newResponder)
{
    responder = newResponder;
}

QString AlertIconPath(AlertIcon icon)
{
    static const char* const paths[] = {
        ":/res/icons/icoAlertInformation64.png", ":/res/icons/icoAlertQuestion64.png",
        ":/res/icons/icoAlertWarning64.png",     ":/res/icons/icoAlertCritical64.png",
        ":/res/icons/icoAlertTick64.png",
    };
    const int slot = iconSlot(icon);
    return slot < 0 ? QString() : QString::fromLatin1(paths[slot]);
}

void LoadAlertIcons(qreal devicePixelRatio)
{
    AlertIcons& icons = alertIcons();
    if (!icons.loaded) {
        icons.loaded = true;
        InitAppWidgetResources();
        for (AlertIcon icon : { AlertIcon::Information, AlertIcon::Question, AlertIcon::Warning,
                                AlertIcon::Critical, AlertIcon::Tick })
            icons.pixmaps[iconSlot(icon)].load(AlertIconPath(icon));
    }
    for (QPixmap& pixmap : icons.pixmaps)
        pixmap.setDevicePixelRatio(devicePixelRatio);
}

bool ShowMessage(AlertIcon icon, const QString& title, const QString& text, bool askYesNo, bool defaultYes,
                 QWidget* parent)
{
    MessageRequest request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.parent = parent;
    if (askYesNo) {
        request.buttons = { QObject::tr("Yes"), QObject::tr("No") };
        request.defaultIndex = defaultYes ? 0 : 1;
        request.escapeIndex = 1;
        return run(request) == 0;
    }
    request.buttons = { QObject::tr("OK") };
    request.escapeIndex = 0;
    run(request);
    return true;
}

int ShowChoice(AlertIcon icon, const QString& title, const QString& text, const QString& acceptText,
               const QString& rejectText, const QString& destructiveText, const QString& extraText,
               int defaultIndex, QWidget* parent)
{
    MessageRequest request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.parent = parent;
    request.buttons = { acceptText, rejectText };
    if (!destructiveText.isEmpty() || !extraText.isEmpty())
        request.buttons << destructiveText;
    if (!extraText.isEmpty())
        request.buttons << extraText;
    request.defaultIndex = defaultIndex;
    request.escapeIndex = 1;
    return run(request);
}

bool ShowInfo(const QString& title, const QString& text, bool askYesNo, bool defaultYes, QWidget* parent)
{
    return ShowMessage(AlertIcon::Information, title, text, askYesNo, defaultYes, parent);
}

bool ShowWarning(const QString& title, const QString& text, bool askYesNo, bool defaultYes, QWidget* parent)
{
    return ShowMessage(AlertIcon::Warning, title, text, askYesNo, defaultYes, parent);
}

bool ShowCritical(const QString& title, const QString& text, bool askYesNo, bool defaultYes, QWidget* parent)
{
    return ShowMessage(AlertIcon::Critical, title, text, askYesNo, defaultYes, parent);
}

bool ShowQuestion(const QString& title, const QString& text, bool askYesNo, bool defaultYes, QWidget* parent)
{
    LoadAlertIcons(pixelRatioFor(parent));
    return ShowMessage(AlertIcon::Question, title, text, askYesNo, defaultYes, parent);
}

int ShowQuestionChoice(const QString& title, const QString& text, const QString& acceptText,
                       const QString& destructiveText, const QString& rejectText, int defaultIndex,
                       QWidget* parent)
{
    LoadAlertIcons(pixelRatioFor(parent));
    return ShowChoice(AlertIcon::Question, title, text, acceptText, rejectText, destructiveText, QString(),
                      defaultIndex, parent);
}

void InitAppWidgetResources()
{
    Q_INIT_RESOURCE(appwidgets);
}
