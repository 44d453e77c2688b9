/*
 * The fixture here isolates tests that share application-wide state: it saves that state, starts
 * with no project and an empty tool library, and restores it all afterwards. Tests build on it by
 * opening a project of a given stock thickness, adding library tools, and opening the operation
 * dialog. Text entry is simulated through the entry's own edit handler.
 */
#pragma once

#include "app/Core_Theme.h"
#include "app/widgets/LayerIcons.h"
#include "cnc/CutSetting.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/cncToolLibrary.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "project/Project.h"
#include "ui/operations/widgets/CNCOperationDialog.h"
#include "ui/operations/widgets/CNCOperationWidget.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

// An operation of the kind that has a key and a name but no class.
class ImageKindOperation : public CutSetting
{
public:
    int GetType() const override { return 19; }
};

// The application state the editor reads, put back after each test: the
// control units, the tool library, the project and the theme.
class OperationEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedUnits = theApp.controlUnits.type;
        theApp.controlUnits.SetType(0);
        savedLibrary.CopyFrom(cncToolLibrary::App());
        cncToolLibrary::App().Clear();
        cncToolLibrary::App().RebuildIndexes();
        savedProject = theApp.project;
        theApp.project = nullptr;
        // Theme and icons are remembered but not reset, so a test that depends on particular ones
        // sets them itself.
        savedTheme = theApp.theme;
        savedIcons = LayerIcons();
    }

    void TearDown() override
    {
        // The binding was built on the project, so it goes first, and the application stops
        // pointing at the project before that is destroyed.
        binding.reset();
        theApp.project = savedProject;
        project.reset();
        theApp.theme = savedTheme;
        theApp.controlUnits.SetType(savedUnits);
        cncToolLibrary::App().CopyFrom(savedLibrary);
        SetLayerIcons(savedIcons);
    }

    // A project whose stock is thickness millimetres thick.
    void openProject(float thickness)
    {
        project = std::make_unique<Project>();
        theApp.project = project.get();
        binding = std::make_unique<ProjectOperationsBinding>(*project);
        binding->cncSetup.MaxDepth = thickness;
    }

    cncToolDef addLibraryTool(const QString& category, const QString& name, int kind, float diameter)
    {
        cncToolLibrary& library = cncToolLibrary::App();
        library.AddGroup(category);
        cncToolDef tool;
        tool.name = name;
        tool.type = kind;
        tool.diameter = diameter;
        tool.guid.clear();
        // The guid is cleared and then made before AddTool, because the lookup below uses it as
        // the key.
        tool.EnsureGuid();
        library.AddTool(category, tool);
        return library.groups[category].tools[tool.guid];
    }

    // A dialog set up for operation, which outlives it.
    std::unique_ptr<CNCOperationDialog> openDialog(CutSetting* operation)
    {
        auto dialog = std::make_unique<CNCOperationDialog>();
        dialog->setOperation(operation);
        return dialog;
    }

    static QPushButton* okButton(CNCOperationDialog& dialog)
    {
        return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    }

    static void typeInto(QNumEntry* entry, const QString& text)
    {
        // QLineEdit::setText does not emit editingFinished, so the entry's handler is called
        // directly.
        entry->lineEdit()->setText(text);
        entry->lineEdit_updateValueAfterEdit();
    }

    // Owns what theApp.project points to after openProject.
    std::unique_ptr<Project> project;
    std::unique_ptr<ProjectOperationsBinding> binding;

private:
    int savedUnits = 0;
    cncToolLibrary savedLibrary;
    Project* savedProject = nullptr;
    Core_Theme* savedTheme = nullptr;
    QList<QIcon> savedIcons;
};
