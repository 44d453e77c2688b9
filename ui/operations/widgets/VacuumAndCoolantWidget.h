#pragma once

#include <QWidget>

class QCheckBox;

// The two switches of the "Vacuum and Coolant" group of the operation form.
class VacuumAndCoolantWidget : public QWidget
{
    Q_OBJECT

public:
    explicit VacuumAndCoolantWidget(QWidget* parent = nullptr);

    QCheckBox* cbCoolant = nullptr;
    QCheckBox* cbVacuum = nullptr;
};
