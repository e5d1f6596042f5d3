/*
 * Carries a speed dial's state from the program to QML: the ISpeedometerWindow setters write the
 * private fields, and the properties read them back through the getters. The speed and the limits
 * each have a signal of their own, while the title and the scale share settingsChanged.
 */
#pragma once

#include "app/adaptors/ViewAdaptor.h"
#include "displayviews/DialWindows.h"

#include <QString>

// The window of a speedometer, made from "qrc:/Speedometer.qml", which draws
// the scale, the needle, the caption and the arc of recent speeds; a new
// range repaints the arc through the QML function "updated_range".
class CSpeedometer : public CViewAdaptor_q, public ISpeedometerWindow {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(float value READ getValue NOTIFY valueChanged)
    Q_PROPERTY(float topSpeed READ getTopValue NOTIFY settingsChanged)
    Q_PROPERTY(float minValue READ getMinValue NOTIFY rangeChanged)
    Q_PROPERTY(float maxValue READ getMaxValue NOTIFY rangeChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY settingsChanged)
    Q_PROPERTY(double stepSize READ stepSize NOTIFY settingsChanged)
    Q_PROPERTY(double majorStepSize READ majorStepSize NOTIFY settingsChanged)

public:
    explicit CSpeedometer(QQuickItem* parent = nullptr);

    Q_INVOKABLE float getValue() const { return m_value; }
    // The property is a float, so the scale's top is narrowed here; both steps go out as double.
    Q_INVOKABLE float getTopValue() const { return static_cast<float>(m_scale.top); }
    Q_INVOKABLE float getMaxValue() const { return m_maximum; }
    Q_INVOKABLE float getMinValue() const { return m_minimum; }
    Q_INVOKABLE double stepSize() const { return m_scale.labelStep; }
    Q_INVOKABLE double majorStepSize() const { return m_scale.majorTickStep; }
    QString title() const { return m_title; }
    // SetCaption ends here too, so a caption and a title written by QML replace each other.
    void setTitle(const QString& title);

    void SetCaption(const std::string& caption) override;
    void SetScale(const SpeedometerScale& scale) override;
    void SetRange(float minimum, float maximum) override;
    void SetSpeed(float speed) override;

signals:
    void valueChanged();
    void settingsChanged();
    void rangeChanged();

private:
    // Starts at 0, so a first SetSpeed(0) changes nothing and emits nothing.
    float m_value = 0.0f;
    SpeedometerScale m_scale;
    // Both limits are 0, an empty range, until the first SetRange.
    float m_minimum = 0.0f;
    float m_maximum = 0.0f;
    QString m_title;
};
