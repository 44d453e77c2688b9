/*
 * Answers the art library's questions with the main window's importer and dialogs. The constructor
 * installs the object as the current host and the destructor withdraws it, so the host pointer
 * does not outlast the object.
 */
#include "mainwindow/ArtLibraryPrompts.h"

#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/MessageBoxes.h"
#include "mainwindow/MainWindow.h"

#include <QCoreApplication>
#include <QDialog>

#include <memory>

namespace {

QString Tr(const char* text, const char* comment = nullptr)
{
    return QCoreApplication::translate("ArtLibrary", text, comment);
}

} // namespace

ArtLibraryPrompts::ArtLibraryPrompts(MainWindow* w)
    : QObject(w)
    , window(w)
{
    ArtLibraryHost::SetCurrent(this);
}

ArtLibraryPrompts::~ArtLibraryPrompts()
{
    // Another host may have been installed since, and that one must stay; only this object's own
    // entry is cleared.
    if (ArtLibraryHost::Current() == this) ArtLibraryHost::SetCurrent(nullptr);
}

Shape* ArtLibraryPrompts::ImportFile(const QString& path)
{
    return window->ImportFileShapes(path, Point2(), false, ALIGN_HCENTER, ALIGN_VCENTER);
}

ArtLibraryHost::ClashAnswer ArtLibraryPrompts::AskNameClash(const QString&)
{
    // Skip goes last: the box's third button takes the reject role, Escape
    // and closing the box; it is also the default.
    const int pressed = ShowWarningChoice(Tr("Name already in use"),
        Tr("That name is already in use.\nWould you like to skip this file, rename it, or replace the "
           "existing one?"),
        Tr("Rename", "Rename the file being imported"), Tr("Replace", "Replace the existing file"),
        Tr("Skip", "skip importing this file"), 1, window);
    // The buttons count from 0 in the order passed above. Any value other than 0 or 1 ends as
    // Skip, the answer that neither renames nor replaces.
    switch (pressed) {
    case 0:
        return ClashAnswer::Rename;
    case 1:
        return ClashAnswer::Replace;
    default:
        return ClashAnswer::Skip;
    }
}

bool ArtLibraryPrompts::AskNewName(QString& name, int maxLength)
{
    // The dialog gets a pointer to this copy, so a cancelled prompt leaves the caller's name as it
    // was. Declared before the dialog, the copy also outlives it.
    QString entered = name;
    DialogFactory& dialogs = DialogFactory::instance();
    std::unique_ptr<QDialog> dialog = dialogs.make<QString, QString, QString, int, bool, bool, QString*>(
        QLatin1String(DialogNames::TargetFilename), window,
        Tr("Enter new name", "enter a new name for the file being imported"),
        Tr("Name:", "name prompt for the text entry box"), name, maxLength, false, false, &entered);
    if (!dialog || dialogs.runModal(*dialog) != QDialog::Accepted) return false;
    name = entered;
    return true;
}
