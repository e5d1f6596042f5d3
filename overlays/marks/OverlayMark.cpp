/*
 * Implements a mark from creation to storage: it takes its looks from a template, is projected to
 * one point, and is drawn there as an icon or a text label. Drawing and the computed box both go
 * through GetIconPixmap and the same label measurements, so they agree. The icon pointer is cached
 * per mark and has to be dropped whenever the icon name or colour changes. One routine both reads
 * and writes the record, with the direction set by the stream.
 */
#include "overlays/marks/OverlayMark.h"

#include "charts/drawing/DrawingHelpers.h"
#include "charts/quickchart/ChartGeoref.h"
#include "core/geo/GlobePosition.h"
#include "core/geo/LocalFrame.h"
#include "core/geo/NoValue.h"
#include "core/geometry/Bounds.h"
#include "core/serialization/SerializableChunk.h"
#include "core/sync/SyncableDestroyed.h"
#include "core/text/DateText.h"
#include "core/units/Units.h"
#include "overlays/base/ObjectEditor.h"
#include "overlays/base/OverlayTool.h"
#include "overlays/base/ScreenShape.h"
#include "overlays/marks/IconCache.h"
#include "overlays/marks/MarkManager.h"
#include "overlays/marks/MarkSettings.h"
#include "overlays/names/NameTemplates.h"
#include "platform/Clock.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Gives a lone mark an extent of 0.002 degrees, about 220 m from south to north, where the bare
// position would have none.
constexpr double kBoundsMargin = 0.001; // degrees
constexpr int kLabelPointSize = 12;
constexpr double kLabelPadding = 5.0;
constexpr double kLabelCornerRadius = 14.0;
// A label colour whose red, green and blue add up to less has white text.
constexpr int kDarkLabelSum = 360;

// Alarm ids of marks lie apart from those of AIS targets (MMSI) and DSC
// calls (minus the MMSI).
constexpr std::int32_t kFirstAlertId = 1'000'000'000;

std::int32_t NextAlertId()
{
    static std::int32_t next = kFirstAlertId;
    const std::int32_t id = next;
    // Starts again before the signed value can overflow: 2147483647 is followed by 1000000000, so
    // ids stay in the range kept for marks.
    next = next == std::numeric_limits<std::int32_t>::max() ? kFirstAlertId : next + 1;
    return id;
}

// The text of a label icon: the name for "Name", the comment for "Notes".
const std::string* LabelText(const COverlayMark& mark)
{
    if (mark.iconName == "Name")
        return &mark.name;
    if (mark.iconName == "Notes")
        return &mark.comment;
    // Null means a picture icon, while an empty string means a label with nothing to show; callers
    // test for both.
    return nullptr;
}

const QFont& LabelFont()
{
    // Built once, so the size follows the device pixel ratio at the first call.
    static const QFont font(QStringLiteral("Arial"), static_cast<int>(kLabelPointSize * DevicePixelRatio()));
    return font;
}

// The box of a label centred on the point.
QRectF LabelBox(const PlanePoint& point, const QString& label)
{
    const double ratio = DevicePixelRatio();
    const QRectF textBox = QFontMetricsF(LabelFont()).boundingRect(label);
    QRectF box(0.0, 0.0, textBox.width() + 2 * kLabelPadding * ratio, textBox.height() + 2 * kLabelPadding * ratio);
    // Short texts get a square box: at ratio 1 a text 4 wide and 14 high is padded to 14 by 24,
    // then widened to 24 by 24.
    if (box.height() > box.width())
        box.setWidth(box.height());
    box.moveCenter(QPointF(point.x, point.y));
    return box;
}

void DrawLabel(QPainter& painter, const PlanePoint& point, const std::string& text, const QColor& colour)
{
    const double ratio = DevicePixelRatio();
    const QString label = QString::fromStdString(text);
    painter.setFont(LabelFont());
    const QRectF box = LabelBox(point, label);
    painter.setPen(Qt::NoPen);
    SetPainterBrushColor(painter, colour);
    // Half the height is the limit, which gives round ends: a box 24 high at ratio 1 takes radius
    // 12, not 14.
    const double radius = std::min(kLabelCornerRadius * ratio, box.height() / 2);
    painter.drawRoundedRect(box, radius, radius);
    // Pure red adds up to 255 and gets white text; yellow adds up to 510 and gets black.
    const bool dark = colour.red() + colour.green() + colour.blue() < kDarkLabelSum;
    painter.setPen(dark ? Qt::white : Qt::black);
    painter.drawText(box, Qt::AlignCenter, label);
}

} // namespace

// The delegated constructor sets the flag word and the alert id first. If the manager offers no
// template, the member defaults stand.
COverlayMark::COverlayMark()
    : COverlayMark(NoTemplate {})
{
    if (const COverlayMark* source = MarkManager().NewMarkTemplate())
        CopyTemplate(*source);
}

COverlayMark::COverlayMark(const COverlayMark& source, std::string newName)
    : COverlayObject(kMark, source.FlagWord())
    , m_alertId(NextAlertId())
{
    // CopyTemplate leaves out name and category, so both are set here, the category from the
    // source's pattern.
    CopyTemplate(source);
    name = std::move(newName);
    category = ExpandCategoryTemplate(source.category);
}

COverlayMark::COverlayMark(NoTemplate)
    : COverlayObject(kMark, kStandaloneMark)
    , m_alertId(NextAlertId())
{ }

COverlayMark::~COverlayMark()
{
    // Comes before Clear so that subscribers still find the contents; kDeleted goes out after the
    // mark has been emptied.
    SyncableDestroyed::Publish(*this);
    Clear();
    NotifyChanged(kDeleted);
}

void COverlayMark::CopyTemplate(const COverlayMark& source)
{
    iconName = source.iconName;
    colour = source.colour;
    link = source.link;
    anchorRadius = source.anchorRadius;
    proximityRadius = source.proximityRadius;
    locked = source.locked;
    doNotSync = source.doNotSync;
    // The cached pointer belongs to the former icon name and colour.
    DropIconPixmap();
}

void COverlayMark::Project(ScreenShape& shape, const CChartGeoref& georef)
{
    shape.Clear();
    double pixel[2];
    // A position that does not map to the chart leaves the shape without points, and Draw then
    // returns at once.
    if (georef.LatLongToPixel(latitude, longitude, pixel)) {
        shape.worldPoints.push_back({ pixel[0], pixel[1] });
        shape.kind = ScreenShape::kPoints;
        shape.pointLimit = 1;
        shape.iconBox = DrawnBox();
    }
    shape.ComputeBounds();
}

PlaneRect COverlayMark::DrawnBox()
{
    const CachedIcon& icon = GetIconPixmap();
    if (icon.label) {
        const std::string* text = LabelText(*this);
        if (!text || text->empty())
            return { 0.0, 0.0, 0.0, 0.0 };
        // Measured around the origin, so the edges are already offsets from the mark's point.
        const QRectF box = LabelBox({ 0.0, 0.0 }, QString::fromStdString(*text));
        return { box.left(), box.top(), box.right(), box.bottom() };
    }
    if (icon.pixmap.isNull())
        return { 0.0, 0.0, 0.0, 0.0 };
    double width = 0.0;
    double height = 0.0;
    GetPixmapLogicalSize(icon.pixmap, width, height);
    // The hotspot is the pixel that lies on the position: a 32 by 32 icon with hotspot (16, 32)
    // gives the box from (-16, -32) to (16, 0), all above the point.
    return { -icon.hotspot.x, -icon.hotspot.y, width - icon.hotspot.x, height - icon.hotspot.y };
}

void COverlayMark::Draw(QPainter& painter, IOverlayView&, ScreenShape& shape)
{
    if (shape.screenPoints.empty())
        return;
    const PlanePoint point = shape.screenPoints.front();
    // The icon may have changed since the shape was projected.
    shape.iconBox = DrawnBox();
    const CachedIcon& icon = GetIconPixmap();
    if (icon.label) {
        const std::string* text = LabelText(*this);
        if (text && !text->empty())
            DrawLabel(painter, point, *text, colour);
        // A label ends here even when its text is empty; no picture takes its place.
        return;
    }
    if (!icon.pixmap.isNull())
        DrawPixmapAt(painter, static_cast<float>(point.x - icon.hotspot.x),
            static_cast<float>(point.y - icon.hotspot.y), icon.pixmap);
}

bool COverlayMark::IsVisible() const
{
    return route ? route->visible : visible;
}

bool COverlayMark::OffersMenuAt(IOverlayView&, const OverlayPointer&)
{
    return true;
}

void COverlayMark::EditMarkProperties(VT_HWND where, const std::function<void(int)>& done, bool isTemplate)
{
    CObjectEditor<COverlayMark>::Open(*this, where, done, isTemplate);
}

const CachedIcon& COverlayMark::GetIconPixmap()
{
    // The pointer leads into the shared icon cache and is used only while the cache generation is
    // the one it was fetched under. After that the lookup runs again.
    if (m_icon && m_iconGeneration == IconCacheGeneration())
        return *m_icon;
    const CMarkSettings& settings = MarkSettings();
    const CachedIcon* icon = &GetCachedIconPixmap(iconName, colour);
    if (icon->IsMissing())
        icon = &GetCachedIconPixmap(IsWaypoint() ? settings.defaultWaypointIcon : settings.defaultMarkIcon, colour);
    // This last result is kept even if it is missing too, so callers still test the pixmap for
    // null.
    if (icon->IsMissing())
        icon = &GetCachedIconPixmap("Flag", colour);
    m_icon = icon;
    m_iconGeneration = IconCacheGeneration();
    return *m_icon;
}

void COverlayMark::SetIcon(const std::string& icon, const QColor& newColour)
{
    iconName = icon;
    colour = newColour;
    // Dropped before the change is published, so a listener that redraws at once gets the new
    // icon.
    DropIconPixmap();
    Touch();
    NotifyChanged(kAttributesChanged);
}

void COverlayMark::Clear()
{
    // The tool is ended first, while the mark it edits still has its name and position.
    if (COverlayTool::GetActiveObject() == this)
        COverlayTool::EndActiveTool();
    name.clear();
    comment.clear();
    category.clear();
    link.clear();
    latitude = kNoCoordinate;
    longitude = kNoCoordinate;
    // A zero proximity radius is what disarms the alarm; the anchor radius keeps its value.
    proximityRadius = 0.0f;
}

bool COverlayMark::GrowBounds(CBounds& bounds) const
{
    bounds.Include(latitude - kBoundsMargin, longitude - kBoundsMargin);
    bounds.Include(latitude + kBoundsMargin, longitude + kBoundsMargin);
    return true;
}

std::string COverlayMark::GetDescription(const CLocalFrame& frame) const
{
    if (!frame.IsSet())
        return FormatDate(created);
    double distance = 0.0;
    double bearing = 0.0;
    frame.DistanceAndBearing(latitude, longitude, distance, bearing);
    std::string distanceText;
    std::string bearingText;
    g_units->FormatDistanceWithUnit(static_cast<float>(distance), distanceText);
    g_units->FormatBearingWithSuffix(static_cast<float>(bearing), bearingText);
    return FormatDate(created) + " " + distanceText + " " + bearingText;
}

bool COverlayMark::Serialize(IOStream& stream)
{
    // While a route is read, its waypoints have no owner yet and would pass for standalone marks
    // here, so the route calls SerializeRecord itself.
    return SerializeRecord(stream, !IsWaypoint());
}

// The order of the transfers is the file format, shared by reading and writing; a field moved or
// inserted here makes existing records unreadable.
bool COverlayMark::SerializeRecord(IOStream& stream, bool withSync)
{
    Chunk chunk(stream);
    // Goes through a copy so that a record read does not simply replace the object's own creation
    // time.
    double recordCreated = created;
    if (!chunk.TransferString(name) || !chunk.Transfer(latitude) || !chunk.Transfer(longitude)
        || !chunk.Transfer(recordCreated) || !chunk.TransferString(link) || !chunk.TransferString(comment)
        || !chunk.TransferFlag(gotoActive) || !chunk.TransferFlag(locked) || !chunk.TransferString(iconName)
        || !chunk.TransferColor(colour) || !chunk.Transfer(anchorRadius) || !chunk.Transfer(proximityRadius))
        return false;
    if (withSync && !SerializeSyncIn(chunk))
        return false;
    if (!chunk.TransferString(category))
        return false;
    if (stream.IsReading()) {
        // The earlier time wins: an object made at 2000 that reads 1500 becomes 1500, while a
        // stored 0 counts as unknown and leaves 2000.
        if (recordCreated != 0.0 && recordCreated < created)
            created = recordCreated;
        DropIconPixmap();
        // Read whole, but no place: the record is left out. A tombstone
        // keeps no position (Clear).
        return deleted || IsStoredPosition(latitude, longitude);
    }
    // When writing, the stream's own state tells whether the record went out.
    return stream.IsWriting();
}
