/*
 * Keeps the newest caption, scale, range and speed, and raises the signal of the properties that
 * read them; a title or speed equal to the stored one raises nothing.
 */
#include "app/adaptors/Speedometer.h"

#include <QMetaObject>

CSpeedometer::CSpeedometer(QQuickItem* parent)
    : CViewAdaptor_q(parent)
{ }

void CSpeedometer::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit settingsChanged();
}

void CSpeedometer::SetCaption(const std::string& caption)
{
    setTitle(QString::fromStdString(caption));
}

void CSpeedometer::SetScale(const SpeedometerScale& scale)
{
    m_scale = scale;
    emit settingsChanged();
}

void CSpeedometer::SetRange(float minimum, float maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    emit rangeChanged();
    // Both limits are stored by now, and the direct connection runs the QML function before
    // SetRange returns.
    QMetaObject::invokeMethod(this, "updated_range", Qt::DirectConnection);
}

void CSpeedometer::SetSpeed(float speed)
{
    if (speed == m_value)
        return;
    m_value = speed;
    emit valueChanged();
}
