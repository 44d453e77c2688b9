/*
 * Walks the user through loading, posing and depth-mapping a 3-D model on the pages of one dialog.
 * The caller hands over either raw data with a translator or an existing model before the dialog
 * is shown; the first show event then starts the reading, opens the model page or goes straight to
 * the depth map. The model passes from the translator to the model view, is posed there, and is
 * handed to the depth-map page after its transform has been written into it. Insert leaves flags
 * and a model that takeModelResult gives out, whole or split into a group, while Cancel restores
 * or deletes it. Long steps pump the event loop themselves so that the loading page repaints, with
 * user input held meanwhile.
 */
#include "ui/imports/Model3DImportWizard.h"

#include "app/InputGlyphRenderer.h"
#include "app/Preferences.h"
#include "app/UiStyle.h"
#include "app/widgets/InputHold.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorReporter.h"
#include "project/ModelOutlines.h"
#include "shapes/GroupShape.h"
#include "shapes/model/ModelShape.h"
#include "ui/imports/DepthMapConvertWidget.h"
#include "ui/imports/Model3DImportWidget.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <exception>
#include <new>

#include "ui_Model3DImportWizard.h"

namespace {

// The translator's messages while it reads: they wait for the import to end
// and then show over the wizard, not under it beside the loading page.
class HeldMessages : public TranslatorReporter
{
public:
    void ShowCritical(const QString& title, const QString& text) override
    {
        messages.append({ title, text, false });
    }
    void ShowWarning(const QString& title, const QString& text) override
    {
        messages.append({ title, text, true });
    }
    void ShowOver(QWidget* parent) const
    {
        // Shown in the order they arrived. The leading :: is needed because the class's own
        // ShowWarning and ShowCritical hide the global functions; without it the calls would not
        // reach the message boxes.
        for (const Message& m : messages) {
            if (m.warning)
                ::ShowWarning(m.title, m.text, false, false, parent);
            else
                ::ShowCritical(m.title, m.text, false, false, parent);
        }
    }

private:
    struct Message
    {
        QString title;
        QString text;
        bool warning = false;
    };
    QList<Message> messages;
};

// What the user reads when reading or showing the model threw.
QString FailureText(std::exception_ptr failure)
{
    // Rethrowing is the way to learn the type behind an exception_ptr, so the pointer must not be
    // null. bad_alloc is caught first because it derives from std::exception and would otherwise
    // get the general text; anything that is not a std::exception falls through to the last
    // return.
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return Model3DImportWizard::tr(
            "There is not enough memory to hold this model; nothing was imported.");
    } catch (const std::exception& e) {
        return Model3DImportWizard::tr("The model could not be read: %1. Nothing was imported.")
            .arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
    return Model3DImportWizard::tr("The model could not be read; nothing was imported.");
}

} // namespace

Model3DImportWizard::Model3DImportWizard(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::Model3DImportWizard>())
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (UiStyle* style = theApp.uiStyle) {
        ui->lblLoading->setStyleSheet(style->styleSheet(QStringLiteral("LabelLoading")));
        ui->prgLoading->setStyleSheet(style->styleSheet(QStringLiteral("ProgLoading")));
    }
    Model3DImportWidget* view = ui->obj3DImport;
    view->setUiStyle(theApp.uiStyle);
    view->setTheme(theApp.theme);
    view->setGlyphRenderer(TheInputGlyphRenderer);
    // Metric means a distance scale of exactly 1; any other scale switches the view to the other
    // units.
    view->setMetric(theApp.designUnits.distanceScale == 1.0f);
    // Buttons with ActionRole do not make the box emit accepted or rejected, so the dialog closes
    // through the slots connected below, which call accept or reject themselves.
    insertButton = ui->buttonBox->addButton(tr("Insert 3D Model"), QDialogButtonBox::ActionRole);
    depthMapButton = ui->buttonBox->addButton(tr("Depth Map Settings"), QDialogButtonBox::ActionRole);
    backButton = ui->buttonBox->addButton(tr("Edit 3D Model"), QDialogButtonBox::ActionRole);
    cancelButton = ui->buttonBox->button(QDialogButtonBox::Cancel);
    connect(insertButton, &QPushButton::clicked, this, &Model3DImportWizard::onPbInsertClicked);
    connect(depthMapButton, &QPushButton::clicked, this, &Model3DImportWizard::onPbDepthMapClicked);
    connect(backButton, &QPushButton::clicked, this, &Model3DImportWizard::onPbBackClicked);
    connect(cancelButton, &QPushButton::clicked, this, &Model3DImportWizard::onPbCancelClicked);
    // Without a rendering depth-map page the model goes in as it was read.
    depthMapButton->setEnabled(DepthMapConvertWidget::isAvailable());

    DepthMapConvertWidget* depth = ui->objDepthMap;
    depth->setUiStyle(theApp.uiStyle);
    depth->setMetric(theApp.designUnits.distanceScale == 1.0f);
    // The depth map renders while these run the event loop: a control of
    // the wizard used meanwhile would render again inside the rendering.
    connect(depth, &DepthMapConvertWidget::DepthCacheRecalculate, this, [this] {
        // The page switch comes before processEvents, so that the loading page gets painted before
        // the rendering goes on.
        onDepthMapRecalculate();
        const InputHold hold;
        QCoreApplication::processEvents();
    });
    connect(depth, &DepthMapConvertWidget::DepthCacheProgress, this, [this](int prog) {
        ui->prgLoading->setValue(prog);
        const InputHold hold;
        QCoreApplication::processEvents();
    });
    connect(
        depth, &DepthMapConvertWidget::DepthCacheFinished, this, &Model3DImportWizard::onDepthMapFinished);
    ui->pagDepthMap->setWindowTitle(tr("Depth Map Settings"));
    updatePage();
}

Model3DImportWizard::~Model3DImportWizard()
{
    // An import that was never taken is the wizard's to discard.
    if (!resultShape && !editing && !depthMapMode && ui->obj3DImport->model()) ui->obj3DImport->clearModel();
}

void Model3DImportWizard::setWorkspaceSize(float width, float height)
{
    ui->obj3DImport->setWorkspaceSize(width, height);
}

// Only stores the job and prepares the loading page; the reading starts from the first showEvent.
// The translator must therefore stay alive until start3DImport has run.
void Model3DImportWizard::setImportData(
    Translator* value, const char* data, int64_t length, float workWidth, float workHeight)
{
    setWorkspaceSize(workWidth, workHeight);
    translator = value;
    fileData = data;
    fileLength = length;
    importPending = true;
    editing = false;
    ui->lblLoading->setText(tr("Importing 3D model..."));
    ui->prgLoading->setValue(0);
    ui->pagLoading->setWindowTitle(tr("Import 3D Model"));
    ui->pag3DImport->setWindowTitle(tr("Import 3D Model"));
    showPage(LoadingPage);
    ui->obj3DImport->refreshMeshSection();
}

// Takes a model that already exists, so no import becomes pending. With edit false it is treated
// like a fresh import: unless depth-map mode is on, Cancel deletes it instead of restoring its
// transform.
void Model3DImportWizard::setEditModel(ModelShape* value, bool edit)
{
    editing = edit;
    current = value;
    ui->obj3DImport->setModel(current);
    if (current) ui->objDepthMap->setSettings(current->DepthSettings);
    ui->pag3DImport->setWindowTitle(editing ? tr("Edit 3D Model") : tr("Import 3D Model"));
    ui->obj3DImport->setAssembleRowVisible(true);
    ui->obj3DImport->refreshMeshSection();
}

void Model3DImportWizard::setDepthMapMode(bool on)
{
    depthMapMode = on;
    ui->obj3DImport->refreshMeshSection();
}

int Model3DImportWizard::currentPage() const
{
    return ui->stkWizardPages->currentIndex();
}

void Model3DImportWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be hidden and shown again; the start-up work below must run once.
    if (shown) return;
    shown = true;
    if (importPending) {
        // The short delay lets the dialog appear before the reading occupies the thread.
        QTimer::singleShot(50, this, &Model3DImportWizard::start3DImport);
    } else if (!depthMapMode || !ui->obj3DImport->hasModel()) {
        showPage(ModelPage);
    } else {
        // Puts up the loading page and marks a calculation as running before the model is handed
        // over, because onDepthMapFinished ignores a finish that was not announced this way.
        onDepthMapRecalculate();
        QTimer::singleShot(50, this, [this] { ui->objDepthMap->setModel(current); });
    }
    updatePage();
    // Raising the minimum for a moment makes the dialog open large, and lowering it again lets the
    // user shrink it. With a size hint of 800 x 600 it opens at 1200 x 900 or more and can be
    // reduced to 800 x 600.
    setMinimumSize(sizeHint() * 1.5);
    adjustSize();
    setMinimumSize(sizeHint());
}

void Model3DImportWizard::start3DImport()
{
    if (!importPending || !translator) return;
    // Cleared before anything can run the event loop, so a second call returns at once.
    importPending = false;
    showPage(LoadingPage);
    translator->setProgressCallback([this](int32_t done, int32_t total) {
        // The product is formed in 64 bits: 50,000,000 done times 100 is 5,000,000,000, too much
        // for an int32_t. A total of 0 leaves the bar as it is and avoids the division.
        if (total > 0) ui->prgLoading->setValue(int(int64_t(done) * 100 / total));
        QCoreApplication::processEvents();
        return true;
    });
    HeldMessages messages;
    // The translator outlives this function's local reporter, so its own reporter is remembered
    // here and put back once the reading ends, whether it succeeded or threw.
    TranslatorReporter* reporter = translator->Reporter();
    translator->setReporter(&messages);
    Shape* result = nullptr;
    std::exception_ptr failure;
    {
        // The wizard itself is held too: it has no Cancel for the reading,
        // and its buttons would end or reuse it under the import.
        const InputHold hold;
        try {
            result = translator->Import(fileData, size_t(fileLength));
        } catch (...) {
            // Out of memory among others: the import is over, the program
            // goes on. What the translator built is its own to free.
            failure = std::current_exception();
        }
    }
    translator->setProgressCallback(nullptr);
    translator->setReporter(reporter);
    // Comes after the block that holds input has closed, since the message boxes need the user's
    // click.
    messages.ShowOver(this);
    // Covers a throw, a null result and a shape that is not a model. After a throw result is still
    // null, so the delete does nothing. Only the throw gets a message of its own here; for the
    // others the user sees what the translator reported.
    if (failure || !result || result->GetType() != ShapeType::Model) {
        delete result;
        if (failure) ::ShowCritical(tr("Import 3D Model"), FailureText(failure), false, false, this);
        reject();
        return;
    }
    editing = false;
    current = static_cast<ModelShape*>(result);
    try {
        ui->obj3DImport->setModel(current);
    } catch (...) {
        // The view's copy of the mesh did not fit: the model goes with it.
        failure = std::current_exception();
        // Ownership depends on how far setModel got. If the view already bound the model,
        // clearModel deletes it and unbinds it; otherwise it is deleted directly. Doing both would
        // free it twice.
        if (ui->obj3DImport->model() == current)
            ui->obj3DImport->clearModel();
        else
            delete current;
        current = nullptr;
        ::ShowCritical(tr("Import 3D Model"), FailureText(failure), false, false, this);
        reject();
        return;
    }
    ui->objDepthMap->setSettings(current->DepthSettings);
    ui->pag3DImport->setWindowTitle(tr("Import 3D Model"));
    ui->obj3DImport->setAssembleRowVisible(true);
    ui->obj3DImport->refreshMeshSection();
    showPage(ModelPage);
}

void Model3DImportWizard::showPage(int page)
{
    previousPage = currentPage();
    ui->stkWizardPages->setCurrentIndex(page);
    updatePage();
}

void Model3DImportWizard::updatePage()
{
    const int page = currentPage();
    // The title comes from the current page, so a page's window title has to be set before
    // showPage for the new text to appear.
    if (QWidget* w = ui->stkWizardPages->currentWidget()) setWindowTitle(w->windowTitle());
    const QString insertText = editing ? tr("Update 3D Model") : tr("Insert 3D Model");
    insertButton->setText(insertText);
    backButton->setVisible(page == DepthMapPage);
    insertButton->setVisible(page != LoadingPage);
    depthMapButton->setVisible(page == ModelPage);
    if (page == ModelPage && theApp.preferences && !theApp.preferences->HelpCard3DImportShown) {
        // Set before the timer fires, so further page updates within those 50 ms do not schedule
        // the card again.
        theApp.preferences->HelpCard3DImportShown = true;
        QTimer::singleShot(50, ui->obj3DImport, &Model3DImportWidget::showHelpCard);
    }
}

void Model3DImportWizard::onPbBackClicked()
{
    if (currentPage() == DepthMapPage) showPage(ModelPage);
}

void Model3DImportWizard::onPbDepthMapClicked()
{
    if (!ui->obj3DImport->hasModel() || currentPage() != ModelPage || !DepthMapConvertWidget::isAvailable())
        return;
    // The depth map is made from the model itself, so the pose held by the viewport has to be
    // written into it first.
    ui->obj3DImport->applyTransformToModel();
    onDepthMapRecalculate();
    ui->objDepthMap->setModel(current);
}

void Model3DImportWizard::onDepthMapRecalculate()
{
    // State 2 means a calculation is awaited; onDepthMapFinished returns it to 0.
    state = 2;
    ui->lblLoading->setText(tr("Calculating depth map..."));
    ui->prgLoading->setValue(0);
    ui->pagLoading->setWindowTitle(tr("Depth Map Settings"));
    showPage(LoadingPage);
}

void Model3DImportWizard::onDepthMapProgressUpdate(int prog)
{
    ui->prgLoading->setValue(prog);
}

void Model3DImportWizard::onDepthMapFinished()
{
    if (state != 2) return;
    state = 0;
    // The depth-map page opens only if the loading page is still in front; a user who has been
    // taken elsewhere stays there.
    if (currentPage() == LoadingPage) showPage(DepthMapPage);
}

void Model3DImportWizard::onPbCancelClicked()
{
    if (ui->obj3DImport->hasModel()) {
        // These models were not created by this import, so their old transform is put back and
        // they stay alive. Otherwise the model is deleted, and current is cleared so that it does
        // not dangle.
        if (editing || depthMapMode) {
            ui->obj3DImport->restoreModelTransform();
        } else {
            ui->obj3DImport->clearModel();
            current = nullptr;
        }
    }
    insertModel = false;
    insertDepthMap = false;
    reject();
}

// Writes the pose into the model, then either leaves at once in depth-map mode or brings settings
// and depth maps up to date before accepting.
void Model3DImportWizard::onPbInsertClicked()
{
    if (!ui->obj3DImport->hasModel()) {
        reject();
        return;
    }
    ui->obj3DImport->applyTransformToModel();
    if (depthMapMode) {
        insertDepthMap = true;
        insertModel = false;
        accept();
        return;
    }
    const DepthMapSettings chosen = ui->objDepthMap->settings();
    if (!(chosen == current->DepthSettings)) {
        // The resolution the present map was made with: the cached image's own if there is one,
        // else the model's setting. It is read before the new settings overwrite the old. A map
        // made at 10 dots per mm survives a change of other settings, but choosing 20 empties the
        // cache.
        const float made = current->DepthCache.image.isNull() ? current->DepthSettings.dotsPerMillimetre
                                                              : current->DepthCache.resolution;
        if (made != chosen.dotsPerMillimetre) current->DepthCache = DepthCacheEntry();
        current->SetDepthMapSettings(chosen);
        current->DepthMapDirty = true;
    }
    if (DepthMapConvertWidget::isAvailable()) {
        // The image already rendered on the depth-map page is reused, unless that page merely
        // shows the stored map or has no buffer.
        if (!current->DepthCache.image.isNull() && !ui->objDepthMap->showingStoredMap()
            && ui->objDepthMap->hasDepthBuffer()) {
            // Flipped top to bottom, not left to right, before it is stored in the model.
            QImage image = ui->objDepthMap->depthImage().mirrored(false, true);
            const float dpmm = ui->objDepthMap->dpmm();
            if (dpmm > 0) {
                // QImage counts dots per metre: 10 dots per mm become 10,000.
                image.setDotsPerMeterX(qRound(dpmm * 1000));
                image.setDotsPerMeterY(qRound(dpmm * 1000));
            }
            if (!image.isNull()) current->SetDepthMap(image, dpmm);
        }
        // A split has to happen before the refresh, so that the maps are worked out for the parts
        // that go into the design. It deletes the group model and sets current to null, so the
        // code below uses only refresh.
        Shape* refresh = current->IsModelGroup() && (assembleSeparate() || assembleGrouped())
            ? takeModelResult()
            : current;
        QList<ModelShape*> dirty;
        CollectModelShapes(refresh, dirty);
        if (!dirty.isEmpty()) {
            ui->lblLoading->setText(tr("Calculating depth map..."));
            ui->pagLoading->setWindowTitle(tr("Depth Map Settings"));
            ui->prgLoading->setValue(0);
            showPage(LoadingPage);
            const InputHold hold;
            QCoreApplication::processEvents();
            for (ModelShape* m : std::as_const(dirty)) {
                // The bar starts again from 0 for each model.
                ui->prgLoading->setValue(0);
                m->RefreshDepthMap([this](int percent) {
                    ui->prgLoading->setValue(percent);
                    QCoreApplication::processEvents();
                });
            }
        }
    }
    insertModel = true;
    insertDepthMap = false;
    accept();
}

int Model3DImportWizard::assembleChoice() const
{
    // The choice recorded at the split wins; until then takenAssembly is negative and the combo
    // box decides.
    return takenAssembly >= 0 ? takenAssembly : ui->obj3DImport->assembleIndex();
}

bool Model3DImportWizard::assembleSeparate() const
{
    return assembleChoice() == 1;
}

bool Model3DImportWizard::assembleGrouped() const
{
    return assembleChoice() == 2;
}

// The first call settles the result and later calls return the same shape, so the split cannot
// happen twice. If splitting yields no parts, the model is returned whole.
Shape* Model3DImportWizard::takeModelResult()
{
    if (resultShape) return resultShape;
    if (!current) return nullptr;
    Shape* result = current;
    if ((assembleSeparate() || assembleGrouped()) && current->IsModelGroup()) {
        QList<Shape*> parts;
        static_cast<GroupModelShape*>(current)->SplitIntoModels(parts);
        if (!parts.isEmpty()) {
            auto* group = new GroupShape;
            for (Shape* part : std::as_const(parts)) {
                // A part that already has a layer keeps it; the others take the model's. This and
                // the group's layer must be read before clearModel deletes the model.
                if (!part->GetLayer()) part->SetLayer(current->GetLayer());
                group->AddChild(part, false);
            }
            group->SetLayer(current->GetLayer());
            group->UpdateBounds(0);
            // Unbinding hides the "Assemble as" row; callers still ask for it.
            takenAssembly = assembleChoice();
            ui->obj3DImport->clearModel();
            current = nullptr;
            result = group;
        }
    }
    // A set resultShape also tells the destructor that the model has been taken and must not be
    // discarded.
    resultShape = result;
    return resultShape;
}

Shape* Model3DImportWizard::makeDepthMapShapes(Layer* layer, CutSetting* operation)
{
    // In depth-map mode Insert returns before any split, so current is still the whole group here
    // and the choice made on the model page decides between one shape and separate ones.
    if ((assembleSeparate() || assembleGrouped()) && current && current->IsModelGroup())
        return ui->objDepthMap->makeSeparateDepthMapShapes(layer, operation);
    return ui->objDepthMap->createShape(layer, operation);
}
