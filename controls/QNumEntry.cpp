/*
 * Implements a number field that accepts typed text with units or percent and keeps its value in
 * the current unit mode. Setters clamp the number, store it in m_currentValue and write the
 * formatted text through writeText; user input goes the other way through valueAsEntered, which
 * parses, clamps and may rewrite the text. m_displayText remembers the text last written by the
 * code, which lets setUnits tell an untouched field from an edited one. Metric and inch limits,
 * steps and decimals are held side by side and chosen by m_unitMode.
 */
#include "controls/QNumEntry.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <cmath>

namespace {

QChar localeDecimal()
{
    return NumberSeparators::fromLocale().decimal;
}

// Same rule as the clamp of a setter: below the minimum gives the minimum,
// otherwise at most the maximum.
float clampBetween(float value, float min, float max)
{
    // Testing the minimum first gives a defined result even when min exceeds max, where std::clamp
    // has none: with min 10 and max 3, 5 gives 10 and 12 gives 3.
    if (value < min) return min;
    return std::min(value, max);
}

} // namespace

QNumEntry::QNumEntry(QWidget* parent)
    : QAbstractSpinBox(parent)
{
    setKeyboardTracking(false);
    connect(lineEdit(), &QLineEdit::textChanged, this, &QNumEntry::lineEdit_textChanged);
    connect(lineEdit(), &QLineEdit::editingFinished, this, &QNumEntry::lineEdit_updateValueAfterEdit);
    connect(lineEdit(), &QLineEdit::returnPressed, this, &QNumEntry::lineEdit_updateValueAfterEdit);
}

QNumEntry::~QNumEntry() = default;

NumberUnitFactors QNumEntry::factors() const
{
    NumberUnitFactors f;
    f.mm = factorMm;
    f.cm = factorCm;
    f.in = factorIn;
    f.ft = factorFt;
    // Which percent factor applies depends on the unit mode; value and stepBy set both to 1 for a
    // while when they want the percentage itself.
    f.percent = m_unitMode == UnitMillimetres ? percentUnitMm : percentUnitOther;
    return f;
}

float QNumEntry::clampToRange(float value) const
{
    // Every mode other than inches uses the metric limits.
    if (m_unitMode == UnitInches) return clampBetween(value, inchMin, inchMax);
    return clampBetween(value, metricMin, metricMax);
}

int QNumEntry::decimals() const
{
    return m_unitMode == UnitInches ? inchDecimals : metricDecimals;
}

QString QNumEntry::formatValue(float value) const
{
    QString text = formatGroupedNumber(value, decimals(), localeDecimal());
    if (!m_suffix.isEmpty()) text += m_suffix;
    return text;
}

void QNumEntry::writeText(const QString& text)
{
    m_updating = true;
    // Blocks this widget's signals, not the line edit's: lineEdit_textChanged still runs, but the
    // textChanged it emits reaches nobody. The former state is put back, so a caller that had
    // already blocked signals keeps them blocked.
    const bool wasBlocked = blockSignals(true);
    m_displayText = text;
    lineEdit()->setText(text);
    blockSignals(wasBlocked);
    m_updating = false;
}

void QNumEntry::setConversionFactors()
{
    // In the other modes the four length factors keep their last values.
    if (m_unitMode == UnitMillimetres || m_unitMode == UnitInches) {
        const NumberUnitFactors f = unitFactorsForMode(m_unitMode);
        factorMm = f.mm;
        factorCm = f.cm;
        factorIn = f.in;
        factorFt = f.ft;
    }
    percentUnitMm = 1.0;
    percentUnitOther = 1.0 / 25.4;
}

void QNumEntry::setDecimals(int decimals, int system)
{
    if (system == UnitMillimetres || system == UnitNone)
        metricDecimals = decimals;
    else if (system == UnitInches)
        inchDecimals = decimals;
}

void QNumEntry::setMinMax(float min, float max, float step, int decimals, int system)
{
    if (system == UnitMillimetres || system == UnitNone) {
        metricMin = min;
        metricMax = max;
        metricStep = step;
        metricDecimals = decimals;
    } else if (system == UnitInches) {
        inchMin = min;
        inchMax = max;
        inchStep = step;
        inchDecimals = decimals;
    } else {
        // An unknown system leaves limits and width untouched.
        return;
    }
    if (!deferMinimumWidth) updateMinimumWidth(system);
    m_updating = false;
}

void QNumEntry::setMaximum(float value)
{
    // Both ranges are kept in step, so a later change of units finds a matching limit: 254 set in
    // millimetres gives an inch maximum of 10.
    if (m_unitMode == UnitMillimetres) {
        metricMax = value;
        inchMax = value / 25.4f;
    } else {
        metricMax = value * 25.4f;
        inchMax = value;
    }
    if (!deferMinimumWidth) updateMinimumWidth(m_unitMode);
}

void QNumEntry::setMinimum(float value)
{
    if (m_unitMode == UnitMillimetres) {
        metricMin = value;
        inchMin = value / 25.4f;
    } else {
        metricMin = value * 25.4f;
        inchMin = value;
    }
    if (!deferMinimumWidth) updateMinimumWidth(m_unitMode);
}

void QNumEntry::setSuffix(const QString& suffix)
{
    m_suffix = suffix;
    // Formats the held value again with the new suffix; text typed but not yet read is replaced.
    setDisplayValue(m_currentValue);
    if (!deferMinimumWidth) updateMinimumWidth(m_unitMode);
}

void QNumEntry::setDisplayValue(float value)
{
    // A NaN would pass the clamp and reach whatever reads the field.
    if (std::isnan(value)) return;
    const float clamped = clampToRange(value);
    // The clamped value is stored unrounded; only the text is cut to the shown decimals.
    m_currentValue = clamped;
    m_hasValue = true;
    writeText(formatValue(clamped));
}

void QNumEntry::showPercent(float percent)
{
    const float shown = std::min(percent, 100.0f);
    m_currentValue = shown;
    m_hasValue = true;
    // The percent sign in the text is the only mark of a percentage: value, stepBy and setUnits
    // all look for it there.
    writeText(formatGroupedNumber(shown, 1, localeDecimal()) + QLatin1Char('%'));
}

void QNumEntry::setValue(float value, int mode)
{
    if (std::isnan(value)) return;
    // Here mode is the unit of the incoming value, not of the field: 50.8 given in millimetres to
    // an inch field becomes 2. When either side is UnitNone, the number is taken as it is.
    if (mode != m_unitMode && mode != UnitNone && m_unitMode != UnitNone) {
        if (mode == UnitMillimetres) {
            value /= 25.4f;
        } else if (mode == UnitInches) {
            value *= 25.4f;
        } else if (mode == UnitPercent && value >= 0.0f) {
            showPercent(value);
            return;
        }
    }
    setDisplayValue(value);
}

void QNumEntry::setUnits(int mode, std::optional<QString> suffix)
{
    // The width follows the new mode even in a deferred batch.
    updateMinimumWidth(mode);
    float value = m_currentValue;
    if (mode != m_unitMode) {
        if (mode != UnitNone && m_unitMode != UnitNone) {
            // A field the user has not touched converts the value it holds:
            // its text is rounded to the shown decimals, and reading that
            // back would keep the rounding (9.511 mm shown as 0.3744 in
            // would come back as 9.510 mm).
            const QString text = lineEdit()->text();
            // Must happen before m_unitMode changes, because the text is parsed in the old units.
            // The argument false leaves the text alone, as setDisplayValue writes it below.
            if (!m_hasValue || text != m_displayText || text.contains(QLatin1Char('%')))
                value = valueAsEntered(false);
            if (m_unitMode == UnitMillimetres)
                value /= 25.4f;
            else
                value *= 25.4f;
        }
        m_unitMode = mode;
        // Reads m_unitMode, so it has to follow the assignment.
        setConversionFactors();
    }
    if (suffix) m_suffix = *suffix;
    setDisplayValue(value);
}

void QNumEntry::setUnitsOfChildren(const QList<QWidget*>& widgets, int mode, const QString& suffix)
{
    for (QWidget* widget : widgets) {
        // Matches the exact class; a subclass with its own meta-object is passed over.
        if (!widget || widget->metaObject() != &QNumEntry::staticMetaObject) continue;
        auto* entry = static_cast<QNumEntry*>(widget);
        if (suffix.isEmpty())
            entry->setUnits(mode);
        else
            entry->setUnits(mode, suffix);
    }
}

void QNumEntry::setUnitsInTree(QObject* parent, int mode, const QString& suffix)
{
    if (!parent) return;
    for (QObject* child : parent->children()) {
        // Layouts and other plain objects are skipped without losing anything, since widgets
        // placed in a layout are children of the parent widget.
        if (!child->isWidgetType()) continue;
        if (child->metaObject() == &QNumEntry::staticMetaObject)
            setUnitsOfChildren({ static_cast<QWidget*>(child) }, mode, suffix);
        else
            setUnitsInTree(child, mode, suffix);
    }
}

bool QNumEntry::parseText(const QString& text, float& value) const
{
    return parseNumberText(text, m_unitMode, factors(), &value);
}

void QNumEntry::normalizeUnitTokens(QString& text) const
{
    ::normalizeUnitTokens(text, m_unitMode);
}

// Reads the line edit into m_currentValue and returns it, in the field's own units. Even with
// rewriteText false it updates m_currentValue and m_hasValue. Text that does not parse stays as
// typed and the previous value is returned, but m_hasValue remains false, so setUnits will read
// the text again.
float QNumEntry::valueAsEntered(bool rewriteText)
{
    m_hasValue = false;
    const QString entered = lineEdit()->text();
    float parsed = 0.0f;
    if (!parseText(entered, parsed)) return m_currentValue;
    m_currentValue = parsed;
    m_hasValue = true;

    const bool isPercent = entered.contains(QLatin1Char('%'));
    // A percentage result is not held to the field's limits here.
    const float e = isPercent ? parsed : clampToRange(parsed);
    if (rewriteText) {
        const QString normal = formatValue(e);
        if (normal != entered) {
            if (!isPercent || rewritePercentAsValue) {
                // Recorded before the write, so the rewritten text counts as the code's own and
                // not as a user edit.
                m_displayText = normal;
                lineEdit()->setText(normal);
            } else {
                QString number = entered;
                number.remove(QLatin1Char('%'));
                bool ok = false;
                // What remains without the sign must read as one plain number. If it does not, the
                // typed text stays and m_hasValue becomes false.
                const float percent = toCNumberText(number.trimmed(), localeDecimal()).toFloat(&ok);
                m_hasValue = ok;
                if (ok && std::isfinite(percent)) {
                    m_currentValue = percent;
                    const QString shown
                        = formatGroupedNumber(std::clamp(percent, 0.0f, 100.0f), 1, localeDecimal())
                        + QLatin1Char('%');
                    m_displayText = shown;
                    lineEdit()->setText(shown);
                }
            }
        }
    }
    // Whichever branch ran, the field ends up holding e. With a maximum of 100, a typed 250 was
    // stored above as 250 and becomes 100 here.
    if (std::fabs(m_currentValue - e) > 1e-7f) m_currentValue = e;
    return m_currentValue;
}

float QNumEntry::value(int mode, bool rewriteText)
{
    if (mode == UnitPercent) {
        // A negative result tells the caller that the field holds no percentage, since real ones
        // are clamped to 0 to 100 below.
        if (!lineEdit()->text().contains(QLatin1Char('%'))) return -1.0f;
        const double savedMm = percentUnitMm;
        const double savedOther = percentUnitOther;
        // Both factors are 1 just for this read, so the 1/25.4 used outside millimetres does not
        // scale the percentage. They are restored before returning.
        percentUnitMm = 1.0;
        percentUnitOther = 1.0;
        const float result = valueAsEntered(rewriteText);
        percentUnitMm = savedMm;
        percentUnitOther = savedOther;
        return std::clamp(result, 0.0f, 100.0f);
    }
    const float v = valueAsEntered(rewriteText);
    // No conversion when the units agree or either side has none; otherwise a millimetre field
    // holding 50.8 answers 2 for inches.
    if (m_unitMode == UnitNone || m_unitMode == mode || mode == UnitNone) return v;
    if (m_unitMode == UnitMillimetres) return v / 25.4f;
    if (m_unitMode == UnitInches) return v * 25.4f;
    return v;
}

// Makes room for the longer of the two limits with its suffix. The mode is a parameter because
// setUnits calls this before it changes m_unitMode.
void QNumEntry::updateMinimumWidth(int mode)
{
    QString minText;
    QString maxText;
    if (mode == UnitMillimetres || mode == UnitNone) {
        minText = groupDigits(QString::number(metricMin, 'f', metricDecimals), QLatin1Char('.'));
        maxText = groupDigits(QString::number(metricMax, 'f', metricDecimals), QLatin1Char('.'));
    } else if (mode == UnitInches) {
        minText = groupDigits(QString::number(inchMin, 'f', inchDecimals), QLatin1Char('.'));
        maxText = groupDigits(QString::number(inchMax, 'f', inchDecimals), QLatin1Char('.'));
    }
    minText += m_suffix;
    maxText += m_suffix;
    const QFontMetrics metrics(lineEdit()->font());
    const int w = std::max(metrics.horizontalAdvance(minText), metrics.horizontalAdvance(maxText)) + 4;
    QStyleOptionSpinBox option;
    initStyleOption(&option);
    const QSize contents(w, lineEdit()->sizeHint().height());
    // The style adds the frame and step buttons around the text width.
    setMinimumWidth(style()->sizeFromContents(QStyle::CT_SpinBox, &option, contents, this).width());
}

void QNumEntry::fixup(QString& input) const
{
    float parsed = 0.0f;
    // Text that does not parse is handed back unchanged.
    if (!parseText(input, parsed)) return;
    input = formatValue(clampToRange(parsed));
}

QValidator::State QNumEntry::validate(QString& input, int& pos) const
{
    float parsed = 0.0f;
    // Never Invalid, which would make the line edit refuse the keystroke; half-typed text
    // therefore stays possible.
    return parseText(input, parsed) ? QValidator::Acceptable : QValidator::Intermediate;
}

void QNumEntry::stepBy(int steps)
{
    // Steps from the text, not from m_currentValue, so a number typed but not yet confirmed
    // counts.
    const QString text = lineEdit()->text();
    float parsed = 0.0f;
    if ((m_unitMode == UnitMillimetres || m_unitMode == UnitInches) && text.contains(QLatin1Char('%'))) {
        const double savedMm = percentUnitMm;
        const double savedOther = percentUnitOther;
        percentUnitMm = 1.0;
        percentUnitOther = 1.0;
        const bool ok = parseText(text, parsed);
        percentUnitMm = savedMm;
        percentUnitOther = savedOther;
        if (!ok) return;
        // The unit mode is millimetres or inches here and so differs from UnitPercent, which is
        // what leads setValue to showPercent. One step is one percentage point.
        setValue(std::clamp(parsed + steps, 0.0f, 100.0f), UnitPercent);
    } else {
        if (!parseText(text, parsed)) return;
        const float step = m_unitMode == UnitInches ? inchStep : metricStep;
        // With a step of 0.5, two steps down from 10 give 9.
        setDisplayValue(clampToRange(steps * step + parsed));
    }
    // writeText blocks signals, so this is how listeners learn of the step. Text that did not
    // parse returned earlier without it.
    emit editingFinished();
}

QAbstractSpinBox::StepEnabled QNumEntry::stepEnabled() const
{
    float parsed = 0.0f;
    // No stepping from text that does not parse, in line with stepBy.
    if (!parseText(lineEdit()->text(), parsed)) return StepNone;
    const float min = m_unitMode == UnitInches ? inchMin : metricMin;
    const float max = m_unitMode == UnitInches ? inchMax : metricMax;
    StepEnabled enabled = StepNone;
    if (parsed > min) enabled |= StepDownEnabled;
    if (parsed < max) enabled |= StepUpEnabled;
    return enabled;
}

void QNumEntry::lineEdit_textChanged(const QString& text)
{
    emit textChanged(text);
}

void QNumEntry::lineEdit_updateValueAfterEdit()
{
    // Comes before the signal, so receivers find the clamped value and the rewritten text.
    valueAsEntered(true);
    emit editingFinished();
}

bool QNumEntry::event(QEvent* event)
{
    if (event->type() == QEvent::KeyPress && backtabTarget) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Backtab) {
            backtabTarget->setFocus(Qt::TabFocusReason);
            // Returning true uses up the key, so the normal backward tab order does not move the
            // focus again.
            return true;
        }
    }
    // Never let the line edit claim a key: application shortcuts fire while typing here.
    if (event->type() == QEvent::ShortcutOverride) return false;
    return QAbstractSpinBox::event(event);
}
