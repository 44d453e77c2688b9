#pragma once

#include "core/Alignment.h"
#include "core/Point2.h"
#include "mainwindow/ImportExportRules.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <memory>

class DocumentSession;
class DocumentSessionHost;
class QFileInfo;
class QMimeData;
class QProgressDialog;
class Shape;
class Translator;

// Design files, pictures, 3-D models, boards and the pages of other projects
// brought into the open project: File > Import, dropped files and a design
// file opened as a project. Owned by the document session; what it shows
// goes through the session's host.
class DocumentImport
{
    Q_DECLARE_TR_FUNCTIONS(DocumentImport)

public:
    DocumentImport(DocumentSession& session, DocumentSessionHost& host);

    // File > Import: the files chosen, at the centre of the design view; the
    // files of one board together through the PCB import window.
    void Import();

    // One file into the current page. undoable false adds without history
    // (a design file opened as a project); noProjectQuestion skips the
    // question for a project file into an empty project. False when nothing
    // was imported.
    bool ImportFile(const QString& path, const Point2& position, bool undoable, bool noProjectQuestion,
        ALIGN_H alignH, ALIGN_V alignV);

    // One file read into one new shape that the caller owns; null when it
    // failed (the user has been told).
    Shape* ImportFileShapes(
        const QString& path, const Point2& position, bool place, ALIGN_H alignH, ALIGN_V alignV);

    // The layers of one board; true when at least one file imported something.
    bool ImportPcbFiles(const QStringList& paths, const Point2& position);

    // True when the data held only local files forming one board, which were imported.
    bool ImportDroppedPcbFiles(const QMimeData* data, const Point2& position);

    // The pages of a project of two pages or more, added to this one.
    bool ImportProjectPages(const QString& path, bool undoable);

    // Offers to fit the stock to all shapes, with a margin the user gives.
    void AskResizeStockToArt();

    // Without asking: every shape moves to (margin, margin) and the stock fits them.
    void ResizeStockToArt(float margin);

    // One image file, empty when cancelled.
    QString AskImageFile();

    // Moves the shape's anchor onto the point, unless Shift is held; the move.
    Point2 PlaceShapeAtAnchor(Shape* shape, const Point2& point, ALIGN_H h, ALIGN_V v);

    // The 3-D model import wizard and the PCB import window; while they are
    // null, those files are refused with a message. The wizard may set the
    // grouping override: 1 keeps the group, 2 dissolves it.
    std::function<Shape*(Translator& translator, const char* data, size_t size, int& groupingOverride)>
        runModelImport;
    std::function<bool(const QStringList& paths, QList<PcbImportFile>& files)> runPcbImport;

private:
    // The batch's progress window, or a new one for this file in own.
    QProgressDialog* ProgressFor(const QFileInfo& info, std::unique_ptr<QProgressDialog>& own);
    static QString NotEnoughMemoryText(const QString& fileName);
    Shape* ImportMeshFile(Translator& translator, const char* data, size_t size);
    void ShowFormatNotYetImportable(const QString& kind);
    void WarnIfOutsideWorkspace(Shape* shape, const QString& fileName);

    DocumentSession& session;
    DocumentSessionHost& host;

    // 0: the preference decides whether an imported group stays; 1 keeps, 2 dissolves.
    int importGroupingOverride = 0;
    struct ImportBatch
    {
        QProgressDialog* dialog = nullptr;
        int index = 0;
        int count = 0;
        int layerOverride = -1;
        // The file of the PCB import being read, its role among them.
        const PcbImportFile* file = nullptr;
    } importBatch;
};
