#pragma once

#include "formats/pcb/PcbFileSet.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
namespace Ui {
class GerberImportWizard;
}

// "Import PCB Files": lists a board's files with the role found for each and
// lets the user choose the project layer each one goes to. Import remembers
// the choices and accepts; the caller then imports filesToImport(). Cancel
// changes nothing.
class GerberImportWizard : public QDialog
{
    Q_OBJECT

public:
    explicit GerberImportWizard(const QStringList& paths, QWidget* parent = nullptr);
    ~GerberImportWizard() override;

    static bool isPcbFileSet(const QStringList& paths) { return PcbFileSet::isPcbFileSet(paths); }
    static bool acceptsFile(const QString& path) { return PcbFileSet::acceptsFile(path); }
    static QString fileFilterPatterns() { return PcbFileSet::fileFilterPatterns(); }
    static QString roleKey(const GerberFileEntry& e) { return PcbFileSet::roleKey(e); }
    static QString roleText(const GerberFileEntry& e) { return PcbFileSet::roleText(e); }
    static int sortKey(const GerberFileEntry& e) { return PcbFileSet::sortKey(e); }

    void addFiles(const QStringList& paths);
    // Remembers the layers and switches in the preferences and saves them.
    void saveChoices();
    QList<GerberFileEntry> filesToImport() const;
    const PcbFileSet& fileSet() const { return set; }

    void accept() override;

    // Saves the preferences file; tests replace it.
    static std::function<void()> savePreferences;

private:
    void rebuildRows();
    void addRow(const GerberFileEntry& entry);
    QComboBox* makeLayerCombo(int layer);
    void updateNotes();
    void updateButtons();
    void onAddFiles();
    void onRemove();
    void onReset();

    std::unique_ptr<Ui::GerberImportWizard> ui;
    PcbFileSet set;
    bool columnsSized = false;
    int widestCombo = 0;
};
