/*
 * Stores a wind dial's readings for QML. The caption, the axis and the needle signal their change
 * at once; the other setters only store, so they belong before SetNeedle.
 */
#include "app/adaptors/WindDial.h"

#include <QMetaObject>

CWindDial::CWindDial(QQuickItem* parent)
    : CViewAdaptor_q(parent)
{ }

void CWindDial::SetCaption(const std::string& caption)
{
    m_title = QString::fromStdString(caption);
    emit titleChanged();
}

void CWindDial::SetSpeedText(const std::string& speed)
{
    m_speed = QString::fromStdString(speed);
}

void CWindDial::SetMast(float degrees)
{
    m_mast = degrees;
}

void CWindDial::SetRangeArc(float from, float to)
{
    m_rangeMin = from;
    m_rangeMax = to;
}

void CWindDial::SetNeedle(float degrees)
{
    m_value = degrees;
    emit valueChanged();
    // An empty or reversed range skips the repaint: 350 to 370 calls the function, 350 to 10 does
    // not.
    if (m_rangeMax > m_rangeMin)
        QMetaObject::invokeMethod(this, "updated_range", Qt::DirectConnection);
}

void CWindDial::SetAxis(float axis, float boat)
{
    m_axis = axis;
    m_boat = boat;
    emit axisChanged();
}
