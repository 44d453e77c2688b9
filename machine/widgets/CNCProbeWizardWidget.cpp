/*
 * Runs the pages of the probing wizard in a fixed order over one working probe. goNext and
 * goPrevious move m_currentIndex, and showCurrentStep makes that page current, activates it and
 * fits the window. Pages answer through signals that set the state of the buttons, and doNext lets
 * a page move on without a click on Next. A page is activated before it is asked whether it is
 * skipped, so a skipped page can still set up data for later ones.
 */
#include "machine/widgets/CNCProbeWizardWidget.h"
#include "ui_CNCProbeWizardWidget.h"

#include "machine/widgets/CNCProbeWizardExecute.h"
#include "machine/widgets/CNCProbeWizardJog.h"
#include "machine/widgets/CNCProbeWizardSelectAxes.h"
#include "machine/widgets/CNCProbeWizardSelectProbe.h"

#include <QLayout>

CNCProbeWizardWidget::CNCProbeWizardWidget(ProbeLibrary* library, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::CNCProbeWizardWidget>())
    , m_library(library)
{
    ui->setupUi(this);
    // The pages share the address of m_probe, so the copy made by the first page is what the
    // others read; the list below fixes their order.
    m_selectProbe = new CNCProbeWizardSelectProbe(&m_probe, library, this);
    m_selectAxes = new CNCProbeWizardSelectAxes(&m_probe, this);
    m_jog = new CNCProbeWizardJog(&m_probe, this);
    m_execute = new CNCProbeWizardExecute(&m_probe, this);
    for (CNCProbeWizardStepBase* step : { static_cast<CNCProbeWizardStepBase*>(m_selectProbe),
             static_cast<CNCProbeWizardStepBase*>(m_selectAxes), static_cast<CNCProbeWizardStepBase*>(m_jog),
             static_cast<CNCProbeWizardStepBase*>(m_execute) })
        addStep(step);
    connect(ui->pbNext, &QPushButton::clicked, this, &CNCProbeWizardWidget::goNext);
    connect(ui->pbPrevious, &QPushButton::clicked, this, &CNCProbeWizardWidget::goPrevious);
    ui->pbNext->setText(tr("Next"));
    ui->pbPrevious->setText(tr("Previous"));
    for (CNCProbeWizardStepBase* step : std::as_const(m_steps))
        step->updateTexts();
    showCurrentStep();
    setMaximumHeight(minimumSizeHint().height());
    adjustSize();
}

CNCProbeWizardWidget::~CNCProbeWizardWidget() = default;

CNCProbeWizardStepBase* CNCProbeWizardWidget::currentStep() const
{
    // value gives null for an index outside the list.
    return m_steps.value(m_currentIndex);
}

QPushButton* CNCProbeWizardWidget::nextButton() const
{
    return ui->pbNext;
}

QPushButton* CNCProbeWizardWidget::previousButton() const
{
    return ui->pbPrevious;
}

void CNCProbeWizardWidget::addStep(CNCProbeWizardStepBase* step)
{
    // Connected before the first showCurrentStep, whose activate already sends such signals.
    connect(step, &CNCProbeWizardStepBase::requestNextEnabled, this,
        &CNCProbeWizardWidget::_onNextEnabledRequest);
    connect(step, &CNCProbeWizardStepBase::requestPrevEnabled, this,
        &CNCProbeWizardWidget::_onPrevEnabledRequest);
    connect(step, &CNCProbeWizardStepBase::showNext, this, &CNCProbeWizardWidget::_onShowNext);
    connect(step, &CNCProbeWizardStepBase::doNext, this, &CNCProbeWizardWidget::goNext);
    m_steps.append(step);
    ui->stackedSteps->addWidget(step);
}

void CNCProbeWizardWidget::showCurrentStep()
{
    CNCProbeWizardStepBase* current = currentStep();
    ui->stackedSteps->setCurrentWidget(current);
    current->activate();
    ui->pbPrevious->setVisible(m_currentIndex > 0);
    // With four pages, indexes 0 to 2 show Next and index 3 shows Finish.
    ui->pbNext->setText(m_currentIndex < m_steps.size() - 1 ? tr("Next") : tr("Finish"));
    // Pages that are not shown must not widen the stack.
    for (CNCProbeWizardStepBase* step : std::as_const(m_steps)) {
        QSizePolicy policy = step->sizePolicy();
        policy.setHorizontalPolicy(step == current ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        step->setSizePolicy(policy);
    }
    // A size hint of 400 gives a minimum of 420; the first page has none.
    current->setMinimumWidth(m_currentIndex >= 1 ? current->sizeHint().width() * 105 / 100 : 0);
    // The layouts keep the sizes of the page shown before until they run
    // again; fitting the window to those would cut the new page off.
    const auto refit = [](QWidget* widget) {
        if (QLayout* layout = widget->layout()) {
            layout->invalidate();
            layout->activate();
        }
        widget->adjustSize();
    };
    refit(this);
    // The outer window is fitted last, since its layout takes the new size of this widget into
    // account.
    if (QWidget* top = window(); top && top != this) refit(top);
}

void CNCProbeWizardWidget::goNext()
{
    const int last = int(m_steps.size()) - 1;
    if (m_currentIndex == last) {
        emit finished();
        return;
    }
    if (currentStep()->acceptNext()) {
        ++m_currentIndex;
        showCurrentStep();
    }
    // For a tool length probe the move from index 0 runs over the axes and jog pages to 3; for a Z
    // block it stops at 2.
    while (currentStep()->isSkipped()) {
        if (m_currentIndex == last) {
            emit finished();
            return;
        }
        ++m_currentIndex;
        showCurrentStep();
    }
}

void CNCProbeWizardWidget::goPrevious()
{
    if (m_currentIndex > 0) {
        currentStep()->acceptPrevious();
        --m_currentIndex;
        showCurrentStep();
    }
    // Index 0 ends the loop, whatever that page answers. With a tool length probe, one step back
    // from 3 leads to 0.
    while (m_currentIndex > 0 && currentStep()->isSkipped()) {
        --m_currentIndex;
        showCurrentStep();
    }
}

void CNCProbeWizardWidget::_onNextEnabledRequest(bool enabled)
{
    ui->pbNext->setEnabled(enabled);
}

void CNCProbeWizardWidget::_onPrevEnabledRequest(bool enabled)
{
    ui->pbPrevious->setEnabled(enabled);
}

void CNCProbeWizardWidget::_onShowNext(bool show)
{
    ui->pbNext->setVisible(show);
}
