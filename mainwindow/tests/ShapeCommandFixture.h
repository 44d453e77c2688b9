/*
 * Gives each test a real MainWindow, a responder that records message boxes and answers them, and
 * the undo manager for counting and naming steps. SetUp puts the settings folder and the responder
 * in place before it builds the window, and TearDown removes the window before either. The
 * builders return shapes that are on no page until a test adds them.
 */
#pragma once

// A shown main window with an empty project, and small builders of the
// shapes the command tests lay out.

#include "mainwindow/MainWindow.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/widgets/EditWindow.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// A closed path of lines through the corners, on layer 2.
inline PathShape* Polygon(std::initializer_list<Point2> corners)
{
    auto* p = new PathShape;
    for (const Point2& c : corners)
        p->AddVert(c);
    const int n = int(corners.size());
    // The modulo closes the ring: with 4 corners the last line runs from 3 back to 0.
    for (int i = 0; i < n; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % n);
    p->SetLayer(theApp.layers.value(2));
    return p;
}

// x and y are a corner, not the centre: Box(10, 10, 20, 20) spans 10 to 30 on both axes.
inline PathShape* Box(float x, float y, float w, float h)
{
    return Polygon({ { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } });
}

// An open polyline.
inline PathShape* Polyline(std::initializer_list<Point2> points)
{
    auto* p = new PathShape;
    for (const Point2& c : points)
        p->AddVert(c);
    for (int i = 0; i + 1 < int(points.size()); ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    p->SetLayer(theApp.layers.value(2));
    return p;
}

class ShapeCommandTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // Set before the window is built, so that whatever its start-up looks up through
        // settingsDir finds the temporary folder.
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        window = std::make_unique<MainWindow>();
        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents();
        theApp.preferences->AutoSaveSeconds = 0;
        // Whatever the previous window left.
        UndoManager::Instance().Clear();
    }
    void TearDown() override
    {
        // The window goes first, while the responder and the settings folder are still there for
        // its destructor.
        window.reset();
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    Project& project() const { return *window->project(); }
    Preferences& prefs() const { return *theApp.preferences; }
    EditWindow* view() const { return window->editWindow(); }
    UndoManager& history() const { return UndoManager::Instance(); }

    template<typename T> T* Add(T* shape)
    {
        project().AddShape(shape, true);
        return shape;
    }
    QList<Shape*> PageShapes() const
    {
        QList<Shape*> list;
        for (MinNode* n = project().CurrentPage()->shapes.head; n; n = n->next)
            list << static_cast<Shape*>(n);
        return list;
    }
    QList<Shape*> Selected() const { return window->Selection().shapes; }
    void Select(const QList<Shape*>& shapes)
    {
        window->SetSelection(shapes);
        sendLaserEvent(LE_SELECTION_CHANGED);
    }
    int Steps() const { return history().undoList.count; }
    // The newest step is at the head of the undo list; an empty list gives an empty string.
    QString NewestStep() const
    {
        return history().undoList.head ? static_cast<UndoNode*>(history().undoList.head)->DisplayName()
                                       : QString();
    }
    // Looks the action up by object name and gives null when none has it.
    QAction* Action(const char* name) const { return window->findChild<QAction*>(QLatin1String(name)); }
    QStringList AskedTitles() const
    {
        QStringList titles;
        for (const MessageRequest& r : answers.requests)
            titles << r.title;
        return titles;
    }

    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    std::unique_ptr<MainWindow> window;
};
