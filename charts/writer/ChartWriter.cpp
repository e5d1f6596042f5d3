/*
 * Lays out chart files and chunk files in memory, and derives from the same image the pixels
 * expected when they are read or rendered. Both chart types start from ChartHeaderImage; a classic
 * chart then appends one record per tile, while a chunked chart ends there and keeps its pixels in
 * a chunk file. The two chunk file writers share the header and record helpers but treat partial
 * chunks and parts differently. Throughout, space for a table is set aside first, data is
 * appended, and the resulting offset is stored back into the table. The Expected functions read
 * the image directly, without the encoders.
 */
#include "charts/writer/ChartWriter.h"

#include "charts/chunks/ChunkFormat.h"
#include "charts/codec/BitReverse.h"
#include "charts/quickchart/ChartLayout.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace chartwriter {

namespace {

// A growing file image with little-endian stores at fixed offsets.
class FileImage {
public:
    explicit FileImage(std::size_t size)
        : m_bytes(size, 0)
    { }

    // Calling at() on the last byte of the store makes a value that would cross the end throw
    // std::out_of_range before anything is written.
    void U32(std::size_t offset, std::uint32_t value) { std::memcpy(&m_bytes.at(offset + 3) - 3, &value, 4); }
    void F64(std::size_t offset, double value) { std::memcpy(&m_bytes.at(offset + 7) - 7, &value, 8); }

    // Returns where the data starts, which callers store in a header word or index entry. `data`
    // must not point into m_bytes, since the insert may reallocate it.
    std::uint32_t Append(const void* data, std::size_t size)
    {
        const auto offset = static_cast<std::uint32_t>(m_bytes.size());
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), bytes, bytes + size);
        return offset;
    }
    // Offset of the NUL-terminated string; 0 for an empty one.
    std::uint32_t AppendString(const std::string& text)
    {
        return text.empty() ? 0 : Append(text.c_str(), text.size() + 1);
    }
    std::uint32_t Reserve(std::size_t size)
    {
        const auto offset = static_cast<std::uint32_t>(m_bytes.size());
        m_bytes.resize(m_bytes.size() + size, 0);
        return offset;
    }
    // Pads with zeros to the next multiple: size 13 aligned to 8 becomes 16, and 16 stays 16.
    void Align(std::size_t alignment) { m_bytes.resize((m_bytes.size() + alignment - 1) / alignment * alignment, 0); }

    std::vector<std::uint8_t>& Bytes() { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Header, tables, strings, extension block and outline; returns the image.
FileImage ChartHeaderImage(const QuantisedImage& image, const ChartOptions& options, std::uint8_t type)
{
    const bool classic = type == kChartTypeClassic;
    const std::size_t tiles = static_cast<std::size_t>(image.widthTiles) * image.heightTiles;
    // The fixed part is sized up front because U32 and F64 do not grow the file. A classic chart
    // adds a word per tile and 8 bytes that stay zero, so 6 tiles add 32 bytes. Strings and
    // records are appended behind it.
    FileImage file(kTileTableOffset + (classic ? tiles * 4 + 8 : 0));
    file.U32(0, options.magic);
    file.U32(4, static_cast<std::uint32_t>(type) << 24 | (options.version & 0xFFFFFF));
    file.U32(8, static_cast<std::uint32_t>(image.widthTiles));
    file.U32(12, static_cast<std::uint32_t>(image.heightTiles));
    file.U32(kWordFlags * 4, options.flags);
    const std::pair<ChartHeaderWord, const std::string*> strings[] = { { kWordName, &options.name },
        { kWordId, &options.id }, { kWordEdition, &options.edition }, { kWordRevision, &options.revision },
        { kWordCopyright, &options.copyright }, { kWordScale, &options.scale }, { kWordDepths, &options.depths },
        { kWordHeights, &options.heights }, { kWordKindName, &options.kindName } };
    for (const auto& [word, text] : strings)
        file.U32(static_cast<std::size_t>(word) * 4, file.AppendString(*text));

    for (std::size_t i = 0; i < options.polynomials.size(); ++i)
        file.F64(kPolynomialsOffset + i * 8, options.polynomials[i]);
    // Stored without alpha: readers force it opaque.
    for (std::size_t i = 0; i < 128; ++i)
        file.U32(kPaletteOffset + i * 4, image.palette[i] & 0x00FFFFFFu);
    // A supplied table is used only with exactly 16384 entries; any other size falls back to one
    // computed from the palette, so the copy below has a fixed length.
    const std::vector<std::uint8_t> mixing
        = options.mixingTable.size() == 128 * 128 ? options.mixingTable : MakeMixingTable(image.palette, image.colours);
    std::memcpy(file.Bytes().data() + kMixingTableOffset, mixing.data(), mixing.size());

    if (options.extensionBlock) {
        // The block holds offsets, so the things it points to are appended first and the block
        // last, when its own offset can go into the header. Slots of unset options stay 0.
        std::uint32_t block[8] {};
        block[kExtensionMapType / 4] = file.AppendString(options.mapType);
        block[kExtensionString / 4] = file.AppendString(options.extensionString);
        // The strings before this can end at any byte; the padding puts the two doubles on a
        // multiple of 8.
        file.Align(8);
        if (options.datumShift) {
            const double shift[2] = { options.shiftLatitude, options.shiftLongitude };
            block[kExtensionDatumShift / 4] = file.Append(shift, sizeof shift);
        }
        if (!options.serverUrl.empty()) {
            const std::uint32_t url = file.AppendString(options.serverUrl);
            file.Align(4);
            const std::uint32_t server[2] = { 8, url };
            block[kExtensionServerBlock / 4] = file.Append(server, sizeof server);
        }
        file.U32(kWordExtension * 4, file.Append(block, sizeof block));
    }
    if (!options.outline.empty()) {
        file.Align(8);
        // Each point takes 16 bytes, latitude first, so point 2 starts 32 bytes after `offset`.
        // With no points this is skipped and both header words stay 0.
        const std::uint32_t offset = file.Reserve(options.outline.size() * 16);
        for (std::size_t i = 0; i < options.outline.size(); ++i) {
            file.F64(offset + i * 16, options.outline[i][0]);
            file.F64(offset + i * 16 + 8, options.outline[i][1]);
        }
        file.U32(kWordOutlineCount * 4, static_cast<std::uint32_t>(options.outline.size()));
        file.U32(kWordOutlineOffset * 4, offset);
    }
    return file;
}

// Counts the values and picks the most frequent one. A tie goes to the lowest index and empty
// input gives 0.
std::uint8_t MostCommon(const std::vector<std::uint8_t>& pixels)
{
    std::size_t counts[128] {};
    for (std::uint8_t value : pixels)
        ++counts[value & 127];
    std::size_t best = 0;
    for (std::size_t i = 1; i < 128; ++i) {
        if (counts[i] > counts[best])
            best = i;
    }
    return static_cast<std::uint8_t>(best);
}

ChunkState StateOf(const ChunkFileOptions& options, int row, int column)
{
    return options.stateOf ? options.stateOf(row, column) : ChunkState::Complete;
}

// Encodes the chunk in full whatever its state; cutting a partial one short is left to the caller.
// For Corrupt, the first data word is replaced after EncodeChunk has computed the check bytes,
// which are not updated.
ChunkRecord RecordOf(
    const QuantisedImage& image, const ChunkFileOptions& options, int row, int column, ChunkState state)
{
    ChunkRecord record = EncodeChunk(StoredChunkPixels(image, row, column, options.outsideIndex));
    if (state == ChunkState::Corrupt)
        record.data[0] = 0x7FFFFFFF; // the tree would reach past the data
    return record;
}

ChunkFileHeader MakeChunkFileHeader(const QuantisedImage& image, const ChunkFileOptions& options)
{
    ChunkFileHeader header;
    // These words fill bytes 0 to 19, columns before rows, and the 64-bit value goes to bytes 32
    // to 39. An enciphered level of -1 is stored as 0xFFFFFFFF.
    const std::uint32_t words[5] = { kChunkFileMagic, 0, static_cast<std::uint32_t>(options.encipheredLevel),
        static_cast<std::uint32_t>(ChunkColumns(image)), static_cast<std::uint32_t>(ChunkRows(image)) };
    std::memcpy(header.bytes.data(), words, sizeof words);
    std::memcpy(header.bytes.data() + 32, &options.headerValue, 8);
    return header;
}

// A record's bytes: the header with `present` words, then `reserved` words
// of which the first `present` are filled.
std::vector<std::uint8_t> RecordBytes(const ChunkRecord& record, std::uint32_t present, std::uint32_t reserved)
{
    // Changes a copy, so the caller's record keeps its own word count. `present` must not exceed
    // `reserved` or the record's data, as the copy below is unchecked. With 10 words present of 25
    // reserved, the last 60 bytes stay zero.
    std::array<std::uint32_t, 19> header = record.header;
    header[10] = present;
    std::vector<std::uint8_t> bytes(kChunkRecordHeaderSize + std::size_t { reserved } * 4, 0);
    std::memcpy(bytes.data(), header.data(), kChunkRecordHeaderSize);
    std::memcpy(bytes.data() + kChunkRecordHeaderSize, record.data.data(), std::size_t { present } * 4);
    return bytes;
}

} // namespace

std::vector<std::uint8_t> ClassicChartBytes(
    const QuantisedImage& image, const ChartOptions& options, ClassicChartLayout* layout)
{
    FileImage file = ChartHeaderImage(image, options, kChartTypeClassic);
    ClassicChartLayout written;
    for (int y = 0; y < image.heightTiles; ++y) {
        for (int x = 0; x < image.widthTiles; ++x) {
            const std::vector<std::uint8_t> stored = StoredTilePixels(image, x, y);
            const TileKind kind = options.kindOfTile ? options.kindOfTile(x, y) : options.kind;
            const std::uint8_t fill = MostCommon(stored);
            std::vector<std::uint8_t> record = EncodeClassicTile(stored, kind, fill);
            // When the requested kind yields no record, the tile is stored as Huffman instead. The
            // layout therefore takes the kind from the finished record, not from the options.
            if (record.empty())
                record = EncodeClassicTile(stored, TileKind::Huffman);
            const std::uint32_t offset = file.Append(record.data(), record.size());
            // The table is in row order: with 5 tiles across, tile (2, 1) has entry 1 x 5 + 2 = 7.
            // The offset is known only after the append.
            file.U32(kTileTableOffset + (static_cast<std::size_t>(y) * image.widthTiles + x) * 4, offset);
            written.kinds.push_back(KindOfRecord(record));
            written.encipheredFill.push_back(fill);
            written.recordOffsets.push_back(offset);
            written.recordSizes.push_back(static_cast<std::uint32_t>(record.size()));
        }
    }
    if (layout)
        *layout = std::move(written);
    // Bytes() returns a reference, so without std::move the whole file would be copied.
    return std::move(file.Bytes());
}

std::vector<std::uint8_t> ChunkedChartBytes(const QuantisedImage& image, const ChartOptions& options)
{
    return std::move(ChartHeaderImage(image, options, options.chunkedType).Bytes());
}

bool WriteFileBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    // An empty vector may have a null data pointer, so fwrite is skipped and an empty file
    // results.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first so that the file is closed even after a failed write, and because
    // buffered data may fail only when flushed. The rename runs only if both succeeded, so a
    // failed write leaves an existing file at `path` as it was.
    if (std::fclose(file) != 0 || !written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

int ChunkColumns(const QuantisedImage& image)
{
    // Rounds up, so a chunk only partly covered by tiles still gets a column.
    return (image.widthTiles + kChunkTiles - 1) / kChunkTiles;
}

int ChunkRows(const QuantisedImage& image)
{
    return (image.heightTiles + kChunkTiles - 1) / kChunkTiles;
}

bool WriteLocalChunkFile(const std::string& path, const QuantisedImage& image, const ChunkFileOptions& options)
{
    const int columns = ChunkColumns(image);
    const int rows = ChunkRows(image);
    const ChunkFileHeader header = MakeChunkFileHeader(image, options);
    FileImage index(kChunkIndexOffset + static_cast<std::size_t>(rows) * columns * 8);
    std::memcpy(index.Bytes().data(), header.bytes.data(), header.bytes.size());
    FileImage records(0);

    // With `recordsPart` 0 the folder form keeps its records in part "0" behind the index, just as
    // the single file does.
    const bool parts = options.parts && options.recordsPart > 0;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const ChunkState state = StateOf(options, row, column);
            const std::size_t entryOffset = kChunkIndexOffset + (static_cast<std::size_t>(row) * columns + column) * 8;
            std::uint64_t entry = kAbsentChunk;
            if (state == ChunkState::Empty) {
                entry = kEmptyChunk;
            } else if (state != ChunkState::Absent) {
                const ChunkRecord record = RecordOf(image, options, row, column, state);
                // A partial chunk holds only the words up to its level, yet the space reserved
                // below is that of level 0, so it takes as much room as a complete one.
                const std::uint32_t present = state == ChunkState::Partial
                    ? record.WordsForLevel(options.partialLevel)
                    : static_cast<std::uint32_t>(record.data.size());
                const std::vector<std::uint8_t> bytes = RecordBytes(record, present, record.WordsForLevel(0));
                FileImage& target = parts ? records : index;
                target.Align(4);
                const std::uint32_t offset = target.Append(bytes.data(), bytes.size());
                // In parts form the high 32 bits name the part and the low 32 the offset inside
                // it. Part 1 at offset 0 gives 0x100000000, which stays distinct from the absent
                // entry 0.
                entry = parts ? (std::uint64_t(options.recordsPart) << 32 | offset) : offset;
            }
            // The data pointer is fetched again here because an append to `index` may have moved
            // the buffer.
            std::memcpy(index.Bytes().data() + entryOffset, &entry, 8);
        }
    }
    if (!options.parts)
        return WriteFileBytes(path, index.Bytes());
    // A folder that already exists is reused; a missing parent folder makes this fail.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        return false;
    if (!WriteFileBytes(path + "/0", index.Bytes()))
        return false;
    // Parts between the index and the records are written empty: with `recordsPart` 3, parts "1"
    // and "2" have no bytes and "3" holds the records.
    for (int part = 1; part < options.recordsPart; ++part) {
        if (!WriteFileBytes(path + "/" + std::to_string(part), {}))
            return false;
    }
    return !parts || WriteFileBytes(path + "/" + std::to_string(options.recordsPart), records.Bytes());
}

std::vector<std::uint8_t> ServerChunkFileBytes(const QuantisedImage& image, const ChunkFileOptions& options)
{
    const int columns = ChunkColumns(image);
    const int rows = ChunkRows(image);
    const ChunkFileHeader header = MakeChunkFileHeader(image, options);
    FileImage file(kChunkIndexOffset + static_cast<std::size_t>(rows) * columns * 8);
    std::memcpy(file.Bytes().data(), header.bytes.data(), header.bytes.size());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const ChunkState state = StateOf(options, row, column);
            // Settles the two states without a record. Others, Partial included, are written with
            // their full data, and `partialLevel` and the parts options have no effect here.
            std::uint64_t entry = state == ChunkState::Empty ? kEmptyChunk : kAbsentChunk;
            if (state != ChunkState::Empty && state != ChunkState::Absent) {
                const ChunkRecord record = RecordOf(image, options, row, column, state);
                const auto words = static_cast<std::uint32_t>(record.data.size());
                const std::vector<std::uint8_t> bytes = RecordBytes(record, words, words);
                file.Align(4);
                entry = file.Append(bytes.data(), bytes.size());
            }
            std::memcpy(
                file.Bytes().data() + kChunkIndexOffset + (static_cast<std::size_t>(row) * columns + column) * 8,
                &entry, 8);
        }
    }
    return std::move(file.Bytes());
}

std::vector<std::uint8_t> ExpectedClassicTile(const QuantisedImage& image, int tileX, int tileY, int level)
{
    const int rows = kTileSize >> level;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rows) * kTileSize);
    // Rows come out in stored order, with TileImageRow giving the image row of stored row k. Level
    // 2 yields 16 rows, or 1024 pixels.
    for (int k = 0; k < rows; ++k)
        for (int x = 0; x < kTileSize; ++x)
            pixels[static_cast<std::size_t>(k) * kTileSize + x]
                = image.At(tileX * kTileSize + x, tileY * kTileSize + TileImageRow(k));
    return pixels;
}

std::vector<std::uint8_t> ExpectedChunk(
    const QuantisedImage& image, int row, int column, int level, int presentLevel, std::uint8_t outside)
{
    const int rows = kChunkSize >> level;
    // A mask of the row bits lost at the present level. For level 3 it is 7, so image row 13
    // becomes 13 & ~7 = 8, the nearest row above that the data holds. `level` affects only how
    // many rows are returned.
    const int coarse = (1 << presentLevel) - 1;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(rows) * kChunkSize);
    for (int b = 0; b < rows; ++b) {
        const int y = row * kChunkSize + (ChunkImageRow(b) & ~coarse);
        for (int x = 0; x < kChunkSize; ++x)
            pixels[static_cast<std::size_t>(b) * kChunkSize + x]
                = image.AtOrOutside(column * kChunkSize + x, y, outside);
    }
    return pixels;
}

std::vector<std::uint32_t> ExpectedRender(
    const QuantisedImage& image, const std::vector<std::uint8_t>& mixing, int x0, int y0, int w, int h, int z)
{
    constexpr std::uint8_t kBeyondChart = 1;
    const auto index = [&](int x, int y) { return image.AtOrOutside(x, y, kBeyondChart); };
    const auto colour = [&](std::uint8_t i) { return image.palette[i & 127] | 0xFF000000u; };
    // Looks up a rounded palette colour, not an exact mean, so regrouping the four samples can
    // change the result. The masks keep the lookup within 128 x 128 entries.
    const auto mix = [&](std::uint8_t a, std::uint8_t b) { return mixing[(a & 127) * 128 + (b & 127)]; };
    std::vector<std::uint32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int k = 0; k < h; ++k) {
        for (int j = 0; j < w; ++j) {
            std::uint8_t value = 0;
            if (z <= 0) {
                // The shift repeats pixels: at z = -2, outputs 0 to 3 read x0 and output 4 reads
                // x0 + 1. At z = 0 it is one to one.
                value = index(x0 + (j >> -z), y0 + (k >> -z));
            } else {
                const int r0 = y0 + (k << z);
                const int c0 = x0 + (j << z);
                // The second sample lies half a step further: at z = 2, output row 1 reads rows y0
                // + 4 and y0 + 6.
                const int r1 = r0 + (1 << (z - 1));
                const int c1 = c0 + (1 << (z - 1));
                value = mix(mix(index(c0, r0), index(c1, r1)), mix(index(c0, r1), index(c1, r0)));
            }
            out[static_cast<std::size_t>(k) * static_cast<std::size_t>(w) + static_cast<std::size_t>(j)]
                = colour(value);
        }
    }
    return out;
}

} // namespace chartwriter
