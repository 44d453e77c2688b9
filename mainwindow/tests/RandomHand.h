#pragma once

// A hand on the real main window: the window's own actions, keys and mouse
// gestures on the design view, and the dialogs they open, one step at a
// time. A seeded generator picks the steps; a fixed list replays a known
// sequence. Each step is written down, so that a failing run names the seed
// and the steps that led there (also when a sanitizer ends the process).

#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/Connection.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "app/widgets/FileDialogs.h"
#include "core/AppContext.h"
#include "core/Matrix2.h"
#include "editor/widgets/EditWindow.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/PathShape.h"
#include "shapes/Shape.h"
#include "shapes/parametric/EllipseShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <utility>

namespace random_hand {

// Accepts a drag as it enters: a list takes a drag of its own rows so, and
// the offscreen platform runs no drag that could name its source.
class AcceptDragEnter : public QObject
{
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::DragEnter) return false;
        static_cast<QDragEnterEvent*>(event)->acceptProposedAction();
        return true;
    }
};

// Every file dialog is cancelled: the hand opens and saves nothing.
class NoFiles : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest&) override { return {}; }
};

// What a step does; the hand draws them with these weights.
enum class Kind
{
    Action, // triggers one of the window's actions
    Key, // a key (with modifiers) on the design view
    Type, // a few letters on the design view
    Click, // a click on the design view
    DoubleClick,
    Drag, // press, moves, release on the design view
    DragWithDelete, // the same with Delete pressed half-way
    DialogControl, // a control of the open tool dialog
    DialogEnd, // OK, Cancel or Escape on the open tool dialog
    JobWithKeysAhead, // a job that runs the event loop, with keys typed right after its start
};

struct Step
{
    Kind kind = Kind::Action;
    QString name; // an action's object name, a key's text, the letters
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QPoint from; // in the design view, as fractions of 1000 of its size
    QPoint to;
    int choice = 0; // which control, which ending
    QList<QKeyCombination> ahead; // the keys typed ahead of a job

    QString Describe() const
    {
        switch (kind) {
        case Kind::Action:
            return QStringLiteral("action %1").arg(name);
        case Kind::Key:
            return QStringLiteral("key %1").arg(name);
        case Kind::Type:
            return QStringLiteral("type \"%1\"").arg(name);
        case Kind::Click:
            return QStringLiteral("click %1,%2%3").arg(from.x()).arg(from.y()).arg(ModifierText());
        case Kind::DoubleClick:
            return QStringLiteral("double-click %1,%2").arg(from.x()).arg(from.y());
        case Kind::Drag:
        case Kind::DragWithDelete:
            return QStringLiteral("drag%1 %2,%3 -> %4,%5%6")
                .arg(kind == Kind::DragWithDelete ? QStringLiteral(" with Delete") : QString())
                .arg(from.x())
                .arg(from.y())
                .arg(to.x())
                .arg(to.y())
                .arg(ModifierText());
        case Kind::DialogControl:
            return name.isEmpty() ? QStringLiteral("dialog control %1").arg(choice)
                                  : QStringLiteral("dialog control %1").arg(name);
        case Kind::DialogEnd:
            return QStringLiteral("dialog %1")
                .arg(QLatin1String(choice == 0 ? "OK"
                        : choice == 1          ? "Cancel"
                                               : "Escape"));
        case Kind::JobWithKeysAhead: {
            QStringList keys;
            for (const QKeyCombination& k : ahead)
                keys << QKeySequence(k).toString();
            return QStringLiteral("job %1 with keys typed ahead: %2").arg(name, keys.join(u' '));
        }
        }
        return {};
    }
    QString ModifierText() const
    {
        QString text;
        if (modifiers & Qt::ShiftModifier) text += QStringLiteral(" +Shift");
        if (modifiers & Qt::ControlModifier) text += QStringLiteral(" +Ctrl");
        return text;
    }
};

inline Step ActionStep(const char* name)
{
    Step s;
    s.kind = Kind::Action;
    s.name = QLatin1String(name);
    return s;
}

inline Step KeyStep(int key, Qt::KeyboardModifiers modifiers = {})
{
    Step s;
    s.kind = Kind::Key;
    s.key = key;
    s.modifiers = modifiers;
    s.name = QKeySequence(int(modifiers) | key).toString();
    return s;
}

inline Step ClickStep(int x, int y, Qt::KeyboardModifiers modifiers = {})
{
    Step s;
    s.kind = Kind::Click;
    s.from = QPoint(x, y);
    s.modifiers = modifiers;
    return s;
}

// A job's action with keys that reach the window while it runs.
inline Step JobStep(const char* name, const QList<QKeyCombination>& ahead)
{
    Step s;
    s.kind = Kind::JobWithKeysAhead;
    s.name = QLatin1String(name);
    s.ahead = ahead;
    return s;
}

inline Step DialogEndStep(int choice)
{
    Step s;
    s.kind = Kind::DialogEnd;
    s.choice = choice;
    return s;
}

inline Step DialogControlStep(int choice)
{
    Step s;
    s.kind = Kind::DialogControl;
    s.choice = choice;
    return s;
}

// The open tool dialog's control of that name.
inline Step DialogControlStep(const char* name)
{
    Step s;
    s.kind = Kind::DialogControl;
    s.name = QLatin1String(name);
    return s;
}

// The steps so far of the running hand, for the sanitizers' last words.
inline QString& RunningLog()
{
    static QString log;
    return log;
}

inline void PrintRunningLog()
{
    const QByteArray text = RunningLog().toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    std::fflush(stderr);
}

} // namespace random_hand

extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace random_hand {

// A shown main window over a settings folder of its own, with a few shapes
// and three devices, and the hand that drives it.
class Hand
{
public:
    Hand()
    {
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&files);
        window = std::make_unique<MainWindow>();
        window->resize(1100, 760);
        window->show();
        QCoreApplication::processEvents();
        theApp.preferences->AutoSaveSeconds = 0;
        UndoManager::Instance().Clear();
        for (int i = 0; i < 3; ++i) {
            auto* device = new UserDeviceDef;
            device->Name = QStringLiteral("Custom GCode");
            device->DisplayName = QStringLiteral("Machine %1").arg(i + 1);
            device->GUID = QStringLiteral("HAND%1%1%1%1%1%1").arg(i);
            device->ConnectionType = ConnectionType_Serial;
            theApp.preferences->DeviceList.append(device);
        }
        ActivateView();
        pilot.setInterval(10);
        QObject::connect(&pilot, &QTimer::timeout, [this] { PilotModal(); });
        pilot.start();
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(&PrintRunningLog);
    }
    ~Hand()
    {
        pilot.stop();
        EndToolDialog(1);
        window.reset();
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
        if (__sanitizer_set_death_callback) __sanitizer_set_death_callback(nullptr);
        RunningLog().clear();
    }

    Project& project() const { return *window->project(); }
    EditWindow* view() const { return window->editWindow(); }
    QList<Shape*> Selected() const { return window->Selection().shapes; }

    // A few shapes to work on: three squares, a circle, an open line.
    void AddShapes()
    {
        for (int i = 0; i < 3; ++i) {
            squares << Square(20.0f + 40.0f * float(i), 30.0f, 25.0f);
            project().AddShape(squares.last(), true);
        }
        auto* circle = new EllipseShape;
        circle->Rx = circle->Ry = 18.0f;
        circle->Transform = Matrix2(Point2(80, 110));
        circle->SetLayer(theApp.layers.value(1));
        circle->InvalidateAll();
        project().AddShape(circle, true);
        line = new PathShape;
        line->AddVert(Point2(10, 160));
        line->AddVert(Point2(150, 170));
        line->AddPrim(Prim::Line, 0, 1);
        line->SetLayer(theApp.layers.value(2));
        project().AddShape(line, true);
        view()->ZoomToFit();
    }
    static PathShape* Square(float x, float y, float side)
    {
        auto* p = new PathShape;
        for (const Point2& c :
            { Point2(x, y), Point2(x + side, y), Point2(x + side, y + side), Point2(x, y + side) })
            p->AddVert(c);
        for (int i = 0; i < 4; ++i)
            p->AddPrim(Prim::Line, i, (i + 1) % 4);
        p->SetLayer(theApp.layers.value(0));
        return p;
    }

    // The seeded hand: n steps drawn from the seed, each run as drawn.
    void RunSeed(unsigned seed, int n)
    {
        header = QStringLiteral("random hand: seed %1, %2 steps (replay with QM_RANDOM_HAND_SEED=%1 "
                                "QM_RANDOM_HAND_STEPS=%2)")
                     .arg(seed)
                     .arg(n);
        std::mt19937 rng(seed);
        seeded = true;
        for (int i = 0; i < n && !::testing::Test::HasFatalFailure(); ++i)
            Run(Draw(rng));
        seeded = false;
    }

    void RunAll(const QList<Step>& steps)
    {
        if (header.isEmpty()) header = QStringLiteral("fixed steps");
        for (const Step& s : steps) {
            if (::testing::Test::HasFatalFailure()) return;
            Run(s);
        }
    }

    void Run(const Step& step)
    {
        done << step.Describe();
        RunningLog() = Report();
        switch (step.kind) {
        case Kind::Action:
            if (seeded && step.name == QLatin1String("actionCopy_Along_Path")) PickShapeAndPath();
            TriggerAction(step.name);
            break;
        case Kind::Key:
            ActivateView();
            QTest::keyClick(view(), Qt::Key(step.key), step.modifiers);
            ReleaseModifiers(step.modifiers);
            break;
        case Kind::Type:
            ActivateView();
            QTest::keyClicks(view(), step.name);
            break;
        case Kind::Click:
            ActivateView();
            QTest::mouseClick(view(), Qt::LeftButton, step.modifiers, At(step.from));
            ReleaseModifiers(step.modifiers);
            break;
        case Kind::DoubleClick:
            ActivateView();
            QTest::mouseDClick(view(), Qt::LeftButton, {}, At(step.from));
            break;
        case Kind::Drag:
        case Kind::DragWithDelete:
            Drag(step);
            break;
        case Kind::DialogControl:
            UseDialogControl(step.choice, step.name);
            break;
        case Kind::DialogEnd:
            EndToolDialog(step.choice);
            break;
        case Kind::JobWithKeysAhead:
            JobWithKeysAhead(step);
            break;
        }
        QCoreApplication::processEvents();
        CheckSelection(step);
    }

    // Every selected shape is one of the page's, and no preview.
    void CheckSelection(const Step& step)
    {
        const Project* p = window->project();
        for (const Shape* s : window->Selection().shapes) {
            ASSERT_TRUE(p && p->HasShape(s))
                << "a selected shape is not in the project after " << step.Describe().toStdString();
            ASSERT_FALSE(s->IsOutsideHistory())
                << "a shape without a step (a preview, a new text) is selected after "
                << step.Describe().toStdString();
        }
    }

    // Undo to the start and redo to the end, checking the selection on the way.
    void WalkHistory()
    {
        EndToolDialog(1);
        ActivateView();
        // No dialog is open: none of its previews is left either.
        for (MinNode* n = project().CurrentPage()->shapes.head; n; n = n->next)
            ASSERT_FALSE(static_cast<Shape*>(n)->IsPreview()) << "a preview outlived its dialog";
        UndoManager& history = UndoManager::Instance();
        for (int guard = 0; history.CanUndo() && guard < 5000; ++guard) {
            done << QStringLiteral("undo (walk) %1").arg(history.UndoText());
            RunningLog() = Report();
            history.Undo();
            QCoreApplication::processEvents();
            CheckSelection(ActionStep("undo walk"));
            if (::testing::Test::HasFatalFailure()) return;
        }
        for (int guard = 0; history.CanRedo() && guard < 5000; ++guard) {
            done << QStringLiteral("redo (walk) %1").arg(history.RedoText());
            RunningLog() = Report();
            history.Redo();
            QCoreApplication::processEvents();
            CheckSelection(ActionStep("redo walk"));
            if (::testing::Test::HasFatalFailure()) return;
        }
    }

    QString Report() const
    {
        QString text = header + QStringLiteral("\nsteps:");
        for (int i = 0; i < done.size(); ++i)
            text += QStringLiteral("\n  %1. %2").arg(i + 1).arg(done[i]);
        return text;
    }

    // The open tool dialog (modeless), if any.
    QDialog* ToolDialog() const
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog && dialog->isVisible() && !dialog->isModal() && dialog->parentWidget()) return dialog;
        }
        return nullptr;
    }

    void EndToolDialog(int choice)
    {
        QDialog* dialog = ToolDialog();
        if (!dialog) return;
        dialog->activateWindow();
        QCoreApplication::processEvents();
        if (choice == 2) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (auto* box = dialog->findChild<QDialogButtonBox*>()) {
            QPushButton* button = box->button(choice == 0 ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel);
            if (!button) button = box->button(choice == 0 ? QDialogButtonBox::Yes : QDialogButtonBox::Close);
            if (button && button->isEnabled())
                button->click();
            else
                dialog->done(choice == 0 ? QDialog::Accepted : QDialog::Rejected);
        } else {
            dialog->done(choice == 0 ? QDialog::Accepted : QDialog::Rejected);
        }
        // A dialog that stays (it asks first, or refuses) is closed as cancelled.
        if (dialog->isVisible()) dialog->done(QDialog::Rejected);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<MainWindow> window;
    RecordingMessageBoxResponder answers;
    QStringList done;
    // What AddShapes made.
    QList<Shape*> squares;
    PathShape* line = nullptr;
    // What the modal pilot did, for the tests that check it.
    int modalsSeen = 0;
    int modalsEnded = 0;
    // The modal device list's rows, as the pilot left them.
    QStringList deviceRowsAfterDrag;
    // Row and drop point (fractions of 1000 of the list) of the next drag in
    // the device list; a negative row draws them from the generator.
    int deviceDragRow = -1;
    QPoint deviceDragTo;
    // How the pilot ends a modal dialog: 0 OK, 1 Cancel, -1 drawn.
    int modalEnd = -1;
    // Called instead of ending a modal dialog, once, from inside its loop.
    std::function<void()> whileModalOpen;

private:
    // Actions the hand reaches for: drawing tools, selection, arranging,
    // shape commands and the dialogs under test.
    static const QList<const char*>& ActionNames()
    {
        static const QList<const char*> names { "actionSelect", "actionRectangle", "actionEllipse",
            "actionEditText", "actionDraw_Lines", "actionPolygon", "actionStar", "actionEditNodes",
            "actionSelect_All", "actionUndo", "actionRedo", "actionGroup", "actionUngroup",
            "actionBreak_apart", "actionDuplicate", "actionDelete", "actionCopy", "actionPaste", "actionCut",
            "actionFlip_Vertical", "actionRotate_90_Clockwise", "actionInvert_Selection", "actionWeld_Shapes",
            "actionPush_to_front", "actionAlign_Left", "actionClose_Path", "actionConvert_to_Path",
            "actionOffset", "actionCircularArray", "actionGrid_Array", "actionCopy_Along_Path",
            "actionDevice_Management", "actionScissors", "actionDrag_View", "actionZoom_to_Page",
            "action_New" };
        return names;
    }

    // The jobs that show a progress dialog and run the event loop for it.
    static const QList<const char*>& JobNames()
    {
        static const QList<const char*> names { "actionDelete_Duplicate_Shapes",
            "actionAuto_Join_selected_shapes", "actionDock_Left", "actionDock_Right", "actionDock_Up",
            "actionDock_Down", "actionAuto_Group" };
        return names;
    }

    // The keys the hand presses, with their modifiers.
    static const QList<std::pair<int, Qt::KeyboardModifiers>>& Keys()
    {
        static const QList<std::pair<int, Qt::KeyboardModifiers>> keys { { Qt::Key_Tab, {} },
            { Qt::Key_Backtab, Qt::ShiftModifier }, { Qt::Key_Delete, {} }, { Qt::Key_Escape, {} },
            { Qt::Key_Return, {} }, { Qt::Key_Left, {} }, { Qt::Key_Up, Qt::ShiftModifier },
            { Qt::Key_A, Qt::ControlModifier }, { Qt::Key_Z, Qt::ControlModifier },
            { Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier }, { Qt::Key_T, Qt::ControlModifier },
            { Qt::Key_R, Qt::ControlModifier }, { Qt::Key_E, Qt::ControlModifier },
            { Qt::Key_G, Qt::ControlModifier }, { Qt::Key_U, Qt::ControlModifier },
            { Qt::Key_B, Qt::AltModifier }, { Qt::Key_D, Qt::ControlModifier },
            { Qt::Key_O, Qt::AltModifier }, { Qt::Key_Period, {} } };
        return keys;
    }

    Step Draw(std::mt19937& rng)
    {
        const auto pick = [&rng](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        const auto point = [&pick] { return QPoint(50 + pick(900), 50 + pick(900)); };
        Step s;
        const int roll = pick(100);
        const bool dialogOpen = ToolDialog() != nullptr;
        if (dialogOpen && roll < 12) {
            s.kind = Kind::DialogControl;
            s.choice = pick(1000);
        } else if (dialogOpen && roll < 18) {
            s.kind = Kind::DialogEnd;
            s.choice = pick(3);
        } else if (!dialogOpen && roll < 4) {
            s.kind = Kind::JobWithKeysAhead;
            s.name = QLatin1String(JobNames().value(pick(int(JobNames().size()))));
            const int n = 1 + pick(3);
            for (int i = 0; i < n; ++i) {
                const auto& [key, modifiers] = Keys().at(pick(int(Keys().size())));
                s.ahead << QKeyCombination(modifiers, Qt::Key(key));
            }
        } else if (roll < 40) {
            s.kind = Kind::Action;
            s.name = QLatin1String(ActionNames().value(pick(int(ActionNames().size()))));
        } else if (roll < 58) {
            const auto& [key, modifiers] = Keys().at(pick(int(Keys().size())));
            s = KeyStep(key, modifiers);
        } else if (roll < 63) {
            s.kind = Kind::Type;
            const int n = 1 + pick(4);
            for (int i = 0; i < n; ++i)
                s.name += QChar(char16_t(u'a' + pick(26)));
        } else if (roll < 78) {
            s.kind = Kind::Click;
            s.from = point();
            const int m = pick(6);
            s.modifiers = m == 0 ? Qt::ShiftModifier : m == 1 ? Qt::ControlModifier : Qt::NoModifier;
        } else if (roll < 81) {
            s.kind = Kind::DoubleClick;
            s.from = point();
        } else {
            s.kind = roll < 93 ? Kind::Drag : Kind::DragWithDelete;
            s.from = point();
            s.to = point();
            s.modifiers = pick(5) == 0 ? Qt::ShiftModifier : Qt::NoModifier;
        }
        // The modal dialogs draw their own moves from the same generator.
        modalRng.seed(unsigned(rng()));
        return s;
    }

    QPoint At(const QPoint& fraction) const
    {
        const QSize size = view()->size();
        return QPoint(fraction.x() * size.width() / 1000, fraction.y() * size.height() / 1000);
    }

    // As a user's click on the main window does: it becomes the active
    // window and the design view takes the focus.
    void ActivateView()
    {
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        view()->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }

    void TriggerAction(const QString& name)
    {
        auto* action = window->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        const bool dialogOpen = ToolDialog() != nullptr;
        ActivateView();
        if (dialogOpen) {
            // The window's menus and tool bars are off while a tool dialog
            // shows: only a shortcut the window still takes reaches the entry.
            const QKeySequence keys = action->shortcut();
            if (!keys.isEmpty()) {
                QTest::keySequence(view(), keys);
                ReleaseModifiers(keys[0].keyboardModifiers());
            }
            return;
        }
        // As the menus and tool buttons offer them: a disabled entry does nothing.
        if (!action->isEnabled()) return;
        action->trigger();
    }

    // The job's action from its menu, and keys typed right after it: they
    // wait in the window system's queue and come in with the job's first
    // look at the events, through the window and its shortcuts.
    void JobWithKeysAhead(const Step& step)
    {
        auto* action = window->findChild<QAction*>(step.name);
        ASSERT_NE(action, nullptr) << step.name.toStdString();
        ActivateView();
        if (!action->isEnabled()) return;
        const QList<QKeyCombination> keys = step.ahead;
        QTimer::singleShot(0, window.get(), [this, keys] {
            QWindow* handle = window->windowHandle();
            for (const QKeyCombination& k : keys) {
                QTest::keyClick(handle, k.key(), k.keyboardModifiers());
                if (k.keyboardModifiers() & Qt::ControlModifier)
                    QTest::keyRelease(handle, Qt::Key_Control, Qt::NoModifier);
                if (k.keyboardModifiers() & Qt::ShiftModifier)
                    QTest::keyRelease(handle, Qt::Key_Shift, Qt::NoModifier);
                if (k.keyboardModifiers() & Qt::AltModifier)
                    QTest::keyRelease(handle, Qt::Key_Alt, Qt::NoModifier);
            }
        });
        action->trigger();
    }

    // The hand lets go of the modifier keys after a chord, as a user does:
    // the window reads the keyboard's state for Ctrl+click on its entries.
    void ReleaseModifiers(Qt::KeyboardModifiers modifiers)
    {
        if (modifiers & Qt::ControlModifier) QTest::keyRelease(view(), Qt::Key_Control, Qt::NoModifier);
        if (modifiers & Qt::ShiftModifier) QTest::keyRelease(view(), Qt::Key_Shift, Qt::NoModifier);
        if (modifiers & Qt::AltModifier) QTest::keyRelease(view(), Qt::Key_Alt, Qt::NoModifier);
    }

    void Drag(const Step& step)
    {
        ActivateView();
        const QPoint a = At(step.from);
        const QPoint b = At(step.to);
        QTest::mousePress(view(), Qt::LeftButton, step.modifiers, a);
        const int moves = 6;
        for (int i = 1; i <= moves; ++i) {
            QTest::mouseMove(view(), a + (b - a) * i / moves);
            if (step.kind == Kind::DragWithDelete && i == moves / 2) QTest::keyClick(view(), Qt::Key_Delete);
        }
        QTest::mouseRelease(view(), Qt::LeftButton, step.modifiers, b);
        ReleaseModifiers(step.modifiers);
    }

    // One of the open tool dialog's controls: a button toggled or clicked,
    // or a number field stepped.
    void UseDialogControl(int choice, const QString& name)
    {
        QDialog* dialog = ToolDialog();
        if (!dialog) return;
        QList<QWidget*> controls;
        if (!name.isEmpty()) {
            QWidget* named = dialog->findChild<QWidget*>(name);
            ASSERT_NE(named, nullptr) << name.toStdString();
            controls << named;
            choice = 0;
        }
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (name.isEmpty() && b->isVisibleTo(dialog) && b->isEnabled()
                && (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)))
                controls << b;
        for (QAbstractSpinBox* box : dialog->findChildren<QAbstractSpinBox*>())
            if (name.isEmpty() && box->isVisibleTo(dialog) && box->isEnabled()) controls << box;
        if (controls.isEmpty()) return;
        dialog->activateWindow();
        QWidget* control = controls.at(choice % controls.size());
        if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            button->click();
        } else if (auto* box = qobject_cast<QAbstractSpinBox*>(control)) {
            box->setFocus();
            box->stepBy(choice % 2 ? 1 : -1);
            // Leaving the field finishes the edit, as a click elsewhere does.
            dialog->setFocus();
        }
        // The previews that follow a change may come from a timer.
        QTest::qWait(0);
    }

    // A modal dialog runs its own event loop: the pilot works it from there
    // and ends it, so that the step that opened it can return.
    void PilotModal()
    {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<QDialog*>(modal);
        if (!dialog || piloting || leaveModalsOpen) return;
        piloting = true;
        const QString kind = QString::fromLatin1(dialog->metaObject()->className());
        done << QStringLiteral("  (modal %1)").arg(kind);
        RunningLog() = Report();
        const auto end = [this] {
            const int choice = modalEnd >= 0 ? modalEnd : int(modalRng() % 2);
            return choice == 0 ? QDialog::Accepted : QDialog::Rejected;
        };
        ++modalsSeen;
        if (whileModalOpen) {
            // From now on whoever it calls ends the dialog.
            leaveModalsOpen = true;
            const auto call = std::exchange(whileModalOpen, nullptr);
            call();
        } else if (kind == QLatin1String("DevicesDialog")) {
            DragDeviceRow(*dialog);
            dialog->done(end());
        } else if (kind == QLatin1String("CopyAlongPathDialog")) {
            const QList<QAbstractSpinBox*> boxes = dialog->findChildren<QAbstractSpinBox*>();
            for (int i = 0; i < 3 && !boxes.isEmpty(); ++i) {
                QAbstractSpinBox* box = boxes.at(int(modalRng() % boxes.size()));
                if (box->isEnabled()) box->stepBy(modalRng() % 2 ? 1 : -1);
            }
            dialog->done(end());
        } else {
            dialog->done(QDialog::Rejected);
        }
        ++modalsEnded;
        piloting = false;
    }

    // Copy Along Path takes exactly two shapes, the path last, which a
    // random hand seldom leaves selected: before it reaches for the entry it
    // picks a shape and a path of the page, as two clicks would.
    void PickShapeAndPath()
    {
        if (ToolDialog()) return;
        const QList<Shape*> selected = Selected();
        if (selected.size() == 2 && selected.last()->GetPath()) return;
        QList<Shape*> shapes;
        QList<Shape*> paths;
        for (MinNode* n = project().CurrentPage()->shapes.head; n; n = n->next) {
            auto* shape = static_cast<Shape*>(n);
            if (shape->IsOutsideHistory()) continue;
            shapes << shape;
            if (shape->GetPath()) paths << shape;
        }
        if (shapes.size() < 2 || paths.isEmpty()) return;
        const QList<Shape*> page = shapes;
        Shape* path = paths.at(int(modalRng() % paths.size()));
        shapes.removeOne(path);
        Shape* copied = shapes.at(int(modalRng() % shapes.size()));
        done << QStringLiteral("  (selects shape %1 and path %2 of the page)")
                    .arg(page.indexOf(copied))
                    .arg(page.indexOf(path));
        RunningLog() = Report();
        window->SetSelection({ copied, path });
        QCoreApplication::processEvents();
    }

    // Drags one row of the device list to a point in the list: the row is
    // selected as the press does, and its data dropped there. (The offscreen
    // platform runs no drag of its own.)
    void DragDeviceRow(QDialog& dialog)
    {
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("lvDevices"));
        if (!list || list->count() == 0) return;
        const int row = deviceDragRow >= 0 ? deviceDragRow : int(modalRng() % list->count());
        const QPoint fraction = deviceDragRow >= 0 ? deviceDragTo : QPoint(500, int(modalRng() % 1000));
        QWidget* port = list->viewport();
        const QPoint to(fraction.x() * port->width() / 1000, fraction.y() * port->height() / 1000);
        list->setCurrentRow(row);
        std::unique_ptr<QMimeData> data(list->model()->mimeData(list->selectionModel()->selectedIndexes()));
        // The list takes a drag of its own rows as it enters.
        AcceptDragEnter own;
        port->installEventFilter(&own);
        QDragEnterEvent enter(to, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &enter);
        port->removeEventFilter(&own);
        QDropEvent drop(QPointF(to), Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(port, &drop);
        QCoreApplication::processEvents();
        deviceRowsAfterDrag.clear();
        for (int i = 0; i < list->count(); ++i) {
            QString title = list->item(i)->text().section(u'\n', 0, 0);
            if (title.startsWith(u'*')) title.remove(0, 1);
            deviceRowsAfterDrag << title;
        }
    }

    QTemporaryDir settings;
    NoFiles files;
    QTimer pilot;
    bool piloting = false;
    bool leaveModalsOpen = false;
    bool seeded = false;
    std::mt19937 modalRng { 7 };
    QString header;
};

} // namespace random_hand
