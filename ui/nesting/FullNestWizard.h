#pragma once

#include "nesting/FullNestJob.h"

#include <QList>
#include <QWidget>

#include <memory>

class FullNestOptionsWidget;
class FullNestPartsWidget;
class FullNestProgressWidget;
class QScrollArea;
class Shape;

namespace Ui {
class FullNestWizard;
}

// The nesting wizard's page stack: the mode page, the options, the parts table
// (Advanced mode only) and the run. Owns the job and drives the pages from one
// state to the next; the dialog around it holds the buttons.
class FullNestWizard : public QWidget
{
    Q_OBJECT

public:
    enum Page
    {
        ModePage = 0,
        OptionsPage = 1,
        PartsPage = 2,
        ProgressPage = 3
    };

    FullNestWizard(const QList<Shape*>& selection, bool mirrorX, bool mirrorY, QWidget* parent = nullptr);
    ~FullNestWizard() override;

    int page() const { return m_page; }
    bool isAdvanced() const { return m_advanced; }
    bool canGoNext() const;
    // The run can go on with another container now (Next reads "Next Container >").
    bool offersNextContainer() const;
    void goToPage(int page);
    void startNesting();
    void saveOptions();
    void updateStatus();

    FullNestJob& job() { return m_job; }
    FullNestOptionsWidget* optionsPage() const { return m_options; }
    FullNestPartsWidget* partsPage() const { return m_parts; }
    FullNestProgressWidget* progressPage() const { return m_progress; }
    QString statusText() const;

    QSize sizeHint() const override;

signals:
    void navigationChanged();
    void applyRequested();

public slots:
    void back();
    void next();
    void stop();

private:
    void chooseMode(bool simple, bool advanced);
    void readOptions();

    std::unique_ptr<Ui::FullNestWizard> ui;
    FullNestJob m_job;
    QScrollArea* m_scroll = nullptr;
    FullNestOptionsWidget* m_options = nullptr;
    FullNestPartsWidget* m_parts = nullptr;
    FullNestProgressWidget* m_progress = nullptr;
    int m_page = ModePage;
    bool m_advanced = false;
};
