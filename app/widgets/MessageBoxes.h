#pragma once

#include <QString>
#include <QStringList>

class QPixmap;

class QWidget;

// The one way the program shows messages and asks the user: themed message
// boxes with the application's alert icons. A responder installed with
// SetMessageBoxResponder answers instead of a shown box (tests).

enum class AlertIcon
{
    None,
    Information,
    Question,
    Warning,
    Critical,
    Tick
};

// The role a button takes in the box; Yes, No and Ok are the standard buttons.
enum class MessageButtonRole
{
    Accept,
    Reject,
    Destructive,
    Help,
    Yes,
    No,
    Ok
};

struct MessageRequest
{
    AlertIcon icon = AlertIcon::None;
    QString title;
    QString text;
    // Button texts in the order the buttons are added; a yes/no box has
    // "&Yes" (0) and "&No" (1), a plain box only "OK" (0).
    QStringList buttons;
    QList<MessageButtonRole> roles; // one per button
    int defaultIndex = 0; // -1: no default button
    int escapeIndex = -1; // -1: the box has no escape button
    int minimumWidth = 0;
    QWidget* parent = nullptr;
};

class MessageBoxResponder
{
public:
    virtual ~MessageBoxResponder() = default;
    // The index of the button pressed.
    virtual int answer(const MessageRequest& request) = 0;
};

// Installs (or with null removes) the responder; not owned.
void SetMessageBoxResponder(MessageBoxResponder* responder);

// Loads the five alert icons once and gives them the pixel ratio, so that a
// picture covers the same device pixels on every screen.
// Whether a message's text is Qt rich text (and so shown as such).
bool MessageTextIsMarkup(const QString& text);

void LoadAlertIcons(qreal devicePixelRatio);
QString AlertIconPath(AlertIcon icon);
// The loaded picture (null before LoadAlertIcons and for None).
QPixmap AlertPixmap(AlertIcon icon);

// With askYesNo: Yes/No buttons, Yes the default when defaultYes; true when
// Yes was pressed. Without: one OK button and the result is true.
bool ShowMessage(AlertIcon icon, const QString& title, const QString& text, bool askYesNo = false,
    bool defaultYes = false, QWidget* parent = nullptr);

// Accept (true) or reject (false, also Escape and closing the box).
bool ShowTwoButtonMessage(AlertIcon icon, const QString& title, const QString& text,
    const QString& acceptText, const QString& rejectText, bool defaultAccept, QWidget* parent = nullptr);

// Named buttons: accept (0), reject (1, also Escape), destructive (2, when not
// empty) and a fourth (3, when not empty). Answers the pressed button's
// position; the three-button wrappers below answer in their own order.
int ShowChoice(AlertIcon icon, const QString& title, const QString& text, const QString& acceptText,
    const QString& rejectText, const QString& destructiveText, const QString& extraText, int defaultIndex,
    QWidget* parent = nullptr);

bool ShowInfo(const QString& title, const QString& text, bool askYesNo = false, bool defaultYes = false,
    QWidget* parent = nullptr);
bool ShowWarning(const QString& title, const QString& text, bool askYesNo = false, bool defaultYes = false,
    QWidget* parent = nullptr);
bool ShowCritical(const QString& title, const QString& text, bool askYesNo = false, bool defaultYes = false,
    QWidget* parent = nullptr);
bool ShowQuestion(
    const QString& title, const QString& text, bool askYesNo, bool defaultYes, QWidget* parent = nullptr);

bool ShowInfoChoice(const QString& title, const QString& text, const QString& acceptText,
    const QString& rejectText, bool defaultAccept, QWidget* parent = nullptr);
bool ShowWarningTwoButtons(const QString& title, const QString& text, const QString& acceptText,
    const QString& rejectText, bool defaultAccept, QWidget* parent = nullptr);

// Three buttons answering 0, 1 and 2 in the order of their texts; the third
// also answers Escape and closing the box. The default index counts first 0,
// third 1, second 2 (so 1 makes the third button the default).
int ShowWarningChoice(const QString& title, const QString& text, const QString& firstText,
    const QString& secondText, const QString& thirdText, int defaultIndex, QWidget* parent = nullptr);
int ShowCriticalChoice(const QString& title, const QString& text, const QString& firstText,
    const QString& secondText, const QString& thirdText, int defaultIndex, QWidget* parent = nullptr);

int ShowQuestionChoice(const QString& title, const QString& text, const QString& acceptText,
    const QString& destructiveText, const QString& rejectText, int defaultIndex, QWidget* parent = nullptr);

// Registers the icons of this library (alert and profile icons); a library
// linked statically must do so before its resources are used.
void InitAppWidgetResources();
