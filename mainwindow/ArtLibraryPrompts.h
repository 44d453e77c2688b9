#pragma once

#include "project/ArtLibraryHost.h"

#include <QObject>

class MainWindow;

// The main window's side of the art libraries: design files come in through
// its importer, a name clash asks with a warning box (Skip, Rename or
// Replace; Escape and closing skip) and a new name comes from the name
// prompt of the dialog factory. A child of the window; installs itself for
// as long as it lives.
class ArtLibraryPrompts : public QObject, public ArtLibraryHost
{
public:
    explicit ArtLibraryPrompts(MainWindow* window);
    ~ArtLibraryPrompts() override;
    ArtLibraryPrompts(const ArtLibraryPrompts&) = delete;
    ArtLibraryPrompts& operator=(const ArtLibraryPrompts&) = delete;

    Shape* ImportFile(const QString& path) override;
    ClashAnswer AskNameClash(const QString& name) override;
    bool AskNewName(QString& name, int maxLength) override;

private:
    MainWindow* window;
};
