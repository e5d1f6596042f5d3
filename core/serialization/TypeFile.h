#pragma once

#include "core/serialization/TypeSerializer.h"

#include <cstdio>
#include <memory>
#include <string>

class AtomicFileWriter;

// Reads a typed file. ok is false when the file cannot be opened, so every
// read fails.
class CTypeFileIn final : public CTypeSerializer {
public:
    explicit CTypeFileIn(const std::string& path);
    ~CTypeFileIn() override;

protected:
    void write(const void* data, std::size_t size) override;
    bool read(void* data, std::size_t size) override;

private:
    std::FILE* m_file = nullptr;
};

// Writes a typed file through "<path>.tmp"; only Close replaces the file,
// and only when every write succeeded. A writer destroyed without Close
// (an exception, an early return) leaves the old file as it was. ok is
// false when the temporary file cannot be created, and every write is then
// dropped.
class CTypeFileOut final : public CTypeSerializer {
public:
    explicit CTypeFileOut(const std::string& path);
    ~CTypeFileOut() override;

    // True when the file was replaced.
    bool Close();

protected:
    void write(const void* data, std::size_t size) override;
    bool read(void* data, std::size_t size) override;

private:
    std::unique_ptr<AtomicFileWriter> m_writer;
};
