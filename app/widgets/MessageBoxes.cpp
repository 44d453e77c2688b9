/*
 * Shows the program's messages and questions and turns the pressed button into a result. The
 * public functions fill a MessageRequest, and run() either answers it at once while an end is
 * pending, passes it to the installed responder, or builds and executes a QMessageBox. Its result
 * is a position in the request's button list, so the order in which a function lists its buttons
 * decides what its numbers mean. The alert pictures are loaded on the first real box and kept for
 * later ones.
 */
#include "app/widgets/MessageBoxes.h"

#include "app/widgets/InputHold.h"
#include "core/AppContext.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeySequence>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>

namespace {

// While this is set, run() asks it instead of opening a box. It is not owned, so the installer
// keeps it alive until it is replaced or removed.
MessageBoxResponder* responder = nullptr;

struct AlertIcons
{
    bool loaded = false;
    // The ratio the pictures carry now; a newly loaded pixmap has 1, which is why the value starts
    // there.
    float appliedRatio = 1.0f;
    QPixmap pixmaps[5];
};

// The pictures live in a function static because a QPixmap needs the application object, which
// does not exist yet when globals are constructed.
AlertIcons& alertIcons()
{
    static AlertIcons icons;
    return icons;
}

// The slot indexes both the pixmaps array and the path table in AlertIconPath, so the three must
// keep the same order. None has no slot and gives -1, which callers check before indexing.
int iconSlot(AlertIcon icon)
{
    switch (icon) {
    case AlertIcon::Information:
        return 0;
    case AlertIcon::Question:
        return 1;
    case AlertIcon::Warning:
        return 2;
    case AlertIcon::Critical:
        return 3;
    case AlertIcon::Tick:
        return 4;
    case AlertIcon::None:
        break;
    }
    return -1;
}

// The parent's screen, else the application's; the fallback to the main
// window is for the box's parent only.
float pixelRatioFor(QWidget* parent)
{
    if (parent) return float(parent->devicePixelRatio());
    return qApp ? float(qApp->devicePixelRatio()) : 1.0f;
}

// A "<" with a ">" somewhere after it counts as markup: "<b>Stop</b>" matches, "5 < 6" does not.
bool looksLikeMarkup(const QString& text)
{
    static const QRegularExpression markup(QStringLiteral("<[^>]*>"));
    return markup.match(text).hasMatch();
}

QAbstractButton* addButton(QMessageBox& box, const QString& text, MessageButtonRole role)
{
    switch (role) {
    case MessageButtonRole::Accept:
        return box.addButton(text, QMessageBox::AcceptRole);
    case MessageButtonRole::Reject:
        return box.addButton(text, QMessageBox::RejectRole);
    case MessageButtonRole::Destructive:
        return box.addButton(text, QMessageBox::DestructiveRole);
    case MessageButtonRole::Help:
        return box.addButton(text, QMessageBox::HelpRole);
    case MessageButtonRole::Yes: {
        QPushButton* yes = box.addButton(QMessageBox::Yes);
        // setText replaces the shortcut with the one from the text's ampersand, so the plain
        // letter has to be set after it.
        yes->setText(text);
        // Plain letters answer the box, as the underlined ones suggest.
        yes->setShortcut(QKeySequence(QStringLiteral("Y"), QKeySequence::PortableText));
        return yes;
    }
    case MessageButtonRole::No: {
        QPushButton* no = box.addButton(QMessageBox::No);
        no->setText(text);
        no->setShortcut(QKeySequence(QStringLiteral("N"), QKeySequence::PortableText));
        return no;
    }
    case MessageButtonRole::Ok:
        return box.addButton(QMessageBox::Ok); // Qt's own text
    }
    return nullptr;
}

// The index of the pressed button, or the escape index when the box closed
// without one. The result of exec() is not used: for buttons added with a
// role Qt documents it as opaque.
int run(const MessageRequest& request)
{
    // A close or the program's end came during a job and waits for it: the
    // job's next question would come ahead of the close's own, or wait for
    // a user who has gone.
    if (InputHold::EndPending()) return request.escapeIndex;
    // This comes after the check for a pending end, so a responder is not asked about a request
    // that is answered with its escape index.
    if (responder) return responder->answer(request);

    // The pictures must be loaded and carry the right ratio before AlertPixmap is called below.
    LoadAlertIcons(pixelRatioFor(request.parent));
    QMessageBox box(QMessageBox::NoIcon, request.title, request.text, QMessageBox::NoButton,
        request.parent ? request.parent : MainWindowWidget, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QList<QAbstractButton*> buttons;
    // The list keeps the buttons in request order, whatever order the platform shows them in. A
    // button without a role of its own becomes an Accept button.
    for (int i = 0; i < request.buttons.size(); ++i)
        buttons << addButton(box, request.buttons.at(i), request.roles.value(i, MessageButtonRole::Accept));
    // An index of -1, or one past the end, sets no default button here; the escape index below is
    // treated the same way.
    if (request.defaultIndex >= 0 && request.defaultIndex < buttons.size())
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.at(request.defaultIndex)));
    if (request.escapeIndex >= 0 && request.escapeIndex < buttons.size())
        box.setEscapeButton(buttons.at(request.escapeIndex));
    // The requested width is a lower limit only: a box that already wants more keeps its own
    // width.
    if (request.minimumWidth > 0) box.setMinimumWidth(qMax(request.minimumWidth, box.sizeHint().width()));

    // Setting the picture lays the box out afresh, so the spacer comes last.
    box.setIconPixmap(AlertPixmap(request.icon));
    if (looksLikeMarkup(request.text)) box.setTextFormat(Qt::RichText);
    // An empty item of width 600 in a row of its own, across all columns, widens the box through
    // its layout.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(600, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(),
            0, 1, grid->columnCount());

    box.exec();
    const int index = buttons.indexOf(box.clickedButton());
    return index >= 0 ? index : request.escapeIndex;
}

// Buttons and roles stay empty, the default index 0 and the escape index -1; each caller fills in
// what its box needs before run().
MessageRequest makeRequest(AlertIcon icon, const QString& title, const QString& text, QWidget* parent)
{
    MessageRequest request;
    request.icon = icon;
    request.title = title;
    request.text = text;
    request.parent = parent;
    return request;
}

// The three-button box of the wrappers. Buttons are added accept,
// destructive, reject, so the pressed position is the result: 0 accept,
// 1 destructive, 2 reject (Escape and closing too). The default index counts
// accept 0, reject 1, destructive 2.
int showChoiceByRole(AlertIcon icon, const QString& title, const QString& text, const QString& acceptText,
    const QString& rejectText, const QString& destructiveText, int defaultIndex, QWidget* parent)
{
    MessageRequest request = makeRequest(icon, title, text, parent);
    request.buttons = { acceptText, destructiveText, rejectText };
    request.roles = { MessageButtonRole::Accept, MessageButtonRole::Destructive, MessageButtonRole::Reject };
    // Translates the caller's counting into button positions: 1 means reject, which stands at
    // position 2, and 2 means destructive, at position 1. Anything outside 0 to 2 gives no default
    // button.
    static const int defaultButton[] = { 0, 2, 1 };
    request.defaultIndex = defaultIndex >= 0 && defaultIndex < 3 ? defaultButton[defaultIndex] : -1;
    request.escapeIndex = 2;
    request.minimumWidth = 500;
    const int index = run(request);
    // Any answer other than 0 or 1 counts as reject, also an unexpected one from a responder.
    return index == 0 || index == 1 ? index : 2;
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
        ":/res/icons/icoAlertInformation64.png",
        ":/res/icons/icoAlertQuestion64.png",
        ":/res/icons/icoAlertWarning64.png",
        ":/res/icons/icoAlertCritical64.png",
        ":/res/icons/icoAlertTick64.png",
    };
    const int slot = iconSlot(icon);
    return slot < 0 ? QString() : QString::fromLatin1(paths[slot]);
}

// The first call loads the files; later calls only change the ratio, and do nothing when it is the
// same. Both sides of that comparison are floats, so a ratio such as 1.1 equals its stored value.
void LoadAlertIcons(qreal devicePixelRatio)
{
    AlertIcons& icons = alertIcons();
    if (!icons.loaded) {
        // Set before loading, so a picture that fails to load is not tried again at every message.
        icons.loaded = true;
        // The paths point into this library's resources, which have to be registered before the
        // first load.
        InitAppWidgetResources();
        for (AlertIcon icon : { AlertIcon::Information, AlertIcon::Question, AlertIcon::Warning,
                 AlertIcon::Critical, AlertIcon::Tick })
            icons.pixmaps[iconSlot(icon)].load(AlertIconPath(icon));
    }
    const float ratio = float(devicePixelRatio);
    if (ratio == icons.appliedRatio) return;
    for (QPixmap& pixmap : icons.pixmaps)
        pixmap.setDevicePixelRatio(ratio);
    icons.appliedRatio = ratio;
}

QPixmap AlertPixmap(AlertIcon icon)
{
    const int slot = iconSlot(icon);
    return slot < 0 ? QPixmap() : alertIcons().pixmaps[slot];
}

// While an end is pending nothing is shown: a question then answers No through its escape index,
// and a plain message still returns true.
bool ShowMessage(AlertIcon icon, const QString& title, const QString& text, bool askYesNo, bool defaultYes,
    QWidget* parent)
{
    MessageRequest request = makeRequest(icon, title, text, parent);
    if (askYesNo) {
        request.buttons = { QObject::tr("&Yes"), QObject::tr("&No") };
        request.roles = { MessageButtonRole::Yes, MessageButtonRole::No };
        request.defaultIndex = defaultYes ? 0 : 1;
        request.escapeIndex = 1;
        return run(request) == 0;
    }
    request.buttons = { QObject::tr("OK") };
    request.roles = { MessageButtonRole::Ok };
    request.escapeIndex = 0;
    run(request);
    return true;
}

// Escape, closing the box and a pending end all give position 1 and so false.
bool ShowTwoButtonMessage(AlertIcon icon, const QString& title, const QString& text,
    const QString& acceptText, const QString& rejectText, bool defaultAccept, QWidget* parent)
{
    MessageRequest request = makeRequest(icon, title, text, parent);
    request.buttons = { acceptText, rejectText };
    request.roles = { MessageButtonRole::Accept, MessageButtonRole::Reject };
    request.defaultIndex = defaultAccept ? 0 : 1;
    request.escapeIndex = 1;
    request.minimumWidth = 500;
    return run(request) == 0;
}

// The result is the position in the button list without any translation, and the default index
// counts the same way: accept 0, reject 1, destructive 2, extra 3.
int ShowChoice(AlertIcon icon, const QString& title, const QString& text, const QString& acceptText,
    const QString& rejectText, const QString& destructiveText, const QString& extraText, int defaultIndex,
    QWidget* parent)
{
    MessageRequest request = makeRequest(icon, title, text, parent);
    request.buttons = { acceptText, rejectText };
    request.roles = { MessageButtonRole::Accept, MessageButtonRole::Reject };
    // An extra text brings the destructive button with it even when that one has no text, so the
    // extra button stays at position 3.
    if (!destructiveText.isEmpty() || !extraText.isEmpty()) {
        request.buttons << destructiveText;
        request.roles << MessageButtonRole::Destructive;
    }
    if (!extraText.isEmpty()) {
        request.buttons << extraText;
        request.roles << MessageButtonRole::Help;
    }
    request.defaultIndex = defaultIndex;
    request.escapeIndex = 1;
    request.minimumWidth = 500;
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
    return ShowMessage(AlertIcon::Question, title, text, askYesNo, defaultYes, parent);
}

// The texts come as accept, destructive, reject, but the answer follows ShowChoice: pressing the
// second text gives 2 and the third gives 1. This differs from ShowWarningChoice and
// ShowCriticalChoice, so callers cannot swap one for the other.
int ShowQuestionChoice(const QString& title, const QString& text, const QString& acceptText,
    const QString& destructiveText, const QString& rejectText, int defaultIndex, QWidget* parent)
{
    return ShowChoice(AlertIcon::Question, title, text, acceptText, rejectText, destructiveText, QString(),
        defaultIndex, parent);
}

bool ShowInfoChoice(const QString& title, const QString& text, const QString& acceptText,
    const QString& rejectText, bool defaultAccept, QWidget* parent)
{
    return ShowTwoButtonMessage(
        AlertIcon::Information, title, text, acceptText, rejectText, defaultAccept, parent);
}

bool ShowWarningTwoButtons(const QString& title, const QString& text, const QString& acceptText,
    const QString& rejectText, bool defaultAccept, QWidget* parent)
{
    return ShowTwoButtonMessage(
        AlertIcon::Warning, title, text, acceptText, rejectText, defaultAccept, parent);
}

// The second text takes the destructive role and the third the reject role, hence the swapped
// arguments; showChoiceByRole then answers in the order of the texts.
int ShowWarningChoice(const QString& title, const QString& text, const QString& firstText,
    const QString& secondText, const QString& thirdText, int defaultIndex, QWidget* parent)
{
    return showChoiceByRole(
        AlertIcon::Warning, title, text, firstText, thirdText, secondText, defaultIndex, parent);
}

int ShowCriticalChoice(const QString& title, const QString& text, const QString& firstText,
    const QString& secondText, const QString& thirdText, int defaultIndex, QWidget* parent)
{
    return showChoiceByRole(
        AlertIcon::Critical, title, text, firstText, thirdText, secondText, defaultIndex, parent);
}

// Stands outside any namespace because Q_INIT_RESOURCE does not work inside one.
void InitAppWidgetResources()
{
    Q_INIT_RESOURCE(appwidgets);
}
