#pragma once

#include "nesting/FullNest.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

class FullNestJob;
class FullNestPreviewWidget;
class FullNestSession;

namespace Ui {
class FullNestProgressWidget;
}

// Page 3 of the nesting wizard: runs one job. The session is set up, prepared
// on a pool thread while the page stays responsive, then searched; snapshots
// arrive as queued calls and are shown at most every 100 ms. A retired session
// is deleted on a detached thread once its preparation task has ended.
class FullNestProgressWidget : public QWidget
{
    Q_OBJECT

public:
    // Shared between the page and one preparation task.
    struct PrepareState
    {
        std::atomic<bool> clustering { false };
        QString error;
    };

    explicit FullNestProgressWidget(QWidget* parent = nullptr);
    ~FullNestProgressWidget() override;

    void Start(const FullNestJob& job);
    void Stop();

    bool isPreparing() const { return m_preparing; }
    bool isRunning() const { return m_running; }
    // Apply ends the run without a stop message.
    void endRunForApply();
    FullNestSession& session() const { return *m_session; }
    const FullNest::EngineSnapshot& snapshot() const { return m_snapshot; }
    // 0 each sheet on its own page, 1 side by side, 2 in a grid.
    int outputMode() const;
    void setOutputMode(int mode);
    QString statusText() const;
    FullNestPreviewWidget* preview() const;
    const QList<double>& levels() const { return m_levels; }
    // The preparation task's future, for tests that wait for it.
    QFuture<bool> preparation() const { return m_watcher.future(); }

signals:
    void stateChanged();

public slots:
    void refreshPreview();

private slots:
    void onPrepared();
    void onTick();

private:
    void onSnapshot(const FullNest::EngineSnapshot& snapshot, quint64 serial);
    void updateLabels();
    void retireSession();
    void addLockedShapes(int container, const QPointF& offset);
    void showAllSheets(const FullNest::Layout& result);
    void addParts(const FullNest::Layout& result, const QList<QPointF>& sheetOffsets);

    std::unique_ptr<Ui::FullNestProgressWidget> ui;
    std::unique_ptr<FullNestSession> m_session;
    QFutureWatcher<bool> m_watcher;
    std::shared_ptr<PrepareState> m_state;
    FullNest::EngineSnapshot m_snapshot;
    QList<double> m_levels;
    QElapsedTimer m_elapsed;
    QTimer m_tick;
    bool m_layoutChanged = false;
    bool m_preparing = false;
    bool m_running = false;
    quint64 m_serial = 0; // the run a queued snapshot belongs to
};
