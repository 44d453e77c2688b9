/*
 * Shows the page for one operation in a dialog with OK and Cancel. setOperation picks the title
 * and page by the operation's kind, sets the page up, loads it and adds the buttons;
 * storeToOperation later copies the fields back when the caller asks for it. Accepting the dialog
 * does not store anything by itself.
 */
#include "ui/operations/widgets/CNCOperationDialog.h"

#include "app/widgets/FitWidgetOnScreen.h"
#include "cnc/CutSetting.h"
#include "cnc/OperationType.h"
#include "ui/operations/widgets/CNCOperationWidget.h"
#include "ui/operations/widgets/OperationPages.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

namespace {

// Used when pageFactory is null: the common page, whatever the kind.
CNCOperationWidget* basePage(int, QWidget* parent)
{
    return new CNCOperationWidget(parent);
}

// Indexed by the kind's number, so the order must follow the operation types. The macro only marks
// the texts for translation, under the context that tr uses in titleForKind.
const char* const titles[] = {
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Profile Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Pocket Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Rest Pocket Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Drill Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Dogbone Slot Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Chamfer Profile Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Female Inlay Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Male Inlay Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Fluting Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Surfacing Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Face Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Bore Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "3D Relief Finishing Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "3D Relief Roughing Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Texturing Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "VCarving Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "VCarve Clearing Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "VCarve Inlay Plug Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "VCarve Inlay Pocket Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Invalid CNC Operation"),
    QT_TRANSLATE_NOOP("CNCOperationDialog", "Invalid CNC Operation"),
};

} // namespace

// The kinds with fields of their own register their pages here.
CNCOperationDialog::PageFactory CNCOperationDialog::pageFactory = CreateOperationPage;

// Does nothing without an operation or before a page has been created.
void CNCOperationDialog_Interface::storeToOperation(CutSetting* operation)
{
    if (operation && page) page->storeToOperation(operation);
}

CNCOperationDialog::CNCOperationDialog(QWidget* parent)
    : QDialog(parent)
{
}

CNCOperationDialog::~CNCOperationDialog() = default;

// A kind outside the table, such as -1, gives an empty string, which createPage takes as a sign to
// leave the title alone.
QString CNCOperationDialog::titleForKind(int kind)
{
    if (kind < 0 || kind >= int(std::size(titles))) return QString();
    return tr(titles[kind]);
}

void CNCOperationDialog::createPage(CutSetting* operation)
{
    const int kind = operation ? operation->GetType() : OpType_None;
    const QString title = titleForKind(kind);
    // A kind beyond the known ones keeps the window's title.
    if (!title.isEmpty()) setWindowTitle(title);
    // The dialog is the parent and so owns the page.
    page = (pageFactory ? pageFactory : basePage)(kind, this);
}

// Call it once per dialog: it creates a page and installs the layout, and a widget takes only one.
void CNCOperationDialog::setOperation(CutSetting* operation)
{
    createPage(operation);
    auto* box = new QVBoxLayout(this);
    if (operation) {
        // The page must have its ranges before values are loaded into it.
        page->setupForKind(operation->GetType());
        page->loadFromOperation(operation);
        box->addWidget(page);
    } else {
        // Without an operation the page still exists, so page is not null, but it is hidden and
        // left out of the layout; only the buttons show.
        setWindowTitle(titleForKind(OpType_None));
        page->hide();
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (operation) {
        QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
        // An operation without a tool cannot be accepted. OK becomes available with the first tool
        // selected and is not disabled again here.
        ok->setEnabled(page->hasTool);
        connect(page, &CNCOperationWidget::toolSelected, ok, [ok] { ok->setEnabled(true); });
    }
    box->addWidget(buttons);
}

// Fitted after the base class has handled the event, each time the dialog is shown.
void CNCOperationDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FitWidgetOnScreen(this, true);
}
