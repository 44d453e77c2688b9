#pragma once

#include "nesting/LiveNestHandler.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <memory>

namespace Ui {
class PackwiseDialog;
}

// One page's search as the dialog drives it: the strip nester in the
// program, a scripted stand-in in tests. Run blocks on the worker thread and
// reports there; Stop may come from the GUI thread at any time.
class PackwiseSearch
{
public:
    virtual ~PackwiseSearch() = default;
    // The parts the search accepted (what a complete layout places).
    virtual int ItemCount() const = 0;
    virtual StripNestResult Run(StripNester::Progress progress, int seconds) = 0;
    virtual void Stop() = 0;
};

using PackwiseSearchMaker = std::function<std::unique_ptr<PackwiseSearch>(
    const Preferences& prefs, float stripHeight, const QList<Shape*>& parts, float rotationStep)>;

class PackwiseDialog;

// Where a page's reports land: the labels of the dialog, with the page's
// reference length and part counts.
struct LiveNestProgress
{
    PackwiseDialog* dialog = nullptr;
    float referenceLength = 0.0f;
    int page = 1;
    int placedBefore = 0;
    int total = 0;

    void updateLabels(const StripNestResult& report, int kind, int placedCount) const;
};

// "Pack Wise": runs the strip nester on one page at a time while the user
// watches. The first page waits for "Start Nesting" with the orientation and
// time choices; later pages start at once with the same choices. The search
// runs on a worker thread; its reports, previews and result come back as
// queued calls that end with the page.
class PackwiseDialog : public QDialog, public LiveNestHandler
{
    Q_OBJECT

public:
    explicit PackwiseDialog(QWidget* parent = nullptr);
    ~PackwiseDialog() override;

    StripNestResult PerformLiveNesting(const Preferences& prefs, const NestData& data,
        const QList<Shape*>& remaining, QList<Shape*>& sources, QList<Matrix2>& liveTransforms,
        const Point2& origin, float containerHeight, float containerWidth, int page, int placedBefore,
        int total) override;

    float rotationStep() const;
    void updateTimeProgress(qint64 token);
    static QString formatMinutes(int seconds);

    // Makes the search of a page; the strip nester unless a test sets another.
    PackwiseSearchMaker makeSearch;

signals:
    void startRequested();
    void nextPageRequested();
    void stopNestingRequested();
    void cancelRequested();

private:
    friend struct LiveNestProgress;
    struct PageRun;

    void startRun(PageRun& run, const Preferences& prefs, const QList<Shape*>& remaining, float stripHeight);

    std::unique_ptr<Ui::PackwiseDialog> ui;
    QElapsedTimer runTimer;
    int timeBudget = 0;
    QString statusText;
    bool started = false;
    // Where the page's sheet was measured, for the strip nester's tolerance.
    double sheetReach = 0;
};
