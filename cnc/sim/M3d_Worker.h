#pragma once

#include "cnc/sim/Map3dRenderer.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

// One rendering thread of the 3D map. It sleeps on its start condition until
// the renderer hands it a frame, renders its bands of eight rows (worker i of
// n takes bands i, i + n, ...), reports done and sleeps again; a frame with a
// worker count of 0 ends it.
class M3d_Worker : public QThread
{
public:
    explicit M3d_Worker(const Map3dRenderer* renderer);

    // Under the mutex: hand over a frame and wake the worker.
    void Start(const Map3dRenderer::Frame& frame);
    void WaitDone();
    // Wakes the worker with a count of 0 and waits for its thread to end.
    void Stop();

    // Under the mutex: the last frame handed over is finished; the worker
    // is not rendering.
    bool IsDone();
    bool IsIdle();

    // Workers whose loop is running, over the whole process.
    static int Running() { return s_running.load(); }

    // Shading of a hit with an inward unit normal.
    static QRgb ShadeNormal(
        const Map3dRenderer::Frame& f, const Point3& normal, int column, int row, int tag);

protected:
    void run() override;

private:
    void RenderRows();
    QRgb ShadeCell(int column, int row) const;

    const Map3dRenderer* m_renderer;
    QMutex m_mutex;
    QWaitCondition m_startCondition;
    QWaitCondition m_doneCondition;
    bool m_startRequest = false;
    bool m_done = true;
    bool m_idle = true;
    Map3dRenderer::Frame m_frame;

    static std::atomic<int> s_running;
};
