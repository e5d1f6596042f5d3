#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

// Keeps a value inside a range, snapped to steps when the step size is not
// 0, and maps it linearly onto a range of positions (an angle, a pixel
// offset), reversed when inverted. QML type "RangeModel" of
// "com.veltrope.vt"; the gauges declare one.
//
// The value and the position written are stored as they are; `value` and
// `position` read them bounded to their ranges and snapped. A stored value
// outside the range therefore reads unchanged once the range widens to
// hold it. Non-finite writes are ignored. Changes made while QML creates
// the object are announced once, when it is complete.
class CRangeModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_NAMED_ELEMENT(RangeModel)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)
    Q_PROPERTY(double minimumValue READ minimumValue WRITE setMinimumValue NOTIFY minimumChanged)
    Q_PROPERTY(double maximumValue READ maximumValue WRITE setMaximumValue NOTIFY maximumChanged)
    Q_PROPERTY(double stepSize READ stepSize WRITE setStepSize NOTIFY stepSizeChanged)
    Q_PROPERTY(double position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(
        double positionAtMinimum READ positionAtMinimum WRITE setPositionAtMinimum NOTIFY positionAtMinimumChanged)
    Q_PROPERTY(
        double positionAtMaximum READ positionAtMaximum WRITE setPositionAtMaximum NOTIFY positionAtMaximumChanged)
    Q_PROPERTY(bool inverted READ inverted WRITE setInverted NOTIFY invertedChanged)

public:
    explicit CRangeModel(QObject* parentObject = nullptr);

    double value() const;
    double position() const;
    double minimumValue() const { return m_minimum; }
    double maximumValue() const { return m_maximum; }
    double stepSize() const { return m_stepSize; }
    double positionAtMinimum() const { return m_positionAtMinimum; }
    double positionAtMaximum() const { return m_positionAtMaximum; }
    bool inverted() const { return m_inverted; }

    // A minimum above the maximum raises the maximum to it.
    void SetRange(double minimum, double maximum);
    void SetPositionRange(double atMinimum, double atMaximum);

    void setMinimumValue(double minimum);
    void setMaximumValue(double maximum);
    // Negative sizes count as 0.
    void setStepSize(double step);
    void setPositionAtMinimum(double atMinimum);
    void setPositionAtMaximum(double atMaximum);
    void setInverted(bool isInverted);

    // The value and the position that value and position read for a
    // position and a value.
    Q_INVOKABLE double valueForPosition(double atPosition) const;
    Q_INVOKABLE double positionForValue(double ofValue) const;

    void classBegin() override { }
    void componentComplete() override;

public slots:
    void toMinimum();
    void toMaximum();
    void setValue(double newValue);
    void setPosition(double newPosition);
    // By the step size, or by a tenth of the range without one.
    void increaseSingleStep();
    void decreaseSingleStep();

signals:
    void valueChanged(double newValue);
    void positionChanged(double newPosition);
    void stepSizeChanged(double step);
    void invertedChanged(bool isInverted);
    void minimumChanged(double minimum);
    void maximumChanged(double maximum);
    void positionAtMinimumChanged(double atMinimum);
    void positionAtMaximumChanged(double atMaximum);

private:
    // What value and position read, before a change.
    struct Reading {
        double value;
        double position;
    };

    // The position ends in the direction of the values.
    double EffectivePositionAtMinimum() const;
    double EffectivePositionAtMaximum() const;
    double EquivalentPosition(double ofValue) const;
    double EquivalentValue(double atPosition) const;
    double PublicValue(double stored) const;
    double PublicPosition(double stored) const;
    // What the single steps add or take away.
    double SingleStep() const;

    Reading Read() const { return { value(), position() }; }
    // Announces what reads differently than before, or, before completion,
    // notes it for then.
    void ReportChanges(const Reading& before);

    double m_positionAtMinimum = 0.0;
    double m_positionAtMaximum = 0.0;
    double m_minimum = 0.0;
    double m_maximum = 99.0;
    double m_stepSize = 0.0;
    double m_position = 0.0;
    double m_value = 0.0;
    bool m_inverted = false;
    bool m_complete = false;
    bool m_positionChangePending = false;
    bool m_valueChangePending = false;
};
