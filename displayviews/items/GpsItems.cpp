/*
 * Turns the own ship's readings into the captions and values of display items, and adds two
 * buttons. A text item receives a publication in OnUpdate, formats it and passes the result to
 * SetValue. Some constructors call OnUpdate with OwnShip() to show a reading at once, while others
 * set a caption and wait for the first publication. Several constructors already read units
 * through g_units, so it must be set before items are created. One button makes marks at the own
 * ship's position from a template; the other calls a handler shared by the whole program, set
 * through SetOverlayListHandler.
 */
#include "displayviews/items/GpsItems.h"

#include "core/serialization/SerializableStream.h"
#include "core/text/StringUtils.h"
#include "core/units/PositionFormat.h"
#include "core/units/Units.h"
#include "displayviews/DisplayWindow.h"
#include "instruments/ownship/OverlayGPSPosition.h"
#include "overlays/base/ObjectEditor.h"
#include "overlays/marks/IconCache.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/names/NameTemplates.h"
#include "shell/ActionSheetMenu.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

OverlayListHandler& OverlayList()
{
    // Being local to the function, the handler is constructed at the first call, so it can be set
    // from another file's static initialisation. It is empty until then.
    static OverlayListHandler handler;
    return handler;
}

std::string Bearing(float degreesTrue)
{
    std::string text;
    g_units->FormatBearing(degreesTrue, text);
    return text;
}

// "---" for an angle at or above 900, or not a number.
std::string BearingOrDashes(float degreesTrue)
{
    // NaN needs its own test because comparing it with 900 yields false, which would send it on to
    // the formatter.
    return std::isnan(degreesTrue) || degreesTrue >= 900.0f ? "---" : Bearing(degreesTrue);
}

std::string Speed(float knots)
{
    std::string text;
    g_units->FormatSpeed(knots, text);
    return text;
}

// "---" for a speed that is no reading.
std::string SpeedOrDashes(float knots, bool measured)
{
    return measured ? Speed(knots) : "---";
}

// Breaks a long text at its first blank from three eighths of its length
// on, when the window is less than 3.5 times as wide as it is high.
void BreakForWindow(std::string& text, const CDisplayView::IWindow* window)
{
    // Texts of up to 9 characters stay on one line. For 20 characters the search starts at index
    // 20 * 3 / 8 = 7, which keeps the first line from becoming very short.
    if (text.size() <= 9)
        return;
    const std::size_t blank = text.find(' ', text.size() * 3 / 8);
    if (blank == std::string::npos)
        return;
    // Without a window both sizes stay 0, the comparison below is false and the text is left
    // unbroken. A window 300 wide and 100 high gives 350 > 300, so the blank becomes a line break.
    double width = 0.0;
    double height = 0.0;
    if (window)
        window->GetSize(width, height);
    if (height * 3.5 > width)
        text[blank] = '\n';
}

// Returns null for a mode without a title; the caller then keeps the caption it has.
const char* AltitudeModeTitle(std::uint32_t mode)
{
    switch (mode) {
    case CDataAltitude::kOff:
        return "Alt (disabled)";
    case CDataAltitude::kBarometric:
        return "Alt (baro)";
    case CDataAltitude::kGPSSmoothed:
        return "Alt (GPS)";
    case CDataAltitude::kBlend:
        return "Alt (blend)";
    case CDataAltitude::kTerrain:
        return "Elevation";
    default:
        return nullptr;
    }
}

} // namespace

// Replaces the handler set before. An empty one makes a click on the overlays button do nothing.
void SetOverlayListHandler(OverlayListHandler handler)
{
    OverlayList() = std::move(handler);
}

namespace NDisplayGPS {

COG::COG(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow)
{
    SetCaption("Course", g_units->GetBearingSuffix());
}

void COG::OnUpdate(CDataGPSPosition& fix)
{
    SetValue(Bearing(fix.GetDirection()));
}

SOG::SOG(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow)
{
    OnUpdate(OwnShip());
}

void SOG::OnUpdate(CDataGPSPosition& fix)
{
    // Both a fix and a speed are required; otherwise the value is empty. The caption is set again
    // at each publication because the speed's source may change between them.
    const bool valid = fix.fixType != CDataGPSPosition::kNoFix && fix.HasSpeed();
    const bool averaged = valid && fix.source != CDataSpeedDirection::kGPSCourse;
    SetCaption(averaged ? "Avg Speed" : "Speed", SpeedUnitName());
    SetValue(valid ? Speed(fix.GetSpeed()) : std::string());
}

Position::Position(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow)
{
    SetCaption("Position", {});
    OnUpdate(OwnShip());
}

void Position::OnUpdate(CDataGPSPosition& fix)
{
    std::string text;
    // The position is tested first, so coordinates are not formatted when there is none. A
    // formatter that reports failure leads to the same text.
    if (!fix.HasPosition() || !g_units->positionFormat->Format(fix.latitude, fix.longitude, text)) {
        SetValue("Not Available");
        return;
    }
    BreakForWindow(text, Window());
    SetValue(text);
}

Status::Status(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow)
{
    OnUpdate(OwnShip());
}

void Status::OnUpdate(CDataGPSPosition& fix)
{
    SetCaption(fix.fixType != CDataGPSPosition::kNoFix ? "GPS Accuracy" : "Est Pos Accuracy", {});
    const float accuracy = fix.horizontalDilution;
    std::string text;
    // Zero, infinite and NaN accuracies leave the value empty. Others are shown as a distance or
    // as a plain figure, such as "HDOP 1.2", depending on dilutionInMetres.
    if (std::isfinite(accuracy) && accuracy != 0.0f) {
        if (fix.dilutionInMetres)
            g_units->FormatDistanceWithUnit(accuracy, text);
        else
            text = FormatString("HDOP %.1f", accuracy);
    }
    SetValue(text);
}

Altitude::Altitude(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow, true)
{
    SetCaption("Altitude", HeightUnitName());
}

void Altitude::OnUpdate(CDataGPSPosition& fix)
{
    std::string text;
    g_units->FormatHeight(static_cast<float>(fix.altitude), text);
    SetValue(text);
    const auto mode = static_cast<std::int32_t>(fix.mode);
    // The value changes with each publication, but the caption is touched only when the mode
    // differs from the last one seen.
    if (mode == m_captionMode)
        return;
    // Remembered before the title is looked up, so a mode without a title is also looked up just
    // once while it lasts.
    m_captionMode = mode;
    if (const char* title = AltitudeModeTitle(fix.mode))
        SetCaption(title, fix.mode == CDataAltitude::kOff ? "" : HeightUnitName());
}

void Altitude::addMenus(CActionSheetMenu& menu, VT_HWND window)
{
    if (HasAltitudeDialog())
        menu.AddFunc("Altitude Options", [window] { ShowAltitudeDialog(window); });
}

Time::Time(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow)
{
    SetCaption("Time", {});
    OnUpdate(OwnShip());
}

void Time::OnUpdate(CDataGPSPosition& fix)
{
    if (!fix.HasFixTime()) {
        SetValue({});
        return;
    }
    std::string text;
    CUnits::FormatClockTime(fix.fixTime, text);
    // A twelve-hour text ends in "am" or "pm", and its suffix moves to the caption to leave more
    // room for the digits: "3:45 PM" becomes the value "3:45" under "Time: PM". A text ending in a
    // digit is shown whole.
    if (text.size() > 3 && (text.back() == 'm' || text.back() == 'M')) {
        const std::string suffix = text.substr(text.size() - 2);
        text.resize(text.size() - 2);
        if (!text.empty() && text.back() == ' ')
            text.pop_back();
        SetCaption("Time: " + suffix, {});
    }
    SetValue(text);
}

TimeSeconds::TimeSeconds(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow)
{
    SetCaption("Time", {});
    OnUpdate(OwnShip());
}

void TimeSeconds::OnUpdate(CDataGPSPosition& fix)
{
    std::string text;
    if (fix.HasFixTime())
        CUnits::FormatClockTimeSeconds(fix.fixTime, text);
    SetValue(text);
}

CompassHeading::CompassHeading(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow)
{
    SetCaption("Compass", g_units->GetBearingSuffix());
}

void CompassHeading::OnUpdate(CDataSpeedDirection& motion)
{
    // Takes the damped heading from the motion publication, not from a position fix as the course
    // items do.
    SetValue(BearingOrDashes(motion.dampedHeading));
}

AvgCourse::AvgCourse(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow)
{
    SetCaption("Avg Course", g_units->GetBearingSuffix());
}

void AvgCourse::OnUpdate(CDataGPSPosition& fix)
{
    SetValue(BearingOrDashes(fix.averagedCourse));
}

AvgSpeed::AvgSpeed(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow)
{
    SetCaption("Avg Speed", SpeedUnitName());
}

void AvgSpeed::OnUpdate(CDataGPSPosition& fix)
{
    SetValue(SpeedOrDashes(fix.averagedSpeed, fix.averagedSpeedMeasured));
}

NumSatellites::NumSatellites(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CListeningText(settings, pageWindow)
{
    SetCaption("Sats Used/View/dBHz", {});
}

void NumSatellites::OnUpdate(CDataGPSSatelliteSignals& sky)
{
    constexpr std::size_t kStrongest = 5;
    std::vector<int> strengths;
    for (const CDataGPSSatelliteSignals::Satellite& satellite : sky.satellites) {
        // Entries with id 0 are left out, so they cannot lower the mean.
        if (satellite.id != 0)
            strengths.push_back(satellite.signalStrength);
    }
    // Limiting the count to the strengths present keeps the sort range inside the vector when
    // there are fewer than five.
    const std::size_t count = std::min(strengths.size(), kStrongest);
    std::partial_sort(strengths.begin(), strengths.begin() + count, strengths.end(), std::greater<>());
    int sum = 0;
    for (std::size_t k = 0; k < count; ++k)
        sum += strengths[k];
    // Integer mean of the strongest signals, with 0 for none to avoid a division by zero.
    // Strengths 40, 38, 35, 30, 22 and 10 give 165 / 5 = 33; the 10 is not counted.
    const int mean = count > 0 ? sum / static_cast<int>(count) : 0;
    SetValue(FormatString("%d/%d/%d", sky.satellitesInUse, sky.satellitesInView, mean));
}

DropMarkButton::CSettings::CSettings()
{
    templateMark.name = "Drop Mark #";
}

bool DropMarkButton::CSettings::Serialize(IOStream& stream)
{
    if (!CItemSettings::Serialize(stream))
        return false;
    // Cleared before writing, so a stored template never carries an active goto. The base settings
    // come first in the stream, for reading and writing alike.
    if (!stream.IsReading())
        templateMark.gotoActive = false;
    return templateMark.Serialize(stream);
}

CDisplayView::CItem* DropMarkButton::CSettings::CreateItem(CDisplayView::IWindow* pageWindow)
{
    return new DropMarkButton(*this, pageWindow);
}

DropMarkButton::DropMarkButton(CSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemButton(settings, pageWindow)
    , m_template(settings.templateMark)
{
    ShowTemplate();
}

std::string DropMarkButton::LabelOf(const std::string& templateName)
{
    // The label is the part before the "#", trimmed: "Drop Mark #" gives "Drop Mark". A name
    // without "#", or starting with it, is used whole so that the label does not end up empty.
    const std::size_t hash = templateName.find('#');
    return TrimmedCopy(hash != std::string::npos && hash > 0 ? templateName.substr(0, hash) : templateName);
}

void DropMarkButton::ShowTemplate()
{
    SetLabel(LabelOf(m_template.name));
    const CachedIcon& icon = m_template.GetIconPixmap();
    SetIcon(icon.pixmap.isNull() ? nullptr : &icon.pixmap);
}

void DropMarkButton::addEditMenus(CActionSheetMenu& menu, VT_HWND window)
{
    if (!CObjectEditor<COverlayMark>::IsInstalled())
        return;
    // The menu entry may be chosen after the button has gone, so it holds a watched pointer and
    // does nothing when that yields null.
    menu.AddFunc("Mark Settings", [self = WatchedPointer(this, Life()), window] {
        if (DropMarkButton* button = self.get())
            button->EditTemplate(window);
    });
}

void DropMarkButton::EditTemplate(VT_HWND window)
{
    m_template.EditMarkProperties(
        window,
        [self = WatchedPointer(this, Life())](int result) {
            DropMarkButton* button = self.get();
            // The editor reports back later, when the button may no longer exist. Only result 0
            // updates the label and icon and marks the page as modified.
            if (result != 0 || !button)
                return;
            button->ShowTemplate();
            button->MarkPageModified();
        },
        true);
}

void DropMarkButton::OnClick()
{
    const COverlayGPSPosition& ownShip = OwnShip();
    if (!ownShip.HasPosition())
        return;
    CMarkManager& manager = MarkManager();
    // The new mark takes its properties from the template and a name made unique among the
    // manager's marks. Its coordinates are set before it is handed over, so the manager never
    // holds it at the template's position.
    auto made = std::make_unique<COverlayMark>(m_template, MakeUniqueName(m_template.name, manager.GetMarks()));
    made->latitude = ownShip.latitude;
    made->longitude = ownShip.longitude;
    // Ownership passes to the manager and leaves `made` empty, so the notification goes through
    // the reference AppendMark returns.
    manager.AppendMark(std::move(made)).NotifyChanged(COverlayObject::kGeometryChanged);
}

} // namespace NDisplayGPS

OverlaysButton::OverlaysButton(CDisplayView::CItemSettings& settings, CDisplayView::IWindow* pageWindow)
    : CItemButton(settings, pageWindow)
{
    SetLabel("Overlays");
    SetIcon("qrc:/Overlays.png", 24);
}

void OverlaysButton::OnClick()
{
    // Calling an empty std::function would throw, hence the test.
    if (OverlayList())
        OverlayList()(GetItemHwnd());
}
