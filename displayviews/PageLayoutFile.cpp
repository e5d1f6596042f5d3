// The page layout file and "/current_page.i5" of the arrangement set.

#include "core/files/AtomicFileWriter.h"
#include "core/files/FileUtils.h"
#include "core/serialization/SerializableChunk.h"
#include "core/serialization/SerializableStream.h"
#include "displayviews/ArrangementSet.h"
#include "displayviews/PageSet.h"
#include "platform/Folders.h"
#include "shell/StatusText.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// "/current_page.i5" holds exactly the five ids.
constexpr std::size_t kSignatureBytes = 20;
// Ties the byte count to the type: five 32-bit ids of 4 bytes make 20. The conversions below and
// the size check on reading depend on it.
static_assert(sizeof(CDisplayView::Signature) == kSignatureBytes);

// The signature as five little-endian u32.
std::vector<std::uint8_t> SignatureBytes(const CDisplayView::Signature& signature)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t id : signature) {
        // Shifting makes the byte order independent of the machine: id 0x01020304 is stored as 04
        // 03 02 01.
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<std::uint8_t>(id >> shift));
    }
    return bytes;
}

// Reverses SignatureBytes. It indexes without checking, so the caller must supply at least 20
// bytes, as ReadCurrentPageFile does.
CDisplayView::Signature SignatureFromBytes(const std::vector<std::uint8_t>& bytes)
{
    CDisplayView::Signature signature {};
    for (std::size_t i = 0; i < signature.size(); ++i) {
        for (int b = 0; b < 4; ++b)
            signature[i] |= std::uint32_t { bytes[i * 4 + b] } << (8 * b);
    }
    return signature;
}

// Reads the page sets of a layout file, with or without its type chunk;
// false, and none, unless the whole file was read.
bool ReadLayoutFile(const std::string& path, std::vector<std::unique_ptr<CDisplayViewPageSet>>& pageSets)
{
    // Reading goes into a scratch set, so a failure leaves the caller's page sets untouched. If
    // the first attempt stops halfway, the second does not mix with its remains, because Serialize
    // clears the set before adding page sets.
    CDisplayViewArrangementSet read;
    if (!read.LoadPath(path, {}, CDisplayViewArrangementSet::kPageLayoutFileTypeId) && !read.LoadPath(path, {}, 0))
        return false;
    pageSets = read.TakePageSets();
    return true;
}

// Tries a full read into a throwaway set; the layout in use is not affected.
bool IsReadableLayout(const std::string& path)
{
    CDisplayViewArrangementSet probe;
    return probe.ReadFromFile(path);
}

// Moves a layout file that cannot be read out of the way, so that nothing
// overwrites it; true when the path is free for a new layout.
bool SetAsideUnreadableLayout(const std::string& path)
{
    // A missing or readable file counts as free, which means RestoreDefaultLayout may overwrite a
    // readable layout.
    if (!PathExists(path) || IsReadableLayout(path))
        return true;
    const std::string aside = path + ".unreadable";
    if (!MoveFileOrCopy(path, aside)) {
        SetStatusText("The page layout could not be read and could not be moved aside; the default layout is "
                      "shown but not saved");
        return false;
    }
    SetStatusText("The page layout could not be read; it was kept as page_layout.pstf.unreadable and the "
                  "default layout is used");
    return true;
}

// Writes the arrangement-set chunk and the page sets given, which it does
// not own; reads nothing.
class PageSetsWriter final : public CSerializable {
public:
    // Keeps a reference to the vector, so the vector and its page sets must outlive the writer.
    explicit PageSetsWriter(const std::vector<CDisplayViewPageSet*>& pageSets)
        : m_pageSets(pageSets)
    { }

    bool Serialize(IOStream& stream) override
    {
        if (!stream.IsWriting())
            return false;
        std::uint32_t tag = CDisplayViewArrangementSet::kTag;
        auto count = static_cast<std::uint32_t>(m_pageSets.size());
        {
            // The header has the same tag and count, in a chunk of their own, as
            // CDisplayViewArrangementSet::Serialize uses, so that method can read the result. The
            // inner scope ends the chunk before the page sets follow.
            Chunk chunk(stream);
            if (!chunk.Transfer(tag) || !chunk.Transfer(count))
                return false;
        }
        return std::all_of(m_pageSets.begin(), m_pageSets.end(),
            [&stream](CDisplayViewPageSet* pageSet) { return pageSet->Serialize(stream); });
    }

private:
    const std::vector<CDisplayViewPageSet*>& m_pageSets;
};

} // namespace

std::string CDisplayViewArrangementSet::LayoutPath()
{
    return GetAppDataPath() + "/page_layout.pstf";
}

std::string CDisplayViewArrangementSet::CurrentPagePath()
{
    return GetAppDataPath() + "/current_page.i5";
}

// Reads and writes through the same transfers, so their order is the file format. A failed read
// can leave the set partly filled; ReadLayoutFile therefore uses a temporary one.
bool CDisplayViewArrangementSet::Serialize(IOStream& stream)
{
    std::uint32_t tag = stream.IsReading() ? 0 : kTag;
    auto count = static_cast<std::uint32_t>(m_pageSets.size());
    {
        Chunk chunk(stream);
        if (!chunk.Transfer(tag) || !chunk.Transfer(count))
            return false;
    }
    if (stream.IsWriting())
        return WritePageSets(stream);
    // The tag is checked before Clear, so data of another type does not cost the set its present
    // page sets.
    if (!stream.IsReading() || tag != kTag)
        return false;
    Clear();
    // A count of 0xFFFFFFFF becomes -1 and then 0, and one above kMaxPageSets is cut to that
    // limit, so a damaged count cannot cause a huge allocation.
    const auto pageSetCount = std::clamp<std::int32_t>(static_cast<std::int32_t>(count), 0, kMaxPageSets);
    for (std::int32_t i = 0; i < pageSetCount; ++i)
        m_pageSets.push_back(std::make_unique<CDisplayViewPageSet>(this));
    for (const auto& pageSet : m_pageSets) {
        if (!pageSet->Serialize(stream))
            return false;
    }
    return true;
}

bool CDisplayViewArrangementSet::WritePageSets(IOStream& stream)
{
    // Numbers are brought up to date just before writing, and for the current page set alone.
    if (m_current)
        m_current->NumberFlaggedItems();
    for (const auto& pageSet : m_pageSets) {
        if (!pageSet->Serialize(stream))
            return false;
    }
    return true;
}

void CDisplayViewArrangementSet::LoadAtStartup()
{
    // The saved signature is read before the layout. The zero sizes passed below make LoadLayout
    // take over the page sets without choosing an arrangement or saving.
    ReadCurrentPageFile();
    if (!ReadFromFile(LayoutPath()))
        RestoreDefaultLayout(0.0, 0.0);
}

bool CDisplayViewArrangementSet::Save()
{
    // TakeModified resets the flag it returns, so the loop has no early exit and gathers the
    // results in m_modified.
    for (const auto& pageSet : m_pageSets) {
        if (pageSet->TakeModified())
            m_modified = true;
    }
    const bool written = !m_modified || SaveToFile(LayoutPath());
    if (!written)
        ReportSaveFailure("The page layout");
    // Written even when the layout is unmodified, since switching pages does not mark a page set
    // as modified.
    WriteCurrentPageFile();
    return written;
}

bool CDisplayViewArrangementSet::SaveToFile(const std::string& path)
{
    return SavePath(path, {}, kPageLayoutFileTypeId);
}

bool CDisplayViewArrangementSet::SavePageSetsToFile(
    const std::string& path, const std::vector<CDisplayViewPageSet*>& pageSets)
{
    PageSetsWriter writer(pageSets);
    return writer.SavePath(path, {}, kPageLayoutFileTypeId);
}

bool CDisplayViewArrangementSet::ReadFromFile(const std::string& path)
{
    // The file is read completely before Clear, so an unreadable one leaves the present layout in
    // place.
    std::vector<std::unique_ptr<CDisplayViewPageSet>> read;
    if (!ReadLayoutFile(path, read))
        return false;
    Clear();
    AdoptPageSets(read);
    return true;
}

bool CDisplayViewArrangementSet::LoadLayout(const std::string& path, double windowWidth, double windowHeight)
{
    std::vector<std::unique_ptr<CDisplayViewPageSet>> read;
    if (!ReadLayoutFile(path, read))
        return false;
    if (!m_pageSets.empty()) {
        // The shown page's signature has to be taken, and the page hidden, while the page still
        // exists; Clear comes next.
        CDisplayView* shown = GetCurrentPageSet()->GetCurrentPage();
        savedSignature = shown->GetSignature();
        shown->Hide();
    }
    Clear();
    AdoptPageSets(read);
    // The negated test also catches NaN. A window of 0 by 0 stops here with the page sets adopted,
    // while 800 by 600 goes on to select an arrangement and save.
    if (!(windowWidth * windowHeight >= 1.0))
        return true;
    SelectArrangement(ToScaledUnits(windowWidth), ToScaledUnits(windowHeight));
    // Save skips the layout file when nothing is modified, so the newly loaded layout is marked
    // first.
    MarkModified();
    Save();
    return true;
}

bool CDisplayViewArrangementSet::SaveBackup()
{
    return CopyFileBytes(LayoutPath(), LayoutPath() + ".backup");
}

bool CDisplayViewArrangementSet::RevertToSaved(double windowWidth, double windowHeight)
{
    const std::string backup = LayoutPath() + ".backup";
    if (!PathExists(backup))
        return LoadLayout(LayoutPath(), windowWidth, windowHeight);
    // The backup replaces the layout file only once it was read whole.
    if (!LoadLayout(backup, windowWidth, windowHeight))
        return false;
    // For a window area below 1, LoadLayout returns without saving, so the backup's contents must
    // be written to the layout file here.
    MarkModified();
    Save();
    return true;
}

bool CDisplayViewArrangementSet::RestoreDefaultLayout(double windowWidth, double windowHeight)
{
    const std::string layout = LayoutPath();
    const std::string builtin = GetBuiltinPath("default_page_layout", "pstf");
    // If the unreadable file could not be moved, the built-in layout is read directly into memory
    // instead of being copied over that file.
    if (!SetAsideUnreadableLayout(layout))
        return ReadFromFile(builtin);
    const bool copied = CopyFileBytes(builtin, layout);
    // If the copy failed, the built-in file itself is loaded, so a default layout can still be
    // shown.
    return LoadLayout(copied ? layout : builtin, windowWidth, windowHeight);
}

void CDisplayViewArrangementSet::ReadCurrentPageFile()
{
    const std::string path = CurrentPagePath();
    std::vector<std::uint8_t> bytes;
    // Checking the size first avoids reading a file of the wrong length, and checking again covers
    // one that changed in between. On a mismatch savedSignature keeps its value.
    if (GetFileSize(path) == kSignatureBytes && ReadFileBytes(path, bytes) && bytes.size() == kSignatureBytes)
        savedSignature = SignatureFromBytes(bytes);
}

// A failure to write it is of no consequence: the first page is shown.
void CDisplayViewArrangementSet::WriteCurrentPageFile()
{
    const std::vector<std::uint8_t> bytes = SignatureBytes(GetCurrentPageSet()->GetCurrentPage()->GetSignature());
    AtomicFileWriter writer(CurrentPagePath());
    // Commit follows a complete write; a partial one is not committed.
    if (writer.Open() && writer.Write(bytes.data(), bytes.size()))
        writer.Commit();
}
