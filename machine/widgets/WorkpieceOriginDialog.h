#pragma once

#include <QDialog>

#include <array>
#include <memory>

class QNumEntry;
class UserDeviceDef;
namespace Ui {
class WorkpieceOriginDialog;
}

// "Workpiece Origin": the work offset typed in directly, one field per axis
// in the control units, each limited to the device's travel on its side of
// the origin.
class WorkpieceOriginDialog : public QDialog
{
    Q_OBJECT

public:
    // The origin in millimetres; without a device every range is 0 to 0.
    WorkpieceOriginDialog(
        const std::array<float, 3>& origin, const UserDeviceDef* device, QWidget* parent = nullptr);
    ~WorkpieceOriginDialog() override;

    // The three values in millimetres, at full precision (the fields show two
    // or three decimals). A field the user left alone gives the origin it was
    // given, even where its range or rounding changed what it shows.
    std::array<float, 3> values() const;
    QNumEntry* entry(int axis) const;

private:
    float shownValue(int axis) const;

    std::unique_ptr<Ui::WorkpieceOriginDialog> ui;
    std::array<float, 3> m_origin {};
    std::array<float, 3> m_initial {};
};
