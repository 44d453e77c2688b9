#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The one way the program shows messages and asks the user: themed message
// boxes with the application's alert icons. A responder installed with
// SetMessageBoxResponder answers instead of a shown box (tests).

enum class AlertIcon { None, Information, Question, Warning, Critical, Tick };

struct MessageRequest
{
    AlertIcon icon = AlertIcon::None;
    QString title;
    QString text;
    // Button texts in index order; a yes/no box has "Yes" (0) and "No" (1),
    // a plain box only "OK" (0).
    QStringList buttons;
    int defaultIndex = 0;
    int escapeIndex = -1; // -1: the box has no escape button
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

// Loads the five alert icons once and gives them the pixel ratio.
void LoadAlertIcons(qreal devicePixelRatio);
QString AlertIconPath(AlertIcon icon);

// With askYesNo: Yes/No buttons, Yes the default when defaultYes; true when
// Yes was pressed. Without: one OK button and the result is true.
bool ShowMessage(AlertIcon icon, const QString& title, const QString& text, bool askYesNo = false,
                 bool defaultYes = false, QWidget* parent = nullptr);

// Named buttons: accept (0), reject (1, also Escape), destructive (2, when not
// empty) and a fourth (3, when not empty). Answers the pressed index.
int ShowChoice(AlertIcon icon, const QString& title, const QString& text, const QString& acceptText,
               const QString& rejectText, const QString& destructiveText, const QString& extraText,
               int defaultIndex, QWidget* parent = nullptr);

bool ShowInfo(const QString& title, const QString& text, bool askYesNo = false, bool defaultYes = false,
              QWidget* parent = nullptr);
bool ShowWarning(const QString& title, const QString& text, bool askYesNo = false, bool defaultYes = false,
                 QWidget* parent = nullptr);
bool ShowCritical(const QString& title, const QString& text, bool askYesNo = false, bool defaultYes = false,
                  QWidget* parent = nullptr);
bool ShowQuestion(const QString& title, const QString& text, bool askYesNo, bool defaultYes,
                  QWidget* parent = nullptr);
int ShowQuestionChoice(const QString& title, const QString& text, const QString& acceptText,
                       const QString& destructiveText, const QString& rejectText, int defaultIndex,
                       QWidget* parent = nullptr);

// Registers the icons of this library (alert and profile icons); a library
// linked statically must do so before its resources are used.
void InitAppWidgetResources();
