#pragma once

// Page layout files built byte by byte, so that tests read exactly the
// records they mean, whatever the writer does.

#include "displayviews/ArrangementSet.h"
#include "displayviews/PageSet.h"
#include "tests/support/ObjectFileBytes.h"

#include <cstdint>
#include <string>

namespace ostrel::test {

// The file head: magic, then (unless left out) the type chunk.
inline Bytes LayoutHead(bool withTypeChunk = true)
{
    Bytes head;
    head.U32(0x73ACF249);
    if (withTypeChunk)
        head.Chunk(Bytes().U32(CDisplayViewArrangementSet::kPageLayoutFileTypeId));
    return head;
}

inline Bytes ArrangementChunk(std::uint32_t pageSetCount)
{
    return Bytes().Chunk(Bytes().U32(CDisplayViewArrangementSet::kTag).U32(pageSetCount));
}

inline Bytes PageSetChunk(
    std::uint32_t pageCount, std::uint32_t width = 640, std::uint32_t height = 320, const std::string& name = "")
{
    return Bytes().Chunk(Bytes().U32(CDisplayViewPageSet::kTag).U32(pageCount).U32(width).U32(height).Text(name));
}

// The settings chunk of an item: row, column, height, width, legacy layer,
// locked byte and, unless left out, the layer.
inline Bytes SettingsChunk(std::int32_t row, std::int32_t column, std::int32_t height, std::int32_t width,
    std::int32_t legacyLayer = 0, std::uint8_t locked = 0, const std::int32_t* layer = nullptr)
{
    Bytes content;
    content.I32(row).I32(column).I32(height).I32(width).I32(legacyLayer).U8(locked);
    if (layer)
        content.I32(*layer);
    return Bytes().Chunk(content);
}

// A page chunk: name, signature, the grid chunk and the items chunk, which
// holds the count and the records given.
inline Bytes PageChunk(std::int32_t rows, std::int32_t columns, std::uint32_t itemCount, const Bytes& records,
    const std::string& name = "")
{
    Bytes content;
    content.Text(name).U32(0).U32(0).U32(0).U32(0).U32(0);
    content.Chunk(Bytes().I32(rows).I32(columns).I32(3));
    content.Chunk(Bytes().U32(itemCount).Raw(records));
    return Bytes().Chunk(content);
}

} // namespace ostrel::test
