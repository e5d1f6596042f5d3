#pragma once

// State files of a chart view written field by field, so that a chunk can
// end anywhere, and the state a first start is prepared with.

#include "charts/view/QuickChartView.h"
#include "core/serialization/SerializableChunk.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace viewtest {

class StateBytes {
public:
    StateBytes() { Append(CSerializable::kFileMagic); }

    template <typename T> StateBytes& Field(T value)
    {
        std::string bytes(sizeof value, '\0');
        std::memcpy(bytes.data(), &value, sizeof value);
        m_chunk += bytes;
        return *this;
    }
    StateBytes& Text(const std::string& text)
    {
        Field(static_cast<std::uint32_t>(text.size()));
        m_chunk += text;
        return *this;
    }

    // The file: magic, then one chunk (tag, length from the tag) of the fields.
    std::string File() const
    {
        std::string file = m_head;
        file += static_cast<char>(CSerializable::Chunk::kTag);
        const auto length = static_cast<std::uint32_t>(1 + 4 + m_chunk.size());
        file.append(reinterpret_cast<const char*>(&length), 4);
        return file + m_chunk;
    }

private:
    void Append(std::uint32_t value) { m_head.append(reinterpret_cast<const char*>(&value), 4); }

    std::string m_head;
    std::string m_chunk;
};

// A first start's state, as the demo profile is prepared: no map (the best
// one for the place opens), a place and scale (nautical miles per pixel),
// locked on the GPS, no ship point, and a view of 2 x 2 pixels until the
// first paint.
inline StateBytes PreparedState(double lat, double lon, double scale)
{
    StateBytes state;
    state.Field(CQuickChartView::kStateCheck).Text("").Field(lat).Field(lon).Field(scale);
    state.Field(std::uint8_t { 1 }).Field(-1.0).Field(-1.0).Text("").Field(2.0).Field(2.0);
    return state;
}

} // namespace viewtest
