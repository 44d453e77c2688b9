/*
 * Emits popupShown before the base class opens the list, so directly connected slots refill it in
 * time.
 */
#include "controls/QDynamicComboBox.h"

QDynamicComboBox::QDynamicComboBox(QWidget* parent)
    : QComboBox(parent)
{
}

void QDynamicComboBox::showPopup()
{
    emit popupShown();
    QComboBox::showPopup();
}
