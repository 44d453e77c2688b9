#pragma once

#include <QWidget>

class CNCProbeWizardWidget;

// One page of the probing wizard. The wizard asks a page before leaving it
// (acceptNext, acceptPrevious) and passes over pages that answer isSkipped;
// activate runs every time a page becomes current, even one that is then
// passed over. Pages ask the wizard for its buttons through the signals.
class CNCProbeWizardStepBase : public QWidget
{
    Q_OBJECT

public:
    explicit CNCProbeWizardStepBase(CNCProbeWizardWidget* wizard);

    virtual void updateTexts();
    virtual void activate();
    virtual bool acceptNext();
    virtual bool acceptPrevious();
    virtual bool isSkipped();

signals:
    void requestNextEnabled(bool enabled);
    void requestPrevEnabled(bool enabled);
    void showNext(bool show);
    void doNext();

protected:
    CNCProbeWizardWidget* wizard;
};
