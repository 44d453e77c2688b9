#pragma once

// A project of its own for the nesting commands: the shapes added are selected
// in order, the commands' critical messages are collected under their title,
// and undo steps go to a history of the test's own.

#include "NestingTestShapes.h"

#include "core/CutRegistry.h"
#include "core/MinList.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Layer.h"
#include "shapes/ShapeContext.h"
#include "undo/UndoManager.h"
#include "undo/tests/RecordingSelectionHost.h"

#include <gtest/gtest.h>

#include <memory>

class NestCommandFixture : public ::testing::Test
{
protected:
    // title: the one title every message of the command carries.
    NestCommandFixture(QString title, bool lockRotation)
        : title(std::move(title))
        , lockRotation(lockRotation)
    {
    }

    static QStringList& Messages()
    {
        static QStringList list;
        return list;
    }
    // The message hook is a plain function: the title it expects lives here.
    static QString& ExpectedTitle()
    {
        static QString text;
        return text;
    }

    void SetUp() override
    {
        theApp.cutRegistry = &registry;
        project.MakeCurrent();
        theApp.undoManager = &history;
        Messages().clear();
        ExpectedTitle() = title;
        ShapeContext::criticalMessage = [](const QString& messageTitle, const QString& text) {
            EXPECT_EQ(messageTitle, ExpectedTitle());
            Messages().append(text);
        };
        prefs.DockPadding = 0;
        prefs.DockEdgeBuffer = 0;
        prefs.DockLockInner = true;
        prefs.DockQuickNestLockRotation = lockRotation;
        prefs.NestMultisheet = false;
    }
    void TearDown() override
    {
        ShapeContext::criticalMessage = nullptr;
        history.Clear();
        theApp.undoManager = &UndoManager::Instance();
        theApp.cutRegistry = nullptr;
    }

    // Adds the shape to the project on the fixture's layer and selects it.
    Shape* Add(std::unique_ptr<Shape> shape)
    {
        Shape* s = shape.release();
        s->SetLayer(&layer);
        project.AddShape(s, true);
        selection.append(s);
        return s;
    }
    QList<Shape*> PageShapes(int index) const
    {
        QList<Shape*> out;
        for (MinNode* n = project.Page(index)->shapes.head; n; n = n->next)
            out.append(static_cast<Shape*>(n));
        return out;
    }

    const QString title;
    const bool lockRotation;
    RecordingSelectionHost window;
    CutRegistry registry;
    // Outlives the project, which counts its shapes' layers.
    Layer layer;
    Project project;
    UndoManager history;
    testshapes::PreferencesScope scope;
    Preferences& prefs = scope.preferences;
    QList<Shape*> selection;
};
