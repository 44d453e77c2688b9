/*
 * Runs boolean operations on the design while the dialog is open, keeping at most one result
 * applied at a time. Clicks and permitted hovers go through the same slots into Apply, which
 * undoes the previous result, selects the operands and asks the host for the new one. The mode and
 * the applied flag record what is in the design now, and the buttons are redrawn from the mode.
 * Undo acts on the newest step, so other undoable work must not come between an operation and its
 * TakeBack.
 */
#include "ui/assistants/BooleanHelper.h"

#include "ui_BooleanHelper.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "shapes/Shape.h"
#include "ui/assistants/AssistantHost.h"
#include "undo/UndoManager.h"

#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

BooleanHelper::BooleanHelper(AssistantHost& host, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::BooleanHelper>())
    , host(host)
    , startSelection(host.SelectedShapes())
{
    keyboardModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // With fewer than two shapes the swapped pair stays empty and hovering does nothing. Counts of
    // 700 and 799 add up to 1499 and still preview; 1500 does not.
    if (startSelection.size() >= 2) {
        swapped = { startSelection[1], startSelection[0] };
        hoverPreview = startSelection[0]->CountPrimitives() + startSelection[1]->CountPrimitives()
            < HoverPrimitiveLimit;
    }
    const struct
    {
        HoverPushButton* button;
        void (BooleanHelper::*click)();
        void (BooleanHelper::*hover)();
    } wiring[] = {
        { ui->pbUnion, &BooleanHelper::doUnion, &BooleanHelper::doUnion_hover },
        { ui->pbIntersection, &BooleanHelper::doIntersection, &BooleanHelper::doIntersection_hover },
        { ui->pbDiff1, &BooleanHelper::doDifference1, &BooleanHelper::doDifference1_hover },
        { ui->pbDiff2, &BooleanHelper::doDifference2, &BooleanHelper::doDifference2_hover },
        { ui->pbReset, &BooleanHelper::doReset, &BooleanHelper::doReset_hover },
    };
    for (const auto& w : wiring) {
        connect(w.button, &QAbstractButton::clicked, this, w.click);
        connect(w.button, &HoverPushButton::HoverTrigger, this, w.hover);
    }
}

BooleanHelper::~BooleanHelper() = default;

void BooleanHelper::TakeBack()
{
    // Without this check, a call with no result in place would undo a step made before the dialog
    // opened.
    if (!applied) return;
    UndoManager::Instance().Undo();
    applied = false;
}

// Makes the wanted operation the one in the design. The kind passed to the host is 2 for union, 1
// for intersection and 0 for subtraction, where operand order matters.
void BooleanHelper::Apply(Mode wanted, const QList<Shape*>& operands, int kind)
{
    // Hovering a button and then clicking it asks for the same mode twice; the second call leaves
    // the design alone.
    if (mode != wanted) {
        TakeBack();
        host.SetSelection(operands);
        applied = host.BooleanOfSelection(kind);
        // A failed operation falls back to None, so asking for it again makes a new attempt.
        mode = applied ? wanted : None;
    }
    ShowChecks();
}

void BooleanHelper::ShowChecks()
{
    // A click toggles the button before the slot runs; the buttons show the
    // result in the design, whatever the click did to them.
    ui->pbUnion->setChecked(mode == Union);
    ui->pbIntersection->setChecked(mode == Intersection);
    ui->pbDiff1->setChecked(mode == AMinusB);
    ui->pbDiff2->setChecked(mode == BMinusA);
}

void BooleanHelper::doUnion()
{
    Apply(Union, startSelection, 2);
}

void BooleanHelper::doUnion_hover()
{
    if (hoverPreview) doUnion();
}

void BooleanHelper::doIntersection()
{
    Apply(Intersection, startSelection, 1);
}

void BooleanHelper::doIntersection_hover()
{
    if (hoverPreview) doIntersection();
}

void BooleanHelper::doDifference1()
{
    Apply(AMinusB, startSelection, 0);
}

void BooleanHelper::doDifference1_hover()
{
    if (hoverPreview) doDifference1();
}

void BooleanHelper::doDifference2()
{
    // The subtraction takes the second selected shape from the first.
    Apply(BMinusA, swapped, 0);
}

void BooleanHelper::doDifference2_hover()
{
    if (hoverPreview) doDifference2();
}

void BooleanHelper::doReset()
{
    // Unlike rejecting, this leaves the selection as the undo left it.
    TakeBack();
    mode = None;
    ShowChecks();
}

void BooleanHelper::doReset_hover()
{
    if (hoverPreview) doReset();
}

void BooleanHelper::on_BooleanHelper_rejected()
{
    // The undo comes first, so that the original shapes are selected after the result has been
    // taken back.
    TakeBack();
    mode = None;
    host.SetSelection(startSelection);
}

void BooleanHelper::on_BooleanHelper_finished(int)
{
    // QDialog emits finished for OK and Cancel alike, so the position is kept either way.
    if (!theApp.preferences) return;
    theApp.preferences->BoolHelpPosX = float(pos().x());
    theApp.preferences->BoolHelpPosY = float(pos().y());
}

void BooleanHelper::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        host.OpenDocumentation(QStringLiteral("ModifierBooleanAssist"));
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void BooleanHelper::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Later shows of the same dialog keep the place the user last gave it.
    if (!firstShow) return;
    firstShow = false;
    const Preferences* prefs = theApp.preferences;
    if (!prefs || (keyboardModifiers() & Qt::ShiftModifier) || prefs->BoolHelpPosX < 0.0f) return;
    if (DebugLogEnabled) qDebug() << "restoring preview window";
    const QPoint stored(int(prefs->BoolHelpPosX), int(prefs->BoolHelpPosY));
    // A position that lies on no current screen, say after a monitor was unplugged, is ignored, so
    // the window can't open out of reach.
    if (QGuiApplication::screenAt(stored)) move(stored);
}
