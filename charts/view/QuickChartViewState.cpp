// The saved state of a chart view: one chunk of the view's state file.

#include "charts/view/QuickChartView.h"

#include "charts/maplist/ChartList.h"
#include "core/serialization/SerializableChunk.h"
#include "platform/FileSystem.h"

#include <cmath>

namespace {

// The fields of the chunk, in their order.
struct SavedState {
    std::string mapPath;
    double centreLat = 0.0;
    double centreLon = 0.0;
    double scale = 0.0; // nautical miles per view pixel at the centre
    std::uint8_t gpsLock = 0;
    double shipX = 0.0;
    double shipY = 0.0;
    std::string reservedPath; // no reader; kept as read
    double viewWidth = 0.0; // right edge of the view rectangle
    double viewHeight = 0.0; // bottom edge

    bool Transfer(CSerializable::Chunk& chunk)
    {
        return chunk.TransferCheckU32(CQuickChartView::kStateCheck) && chunk.TransferRelativePath(mapPath)
            && chunk.Transfer(centreLat) && chunk.Transfer(centreLon) && chunk.Transfer(scale)
            && chunk.Transfer(gpsLock) && chunk.Transfer(shipX) && chunk.Transfer(shipY)
            && chunk.TransferRelativePath(reservedPath) && chunk.Transfer(viewWidth) && chunk.Transfer(viewHeight);
    }

    // A damaged file may hold anything: no number that is not finite.
    bool IsSound() const
    {
        for (const double value : { centreLat, centreLon, scale, shipX, shipY, viewWidth, viewHeight }) {
            if (!std::isfinite(value))
                return false;
        }
        return true;
    }
};

} // namespace

bool CQuickChartView::Serialize(IOStream& stream)
{
    if (stream.IsWriting()) {
        m_centrePoint = ViewMiddle();
        UpdateCentreAndScale();
    }
    SavedState state;
    state.mapPath = GetCurrentMapPath();
    state.centreLat = m_centreLat;
    state.centreLon = m_centreLon;
    state.scale = m_centreScale;
    state.gpsLock = m_gpsLock ? 1 : 0;
    state.shipX = m_shipPoint.x;
    state.shipY = m_shipPoint.y;
    state.reservedPath = m_reservedPath;
    state.viewWidth = m_viewRect.right;
    state.viewHeight = m_viewRect.bottom;
    if (stream.IsWriting()) {
        Chunk chunk(stream);
        return state.Transfer(chunk);
    }

    {
        Chunk chunk(stream);
        if (!state.Transfer(chunk) || !state.IsSound()) {
            stream.Fail();
            return false;
        }
    }
    if (!stream.IsReading())
        return false; // the chunk ran past the end of the file
    m_centreLat = state.centreLat;
    m_centreLon = state.centreLon;
    m_centreScale = state.scale;
    m_gpsLock = state.gpsLock != 0;
    m_shipPoint = { state.shipX, state.shipY };
    m_reservedPath = state.reservedPath;
    m_viewRect.right = state.viewWidth;
    m_viewRect.bottom = state.viewHeight;
    m_centrePoint = ViewMiddle();

    std::string path = state.mapPath;
    if (path.empty() || !PathExists(path)) {
        path.clear();
        CChartList* list = CChartList::Instance();
        if (list && m_centreLat < 90.0) {
            if (CChartOutline* map = list->FindBestMap(m_centreLat, m_centreLon, m_centreScale, false))
                path = map->path;
        }
    }
    if (!path.empty())
        onOpen(stream.Window(), path, false, {});
    return true;
}
