#pragma once

#include <QDialog>
#include <QMap>
#include <QString>
#include <QVariant>

#include <memory>

class Protocol;

namespace Ui {
class CalibrateAxis;
}

// Corrects the step values of the controller's axes: for the chosen axis the
// user enters the distance the machine was told to move and the distance it
// really moved, and the corrected value is queued; Write hands every queued
// value to the protocol's firmware settings writer at once. Without a
// protocol the dialog rejects itself.
class CalibrateAxis : public QDialog
{
    Q_OBJECT

public:
    CalibrateAxis(const QMap<int, QVariant>& values, const QMap<QString, quint16>& axisMap,
        const QMap<QString, QString>& axisLabels, Protocol* protocol, QWidget* parent = nullptr);
    ~CalibrateAxis() override;

    void SelectAxis(const QString& axis);
    void Recalculate();
    void RefreshDisplay();

    QString selectedAxis() const { return selected; }
    const QMap<QString, double>& newValues() const { return updated; }

    // Kept for the program's run only: the axis the dialog reopens on and
    // the requested distance last entered for each axis.
    static QString lastAxis;
    static QMap<QString, double> requestedDistances;

private slots:
    void on_cbAxis_currentIndexChanged(int index);
    void on_dsReqDist_valueChanged(double value);
    void on_dsActDist_valueChanged(double value);
    void on_pbWrite_clicked();
    void on_pbCancel_clicked();

private:
    std::unique_ptr<Ui::CalibrateAxis> ui;
    double currentValue = 0.0;
    QMap<QString, double> currents;
    QMap<QString, double> updated;
    QMap<QString, double> measured;
    QString selected;
    Protocol* protocol = nullptr;
    QMap<int, QVariant> values;
    QMap<QString, quint16> axisMap;
    QMap<QString, QString> axisLabels;
};
