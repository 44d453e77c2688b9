#pragma once

#include <QDoubleSpinBox>

// A double spin box that writes the locale's decimal point with thin-space
// digit groups and reads either "," or "." as the decimal point.
class SmartDoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit SmartDoubleSpinBox(QWidget* parent = nullptr);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    double valueFromText(const QString& text) const override;
    QString textFromValue(double value) const override;

private:
    QString stripAffixes(const QString& text) const;
};
