/*
 * Holds one value and its position, stored as written, and derives what is read from them by
 * clamping and snapping. Writing either one recomputes the other by the linear map, while a change
 * of range or position ends keeps the value and recomputes the position. Setters take a reading
 * before they change anything and compare it with one taken afterwards, so value and position
 * signals follow what readers see, not what is stored.
 */
#include "app/RangeModel.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Equal within the relative precision of doubles; 0 equals only 0.
bool Same(double a, double b)
{
    return qFuzzyCompare(a, b);
}

// The whole number of steps from the start to the point, truncated toward
// zero.
double StepsTo(double from, double to, double step)
{
    // A point less than one step before the start gives 0, not -1; callers must still bound the
    // result.
    return std::trunc((to - from) / step);
}

} // namespace

CRangeModel::CRangeModel(QObject* parentObject)
    : QObject(parentObject)
{ }

double CRangeModel::EffectivePositionAtMinimum() const
{
    // Inversion only swaps the two ends, so the mapping below needs no case of its own for it.
    return m_inverted ? m_positionAtMaximum : m_positionAtMinimum;
}

double CRangeModel::EffectivePositionAtMaximum() const
{
    return m_inverted ? m_positionAtMinimum : m_positionAtMaximum;
}

double CRangeModel::EquivalentPosition(double ofValue) const
{
    const double pmin = EffectivePositionAtMinimum();
    const double valueRange = m_maximum - m_minimum;
    if (valueRange == 0.0)
        return pmin;
    // With values 0 to 100 on positions -90 to 90, value 25 gives 25 * 180 / 100 - 90 = -45.
    // Values outside the range are extended along the same line, not clamped.
    return (ofValue - m_minimum) * (EffectivePositionAtMaximum() - pmin) / valueRange + pmin;
}

double CRangeModel::EquivalentValue(double atPosition) const
{
    const double pmin = EffectivePositionAtMinimum();
    const double pmax = EffectivePositionAtMaximum();
    // Positions without extent cannot tell values apart and would divide by zero, so they give the
    // minimum.
    if (pmax - pmin == 0.0)
        return m_minimum;
    const double scale = (m_maximum - m_minimum) / (pmax - pmin);
    // Each half is measured from its own end, so that both ends map exactly.
    if (atPosition < (pmin + pmax) / 2)
        return (atPosition - pmin) * scale + m_minimum;
    return m_maximum - (pmax - atPosition) * scale;
}

double CRangeModel::PublicValue(double stored) const
{
    if (m_stepSize == 0.0)
        return std::clamp(stored, m_minimum, m_maximum);
    const double steps = StepsTo(m_minimum, stored, m_stepSize);
    if (steps < 0)
        return m_minimum;
    // The nearer of the two steps around the value wins, the lower on a tie. With range 0 to 10
    // and step 3, 4 lies between 3 and 6 and reads 3. The maximum counts as a last, shorter step:
    // 9.8 lies between 9 and 10 and reads 10.
    const double left = std::min(m_maximum, steps * m_stepSize + m_minimum);
    const double right = std::min(m_maximum, (steps + 1) * m_stepSize + m_minimum);
    return stored <= (left + right) / 2 ? left : right;
}

double CRangeModel::PublicPosition(double stored) const
{
    const double pmin = EffectivePositionAtMinimum();
    const double pmax = EffectivePositionAtMaximum();
    const double valueRange = m_maximum - m_minimum;
    // The value step scaled to positions. It is negative when the positions descend, which keeps
    // the step count positive inside the range: step 3 of 0 to 10 on positions 100 to 0 is -30,
    // and 50 lies between 70 and 40 and reads 40.
    const double step = valueRange == 0.0 ? 0.0 : m_stepSize * (pmax - pmin) / valueRange;
    if (step == 0.0)
        return std::clamp(stored, std::min(pmin, pmax), std::max(pmin, pmax));
    const double steps = StepsTo(pmin, stored, step);
    if (steps < 0)
        return pmin;
    // The far end is a lower bound when the positions descend.
    const auto limit = [pmin, pmax](double p) { return pmin < pmax ? std::min(p, pmax) : std::max(p, pmax); };
    const double left = limit(steps * step + pmin);
    const double right = limit((steps + 1) * step + pmin);
    return std::abs(left - stored) <= std::abs(right - stored) ? left : right;
}

double CRangeModel::value() const
{
    return PublicValue(m_value);
}

double CRangeModel::position() const
{
    return PublicPosition(m_position);
}

double CRangeModel::valueForPosition(double atPosition) const
{
    return PublicValue(EquivalentValue(atPosition));
}

double CRangeModel::positionForValue(double ofValue) const
{
    return PublicPosition(EquivalentPosition(ofValue));
}

void CRangeModel::ReportChanges(const Reading& before)
{
    const Reading after = Read();
    // A write that snaps to the same step is not announced: with step 3 from 0, going from 4 to
    // 4.2 reads 3 both times.
    const bool valueChanged = !Same(after.value, before.value);
    const bool positionChanged = !Same(after.position, before.position);
    if (!m_complete) {
        m_valueChangePending = m_valueChangePending || valueChanged;
        m_positionChangePending = m_positionChangePending || positionChanged;
        return;
    }
    if (valueChanged)
        emit this->valueChanged(after.value);
    if (positionChanged)
        emit this->positionChanged(after.position);
}

void CRangeModel::componentComplete()
{
    // Set first, so that a change made by a handler of the signals below is announced at once
    // instead of being noted.
    m_complete = true;
    emit minimumChanged(m_minimum);
    emit maximumChanged(m_maximum);
    // The flag is cleared before the signal goes out, so it is not announced twice.
    if (std::exchange(m_valueChangePending, false))
        emit valueChanged(value());
    if (std::exchange(m_positionChangePending, false))
        emit positionChanged(position());
}

void CRangeModel::setValue(double newValue)
{
    // Compared with the stored value, not the one read: in 0 to 99, a write of 150 reads 99, and a
    // later write of 99 still replaces the 150.
    if (!std::isfinite(newValue) || Same(newValue, m_value))
        return;
    const Reading before = Read();
    m_value = newValue;
    m_position = EquivalentPosition(newValue);
    ReportChanges(before);
}

void CRangeModel::setPosition(double newPosition)
{
    if (!std::isfinite(newPosition) || Same(newPosition, m_position))
        return;
    const Reading before = Read();
    m_position = newPosition;
    m_value = EquivalentValue(newPosition);
    ReportChanges(before);
}

void CRangeModel::SetRange(double minimum, double maximum)
{
    if (!std::isfinite(minimum) || !std::isfinite(maximum))
        return;
    const bool minimumChanges = !Same(minimum, m_minimum);
    const bool maximumChanges = !Same(maximum, m_maximum);
    if (!minimumChanges && !maximumChanges)
        return;
    const Reading before = Read();
    const double oldMaximum = m_maximum;
    m_minimum = minimum;
    m_maximum = std::max(minimum, maximum);
    // The stored value is left alone, even outside the new range; only its position moves. All
    // fields are set before the first signal, so handlers see the new range whole.
    m_position = EquivalentPosition(m_value);
    if (minimumChanges)
        emit minimumChanged(m_minimum);
    // Compared again because the maximum may have been raised to the minimum although the caller
    // passed the old one.
    if (!Same(m_maximum, oldMaximum))
        emit maximumChanged(m_maximum);
    ReportChanges(before);
}

void CRangeModel::setMinimumValue(double minimum)
{
    SetRange(minimum, m_maximum);
}

void CRangeModel::setMaximumValue(double maximum)
{
    // A maximum below the minimum pulls the minimum down with it: -5 on 0 to 99 gives -5 to -5.
    // SetRange alone would raise the maximum back to 0.
    SetRange(std::min(m_minimum, maximum), maximum);
}

void CRangeModel::setStepSize(double step)
{
    if (!std::isfinite(step))
        return;
    step = std::max(step, 0.0);
    if (Same(step, m_stepSize))
        return;
    const Reading before = Read();
    m_stepSize = step;
    emit stepSizeChanged(step);
    // Only the readings can change here: a stored 4 that read 3 with step 3 reads 4 again once the
    // step is 0.
    ReportChanges(before);
}

void CRangeModel::SetPositionRange(double atMinimum, double atMaximum)
{
    if (!std::isfinite(atMinimum) || !std::isfinite(atMaximum))
        return;
    const bool minimumEndChanges = !Same(atMinimum, m_positionAtMinimum);
    const bool maximumEndChanges = !Same(atMaximum, m_positionAtMaximum);
    if (!minimumEndChanges && !maximumEndChanges)
        return;
    const Reading before = Read();
    m_positionAtMinimum = atMinimum;
    m_positionAtMaximum = atMaximum;
    // The ends may come in either order; the value stays and its position is placed anew between
    // them.
    m_position = EquivalentPosition(m_value);
    if (minimumEndChanges)
        emit positionAtMinimumChanged(atMinimum);
    if (maximumEndChanges)
        emit positionAtMaximumChanged(atMaximum);
    ReportChanges(before);
}

void CRangeModel::setPositionAtMinimum(double atMinimum)
{
    SetPositionRange(atMinimum, m_positionAtMaximum);
}

void CRangeModel::setPositionAtMaximum(double atMaximum)
{
    SetPositionRange(m_positionAtMinimum, atMaximum);
}

void CRangeModel::setInverted(bool isInverted)
{
    if (isInverted == m_inverted)
        return;
    m_inverted = isInverted;
    emit invertedChanged(isInverted);
    // The position moves to the mirrored place: value 25 of 0 to 100 on positions 0 to 100 goes
    // from 25 to 75.
    setPosition(EquivalentPosition(m_value));
}

void CRangeModel::toMinimum()
{
    setValue(m_minimum);
}

void CRangeModel::toMaximum()
{
    setValue(m_maximum);
}

double CRangeModel::SingleStep() const
{
    // Without a step size the default range of 0 to 99 moves by 9.9.
    return qFuzzyIsNull(m_stepSize) ? (m_maximum - m_minimum) / 10 : m_stepSize;
}

void CRangeModel::increaseSingleStep()
{
    // Starts from the value read, not the stored one, so presses at the end do not pile up: at 99
    // of 0 to 99 each press stores 108.9, which reads 99, and one step back gives 89.1.
    setValue(value() + SingleStep());
}

void CRangeModel::decreaseSingleStep()
{
    setValue(value() - SingleStep());
}
