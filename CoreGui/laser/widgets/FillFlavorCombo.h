#pragma once

class QComboBox;

// Appends the selectable G-code flavours to the box and selects wantedId; an id
// that is not selectable gets an "(unknown)" entry of its own.
void FillFlavorCombo(QComboBox* box, int wantedId);
