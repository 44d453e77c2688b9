#include "machine/widgets/RunProbeWizard.h"

#include <QDebug>

// The probing wizard comes with the probe library; until then the probe
// buttons only say so in the debug log.
bool RunProbeWizard(Core_MachineControl* control, QWidget* parent)
{
    Q_UNUSED(control);
    Q_UNUSED(parent);
    qDebug() << "RunProbeWizard: the probing wizard is not available.";
    return false;
}
