#include "ui/widgets/docks/ArtBrowser.h"

#include "ui_ArtBrowser.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/SettingsPaths.h"
#include "app/widgets/DialogFactory.h"
#include "app/widgets/DialogNames.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/InputHold.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "project/ArtLibraries.h"
#include "project/ArtLibrary.h"
#include "project/Project.h"
#include "ui/widgets/UiWidgetsResources.h"
#include "ui/widgets/docks/ArtBrowserHost.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QProgressDialog>
#include <QShortcut>
#include <QUrl>

#include <iterator>
#include <memory>

namespace {

const QString ItemListFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");
// Pending graphics of an import are written out once they hold this much.
constexpr qint64 PendingWriteLimit = 16 * 1024 * 1024;
constexpr int NameLimit = 56;

int IconEdge(int position, int fallback)
{
    static const int edges[] = { 16, 24, 32, 48, 64, 96, 128, 192, 256 };
    return position >= 0 && position < int(std::size(edges)) ? edges[position] : fallback;
}

bool Matches(const QString& name, const QString& search)
{
    return search.isEmpty() || name.contains(search, Qt::CaseInsensitive);
}

bool IsLibraryFile(const QString& path)
{
    return path.toLower().endsWith(QLatin1String(".kxart"));
}

QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

QString Units(float millimetres, char format, int precision)
{
    return QString::number(double(millimetres * theApp.designUnits.distanceScale), format, precision);
}

} // namespace

ArtBrowser::ArtBrowser(ArtBrowserHost& host, QWidget* parent)
    : QDockWidget(parent)
    , ui(std::make_unique<Ui::ArtBrowser>())
    , host(host)
{
    InitUiWidgetsResources();
    dragSource = [](const QDropEvent* event) { return event->source(); };
    keyboardModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    ui->setupUi(this);
    ui->pbNewLibrary->setIcon(QIcon(QStringLiteral(":/res/icons/add-file-128.png")));
    ui->pbImportFromFile->setIcon(QIcon(QStringLiteral(":/res/icons/import-icon.png")));
    ui->pbDeleteGraphic->setIcon(QIcon(QStringLiteral(":/res/icons/delete-128.png")));
    ui->pbDeleteLibrary->hide();
    for (QWidget* w : { static_cast<QWidget*>(ui->pbUnloadLibrary),
             static_cast<QWidget*>(ui->pbImportFromFile), static_cast<QWidget*>(ui->pbImportFromProject),
             static_cast<QWidget*>(ui->pbAddToProject), static_cast<QWidget*>(ui->pbDeleteGraphic) })
        w->setEnabled(false);
    ui->lblIconSize->setText(QStringLiteral("%1 x %1").arg(ui->lwContent->iconSize().width()));
    auto* deleteKey
        = new QShortcut(QKeySequence(Qt::Key_Delete), ui->lwContent, nullptr, nullptr, Qt::WidgetShortcut);
    connect(deleteKey, &QShortcut::activated, this, &ArtBrowser::on_pbDeleteGraphic_clicked);
    // The list moves its own icons about; files dropped on it come here.
    ui->lwContent->viewport()->installEventFilter(this);
}

ArtBrowser::~ArtBrowser() = default;

void ArtBrowser::Retranslate()
{
    ui->retranslateUi(this);
    ui->lblIconSize->setText(QStringLiteral("%1 x %1").arg(ui->lwContent->iconSize().width()));
}

// ---- Libraries

bool ArtBrowser::AddLibraryItem(ArtLibrary* library, bool select)
{
    const int index = library ? library->IndexInList() : -1;
    if (index < 0) return false;
    auto* row = new QTreeWidgetItem(QStringList { library->Name() });
    row->setToolTip(0, library->Path());
    ui->twLibs->insertTopLevelItem(qMin(index, ui->twLibs->topLevelItemCount()), row);
    if (select) {
        ui->twLibs->clearSelection();
        row->setSelected(true);
        ui->twLibs->setCurrentItem(row);
    }
    return true;
}

void ArtBrowser::ReloadLibraries()
{
    HighlightLibraryRow(nullptr);
    current = nullptr;
    ui->lwContent->clear();
    {
        const QSignalBlocker quiet(ui->twLibs);
        ui->twLibs->clear();
    }
    on_twLibs_itemSelectionChanged();
    ArtLibraries::closeAll();
    const Preferences* prefs = theApp.preferences;
    if (!prefs) return;
    for (const QString& path : prefs->ArtLibraries)
        if (ArtLibraries::open(path)) AddLibraryItem(ArtLibraries::at(ArtLibraries::indexOf(path)), false);
}

void ArtBrowser::StoreLibraryList() const
{
    Preferences* prefs = theApp.preferences;
    if (!prefs) return;
    QStringList paths;
    for (int i = 0; i < ArtLibraries::count(); ++i)
        paths << ArtLibraries::at(i)->Path();
    prefs->ArtLibraries = paths;
}

void ArtBrowser::OpenLibrary(const QString& path)
{
    if (path.isEmpty() || !ArtLibraries::open(path)) return;
    AddLibraryItem(ArtLibraries::at(ArtLibraries::indexOf(path)), true);
}

void ArtBrowser::on_twLibs_itemSelectionChanged()
{
    const QList<QTreeWidgetItem*> rows = ui->twLibs->selectedItems();
    current = rows.isEmpty() ? nullptr : ArtLibraries::find(rows.first()->toolTip(0));
    ui->pbUnloadLibrary->setEnabled(!rows.isEmpty());
    ui->pbImportFromFile->setEnabled(!rows.isEmpty());
    ui->pbImportFromProject->setEnabled(!rows.isEmpty() && selectionAvailable);
    FillContent();
}

void ArtBrowser::on_pbNewLibrary_clicked()
{
    Preferences* prefs = theApp.preferences;
    const QString start
        = prefs && !prefs->LastArtLibraryPath.isEmpty() ? prefs->LastArtLibraryPath : GetDocumentsDir();
    const QStringList chosen = RunExternalFileDialogSimple(this, tr("Create new Library"),
        tr("Art Library Files (*.kxart)"), start, SaveFile, QString(), QStringLiteral("kxart"));
    const QString path = chosen.isEmpty() ? QString() : chosen.first();
    if (path.isEmpty()) return;
    if (prefs) prefs->LastArtLibraryPath = QFileInfo(path).absolutePath();
    if (ArtLibraries::indexOf(path) >= 0) return;
    auto library = std::make_unique<ArtLibrary>();
    if (!library->Create(path) || !ArtLibraries::add(library.get())) return;
    AddLibraryItem(library.release(), true);
}

void ArtBrowser::on_pbLoadLibrary_clicked()
{
    const QStringList chosen = RunExternalFileDialogSimple(
        this, tr("Open Art Library"), tr("Art Library Files (*.kxart)"), QString(), OpenFiles);
    if (chosen.isEmpty()) return;
    if (Preferences* prefs = theApp.preferences)
        prefs->LastArtLibraryPath = QFileInfo(chosen.last()).absolutePath();
    for (const QString& path : chosen)
        OpenLibrary(path);
}

void ArtBrowser::on_pbUnloadLibrary_clicked()
{
    const QList<QTreeWidgetItem*> rows = ui->twLibs->selectedItems();
    if (rows.isEmpty()) return;
    QTreeWidgetItem* row = rows.first();
    if (row == highlighted) HighlightLibraryRow(nullptr);
    // The list must not show the library while it goes.
    current = nullptr;
    ui->lwContent->clear();
    ArtLibraries::close(row->toolTip(0));
    delete row;
    on_twLibs_itemSelectionChanged();
}

void ArtBrowser::on_pbDeleteLibrary_clicked() { }

bool ArtBrowser::SaveLibrary(ArtLibrary* library)
{
    if (library->Save()) return true;
    ReportNotSaved(library);
    return false;
}

void ArtBrowser::ReportNotSaved(const ArtLibrary* library)
{
    ShowWarning(tr("Art Library Not Saved"),
        tr("The art library \"%1\" could not be written. Your changes are kept while the program runs and "
           "are written with the next change to this library; check that the file and its folder can be "
           "written.")
            .arg(QDir::toNativeSeparators(library->Path())),
        false, false, this);
}

// ---- Graphics list

void ArtBrowser::FillContent()
{
    ui->lwContent->clear();
    if (current)
        for (int i = 0; i < current->Count(); ++i)
            AddGraphicItem(current, i, false);
    on_lwContent_itemSelectionChanged();
}

void ArtBrowser::RefreshContent()
{
    // A library read again may have lost the one the list showed.
    if (current && ArtLibraries::indexOf(current->Path()) < 0) current = nullptr;
    FillContent();
}

void ArtBrowser::AddGraphicItem(ArtLibrary* library, int index, bool scroll)
{
    if (!library || index < 0 || index >= library->Count()) return;
    const ArtLibraryEntry& entry = library->Entries()[index];
    auto* item = new QListWidgetItem(entry.name);
    QByteArray thumbnail;
    if (library->ReadThumbnail(index, thumbnail)) {
        QPixmap picture;
        if (!picture.loadFromData(thumbnail)) picture.load(QStringLiteral(":/res/icons/ban-128.png"));
        item->setIcon(QIcon(picture));
        // The name comes from a library file, which may have arrived in a
        // bundle: it must not turn into mark-up.
        item->setToolTip(QStringLiteral("<img src=\"data:image/png;base64,%1\"><br>%2")
                             .arg(QString::fromLatin1(thumbnail.toBase64()),
                                 QStringLiteral("%1 - %2 x %3")
                                     .arg(entry.name, Units(entry.width, 'f', 2), Units(entry.height, 'f', 2))
                                     .toHtmlEscaped()));
    }
    ui->lwContent->insertItem(index, item);
    // Only a graphic just added or renamed is selected: a filled list with
    // every graphic selected would hand them all to the next Delete.
    if (scroll) {
        item->setSelected(true);
        ui->lwContent->scrollToItem(item);
    }
    item->setHidden(!Matches(entry.name, searchText));
}

void ArtBrowser::on_hsIconSize_valueChanged(int value)
{
    const int edge = IconEdge(value, ui->lwContent->iconSize().width());
    ui->lblIconSize->setText(QStringLiteral("%1 x %1").arg(edge));
    ui->lwContent->setIconSize(QSize(edge, edge));
}

void ArtBrowser::on_lwContent_itemSelectionChanged()
{
    const int row = ui->lwContent->currentRow();
    if (current && row >= 0 && row < current->Count()) {
        const ArtLibraryEntry& e = current->Entries()[row];
        const QString unit = theApp.designUnits.abbreviation;
        ui->lblGraphicInfo->setText(QStringLiteral("%1 - %2%4 x %3%4")
                                        .arg(e.name, Units(e.width, 'g', 6), Units(e.height, 'g', 6), unit));
    } else {
        ui->lblGraphicInfo->clear();
    }
    const bool any = !ui->lwContent->selectedItems().isEmpty();
    ui->pbDeleteGraphic->setEnabled(any);
    ui->pbAddToProject->setEnabled(any);
}

void ArtBrowser::on_lwContent_itemDoubleClicked(QListWidgetItem*)
{
    on_pbAddToProject_clicked();
}

void ArtBrowser::on_pbAddToProject_clicked()
{
    const int row = ui->lwContent->currentRow();
    if (!current || row < 0 || row >= current->Count()) return;
    QByteArray shapeList;
    if (current->ReadData(row, shapeList, true)) host.pasteArtGraphic(shapeList);
}

void ArtBrowser::SetSelectionAvailable(bool available)
{
    selectionAvailable = available;
    ui->pbImportFromProject->setEnabled(available && !ui->twLibs->selectedItems().isEmpty());
}

bool ArtBrowser::AskGraphicName(QString& name)
{
    QString entered = name;
    DialogFactory& dialogs = DialogFactory::instance();
    std::unique_ptr<QDialog> dialog = dialogs.make<QString, QString, QString, int, bool, bool, QString*>(
        QLatin1String(DialogNames::TargetFilename), this, tr("Enter a name for your graphic"), tr("Name:"),
        name, NameLimit, false, false, &entered);
    if (!dialog) return false;
    dialog->setMinimumWidth(400);
    if (dialogs.runModal(*dialog) != QDialog::Accepted) return false;
    name = entered;
    return true;
}

void ArtBrowser::on_pbImportFromProject_clicked()
{
    if (!current) return;
    QString name = theApp.project ? QFileInfo(theApp.project->fileName).completeBaseName() : QString();
    if (!AskGraphicName(name)) return;
    // The library keeps the first characters of a longer name.
    const int existing = current->FindEntry(name.left(ArtLibrary::MaxNameLength));
    if (existing >= 0) {
        if (!ShowWarning(tr("Entry already exists"),
                tr("A graphic with this name already exists - would you like to replace it?"), true, false,
                this))
            return;
        if (!current->RemoveEntry(existing)) {
            ShowCritical(tr("Could not update library"),
                tr("The selected shapes could not be added to your Art Library"), false, false, this);
            return;
        }
        SaveLibrary(current);
        delete ui->lwContent->item(existing);
    }
    if (!current->AddShapes(host.artSelection(), name)) {
        ShowCritical(tr("Could not update library"),
            tr("The selected shapes could not be added to your Art Library"), false, false, this);
        return;
    }
    SaveLibrary(current);
    const int row = current->FindEntry(name.left(ArtLibrary::MaxNameLength));
    ui->lwContent->clearSelection();
    AddGraphicItem(current, row, true);
    ui->lwContent->setCurrentRow(row);
}

void ArtBrowser::on_pbImportFromFile_clicked()
{
    Preferences* prefs = theApp.preferences;
    int filterIndex = 0;
    const QStringList chosen = RunExternalFileDialog(this, tr("Import Files"), host.artImportFilters(),
        &filterIndex, prefs ? prefs->LastImportPath : QString(), OpenFiles);
    if (chosen.isEmpty()) return;
    if (prefs) prefs->LastImportPath = QFileInfo(chosen.first()).absolutePath();
    ImportFiles(chosen);
}

void ArtBrowser::ImportFiles(const QStringList& paths)
{
    ArtLibrary* library = current;
    if (!library) return;
    QProgressDialog progress(this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setCancelButton(nullptr);
    progress.setRange(0, int(paths.size()));
    progress.setMinimumDuration(100);
    // The library is used by pointer across the event loop below: closing
    // it, or another import, must wait for this one.
    const InputHold hold(&progress);
    bool saveFailed = false;
    for (qsizetype k = 0; k < paths.size(); ++k) {
        progress.setLabelText(tr("Importing %1...").arg(QFileInfo(paths[k]).completeBaseName()));
        progress.setValue(int(k + 1));
        QString name;
        library->ImportFile(paths[k], name);
        QCoreApplication::processEvents();
        if (current != library) return; // the library was closed meanwhile
        if (!saveFailed && library->PendingSize() > PendingWriteLimit) saveFailed = !SaveLibrary(library);
    }
    if (!saveFailed && !library->Pending().isEmpty()) SaveLibrary(library);
    if (!paths.isEmpty()) FillContent();
}

void ArtBrowser::RenameGraphic(QListWidgetItem* item)
{
    const int row = item && current ? ui->lwContent->row(item) : -1;
    if (row < 0 || row >= current->Count()) return;
    QString name = item->text();
    if (!AskGraphicName(name)) return;
    // Under the name order a change of case alone is a name in use.
    int moved = -1;
    if (current->FindEntry(name) >= 0 || !current->RenameEntry(row, name, &moved)) return;
    SaveLibrary(current);
    delete item;
    ui->lwContent->clearSelection();
    AddGraphicItem(current, moved, true);
    ui->lwContent->setCurrentRow(moved);
}

void ArtBrowser::on_pbDeleteGraphic_clicked()
{
    QList<QListWidgetItem*> items = ui->lwContent->selectedItems();
    if (!current || items.isEmpty()) return;
    if (!(keyboardModifiers() & Qt::ControlModifier)) {
        QString question;
        if (items.size() == 1) {
            const int row = ui->lwContent->row(items.first());
            if (row < 0 || row >= current->Count()) return;
            question = tr("Are you sure you want to delete '%1' from the library?")
                           .arg(current->Entries()[row].name);
        } else {
            question = tr("Are you sure you want to delete the selected graphics from the library?");
        }
        if (!ShowWarning(tr("Delete Graphic?"), question, true, false, this)) return;
    }
    bool saveFailed = false;
    bool refused = false;
    for (QListWidgetItem* item : std::as_const(items)) {
        const int row = ui->lwContent->row(item);
        if (row < 0 || row >= current->Count()) continue;
        // A library that cannot be written keeps the graphic: so does the list.
        if (!current->RemoveEntry(row)) {
            refused = true;
            continue;
        }
        if (!saveFailed) saveFailed = !SaveLibrary(current);
        delete item;
    }
    if (refused)
        ShowWarning(tr("Could not update library"),
            tr("The art library \"%1\" cannot be changed: the file is read-only or missing.")
                .arg(QDir::toNativeSeparators(current->Path())),
            false, false, this);
}

void ArtBrowser::on_lwContent_customContextMenuRequested(const QPoint& point)
{
    const bool itemsSelected = !ui->lwContent->selectedItems().isEmpty();
    QMenu menu(this);
    QAction* add = menu.addAction(tr("Add Selection to Library"));
    add->setEnabled(!host.artSelection().isEmpty());
    QAction* rename = menu.addAction(tr("Rename"));
    rename->setEnabled(itemsSelected);
    menu.addSeparator();
    QAction* remove = menu.addAction(tr("Delete"));
    remove->setEnabled(itemsSelected);
    QAction* chosen = menu.exec(ui->lwContent->viewport()->mapToGlobal(point));
    if (chosen == add)
        on_pbImportFromProject_clicked();
    else if (chosen == rename && itemsSelected)
        RenameGraphic(ui->lwContent->selectedItems().first());
    else if (chosen == remove)
        on_pbDeleteGraphic_clicked();
}

void ArtBrowser::on_leSearch_textChanged(const QString& text)
{
    searchText = text;
    ApplySearch();
}

void ArtBrowser::ApplySearch()
{
    for (int i = 0; i < ArtLibraries::count(); ++i) {
        QTreeWidgetItem* row = ui->twLibs->topLevelItem(i);
        if (!row) {
            if (DebugLogEnabled)
                qDebug() << "Top level pItem not found:" << i << "of" << ui->twLibs->topLevelItemCount();
            continue;
        }
        const ArtLibrary* library = ArtLibraries::at(i);
        bool any = false;
        for (const ArtLibraryEntry& e : library->Entries())
            if (Matches(e.name, searchText)) {
                any = true;
                break;
            }
        row->setHidden(!any);
    }
    if (!current) return;
    for (int j = 0; j < current->Count(); ++j) {
        QListWidgetItem* item = ui->lwContent->item(j);
        if (!item) {
            if (DebugLogEnabled)
                qDebug() << "pItem not found:" << j << "of" << ui->lwContent->count() << "in lib"
                         << current->Name();
            continue;
        }
        item->setHidden(!Matches(current->Entries()[j].name, searchText));
    }
}

// ---- Dragging

bool ArtBrowser::IsGraphicList(const QObject* object) const
{
    return object && object == ui->lwContent;
}

int ArtBrowser::DraggedRow(const QMimeData* data) const
{
    if (!current || !data) return -1;
    QByteArray bytes = data->data(ItemListFormat);
    QDataStream in(&bytes, QIODevice::ReadOnly);
    while (!in.atEnd()) {
        qint32 row = -1;
        qint32 column = 0;
        QMap<int, QVariant> roles;
        in >> row >> column >> roles;
        if (in.status() != QDataStream::Ok) break;
        if (row >= 0 && row < current->Count()) return row;
    }
    return -1;
}

bool ArtBrowser::DraggedShapeData(const QMimeData* data, QByteArray& shapeList) const
{
    const int row = DraggedRow(data);
    return row >= 0 && current->ReadData(row, shapeList, true);
}

QTreeWidgetItem* ArtBrowser::LibraryRowAt(const QPoint& dockPoint) const
{
    QWidget* viewport = ui->twLibs->viewport();
    const QPoint at = viewport->mapFrom(this, dockPoint);
    return viewport->rect().contains(at) ? ui->twLibs->itemAt(at) : nullptr;
}

bool ArtBrowser::OverContent(const QPoint& dockPoint) const
{
    return ui->lwContent->rect().contains(ui->lwContent->mapFrom(this, dockPoint));
}

void ArtBrowser::HighlightLibraryRow(QTreeWidgetItem* row)
{
    if (row == highlighted) return;
    if (highlighted) highlighted->setBackground(0, highlightedBackground);
    highlighted = row;
    if (!row) return;
    highlightedBackground = row->background(0);
    row->setBackground(0, QBrush(QColor(0xe0, 0xff, 0xe0)));
}

bool ArtBrowser::IsGraphicDrag(const QDropEvent* event) const
{
    return event->mimeData()->hasFormat(ItemListFormat);
}

void ArtBrowser::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (DebugLogEnabled) qDebug() << "Art library drag formats:" << data->formats();
    if ((IsGraphicDrag(event) && IsGraphicList(dragSource(event))) || data->hasUrls())
        event->acceptProposedAction();
}

void ArtBrowser::dragMoveEvent(QDragMoveEvent* event)
{
    const QPoint at = event->position().toPoint();
    if (DebugLogEnabled) qDebug() << "Art library drag formats:" << event->mimeData()->formats();
    if (IsGraphicDrag(event)) {
        QTreeWidgetItem* row = LibraryRowAt(at);
        if (!IsGraphicList(dragSource(event)) || !row || ArtLibraries::find(row->toolTip(0)) == current) {
            event->setDropAction(Qt::IgnoreAction);
            event->ignore();
            HighlightLibraryRow(nullptr);
            return;
        }
        HighlightLibraryRow(row);
        event->acceptProposedAction();
        return;
    }
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    const bool overTree = ui->twLibs->rect().contains(ui->twLibs->mapFrom(this, at));
    if (OverContent(at) ? current != nullptr : overTree)
        event->acceptProposedAction();
    else
        event->ignore();
}

void ArtBrowser::dragLeaveEvent(QDragLeaveEvent*)
{
    HighlightLibraryRow(nullptr);
}

void ArtBrowser::dropEvent(QDropEvent* event)
{
    HighlightLibraryRow(nullptr);
    const QPoint at = event->position().toPoint();
    const QMimeData* data = event->mimeData();
    if (IsGraphicDrag(event)) {
        if (!IsGraphicList(dragSource(event))) return;
        const int row = DraggedRow(data);
        QTreeWidgetItem* targetRow = LibraryRowAt(at);
        ArtLibrary* target = targetRow ? ArtLibraries::find(targetRow->toolTip(0)) : nullptr;
        if (row < 0 || !target || target == current) return;
        const Qt::DropAction action = event->dropAction();
        // The list removes dragged rows itself after a move that someone
        // else dropped; this dock removes them, so the list is told copy.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        const qsizetype waiting = target->Pending().size();
        if (!target->CopyEntryFrom(*current, row)) {
            // Copied into memory but not written: the graphic stays here too.
            if (target->Pending().size() > waiting) ReportNotSaved(target);
            return;
        }
        if (action == Qt::MoveAction && current->RemoveEntry(row)) {
            SaveLibrary(current);
            delete ui->lwContent->item(row);
        }
        return;
    }
    if (!data->hasUrls()) return;
    if (OverContent(at)) {
        QStringList designs;
        for (const QString& path : LocalFiles(data))
            if (!IsLibraryFile(path)) designs << path;
        event->acceptProposedAction();
        if (!designs.isEmpty()) ImportFiles(designs);
    } else if (ui->twLibs->rect().contains(ui->twLibs->mapFrom(this, at))) {
        event->acceptProposedAction();
        for (const QString& path : LocalFiles(data))
            if (IsLibraryFile(path)) OpenLibrary(path);
    }
}

bool ArtBrowser::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched != ui->lwContent->viewport()
        || (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QDockWidget::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    if (IsGraphicDrag(drop) || !drop->mimeData()->hasUrls()) return false;
    // Files over the list are the dock's, at the dock's coordinates.
    const QPointF at = ui->lwContent->viewport()->mapTo(this, drop->position().toPoint());
    if (type == QEvent::Drop) {
        QDropEvent mapped(at, drop->possibleActions(), drop->mimeData(), drop->buttons(), drop->modifiers());
        dropEvent(&mapped);
        drop->setAccepted(mapped.isAccepted());
        if (mapped.isAccepted()) drop->setDropAction(mapped.dropAction());
    } else {
        QDragMoveEvent mapped(
            at.toPoint(), drop->possibleActions(), drop->mimeData(), drop->buttons(), drop->modifiers());
        dragMoveEvent(&mapped);
        drop->setAccepted(mapped.isAccepted());
        if (mapped.isAccepted()) drop->setDropAction(mapped.dropAction());
    }
    return true;
}
