#pragma once

#include "controls/NumberText.h"

#include <QAbstractSpinBox>
#include <QPointer>

#include <optional>

// The number field of the interface. The user types a plain number, a number
// with a unit word (mm, cm, in, ft, ', ", %) or an expression mixing them
// (1/2in, 2ft+6in); the field evaluates it when editing finishes, clamps it to
// the range of the current unit system and rewrites it in fixed notation.
// One field keeps a metric and an inch range, so an owner configures it once
// and afterwards only switches the display unit (NumberUnitMode).
class QNumEntry : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit QNumEntry(QWidget* parent = nullptr);
    ~QNumEntry() override;

    // When false a text holding "%" keeps its percent form when rewritten
    // (the tool-relative fields of the operation pages).
    bool rewritePercentAsValue = true;
    float metricMin = 0.0f;
    float metricMax = 10000000.0f;
    float metricStep = 1.0f;
    int metricDecimals = 2;
    float inchMin = 0.0f;
    float inchMax = 1000000.0f;
    float inchStep = 0.0625f;
    int inchDecimals = 4;
    // While set, range and suffix changes leave the minimum width alone;
    // owners call updateMinimumWidth once after a batch.
    bool deferMinimumWidth = false;
    // Value of 1 mm, 1 cm, 1 in and 1 ft in display units.
    double factorMm = 1.0;
    double factorCm = 10.0;
    double factorIn = 25.4;
    double factorFt = 304.8;
    // Value of 1 % in display units, in mm mode and in every other mode.
    double percentUnitMm = 1.0;
    double percentUnitOther = 1.0 / 25.4;
    // Takes the focus on Shift+Tab whatever the tab chain says.
    QPointer<QWidget> backtabTarget;

    // Owners and panels read and select the typed text directly.
    using QAbstractSpinBox::lineEdit;

    int unitMode() const { return m_unitMode; }
    float currentValue() const { return m_currentValue; }
    bool hasValue() const { return m_hasValue; }
    bool isUpdating() const { return m_updating; }
    QString displayText() const { return m_displayText; }
    QString suffix() const { return m_suffix; }

    void setConversionFactors();
    void setDecimals(int decimals, int system);
    int decimals() const;
    void setMinMax(float min, float max, float step, int decimals, int system);
    void setMaximum(float value);
    void setMinimum(float value);
    void setSuffix(const QString& suffix);
    void setDisplayValue(float value);
    // A value in another unit mode is converted; a percentage (mode 2) is shown as one.
    void setValue(float value, int mode);
    void setUnits(int mode, std::optional<QString> suffix = std::nullopt);
    // Only widgets that are exactly number fields, not subclasses; an empty suffix is not applied.
    static void setUnitsOfChildren(const QList<QWidget*>& widgets, int mode, const QString& suffix);
    static void setUnitsInTree(QObject* parent, int mode, const QString& suffix);

    bool parseText(const QString& text, float& value) const;
    // The value in display units; rewriting puts the text into normal form.
    float valueAsEntered(bool rewriteText);
    // The value in a unit mode; mode 2 gives the percentage, or -1 without "%".
    float value(int mode, bool rewriteText);
    void updateMinimumWidth(int mode);
    void normalizeUnitTokens(QString& text) const;

    void fixup(QString& input) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void stepBy(int steps) override;
    StepEnabled stepEnabled() const override;

signals:
    void textChanged(const QString& text);

public slots:
    void lineEdit_textChanged(const QString& text);
    void lineEdit_updateValueAfterEdit();

protected:
    bool event(QEvent* event) override;

private:
    NumberUnitFactors factors() const;
    float clampToRange(float value) const;
    QString formatValue(float value) const;
    void writeText(const QString& text);
    void showPercent(float percent);

    float m_currentValue = 0.0f;
    QString m_displayText;
    bool m_hasValue = false;
    bool m_updating = false;
    int m_unitMode = UnitMillimetres;
    QString m_suffix;
};
