#pragma once

#include <string>

namespace ostrel::standin {

// A file of a served folder, opened for serving. The path relative to the
// folder is resolved by the kernel without ever leaving the folder (a link
// is followed only while it stays inside), and what was opened is checked,
// not what its name names afterwards: a plain file of one name (no hard
// link), whose real path lies inside the folder, and outside the excluded
// folder when one is given. Its bytes are read from the descriptor opened,
// so a link or folder swapped in after the check serves nothing.
class ServedFile {
public:
    // Not open unless the path names such a file.
    static ServedFile Open(
        const std::string& folder, const std::string& relativePath, const std::string& excluded = {});

    ServedFile() = default;
    ~ServedFile();
    ServedFile(ServedFile&& other) noexcept;
    ServedFile& operator=(ServedFile&& other) noexcept;
    ServedFile(const ServedFile&) = delete;
    ServedFile& operator=(const ServedFile&) = delete;

    bool IsOpen() const { return m_descriptor >= 0; }
    // Hands the descriptor over to the caller; -1 when none is open.
    int Release();
    // A name that opens this very file again, whatever its path names now.
    std::string OpenedName() const;

private:
    explicit ServedFile(int descriptor)
        : m_descriptor(descriptor)
    { }

    int m_descriptor = -1;
};

} // namespace ostrel::standin
