/*
 * Builds a map package for the tests: made-up file contents, the index that describes them, and a
 * loopback HTTP server that hands them out. One list of PackageFile entries goes to both
 * WriteIndex and Serve, so the sizes and block sums in the index match the bytes served.
 * ServerHost supplies the host text for the index once the server has its port. ShownMessages
 * collects the message boxes raised meanwhile.
 */
#pragma once

#include "core/files/FileUtils.h"
#include "core/files/PathUtils.h"
#include "core/serialization/TypeFile.h"
#include "mapstore/packages/MapPackageIndex.h"
#include "platform/FileSystem.h"
#include "shell/MessageBoxes.h"
#include "standin/LoopbackHttpServer.h"
#include "tests/support/RecordedMessageBoxes.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QObject>

#include <string>
#include <utility>
#include <vector>

namespace packagetest {

struct PackageFile {
    std::string path;
    QByteArray bytes;
};

// Writes a file, creating its folders.
inline void Put(const std::string& path, const std::string& contents)
{
    // The ASSERT macros return from the function they stand in, so a failed write here marks the
    // test as failed but does not stop the caller.
    ASSERT_TRUE(WriteTextFile(path, contents)) << path;
}

// Bytes that differ from block to block.
inline QByteArray PatternBytes(std::size_t size, int seed = 1)
{
    // The values run from 0 to 250. With seed 1, byte 0 is 1, byte 1 is 32 and byte 1000 is (31000
    // + 1 + 1) % 251 = 129. The i / 1000 term shifts the pattern by one each thousand bytes;
    // without it the data would repeat after 251 bytes.
    QByteArray bytes(static_cast<qsizetype>(size), '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[static_cast<qsizetype>(i)]
            = static_cast<char>((i * 31 + i / 1000 + static_cast<std::size_t>(seed)) % 251);
    return bytes;
}

// Writes a package index naming the files (with their sizes and block sums)
// on the server folder of the host.
inline void WriteIndex(const std::string& indexPath, const std::string& host, const std::string& serverFolder,
    const std::string& title, const std::vector<PackageFile>& files, std::uint64_t totalSize = 0)
{
    ASSERT_TRUE(CreateDirectoryRecursive(GetFolder(indexPath)));
    // Zero stands for "add up the sizes", so a caller can state a wrong total on purpose, but not
    // a total of zero for files that have bytes.
    if (totalSize == 0) {
        for (const PackageFile& file : files)
            totalSize += static_cast<std::uint64_t>(file.bytes.size());
    }
    CTypeFileOut out(indexPath);
    std::int32_t magic = kMapPackageMagic;
    out.Transfer(magic);
    out.WriteString(host);
    out.WriteString(serverFolder);
    out.WriteString(title);
    out.Transfer(totalSize);
    auto count = static_cast<std::int32_t>(files.size());
    out.Transfer(count);
    for (const PackageFile& file : files) {
        out.WriteString(file.path);
        auto size = static_cast<std::uint64_t>(file.bytes.size());
        out.Transfer(size);
        // One sum per block, the last block being as short as the rest of the file. A file of
        // kPackageBlockSize + 10 bytes gets two sums, the second over 10 bytes; an empty file gets
        // none.
        for (std::uint64_t offset = 0; offset < size; offset += kPackageBlockSize) {
            const std::uint64_t length = std::min<std::uint64_t>(kPackageBlockSize, size - offset);
            std::uint32_t sum = PackageBlockSum(file.bytes.constData() + offset, length);
            out.Transfer(sum);
        }
    }
    ASSERT_TRUE(out.Close());
}

// Serves the files under the folder.
inline void Serve(
    ostrel::test::LoopbackHttpServer& server, const std::string& folder, const std::vector<PackageFile>& files)
{
    // Folder and path are joined without a separator, so one of them has to bring the slash.
    for (const PackageFile& file : files)
        server.AddFile(folder + file.path, file.bytes);
}

inline std::string ServerHost(const ostrel::test::LoopbackHttpServer& server)
{
    return std::string(ostrel::test::LoopbackHttpServer::Host()) + ":" + std::to_string(server.Port());
}

// The message boxes shown, as "title: text".
class ShownMessages {
public:
    // Both vectors grow together, so owners[i] belongs to texts[i]. They stand before m_recorder
    // because members are destroyed in reverse order: the callback writes into them and must go
    // first.
    std::vector<std::string> texts;
    std::vector<QObject*> owners;

private:
    ostrel::test::RecordedMessageBoxes m_recorder { 1, [this](const ostrel::test::RecordedMessageBox& box) {
                                                       texts.push_back(box.title + ": " + box.text);
                                                       owners.push_back(box.owner.item);
                                                   } };
};

} // namespace packagetest
