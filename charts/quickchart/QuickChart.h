#pragma once

// An open chart file. Its companion chunk file (for chunked charts) is the
// nested CChunkFile, defined in charts/chunks/ChunkFile.h.
class CQuickChart {
public:
    class CChunkFile;
};
