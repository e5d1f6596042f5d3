/*
 * Checks CRangeModel, which turns a value in a range into a position, such as a needle's angle.
 * RangeModelDocument builds the model from QML text, so that a test can also look between the
 * setting of the properties and completion. The model keeps the value as written and derives what
 * it reports by snapping it to the step, bounding it to the range and mapping it linearly to a
 * position.
 */
#include "app/RangeModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

namespace {

// A range model as a gauge's QML declares it, with the properties given.
// Not complete until completeCreate.
class RangeModelDocument {
public:
    explicit RangeModelDocument(const std::string& properties)
        : m_component(&m_engine)
    {
        m_component.setData(
            QByteArray::fromStdString("import com.veltrope.vt 1.0\nRangeModel { " + properties + " }\n"), QUrl());
    }

    // Begins the object: its properties are set, completion is still to come.
    CRangeModel* Begin()
    {
        // The caller owns an object from beginCreate, hence the unique_ptr. A failed creation
        // gives null, reported with the component's error text.
        m_model.reset(qobject_cast<CRangeModel*>(m_component.beginCreate(m_engine.rootContext())));
        EXPECT_NE(m_model, nullptr) << m_component.errorString().toStdString();
        return m_model.get();
    }
    void Complete() { m_component.completeCreate(); }

    CRangeModel* Create()
    {
        CRangeModel* model = Begin();
        Complete();
        return model;
    }

private:
    // The engine is declared first because the component is built on it; on destruction the model
    // goes first and the engine last.
    QQmlEngine m_engine;
    QQmlComponent m_component;
    std::unique_ptr<CRangeModel> m_model;
};

// The values 0..100 on the positions 0..270, as a dial's needle.
constexpr const char* kDial = "maximumValue: 100; positionAtMaximum: 270";

TEST(RangeModel, DefaultsToZeroInZeroTo99WithEveryPositionZero)
{
    RangeModelDocument document("");
    CRangeModel* model = document.Create();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->minimumValue(), 0);
    EXPECT_EQ(model->maximumValue(), 99);
    EXPECT_EQ(model->value(), 0);
    EXPECT_EQ(model->position(), 0);
    model->setValue(50);
    EXPECT_EQ(model->value(), 50);
    EXPECT_EQ(model->position(), 0) << "both position ends are 0";
}

TEST(RangeModel, MapsValuesOntoPositionsSnappedToStepsAndBounded)
{
    struct Case {
        bool inverted;
        double step;
        double written;
        double value;
        double position;
    };
    // One unit of value is 270 / 100 = 2.7 of position. 16 with step 10 snaps to 20 and gives 54,
    // or 270 - 54 = 216 inverted; inversion turns the position round but leaves the value. 104 and
    // -3 end at the bounds.
    const Case cases[] = {
        { false, 0, 50, 50, 135 },
        { true, 0, 50, 50, 135 },
        { true, 0, 0, 0, 270 },
        { true, 0, 100, 100, 0 },
        { false, 10, 14, 10, 27 },
        { false, 10, 15, 10, 27 }, // a tie goes down
        { false, 10, 16, 20, 54 },
        { false, 10, 104, 100, 270 },
        { false, 10, -3, 0, 0 },
        { true, 10, 16, 20, 216 },
    };
    for (const Case& c : cases) {
        RangeModelDocument document(kDial);
        CRangeModel* model = document.Create();
        ASSERT_NE(model, nullptr);
        model->setInverted(c.inverted);
        model->setStepSize(c.step);
        model->setValue(c.written);
        const std::string what
            = std::to_string(c.written) + (c.inverted ? " inverted" : "") + ", step " + std::to_string(c.step);
        EXPECT_DOUBLE_EQ(model->value(), c.value) << what;
        EXPECT_DOUBLE_EQ(model->position(), c.position) << what;
        // positionForValue gets the raw value and must snap and bound it itself; valueForPosition
        // goes back, such as from 216 inverted to 20.
        EXPECT_DOUBLE_EQ(model->positionForValue(c.written), c.position) << what;
        EXPECT_DOUBLE_EQ(model->valueForPosition(c.position), c.value) << what;
    }
}

TEST(RangeModel, KeepsAValueOutsideTheRangeAndRaisesTheMaximumToAHigherMinimum)
{
    RangeModelDocument document(kDial);
    CRangeModel* model = document.Create();
    ASSERT_NE(model, nullptr);
    // The model stores 150 and bounds it when read, so widening the range to 200 brings it back.
    model->setValue(150);
    EXPECT_EQ(model->value(), 100);
    model->setMaximumValue(200);
    EXPECT_EQ(model->value(), 150) << "the stored value, unchanged";

    // Back to 100 before the spy is attached, so that the one signal counted is the raise to 150
    // forced by the higher minimum.
    model->setMaximumValue(100);
    QSignalSpy maximumChanges(model, &CRangeModel::maximumChanged);
    model->setMinimumValue(150);
    EXPECT_EQ(model->minimumValue(), 150);
    EXPECT_EQ(model->maximumValue(), 150);
    EXPECT_EQ(model->value(), 150);
    ASSERT_EQ(maximumChanges.count(), 1);
    EXPECT_EQ(maximumChanges.first().first().toDouble(), 150);
}

TEST(RangeModel, SingleStepsGoByTheStepOrByATenthOfTheRange)
{
    RangeModelDocument document(kDial + std::string("; value: 50"));
    CRangeModel* model = document.Create();
    ASSERT_NE(model, nullptr);
    // With step 0 a single step is a tenth of the range 0..100, so 50 becomes 60; with step 5 it
    // then drops to 55.
    model->increaseSingleStep();
    EXPECT_EQ(model->value(), 60) << "step 0";
    model->setStepSize(5);
    model->decreaseSingleStep();
    EXPECT_EQ(model->value(), 55);
    model->toMaximum();
    EXPECT_EQ(model->position(), 270);
    model->toMinimum();
    EXPECT_EQ(model->position(), 0);
}

TEST(RangeModel, ChangesDuringCreationAreAnnouncedOnceAtCompletion)
{
    RangeModelDocument document(kDial + std::string("; value: 47; stepSize: 10; inverted: true"));
    CRangeModel* model = document.Begin();
    ASSERT_NE(model, nullptr);
    // The spies are attached after the properties are set and before completion, so the counts of
    // one show signals sent by completion itself. 47 snaps to 50, whose inverted position is 270 -
    // 135 = 135.
    QSignalSpy values(model, &CRangeModel::valueChanged);
    QSignalSpy positions(model, &CRangeModel::positionChanged);
    QSignalSpy maximums(model, &CRangeModel::maximumChanged);
    document.Complete();
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.first().first().toDouble(), 50);
    ASSERT_EQ(positions.count(), 1);
    EXPECT_EQ(positions.first().first().toDouble(), 135);
    ASSERT_EQ(maximums.count(), 1);
    EXPECT_EQ(maximums.first().first().toDouble(), 100);

    // 52 snaps to 50 as before, so nothing is announced; 56 snaps to 60 and changes both value and
    // position.
    model->setValue(52);
    EXPECT_EQ(values.count(), 1) << "still reads 50";
    model->setValue(56);
    EXPECT_EQ(values.count(), 2);
    EXPECT_EQ(positions.count(), 2);
}

// A reading of NaN pinned the needle to an end.
TEST(RangeModel, IgnoresNonFiniteWrites)
{
    const char* const properties[]
        = { "value", "position", "minimumValue", "maximumValue", "stepSize", "positionAtMinimum", "positionAtMaximum" };
    const double nonFinite[] = { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity() };
    for (const char* property : properties) {
        for (const double written : nonFinite) {
            RangeModelDocument document(kDial + std::string("; value: 50"));
            CRangeModel* model = document.Create();
            ASSERT_NE(model, nullptr);
            QSignalSpy values(model, &CRangeModel::valueChanged);
            QSignalSpy positions(model, &CRangeModel::positionChanged);
            model->setProperty(property, written);
            const std::string what = std::string(property) + " = " + std::to_string(written);
            EXPECT_EQ(model->value(), 50) << what;
            // Also covers positionAtMinimum, which is not read back itself: a change to it would
            // move the position of 50 away from 135.
            EXPECT_EQ(model->position(), 135) << what;
            EXPECT_EQ(model->minimumValue(), 0) << what;
            EXPECT_EQ(model->maximumValue(), 100) << what;
            EXPECT_EQ(model->stepSize(), 0) << what;
            EXPECT_EQ(model->positionAtMaximum(), 270) << what;
            EXPECT_EQ(values.count() + positions.count(), 0) << what;
        }
    }
}

} // namespace
