#pragma once

class QComboBox;

// Fills a combo with the ramp shapes "Linear" (1) to "Smooth" (5), "Fall"
// selected, each with the entry or the exit icon of its shape.
void FillFluteShapeCombo(QComboBox* combo, bool entry);
