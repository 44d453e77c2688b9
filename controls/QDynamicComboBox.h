#pragma once

#include <QComboBox>

// A combo box whose owner refills it just before its list opens: popupShown
// comes first, then the list opens on the items as they are then.
class QDynamicComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit QDynamicComboBox(QWidget* parent = nullptr);

    void showPopup() override;

signals:
    void popupShown();
};
