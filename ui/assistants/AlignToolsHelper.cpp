/*
 * Previews alignments by really carrying them out and taking them back through the global undo
 * history. Each button's press and hover signals lead to one slot, which passes its alignment to
 * Apply. Apply swaps the previous preview for the new one, guided by two fields: whether the
 * helper has a step of its own in the history, and which alignment was tried last.
 */
#include "ui/assistants/AlignToolsHelper.h"

#include "ui_AlignToolsHelper.h"

#include "ui/assistants/AssistantHost.h"
#include "undo/UndoManager.h"

AlignToolsHelper::AlignToolsHelper(AssistantHost& host, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AlignToolsHelper>())
    , host(host)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    const struct
    {
        HoverPushButton* button;
        void (AlignToolsHelper::*slot)();
    } wiring[] = {
        { ui->pbAlignLeft, &AlignToolsHelper::doAlignLeft },
        { ui->pbAlignRight, &AlignToolsHelper::doAlignRight },
        { ui->pbAlignTop, &AlignToolsHelper::doAlignTop },
        { ui->pbAlignBottom, &AlignToolsHelper::doAlignBottom },
        { ui->pbAlignCenter, &AlignToolsHelper::doAlignCenter },
        { ui->pbAlignVCenter, &AlignToolsHelper::doAlignVCenter },
        { ui->pbAlignHCenter, &AlignToolsHelper::doAlignHCenter },
    };
    // Resting on a button and then pressing it calls the slot twice; the second call finds the
    // alignment already current and does nothing.
    for (const auto& w : wiring) {
        connect(w.button, &QAbstractButton::pressed, this, w.slot);
        connect(w.button, &HoverPushButton::HoverTrigger, this, w.slot);
    }
}

AlignToolsHelper::~AlignToolsHelper() = default;

// Going from Left to Right undoes Left first, so Right starts from the shapes' original places and
// at most one step of the helper stays in the history. The undo takes back the newest step, so
// nothing else may record one while applied is true.
void AlignToolsHelper::Apply(Alignment wanted, AlignCommand command)
{
    if (current == wanted) return;
    UndoManager& history = UndoManager::Instance();
    if (applied) history.Undo();
    // Shapes already in line give the command nothing to record; taking a
    // step back later would then undo the user's own last edit.
    const MinNode* newest = history.undoList.head;
    // The head is read after the undo above and before the command, so a changed head can only
    // come from this command.
    host.Align(command);
    applied = history.undoList.head != newest;
    // Set even when nothing was recorded, so that hovering over the same button again does not
    // repeat the command.
    current = wanted;
}

void AlignToolsHelper::doAlignTop()
{
    Apply(Top, AlignCommand::Top);
}

void AlignToolsHelper::doAlignBottom()
{
    Apply(Bottom, AlignCommand::Bottom);
}

void AlignToolsHelper::doAlignLeft()
{
    Apply(Left, AlignCommand::Left);
}

void AlignToolsHelper::doAlignRight()
{
    Apply(Right, AlignCommand::Right);
}

void AlignToolsHelper::doAlignCenter()
{
    Apply(Center, AlignCommand::Centers);
}

void AlignToolsHelper::doAlignHCenter()
{
    Apply(HorizontalCenters, AlignCommand::HorizontalCenters);
}

void AlignToolsHelper::doAlignVCenter()
{
    Apply(VerticalCenters, AlignCommand::VerticalCenters);
}

// No connect call above names this slot; its name has the on_object_signal form that Qt connects
// by name, so renaming it could cut it off.
void AlignToolsHelper::on_AlignToolsHelper_rejected()
{
    if (applied) UndoManager::Instance().Undo();
    // Clearing both fields keeps a second rejection from undoing one of the user's own steps, and
    // lets the next preview start afresh.
    applied = false;
    current = None;
}
