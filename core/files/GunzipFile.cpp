/*
 * Inflates a gzip file block by block into an AtomicFileWriter, which is committed only after the
 * read loop has ended and zlib reports no error.
 */
#include "core/files/GunzipFile.h"

#include "core/files/AtomicFileWriter.h"

#include <zlib.h>

#include <memory>
#include <vector>

namespace {

constexpr unsigned kBlockBytes = 10000;

struct GzipCloser {
    void operator()(gzFile file) const { gzclose(file); }
};

} // namespace

bool GunzipFile(const std::string& from, const std::string& to)
{
    const std::unique_ptr<gzFile_s, GzipCloser> source(gzopen(from.c_str(), "rb"));
    if (!source)
        return false;
    AtomicFileWriter target(to);
    if (!target.OpenApartFrom(from))
        return false;

    std::vector<char> block(kBlockBytes);
    bool sawData = false;
    for (;;) {
        const int count = gzread(source.get(), block.data(), kBlockBytes);
        if (count < 0)
            return false;
        // zlib copies input that is not gzip through unchanged; that is not
        // a compressed file, so it is refused.
        if (!sawData && gzdirect(source.get()))
            return false;
        sawData = true;
        if (count == 0)
            break;
        if (!target.Write(block.data(), static_cast<std::size_t>(count)))
            return false;
    }
    // A truncated input can also end the loop with a count of 0. The stored error, Z_BUF_ERROR in
    // that case, tells it from a real end, so the commit waits for this check.
    int error = Z_OK;
    gzerror(source.get(), &error);
    return error == Z_OK && target.Commit();
}
