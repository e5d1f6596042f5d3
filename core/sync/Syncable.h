#pragma once

#include "core/serialization/Serializable.h"
#include "core/sync/RunSerial.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

class CLocalFrame;
struct CBounds;

// A category path cut at a character boundary to what the files of marks,
// routes and tracks store (CSerializable::Chunk::kMaxStringLength bytes),
// without a separator the cut leaves at its end; a path that fits stays
// as it is. Every path made from others (joined, renamed, moved, expanded
// from a template) goes through it, so that no category makes those files
// unsavable.
std::string FitCategoryPath(std::string path);

// The category path `category` with the path `oldPath` renamed to
// `newPath`, when the category is that path or lies below it (whole
// ':'-separated levels only: "Sea" does not match "Seaside"); nothing
// otherwise. An empty new path removes the level. The result is fitted
// (FitCategoryPath).
std::optional<std::string> RenamedCategoryPath(
    const std::string& category, const std::string& newPath, const std::string& oldPath);

// What marks, routes and tracks share: the user's name, comment and
// category, the visible, locked, do-not-sync and deleted flags, creation and
// modification times (program clock seconds), a 64-bit sync id that
// identifies the object across devices, and a serial that identifies it in
// this run (RunSerial). Deleting only marks the object
// deleted (a tombstone), so that the deletion can be synchronised.
class CSyncable : public CSerializable {
public:
    static constexpr std::uint32_t kMarkTypeId = 20;
    static constexpr std::uint32_t kRouteTypeId = 40;
    static constexpr std::uint32_t kTrackTypeId = 119;

    CSyncable();

    // The form written into sync files; the object's own Serialize.
    virtual bool SerializeForSync(IOStream& stream) { return Serialize(stream); }

    // Widens the box to take in the object; false when it has no extent.
    virtual bool GrowBounds(CBounds& bounds) const;

    // A one-line description of the object, distances measured in the frame.
    virtual std::string GetDescription(const CLocalFrame& frame) const;

    // Writes the object as a GPX element into an open file.
    virtual bool WriteGpxElement(std::FILE* file) const;

    // modified = the program clock.
    void Touch();

    // Makes the object a tombstone: deleted, hidden and touched. An object
    // never synced (no sync id yet) also stops syncing.
    void MarkDeleted();
    void Undelete();

    // False for an object that does not sync; otherwise modified > time.
    bool IsModifiedSince(double time) const;

    // The object's number in this run; never another object's.
    std::uint64_t Serial() const { return m_serial.Value(); }

    // The sync id, generated on first use.
    std::uint64_t GetSyncId();
    void SetSyncId(std::uint64_t id) { syncId = id; }

    // "vtid:" and the sync id in upper-case hexadecimal.
    std::string SyncIdText();

    // The id after the first "vtid:" in the text; 0 when there is none.
    static std::uint64_t ParseSyncId(const std::string& text);

    // The path fitted (FitCategoryPath); touches the object.
    void SetCategory(const std::string& path);

    // Renames the category as RenamedCategoryPath does. Returns whether the
    // path matched; only then is the object touched.
    bool RenameCategoryPrefix(const std::string& newPath, const std::string& oldPath);

    // These change nothing on a deleted object. Only locking and
    // do-not-sync touch the object.
    void SetVisible(bool flag);
    void SetLocked(bool flag);
    void SetDoNotSync(bool flag);

    // True when the upper-case text occurs in the name or the comment,
    // ignoring case.
    bool MatchesText(const std::string& upperText) const;

    // The sync fields as one chunk: u64 sync id, u8 do-not-sync, f64
    // modified, u8 deleted, f64 created, u8 visible, u8 locked.
    bool SerializeSync(IOStream& stream);
    // The same inside a record chunk of a file whose older versions lack
    // it: read only when the record's next byte is a chunk's tag.
    bool SerializeSyncIn(Chunk& record);

    double modified = 0;
    double created = 0;
    std::string name;
    std::string comment;
    // Levels separated by ':'.
    std::string category;
    bool visible = true;
    bool locked = false;
    bool doNotSync = false;
    std::uint64_t syncId = 0;
    bool deleted = false;

private:
    static std::uint64_t NewSyncId();

    RunSerial m_serial;
};
