/*
 * Runs the preview window, where a job is played back in a simulation view beside a 3D picture of
 * the stock. The progress slider holds the playback position in ticks, 200 to the second: the
 * timer and the user move the slider, and its valueChanged slot moves the simulation and refreshes
 * the labels. SetJob() supplies the length and the operation bands. Cameras come from the
 * remembered preview state in the constructor and go back to it when the dialog finishes, while
 * texture and quality live in the project setup and window geometry in the preferences.
 */
#include "ui/preview/widgets/PreviewDialog.h"

#include "ui_PreviewDialog.h"

#include "ui/preview/widgets/Map3dWidget.h"
#include "ui/preview/widgets/PreviewSupport.h"
#include "ui/preview/widgets/SimulationWidget.h"

#include "app/PixelHelpers.h"
#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "cnc/CNCProjectSetup.h"
#include "cnc/CutSetting.h"
#include "cnc/builder/CutBuilder.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

#include <QActionGroup>
#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QShowEvent>
#include <QTimerEvent>

#include <cmath>

namespace {

constexpr char TextureFolder[] = ":/res/graphics/textures/";

// Unlike PreviewPrefs(), this gives a pointer that can be null, so callers test it before writing.
Preferences* WritablePrefs()
{
    return theApp.preferences;
}

// Indexed by the speed slider's value plus 3: -3 gives 0.1, 0 gives real time and 5 gives 40.
constexpr float SpeedFactors[] = { 0.1f, 0.2f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 20.0f, 40.0f };
// This table and the next are indexed by a combo box's current row, so their order must follow the
// order of the box's items.
constexpr int PathLimits[] = { 0, 1000000000, 5000, 2500, 1000, 500 };
constexpr int QualityCells[] = { 3, 5, 8, 12 };

} // namespace

// The textures are resources of this static library: registered by name,
// outside any namespace.
static void LoadTextureResources()
{
    // Without this call the linker may leave the resource object out of the program, and paths
    // under TextureFolder would not be found.
    Q_INIT_RESOURCE(preview_textures);
}

// Builds the material table in the current language. The file name identifies a material and is
// what the project stores; group and name are for display and change with the translation.
QList<PreviewMaterial> PreviewDialog::MaterialList()
{
    struct Row
    {
        const char* group;
        const char* name;
        const char* file;
    };
    // QT_TRANSLATE_NOOP marks a text for extraction and returns it unchanged, and tr() below looks
    // it up at run time. Marking a text once is enough, so repeats such as "Wood" or the colour
    // names are plain strings. A new text that is marked nowhere would not reach the translation
    // files.
    static constexpr Row rows[] = {
        { QT_TRANSLATE_NOOP("PreviewDialog", "Wood"), QT_TRANSLATE_NOOP("PreviewDialog", "Red Oak"),
            "WoodOakRedFlatsawn.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Bamboo"), "WoodBambooGlulam.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Basswood"), "WoodBasswoodPeeled.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Birch"), "WoodBirchPeeled.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Cedar"), "WoodCedarAromaticFlatsawn.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Cherry"), "WoodCherryFlatsawn.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Eucalyptus"), "WoodEucalyptFlatsawn.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Fir"), "WoodFirFlatsawn.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Maple Burl"), "WoodMapleHardBurl.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Maple"), "WoodMapleHardPeeled.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Oak"), "WoodOakRiftsawn.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "White Oak"), "WoodOakWhiteRiftsawn.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Pine"), "WoodPineFlatsawn.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Walnut"), "WoodWallnutBlackFlatsawn.jpg" },
        { "Wood", QT_TRANSLATE_NOOP("PreviewDialog", "MDF"), "MDF.jpg" },
        { QT_TRANSLATE_NOOP("PreviewDialog", "Painted Wood"), QT_TRANSLATE_NOOP("PreviewDialog", "Pink"),
            "PaintedWood10Pink.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Black"), "PaintedWood11Black.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Gray"), "PaintedWood12Gray.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "White"), "PaintedWood13White.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Red"), "PaintedWood1Red.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Orange"), "PaintedWood2Orange.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Yellow"), "PaintedWood3Yellow.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Green"), "PaintedWood4Green.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Teal"), "PaintedWood5Teal.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Aqua"), "PaintedWood6Aqua.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Blue"), "PaintedWood7Blue.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Purple"), "PaintedWood8Purple.jpg" },
        { "Painted Wood", QT_TRANSLATE_NOOP("PreviewDialog", "Magenta"), "PaintedWood9Magenta.jpg" },
        { QT_TRANSLATE_NOOP("PreviewDialog", "Metal"), QT_TRANSLATE_NOOP("PreviewDialog", "Aluminum"),
            "MetalAluminumBrushed.jpg" },
        { "Metal", QT_TRANSLATE_NOOP("PreviewDialog", "Brass"), "MetalBrassBrushed.jpg" },
        { "Metal", QT_TRANSLATE_NOOP("PreviewDialog", "Copper"), "MetalCopperBrushed.jpg" },
        { QT_TRANSLATE_NOOP("PreviewDialog", "Color"), "Black", "Color10Black.jpg" },
        { "Color", "Red", "Color1Red.jpg" },
        { "Color", "Orange", "Color2Orange.jpg" },
        { "Color", "Yellow", "Color3Yellow.jpg" },
        { "Color", "Green", "Color4Green.jpg" },
        { "Color", QT_TRANSLATE_NOOP("PreviewDialog", "Turquoise"), "Color5Turquoise.jpg" },
        { "Color", "Blue", "Color6Blue.jpg" },
        { "Color", "Purple", "Color7Purple.jpg" },
        { "Color", "White", "Color8White.jpg" },
        { "Color", "Gray", "Color9Gray.jpg" },
        { QT_TRANSLATE_NOOP("PreviewDialog", "Misc"), QT_TRANSLATE_NOOP("PreviewDialog", "Concrete"),
            "Aircrete.jpg" },
        { "Misc", QT_TRANSLATE_NOOP("PreviewDialog", "Cheese"), "FoodCheese.jpg" },
        { "Misc", QT_TRANSLATE_NOOP("PreviewDialog", "Leopard"), "FurLeopard.jpg" },
        { "Misc", QT_TRANSLATE_NOOP("PreviewDialog", "Gray Fur"), "Fur.jpg" },
        { "Misc", QT_TRANSLATE_NOOP("PreviewDialog", "Ice Cream"), "IceCream.jpg" },
        { "Misc", QT_TRANSLATE_NOOP("PreviewDialog", "Zulmo"), "zulmo.jpg" },
    };
    QList<PreviewMaterial> list;
    list.reserve(qsizetype(std::size(rows)));
    for (const Row& row : rows)
        list.append({ QString::fromLatin1(row.file), tr(row.group), tr(row.name) });
    return list;
}

// Restores the remembered state into the controls and both views. Slots are called directly where
// setting a control may not trigger them: setChecked() emits no clicked signal, and
// setCurrentIndex() emits nothing when the index stays the same.
PreviewDialog::PreviewDialog(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::PreviewDialog)
{
    LoadTextureResources();
    ui->setupUi(this);
    resize(1212, 711);
    ui->cbSimQuality->setCurrentIndex(1);

    const Preferences& prefs = PreviewPrefs();
    ui->hsPlaySpeed->setValue(prefs.PreviewPlaySpeed);

    PreviewMemory& memory = RememberedPreview();
    ui->cbPaintColors->setChecked(memory.paintColors);
    ui->cbShowTool->setChecked(memory.showTool);
    ui->cbSyncViews->setChecked(memory.syncViews);
    on_cbPaintColors_clicked(memory.paintColors);
    on_cbShowTool_clicked(memory.showTool);
    map()->Renderer().SetBackground(PreviewColor(WorkspaceBackground, Qt::white));
    ui->cbShowProjectShapes->setChecked(memory.projectShapes);

    ui->cbShowPathsInSim->setCurrentIndex(memory.pathsInSim);
    on_cbShowPathsInSim_currentIndexChanged(ui->cbShowPathsInSim->currentIndex());
    const CNCProjectSetup* setup = CurrentCncSetup();
    // Without a setup, or with a stored index outside the box such as -1, the quality falls back
    // to row 1.
    const int quality = setup ? setup->SimQuality : 1;
    ui->cbSimQuality->setCurrentIndex(quality >= 0 && quality < ui->cbSimQuality->count() ? quality : 1);
    on_cbSimQuality_currentIndexChanged(ui->cbSimQuality->currentIndex());

    SimulationWidget* sim = simulation();
    sim->tilt = memory.simulation.tilt;
    sim->rotation = memory.simulation.rotation;
    sim->panX = memory.simulation.panX;
    sim->panY = memory.simulation.panY;
    sim->zoom = memory.simulation.zoom;
    // The camera fields above are written directly, so the view has to be told afterwards. The
    // same goes for UpdateView() on the map below.
    sim->RestartPlayback();
    Map3dWidget* m = map();
    m->tilt = memory.map.tilt;
    m->spin = memory.map.rotation;
    m->panX = memory.map.panX;
    m->panY = memory.map.panY;
    m->zoom = memory.map.zoom;
    m->UpdateView();
    // Comes after both cameras are restored, because with syncing on it copies one of them over
    // the other.
    on_cbSyncViews_toggled(memory.syncViews);

    materials = MaterialList();
    // A default-constructed setup supplies the texture when there is no current one. Passing the
    // project's own stored name leaves the project unmodified.
    SetTexture(setup ? setup->LastPreviewTexture : CNCProjectSetup().LastPreviewTexture);
}

PreviewDialog::~PreviewDialog()
{
    // Frees the struct of widget pointers; the widgets themselves are children of the dialog and
    // go with it.
    delete ui;
}

SimulationWidget* PreviewDialog::simulation() const
{
    return ui->widget;
}

Map3dWidget* PreviewDialog::map() const
{
    return ui->map3dwidget;
}

// Loads a job and shows it at its end, as a finished piece. The builder's own setup is preferred
// over the current one.
void PreviewDialog::SetJob(CutBuilder* builder, const Point2& start)
{
    const CNCProjectSetup* setup
        = builder && builder->projectSetup ? builder->projectSetup : CurrentCncSetup();
    // With Z_Zero at 1 the top lies at MaxDepth, otherwise at 0, and the start point is one unit
    // above it. A MaxDepth of 10 starts at Z 11, otherwise Z is 1.
    const float top = setup ? (setup->Z_Zero == 1 ? setup->MaxDepth : 0.0f) : 0.0f;
    simulation()->SetJob(builder, Point3(start.x, start.y, top + 1.0f), true);
    // Read after the simulation has taken the job, since the slider's range, its bands and the end
    // of playback follow from it.
    maxTicks = simulation()->maxTicks;
    ui->hsProgress->setMaximum(maxTicks);
    // One page is a hundredth of the job: 20000 ticks, or 100 seconds, give a step of 200 ticks,
    // one second.
    ui->hsProgress->setPageStep(maxTicks / 100);
    RebuildBands();
    ui->lblOpName->clear();
    // setValue() emits nothing if the value is unchanged, so the signal is blocked and the slot
    // called by hand. That way the labels are refreshed exactly once in either case.
    const QSignalBlocker quiet(ui->hsProgress);
    ui->hsProgress->setValue(maxTicks);
    on_hsProgress_valueChanged(maxTicks);
    FillInfoLine();
}

// Converts operation times in seconds into slider ranges in ticks: 1.5 to 4 seconds becomes 300 to
// 800. Operations that take no time get no band, so a band's index can differ from its operation's
// index in spans.
QList<QPair<int, int>> PreviewDialog::BandsFor(const QList<OperationTimeSpan>& spans)
{
    QList<QPair<int, int>> bands;
    if (spans.isEmpty()) return bands;
    for (const OperationTimeSpan& span : spans)
        if (span.startTime != span.endTime)
            bands.append({ int(span.startTime * 200.0f), int(span.endTime * 200.0f) });
    // Spans exist but none takes any time, so one minimal band stands in for them.
    if (bands.isEmpty()) bands.append({ 0, 1 });
    return bands;
}

void PreviewDialog::RebuildBands()
{
    const QList<OperationTimeSpan>& spans = simulation()->estimator.operationTimes;
    // Without spans the slider keeps the ranges it has.
    if (!spans.isEmpty()) ui->hsProgress->setRanges(BandsFor(spans));
}

void PreviewDialog::FillInfoLine()
{
    const SimulationWidget* sim = simulation();
    const UnitInfo& units = theApp.controlUnits;
    // Unit types 2 to 5 are shown in inches. The simulation's distances are in millimetres, so
    // just this branch scales them.
    if (units.type >= 2 && units.type <= 5) {
        ui->lblCutStats->setText(
            tr("Cut: %1 in (~%2)   Rapid: %3 in (~%4)   Total time: %5", "preview info in inches")
                .arg(std::lround(sim->cutDistance * units.distanceScale))
                .arg(PlayTimeText(sim->cutTime))
                .arg(std::lround(sim->rapidDistance * units.distanceScale))
                .arg(PlayTimeText(sim->rapidTime), PlayTimeText(sim->totalTime)));
    } else {
        ui->lblCutStats->setText(
            tr("Cut: %1 mm (~%2)   Rapid: %3 mm (~%4)   Total time: %5", "preview info in mm")
                .arg(std::lround(sim->cutDistance))
                .arg(PlayTimeText(sim->cutTime))
                .arg(std::lround(sim->rapidDistance))
                .arg(PlayTimeText(sim->rapidTime), PlayTimeText(sim->totalTime)));
    }
}

// Shows a texture, given by its bare file name, and records it in the project. The project counts
// as modified only when the name differs from the stored one; without a setup just the picture
// changes.
void PreviewDialog::SetTexture(const QString& file)
{
    map()->Renderer().LoadTexture(QLatin1String(TextureFolder) + file);
    map()->update();
    CNCProjectSetup* setup = CurrentCncSetup();
    if (setup && setup->LastPreviewTexture != file) {
        setup->LastPreviewTexture = file;
        sendLaserEvent(LE_PROJECT_MODIFIED);
    }
}

void PreviewDialog::on_pbOk_clicked()
{
    accept();
}

void PreviewDialog::on_hsProgress_valueChanged(int value)
{
    SimulationWidget* sim = simulation();
    // Comes first because the feed and tool position shown below are read from the simulation at
    // its new tick.
    sim->SetCurrentTick(value);

    const int band = ui->hsProgress->currentRange();
    // The name is rebuilt on a change of band, not on every tick of playback.
    if (band != lastBandIndex) {
        lastBandIndex = band;
        const QList<OperationTimeSpan>& spans = sim->estimator.operationTimes;
        // Bands leave out the operations that take no time.
        QList<const OperationTimeSpan*> timed;
        // Uses the same test as BandsFor(), so that a band's index finds its operation. With spans
        // of 0 to 2, 2 to 2 and 2 to 5 seconds, band 1 is the third span. The two tests must
        // change together.
        for (const OperationTimeSpan& span : spans)
            if (span.startTime != span.endTime) timed.append(&span);
        // Outside the bands, or where a span has no operation, the label keeps its last text.
        if (band >= 0 && band < timed.size() && timed[band]->operation) {
            const CutSetting* op = timed[band]->operation;
            ui->lblOpName->setText(QStringLiteral("%1 : %2").arg(op->name, op->ToolDef.DisplayName()));
        }
    }

    // The feed in the control units' own speed, so that number and label agree.
    const UnitInfo& units = theApp.controlUnits;
    const float feed = sim->CurrentFeed() * units.speedScale;
    const bool inches = units.type >= 2 && units.type <= 5;
    // The tool's Z is in millimetres: 12.7 is shown as 0.50 when the control works in inches.
    const float z = inches ? sim->toolPosition.z / 25.4f : sim->toolPosition.z;
    ui->lblFeedrate->setText(QStringLiteral("%1 %2     Z: %3")
                                 .arg(double(feed), 0, 'f', 2)
                                 .arg(units.shortSpeedUnit)
                                 .arg(double(z), 0, 'f', 2));
    ui->lblTime->setText(PlayTimeText(float(value) / 200.0f));
}

// Stores the state for the next preview, whatever the result code, so each way of finishing the
// dialog keeps the settings.
void PreviewDialog::on_PreviewDialog_finished(int result)
{
    Q_UNUSED(result);
    PreviewMemory& memory = RememberedPreview();
    memory.pathsInSim = ui->cbShowPathsInSim->currentIndex();
    if (CNCProjectSetup* setup = CurrentCncSetup()) setup->SimQuality = ui->cbSimQuality->currentIndex();
    const SimulationWidget* sim = simulation();
    // The values are matched by position: tilt, rotation, pan X, pan Y, zoom. The map's spin goes
    // into the rotation slot.
    memory.simulation = { sim->tilt, sim->rotation, sim->panX, sim->panY, sim->zoom };
    const Map3dWidget* m = map();
    memory.map = { m->tilt, m->spin, m->panX, m->panY, m->zoom };
    if (Preferences* prefs = WritablePrefs()) {
        prefs->PreviewPlaySpeed = ui->hsPlaySpeed->value();
        qInfo().noquote() << "storing preview window";
        // Geometry is stored in device pixels, and showEvent() converts it back with the ratio in
        // force then. The pairs must match: pos() with move(), width() and height() with resize().
        const QPoint position = toDevicePixels(pos(), devicePixelRatioF());
        const QPointF size = toDevicePixelsF(QPointF(width(), height()), devicePixelRatioF());
        prefs->PreviewPosX = float(position.x());
        prefs->PreviewPosY = float(position.y());
        prefs->PreviewSizeX = float(size.x());
        prefs->PreviewSizeY = float(size.y());
    }
}

void PreviewDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!firstShow) return;
    const Preferences& prefs = PreviewPrefs();
    // The keyboardModifiers hook, when set, replaces the query of the real keyboard.
    const Qt::KeyboardModifiers held
        = keyboardModifiers ? keyboardModifiers() : QGuiApplication::queryKeyboardModifiers();
    // Holding Shift while the preview opens skips the stored geometry, and a width of zero or less
    // counts as nothing stored.
    if (!(held & Qt::ShiftModifier) && prefs.PreviewSizeX > 0.0f) {
        qInfo().noquote() << "restoring preview window";
        const double ratio = devicePixelRatioF();
        const QPoint at = toLogicalPixels(QPoint(int(prefs.PreviewPosX), int(prefs.PreviewPosY)), ratio);
        QScreen* screen = QGuiApplication::screenAt(at);
        // Restores the window only if its corner lies in the usable area of a present screen.
        // After a monitor is unplugged the dialog therefore opens at its default place and size.
        if (screen && screen->availableGeometry().contains(at)) {
            move(at);
            resize(toLogicalSize(QSize(int(prefs.PreviewSizeX), int(prefs.PreviewSizeY)), ratio));
        }
    }
    firstShow = false;
    // Starts with the first show, even if no geometry was restored. The 50 ms are approximate,
    // which does no harm because PlaybackTick() measures the real time passed.
    timerId = startTimer(50, Qt::CoarseTimer);
}

void PreviewDialog::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId) return QDialog::timerEvent(event);
    PlaybackTick();
}

// Advances playback by the time passed since the last tick and watches that the simulation view is
// still linked to the map.
void PreviewDialog::PlaybackTick()
{
    if (playing) {
        const qint64 now = playClock.elapsed();
        // Ticks to advance, rounded to the nearest: 50 ms in real time give 10 ticks, and at
        // factor 0.1 they give 1. A late timer yields a larger step, so playback keeps pace.
        const int step = int(speedFactor * 200.0f * float(qint32(now - lastTickMs)) / 1000.0f + 0.5f);
        lastTickMs = now;
        const int value = ui->hsProgress->value() + step;
        if (value > maxTicks) {
            ui->hsProgress->setValue(maxTicks);
            // setChecked() emits no clicked signal, so the button's text and the playing flag are
            // reset here as well.
            ui->pbPlay->setChecked(false);
            ui->pbPlay->setText(tr("Play", "Begin playing the preview"));
            playing = false;
        } else {
            // Setting the slider is what moves the simulation, through
            // on_hsProgress_valueChanged().
            ui->hsProgress->setValue(value);
        }
    }
    // A missing link is treated as the stock not fitting into memory, and the preview closes with
    // a message. This is tested while paused too.
    if (!map()->simulation) {
        // The timer stops before the message appears, since a modal box keeps processing events
        // and a further tick would show the message again.
        killTimer(timerId);
        timerId = 0;
        accept();
        ShowCritical(tr("Preview Error"),
            tr("Not enough memory to render Preview, your stock dimensions are too large for this PC"), false,
            false, parentWidget());
    }
}

void PreviewDialog::on_pbPlay_clicked(bool checked)
{
    if (checked) {
        // Pressing Play at the end starts over; this is also the position SetJob() leaves.
        if (ui->hsProgress->value() >= maxTicks) ui->hsProgress->setValue(0);
        ui->pbPlay->setText(tr("Pause", "Pause playback of the preview"));
        playing = true;
        // Restarting the clock keeps the paused time out of the first step.
        playClock.restart();
        lastTickMs = playClock.elapsed();
    } else {
        playing = false;
        ui->pbPlay->setText(tr("Play", "Begin playing the preview"));
    }
}

void PreviewDialog::on_hsPlaySpeed_valueChanged(int value)
{
    const int index = std::clamp(value + 3, 0, int(std::size(SpeedFactors)) - 1);
    speedFactor = SpeedFactors[index];
    if (speedFactor < 1.0f) {
        // The added 0.4 keeps an inexact quotient from being cut down by one: 1 / 0.2 shows as "/
        // 5" even if it comes out slightly below 5.
        ui->lblPlaySpeed->setText(QStringLiteral("/ %1").arg(int(1.0f / speedFactor + 0.4f)));
    } else {
        ui->lblPlaySpeed->setText(QStringLiteral("x %1").arg(int(speedFactor)));
        // Factors below 1 would truncate to a step of 0, so for those the slider keeps its
        // previous step.
        ui->hsProgress->setSingleStep(int(speedFactor));
    }
}

void PreviewDialog::on_cbShowTool_clicked(bool checked)
{
    RememberedPreview().showTool = checked;
    map()->Renderer().SetShowTool(checked);
    map()->update();
}

void PreviewDialog::on_cbPaintColors_clicked(bool checked)
{
    simulation()->SetPaintColours(checked);
}

// Links or unlinks the cameras. On linking, the view the user handled last is the source and the
// other one is overwritten.
void PreviewDialog::on_cbSyncViews_toggled(bool checked)
{
    RememberedPreview().syncViews = checked;
    SimulationWidget* sim = simulation();
    Map3dWidget* m = map();
    sim->syncViews = checked;
    m->syncViews = checked;
    if (!checked) return;
    if (sim->handledLast) {
        // The map knows just 0 and 1, so any simulation projection other than 1 becomes
        // perspective.
        m->projection = sim->projection == 1 ? 1 : 0;
        sim->SyncMapView();
    } else {
        // SyncToSimulation() does not copy the projection, so it is set separately.
        sim->projection = m->projection;
        m->SyncToSimulation();
    }
}

void PreviewDialog::on_cbShowProjectShapes_stateChanged(int arg1)
{
    // A partly checked state would count as on as well.
    RememberedPreview().projectShapes = arg1 != 0;
    simulation()->RestartPlayback();
}

void PreviewDialog::on_cbShowPathsInSim_currentIndexChanged(int index)
{
    // An index out of range, such as the -1 of a box without a selection, gives a limit of 0.
    const int limit = index >= 0 && index < int(std::size(PathLimits)) ? PathLimits[index] : 0;
    simulation()->SetPathLimit(limit);
    simulation()->fullRedraw = true;
}

void PreviewDialog::on_cbSimQuality_currentIndexChanged(int index)
{
    const int cells = index >= 0 && index < int(std::size(QualityCells)) ? QualityCells[index] : 3;
    SimulationWidget* sim = simulation();
    sim->fullRedraw = true;
    sim->SetQuality(cells);
    // Read after SetQuality(), so the tooltip describes the grid as that call leaves it.
    const DepthBuffer& grid = sim->Stock();
    // Computed in 64 bits because large grids exceed an int: 30000 by 30000 times 3 is 2.7
    // billion. A grid of 1025 by 1025 gives 3 and reads "1024 x 1024 (3 mb)".
    const qint64 megabytes = qint64(grid.Columns()) * qint64(grid.Rows()) * 3 / 1048576;
    ui->cbSimQuality->setToolTip(
        QStringLiteral("%1 x %2 (%3 mb)").arg(grid.Columns() - 1).arg(grid.Rows() - 1).arg(megabytes));
}

// Shows a menu through the execMenu hook if one is set, otherwise modally. The result is null when
// the user dismisses the real menu.
QAction* PreviewDialog::RunMenu(QMenu& menu, const QPoint& at)
{
    return execMenu ? execMenu(menu, at) : menu.exec(at);
}

void PreviewDialog::on_pbViews_clicked()
{
    QMenu menu(this);
    QAction* top = menu.addAction(tr("Top"));
    QAction* iso = menu.addAction(tr("Isometric"));
    QAction* front = menu.addAction(tr("Front"));
    QAction* side = menu.addAction(tr("Side"));
    QAction* chosen = RunMenu(menu, QCursor::pos());
    // A dismissed menu gives null, which matches none of the actions, and both views keep their
    // angles.
    if (chosen == top)
        setRotation(0, 0);
    else if (chosen == iso)
        setRotation(-30, -30);
    else if (chosen == front)
        setRotation(-90, 0);
    else if (chosen == side)
        setRotation(-90, -90);
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

// Turns both views to the same angles whether or not they are synced, leaving pan and zoom alone.
// x is the tilt and z the turn about the vertical axis. The remembered state is updated at once.
void PreviewDialog::setRotation(float x, float z)
{
    SimulationWidget* sim = simulation();
    sim->tilt = x;
    sim->roll = 0.0f;
    sim->rotation = z;
    sim->RestartPlayback();
    sim->UpdateViewTransform();
    sim->update();
    Map3dWidget* m = map();
    m->tilt = x;
    m->spin = z;
    m->UpdateView();
    m->update();
    PreviewMemory& memory = RememberedPreview();
    memory.simulation.tilt = memory.map.tilt = x;
    memory.simulation.rotation = memory.map.rotation = z;
}

// Builds a menu with one submenu per material group. The caller owns the result and should delete
// it after use, otherwise it lives as long as its parent.
QMenu* PreviewDialog::BuildTextureMenu(QWidget* parent) const
{
    auto* menu = new QMenu(parent);
    menu->setToolTipsVisible(true);
    const CNCProjectSetup* setup = CurrentCncSetup();
    const QString current = setup ? setup->LastPreviewTexture : CNCProjectSetup().LastPreviewTexture;
    QHash<QString, QMenu*> groups;
    for (const PreviewMaterial& material : materials) {
        // The reference points into the hash, where a new group starts as null, so storing the
        // submenu through it registers the group. Submenus appear in the order of the material
        // list, not of the hash.
        QMenu*& group = groups[material.group];
        if (!group) {
            group = menu->addMenu(material.group);
            group->setToolTipsVisible(true);
        }
        QAction* action = group->addAction(material.name);
        action->setData(material.file);
        action->setToolTip(QStringLiteral("<html><img src='%1%2' width='256' height='256'></html>")
                               .arg(QLatin1String(TextureFolder), material.file));
        // Just the current texture becomes checkable, so the others show no empty check box.
        if (material.file == current) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
    return menu;
}

void PreviewDialog::on_pbTextures_clicked()
{
    QMenu* menu = BuildTextureMenu(this);
    QAction* chosen = RunMenu(*menu, QCursor::pos());
    // A dismissed menu gives null, and an action without data carries no file name. The data is
    // read before the menu is deleted, because the chosen action goes with it.
    if (chosen && chosen->data().isValid()) SetTexture(chosen->data().toString());
    delete menu;
}

void PreviewDialog::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Plus:
    // The equals key counts as plus, which on many layouts shares its key and would need Shift.
    case Qt::Key_Equal:
        simulation()->ZoomBy(1.25f);
        break;
    case Qt::Key_Minus:
        // 0.8 is the inverse of 1.25, so one minus undoes one plus.
        simulation()->ZoomBy(0.8f);
        break;
    case Qt::Key_Escape:
        accept();
        break;
    default:
        break;
    }
    // The base class is not called, so QDialog's own handling of Enter and Escape does not run;
    // Escape accepts the dialog above instead of rejecting it.
    event->accept();
}
