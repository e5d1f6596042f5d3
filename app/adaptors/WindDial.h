#pragma once

#include "app/adaptors/ViewAdaptor.h"
#include "displayviews/DialWindows.h"

#include <QString>

// The window of a wind dial, made from "qrc:/WindDial.qml", which draws the
// turned rose, the needle, the range arc, the boat, the mast and the speed.
// The speed, the mast and the arc are told with the next needle; the arc is
// repainted then by the QML function "updated_range".
class CWindDial : public CViewAdaptor_q, public IWindDialWindow {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(float value READ value NOTIFY valueChanged)
    Q_PROPERTY(float mast READ mast NOTIFY valueChanged)
    Q_PROPERTY(float axis READ axis NOTIFY axisChanged)
    Q_PROPERTY(float boat READ boat NOTIFY axisChanged)
    Q_PROPERTY(float range_min READ rangeMin NOTIFY valueChanged)
    Q_PROPERTY(float range_max READ rangeMax NOTIFY valueChanged)
    Q_PROPERTY(QString speed READ speed NOTIFY valueChanged)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged)

public:
    explicit CWindDial(QQuickItem* parent = nullptr);

    float value() const { return m_value; }
    float mast() const { return m_mast; }
    float axis() const { return m_axis; }
    float boat() const { return m_boat; }
    float rangeMin() const { return m_rangeMin; }
    float rangeMax() const { return m_rangeMax; }
    QString speed() const { return m_speed; }
    QString title() const { return m_title; }

    void SetCaption(const std::string& caption) override;
    void SetSpeedText(const std::string& speed) override;
    void SetMast(float degrees) override;
    void SetRangeArc(float from, float to) override;
    void SetNeedle(float degrees) override;
    void SetAxis(float axis, float boat) override;

signals:
    void valueChanged();
    void axisChanged();
    void titleChanged();

private:
    float m_value = 0.0f;
    float m_mast = 999.0f;
    float m_axis = 0.0f;
    float m_boat = 999.0f;
    float m_rangeMin = 0.0f;
    float m_rangeMax = 0.0f;
    QString m_speed;
    QString m_title;
};
