#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Preferences;

// One file of a printed-circuit-board set as the PCB import lists it. Roles
// and sides are the GerberLayerKind and GerberLayerSide values; a drill file
// keeps role and side 0.
struct GerberFileEntry
{
    QString path;
    bool isDrill = false;
    int role = 0;
    int side = 0;
    // Inner copper layer number; below 1 counts as 1 wherever it is shown or keyed.
    int layerNumber = 0;
    // Project layer, 0 to 29.
    int layer = 0;
    bool exists = false;
    // A drill file found beside a job file rather than listed by it.
    bool foundAlongside = false;
    bool negativePolarity = false;
    // Only in the import list: the board outline is copied into this layer.
    bool copyOutline = false;

    // The entry of a file: drill files by their extension, other files by
    // their name and, when they exist, their own file-function attribute.
    static GerberFileEntry fromPath(const QString& path);
};

// The set of files a PCB import brings in: Gerber layers, Excellon drill
// files and job files ("gbrjob", which list the others with their
// functions). Each file appears once, with the first detection made for it;
// the project layer of each role is remembered in the preferences from one
// board to the next. Shows no messages: unreadable job files, paths leaving
// a job file's folder and files of other types are skipped.
class PcbFileSet
{
public:
    static constexpr int LayerCount = 30;

    explicit PcbFileSet(Preferences* preferences = nullptr);

    static bool acceptsFile(const QString& path);
    // "*.gbr *.grb ..." for the file dialog's filter.
    static QString fileFilterPatterns();
    // Whether files chosen for import go to the PCB import: at least one is
    // accepted and none is a file another importer takes.
    static bool isPcbFileSet(const QStringList& paths);

    // Adds the files in order, then sorts the entries.
    void addFiles(const QStringList& paths);
    void addJobFile(const QString& path);
    // Adds the entry unless its file is listed already; chooses its layer.
    void addEntry(GerberFileEntry entry);
    // Removes the entries at the positions, so their files can be added again.
    void removeEntries(QList<int> positions);
    // Stable sort by sortKey.
    void sort();

    static QString roleKey(const GerberFileEntry& entry);
    static QString roleText(const GerberFileEntry& entry);
    static int sortKey(const GerberFileEntry& entry);
    // The layer of the role's colour on the palette, ignoring the memory.
    static int defaultLayer(const GerberFileEntry& entry);

    // An entry that exists, is no drill file and holds the board outline.
    bool hasOutline() const;
    int missingCount() const;
    int existingCount() const;
    // Remembers each existing entry's layer by role and the two switches.
    // Does not save the preferences file.
    void saveChoices(bool invertCopper, bool fillLayers) const;
    // The existing entries in display order, copper layers marked for the
    // outline copy when inverting applies.
    QList<GerberFileEntry> filesToImport(bool invertCopper) const;

    QList<GerberFileEntry> entries;
    QSet<QString> listedPaths;
    float boardWidth = 0.0f;
    float boardHeight = 0.0f;

private:
    int chooseLayer(const GerberFileEntry& entry) const;

    Preferences* preferences;
};
