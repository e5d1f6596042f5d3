/*
 * Follows the one active overlay tool through its life: activation, moves, replacement and end.
 * Activate takes ownership of a Tool, and the static calls of COverlayTool then act on whichever
 * tool is active, or do nothing without one. Each Tool writes its moves and its end into a log
 * owned by the test, so the final comparison checks the order of events as well as their number.
 */
#include "overlays/base/OverlayTool.h"
#include "overlays/base/OverlayObject.h"
#include "tests/overlays/base/BareOverlayView.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using View = ostrel::test::BareOverlayView;

class Object final : public COverlayObject {
public:
    Object()
        : COverlayObject(kMark, kStandaloneMark)
    { }
    void Project(ScreenShape&, const CChartGeoref&) override { }
    void Draw(QPainter&, IOverlayView&, ScreenShape&) override { }
};

// Logs its moves and its end; asks for the active tool while it ends.
class Tool final : public COverlayTool {
public:
    Tool(const IOverlayView& view, COverlayObject* object, std::vector<std::string>& log)
        : COverlayTool(view)
        , m_object(object)
        , m_log(log)
    { }
    // Asks from within the destructor whether this tool still counts as active. The active pointer
    // has to be cleared before the tool is destroyed, or other code could reach a half-destroyed
    // tool.
    ~Tool() override { m_log.push_back(Active() == this ? "ended while active" : "ended"); }
    COverlayObject* EditedObject() const override { return m_object; }
    void Place(QPainter&, const ScreenShape&) override { }
    void Drag(double, double) override { }

private:
    void OnScreenMoved() override
    {
        // The cast cuts off the fraction, so 12.5 is logged as 12.
        m_log.push_back("moved to " + std::to_string(static_cast<int>(ScreenPosition().x)) + ","
            + std::to_string(static_cast<int>(ScreenPosition().y)));
    }

    // Not owned, and null for a tool that edits no object.
    COverlayObject* m_object;
    // A reference to the test's vector, which has to outlive the tool because the destructor still
    // writes to it.
    std::vector<std::string>& m_log;
};

TEST(OverlayTool, OneToolIsActiveAndBelongsToOneView)
{
    View first;
    View second;
    Object mark;
    std::vector<std::string> log;
    EXPECT_EQ(COverlayTool::GetActiveObject(), nullptr);
    EXPECT_FALSE(COverlayTool::IsActiveInView(first));
    COverlayTool::MoveScreenPosition(1, 1); // no tool: nothing

    COverlayTool::Activate(std::make_unique<Tool>(first, &mark, log));
    EXPECT_EQ(COverlayTool::GetActiveObject(), &mark);
    EXPECT_TRUE(COverlayTool::IsActiveInView(first));
    EXPECT_FALSE(COverlayTool::IsActiveInView(second));
    COverlayTool::MoveScreenPosition(10, -4);
    // Moves add up: 10 + 2.5 = 12.5 and -4 + 1 = -3, logged as "12,-3".
    COverlayTool::MoveScreenPosition(2.5, 1);
    // The tool belongs to this view, so it stays.
    COverlayTool::EndIfOtherView(first);
    EXPECT_NE(COverlayTool::Active(), nullptr);

    // Replacing the tool ends the first one, which gives the first "ended". The new tool edits
    // nothing, so the active object is null although a tool is active.
    COverlayTool::Activate(std::make_unique<Tool>(first, nullptr, log));
    EXPECT_EQ(COverlayTool::GetActiveObject(), nullptr);
    COverlayTool::EndIfOtherView(second);
    EXPECT_EQ(COverlayTool::Active(), nullptr);
    // The tool was already ended by the call for the second view, so this adds nothing to the log.
    COverlayTool::EndActiveTool();
    EXPECT_EQ(log, (std::vector<std::string> { "moved to 10,-4", "moved to 12,-3", "ended", "ended" }))
        << "a tool is no longer active while it ends";
}

} // namespace
