/*
 * Runs a two-stage update of the bound shape: each change of the text sets it with
 * TextEditInProgress raised, and when the timer runs out it is set again with the flag lowered.
 * The flag is global, so the constructor saves it and the destructor puts it back.
 */
#include "ui/widgets/fonts/EditTextDialog.h"

#include "ui_EditTextDialog.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/text/TextShape.h"

#include <QKeyEvent>
#include <QTimer>

EditTextDialog::EditTextDialog(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::EditTextDialog>())
{
    ui->setupUi(this);
    savedInteractiveEdit = TextEditInProgress;
    setWindowFlags(Qt::Window);
    ui->txtOptions->setVariableTextControlsHidden(true);
    renderTimer = new QTimer(this);
    connect(renderTimer, &QTimer::timeout, this, &EditTextDialog::on_render_timer);
    ui->textEdit->installEventFilter(this);
}

EditTextDialog::~EditTextDialog()
{
    // The flag goes back even when the full layout is still pending.
    TextEditInProgress = savedInteractiveEdit;
}

void EditTextDialog::setTextShape(TextShape* text)
{
    shape = text;
    // The copy is taken before setPlainText, whose change signal reaches on_textEdit_textChanged
    // with the shape already bound and sets its text; taken later, it could no longer be relied on
    // to hold the untouched state.
    copy.reset(text ? text->Clone(nullptr) : nullptr);
    originalText = text ? text->Text : QString();
    ui->textEdit->setPlainText(originalText);
    ui->txtOptions->updateUnits();
    ui->txtOptions->setEnabled(true);
    ui->txtOptions->setTextShape(text, false);
    ui->txtOptions->updateFromShapes();
}

const TextShape& EditTextDialog::PreviousState() const
{
    static const TextShape none;
    const auto* previous = dynamic_cast<const TextShape*>(copy.get());
    return previous ? *previous : none;
}

void EditTextDialog::on_buttonBox_accepted() { }

void EditTextDialog::on_buttonBox_rejected() { }

void EditTextDialog::on_textEdit_textChanged()
{
    if (!shape) return;
    shape->SetText(ui->textEdit->toPlainText());
    TextEditInProgress = true;
    sendLaserEvent(LE_SELECTION_CHANGED);
    sendLaserEvent(LE_REDRAW);
    // Calling start on a running timer begins the delay anew, so steady typing keeps putting the
    // full layout off.
    renderTimer->start(RenderDelayMs);
}

void EditTextDialog::on_render_timer()
{
    // The timer repeats by default; stopping it here makes it fire once for each pause.
    renderTimer->stop();
    if (!shape) return;
    shape->SetText(ui->textEdit->toPlainText());
    TextEditInProgress = false;
    sendLaserEvent(LE_SELECTION_CHANGED);
    sendLaserEvent(LE_REDRAW);
}

bool EditTextDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A text shape has no tab stops, and Tab must not leave the editor either.
    if (watched == ui->textEdit && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab)
        return true;
    return QDialog::eventFilter(watched, event);
}
