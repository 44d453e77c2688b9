/*
 * Leads the user through choosing a mode, setting options, picking parts and running the nest,
 * with one shared m_job that the steps fill and the progress page runs. m_page holds the current
 * step; goToPage and startNesting change it together with the stacked widget. The route depends on
 * the mode, as the parts page appears in advanced mode alone. Listeners learn through
 * navigationChanged that canGoNext may answer differently, and applyRequested follows a successful
 * ApplyResult.
 */
#include "ui/nesting/FullNestWizard.h"

#include "ui_FullNestWizard.h"

#include "app/Preferences.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "nesting/FullNestSession.h"
#include "ui/nesting/FullNestOptionsWidget.h"
#include "ui/nesting/FullNestPartsWidget.h"
#include "ui/nesting/FullNestPreviewWidget.h"
#include "ui/nesting/FullNestProgressWidget.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

FullNestWizard::FullNestWizard(const QList<Shape*>& selection, bool mirrorX, bool mirrorY, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::FullNestWizard>())
{
    ui->setupUi(this);
    m_job.SetShapes(selection);
    m_job.flipX = mirrorX;
    m_job.flipY = mirrorY;
    if (theApp.preferences) m_job.options.LoadFromPrefs(*theApp.preferences);
    m_job.RefreshGeometry();

    m_options = new FullNestOptionsWidget;
    m_options->setOptions(m_job.options);
    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("scrOptions"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setWidget(m_options);
    m_parts = new FullNestPartsWidget;
    m_progress = new FullNestProgressWidget;
    m_progress->setOutputMode(m_job.options.output);
    for (FullNestPreviewWidget* preview : { m_parts->preview(), m_progress->preview() })
        preview->setMirror(mirrorX, mirrorY);
    // The page constants are used as stack indices, so the order of these calls must match them.
    // Adding the pages also gives them an owner, as they were created without a parent.
    ui->stkPages->addWidget(m_scroll);
    ui->stkPages->addWidget(m_parts);
    ui->stkPages->addWidget(m_progress);

    connect(ui->pbSimple, &QPushButton::clicked, this, [this] { chooseMode(true, false); });
    connect(ui->pbIntermediate, &QPushButton::clicked, this, [this] { chooseMode(false, false); });
    connect(ui->pbAdvanced, &QPushButton::clicked, this, [this] { chooseMode(false, true); });
    connect(m_parts, &FullNestPartsWidget::changed, this, [this] {
        updateStatus();
        emit navigationChanged();
    });
    connect(m_progress, &FullNestProgressWidget::stateChanged, this, &FullNestWizard::navigationChanged);

    m_page = ModePage;
    ui->stkPages->setCurrentIndex(ModePage);
    updateStatus();
    emit navigationChanged();
}

FullNestWizard::~FullNestWizard() = default;

QString FullNestWizard::statusText() const
{
    // isHidden() reflects an explicit hide, so the text can be read even while the wizard itself
    // is not on screen.
    return ui->lblStatus->isHidden() ? QString() : ui->lblStatus->text();
}

void FullNestWizard::chooseMode(bool simple, bool advanced)
{
    m_job.simpleMode = simple;
    m_advanced = advanced;
    m_options->setSimpleMode(simple);
    m_job.PickLargestAsContainer();
    goToPage(OptionsPage);
}

void FullNestWizard::readOptions()
{
    // The output mode is chosen on the progress page, so the job's value has to survive the copy
    // from the options page.
    const int output = m_job.options.output;
    m_job.options = m_options->options();
    m_job.options.output = output;
}

bool FullNestWizard::offersNextContainer() const
{
    return m_progress->isRunning() && m_progress->session().CanAdvance();
}

bool FullNestWizard::canGoNext() const
{
    switch (m_page) {
    case OptionsPage:
        // Advanced mode may go on with an invalid job, because the parts page comes next and
        // validates it there.
        return m_advanced || m_job.Validate(nullptr);
    case PartsPage:
        return m_job.Validate(nullptr);
    case ProgressPage:
        // In a run that can advance, the next step moves on to another container and the session
        // decides; otherwise it applies the result, which needs something placed.
        if (offersNextContainer()) return m_progress->session().HasPlacements();
        return m_progress->snapshot().placed > 0;
    default:
        return false;
    }
}

void FullNestWizard::next()
{
    if (!canGoNext()) return;
    switch (m_page) {
    case OptionsPage:
        readOptions();
        if (m_advanced)
            goToPage(PartsPage);
        else
            startNesting();
        return;
    case PartsPage:
        startNesting();
        return;
    case ProgressPage: {
        if (offersNextContainer()) {
            m_progress->session().AdvanceContainer();
            emit navigationChanged();
            return;
        }
        m_progress->endRunForApply();
        QString error, warning;
        if (!m_progress->session().ApplyResult(&error, &warning, m_progress->outputMode())) {
            ShowCritical(tr("FullNest"), error);
            emit navigationChanged();
            return;
        }
        if (!warning.isEmpty()) ShowWarning(tr("FullNest"), warning);
        emit applyRequested();
        return;
    }
    default:
        return;
    }
}

void FullNestWizard::startNesting()
{
    readOptions();
    m_job.options.output = m_progress->outputMode();
    if (theApp.preferences) m_job.options.SaveToPrefs(*theApp.preferences);
    m_page = ProgressPage;
    ui->stkPages->setCurrentIndex(ProgressPage);
    updateStatus();
    emit navigationChanged();
    // Start comes last: its stateChanged is passed on as navigationChanged, and by then canGoNext
    // must answer for the progress page.
    m_progress->Start(m_job);
}

void FullNestWizard::back()
{
    switch (m_page) {
    case OptionsPage:
        readOptions();
        goToPage(ModePage);
        break;
    case PartsPage:
        goToPage(OptionsPage);
        break;
    case ProgressPage:
        m_progress->Stop();
        goToPage(m_advanced ? PartsPage : OptionsPage);
        break;
    default:
        break;
    }
}

void FullNestWizard::stop()
{
    m_progress->Stop();
}

void FullNestWizard::goToPage(int page)
{
    m_page = page;
    if (page == PartsPage) m_parts->setJob(&m_job);
    ui->stkPages->setCurrentIndex(page);
    updateStatus();
    emit navigationChanged();
}

void FullNestWizard::saveOptions()
{
    m_progress->Stop();
    if (m_page != ProgressPage) readOptions();
    m_job.options.output = m_progress->outputMode();
    if (theApp.preferences) m_job.options.SaveToPrefs(*theApp.preferences);
}

void FullNestWizard::updateStatus()
{
    QString text;
    bool valid = true;
    // In advanced mode problems are left to the parts page, so the options page stays silent about
    // them.
    if (m_page == PartsPage || (m_page == OptionsPage && !m_advanced)) {
        QString message;
        valid = m_job.Validate(&message);
        if (!valid) {
            text = message;
        } else if (const int n = m_job.CountLockedOutside(); n > 0) {
            text = tr("%n locked shape(s) are outside every container and will be ignored.", nullptr, n);
        }
    }
    // Needs a valid job, so an error message stands alone; otherwise both notes can appear, one
    // per line.
    if (m_page == PartsPage && valid) {
        if (const int n = m_job.CountUnfittableCopies(); n > 0) {
            if (!text.isEmpty()) text += QLatin1Char('\n');
            text += tr("%n part(s) are larger than every container and won't be placed.", nullptr, n);
        }
    }
    ui->lblStatus->setText(text);
    ui->lblStatus->setVisible(!text.isEmpty());
}

// A scroll area's own hint can be smaller than its contents, so the shortfall is added. Options of
// 400 by 600 with a frame of 1 and a bar of 16 need 418 by 602; against a stack hint of 350 by 500
// the wizard grows by 68 by 102.
QSize FullNestWizard::sizeHint() const
{
    QSize hint = QWidget::sizeHint();
    const int frame = m_scroll->frameWidth();
    const int bar = m_scroll->verticalScrollBar()->sizeHint().width();
    const QSize need = m_options->sizeHint() + QSize(2 * frame + bar, 2 * frame) - ui->stkPages->sizeHint();
    return hint + QSize(std::max(0, need.width()), std::max(0, need.height()));
}
