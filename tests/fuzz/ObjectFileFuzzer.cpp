// Arbitrary bytes as an object file: loading must neither crash, nor read
// outside its buffers, nor allocate more than the file could hold; an
// object that loads must save and load back to the same values.

#include "core/serialization/SerializableChunk.h"
#include "tests/fuzz/FuzzFiles.h"

#include <QColor>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// The fields fill 32 bytes (8 + 8 + 4 + 4 + 8) with no padding, so SameBytes compares values and
// nothing else. A field that brought padding in would let indeterminate bytes decide whether two
// points are equal.
struct Point {
    double lat;
    double lon;
    float elevation;
    float speed;
    double time;
};

// Byte for byte, so that NaN values compare equal. The data of an empty
// vector may be null, which memcmp must never be given.
bool SameBytes(const std::vector<Point>& a, const std::vector<Point>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Point)) == 0);
}

class Leaf : public CSerializable {
public:
    static constexpr std::uint32_t kTypeId = 20;
    // Built during static initialisation, so the type id is tied to Leaf before the first input
    // runs.
    static inline const CSerializable::TypeFor<Leaf> cType { kTypeId };
    std::uint32_t GetTypeId() const override { return kTypeId; }
    bool Serialize(IOStream& stream) override
    {
        Chunk chunk(stream);
        return chunk.TransferString(name) && chunk.Transfer(value);
    }
    bool operator==(const Leaf& other) const { return name == other.name && value == other.value; }

    std::string name;
    std::int32_t value = 0;
};

class Everything : public CSerializable {
public:
    bool Serialize(IOStream& stream) override
    {
        {
            // The scopes are the file layout: inner lies within outer, outer goes on with raw
            // after inner has ended, and outer ends before the chunk of the leaves begins.
            Chunk outer(stream);
            if (!outer.Transfer(number) || !outer.TransferString(text) || !outer.TransferColor(colour))
                return false;
            {
                Chunk inner(stream);
                if (!inner.TransferVector(points) || !inner.TransferRelativePath(path))
                    return false;
            }
            // Written as zeros and dropped after reading, so it has no member and no part in the
            // comparison.
            std::uint16_t raw[3] = {};
            if (!outer.TransferArray(raw, sizeof raw[0], 3))
                return false;
        }
        // When writing this is the number to store; when reading, the transfer replaces it with
        // the number in the file.
        std::uint32_t count = static_cast<std::uint32_t>(leaves.size());
        Chunk list(stream);
        if (!list.Transfer(count))
            return false;
        if (stream.IsWriting()) {
            for (Leaf& leaf : leaves) {
                if (!stream.WriteObject(leaf))
                    return false;
            }
            return true;
        }
        // A count from the file is only a claim. It is checked at 8 bytes an object before the
        // loop, so a tiny file cannot ask for billions of rounds.
        if (!list.CanHold(count, 8))
            return false;
        leaves.clear();
        for (std::uint32_t i = 0; i < count; ++i) {
            std::unique_ptr<CSerializable> object(stream.ReadObject());
            // A null object alone is no failure, so the state of the stream decides whether to go
            // on.
            if (!stream.IsReading())
                return false;
            // Null objects and other types are passed over, so leaves can end up shorter than
            // count. A save then writes the shorter number, and the reload still compares equal.
            if (object && object->IsType(Leaf::kTypeId))
                leaves.push_back(static_cast<Leaf&>(*object));
        }
        return true;
    }

    bool operator==(const Everything& other) const
    {
        return number == other.number && text == other.text && colour == other.colour && path == other.path
            && leaves == other.leaves && SameBytes(points, other.points);
    }

    std::uint64_t number = 0;
    std::string text;
    QColor colour = Qt::black;
    std::vector<Point> points;
    std::string path;
    std::vector<Leaf> leaves;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input = WriteFuzzInput("input.vttf", data, size);
    const std::string output = FuzzFilePath("output.vttf");

    // The result is unused; the call is made so that this reader meets the arbitrary bytes too.
    CSerializable::ReadFileTypeId(input);
    Everything loaded;
    // A rejected input is a normal end. From here on the values come from a successful load, so
    // any failure or difference aborts.
    if (!loaded.LoadPath(input, {}, 0x0A2089E8))
        return 0;
    if (!loaded.SavePath(output, {}, 0x0A2089E8))
        std::abort();
    Everything reloaded;
    if (!reloaded.LoadPath(output, {}, 0x0A2089E8) || !(reloaded == loaded))
        std::abort();
    return 0;
}
