#pragma once

#include "cnc/sim/JobTimeEstimator.h"
#include "core/Point2.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class CutBuilder;
class Map3dWidget;
class QAction;
class QMenu;
class SimulationWidget;

namespace Ui {
class PreviewDialog;
}

// One entry of the texture menu: the file below ":/res/graphics/textures/",
// its group and its display name (both translated).
struct PreviewMaterial
{
    QString file;
    QString group;
    QString name;
};

// The window in which the user watches a built job before it runs: the 3D
// map of the cut stock beside the animated simulation, a time slider with one
// band per operation, playback at chosen speeds, material textures, preset
// view angles and the job's distance and time figures.
class PreviewDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PreviewDialog(QWidget* parent = nullptr);
    ~PreviewDialog() override;

    // The builder stays the caller's and must outlive the dialog.
    void SetJob(CutBuilder* builder, const Point2& start);
    void SetTexture(const QString& file);

    // The time slider's bands in ticks, one per operation that takes time;
    // (0, 1) when none does, nothing for an empty table.
    static QList<QPair<int, int>> BandsFor(const QList<OperationTimeSpan>& spans);
    // The 47 materials in menu order.
    static QList<PreviewMaterial> MaterialList();

    Ui::PreviewDialog* form() const { return ui; }
    SimulationWidget* simulation() const;
    Map3dWidget* map() const;
    // The texture menu as the Textures button shows it.
    QMenu* BuildTextureMenu(QWidget* parent) const;
    // One tick of the 50 ms playback timer.
    void PlaybackTick();

    // Shows a menu at a point and answers the chosen action; unset runs the
    // menu (tests answer instead).
    std::function<QAction*(QMenu& menu, const QPoint& at)> execMenu;
    // The keys held at the first show; unset asks the window system.
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;

    int lastBandIndex = -1;
    QElapsedTimer playClock;
    qint64 lastTickMs = 0;
    int maxTicks = 0;
    float speedFactor = 1.0f;
    bool firstShow = true;
    bool playing = false;
    QList<PreviewMaterial> materials;

public slots:
    void on_pbOk_clicked();
    void on_hsProgress_valueChanged(int value);
    void on_PreviewDialog_finished(int result);
    void on_pbPlay_clicked(bool checked);
    void on_hsPlaySpeed_valueChanged(int value);
    void on_cbShowTool_clicked(bool checked);
    void on_cbPaintColors_clicked(bool checked);
    void on_cbSyncViews_toggled(bool checked);
    void on_cbShowProjectShapes_stateChanged(int arg1);
    void on_cbShowPathsInSim_currentIndexChanged(int index);
    void on_cbSimQuality_currentIndexChanged(int index);
    void on_pbViews_clicked();
    void setRotation(float x, float z);
    void on_pbTextures_clicked();

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void RebuildBands();
    void FillInfoLine();
    QAction* RunMenu(QMenu& menu, const QPoint& at);

    Ui::PreviewDialog* ui = nullptr;
    int timerId = 0;
};
