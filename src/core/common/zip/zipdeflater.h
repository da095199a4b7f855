#pragma once

// Reads and compresses the files of an add ahead of the archive writer, in
// worker threads, so that libzip only copies finished deflate data. Workers
// never run further ahead than a memory window; the writer asks for entries
// in archive order and runs an entry itself when no worker has taken it, so
// neither side can wait for the other forever.

#include <QString>
#include <QVector>

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct ZipDeflateJob
{
    enum Kind {
        Whole,  // a whole file as one complete deflate stream
        Stored, // a whole file's bytes as they are
        Chunk,  // a piece of a large file; the pieces of one file chain into one stream
    };
    QString path;      // file to read
    qint64 offset = 0; // where this job's bytes start in the file
    qint64 size = 0;   // bytes to take from the file
    Kind kind = Whole;
    bool last = true; // for chunks: the one that ends the stream

    // Results, valid once the job is done.
    enum State { Pending, Running, Done, Failed, Released };
    State state = Pending;
    struct FreeDeleter
    {
        void operator()(unsigned char* p) const { std::free(p); }
    };
    std::unique_ptr<unsigned char, FreeDeleter> data;
    qint64 dataSize = 0; // deflate data, or the plain bytes when stored
    quint32 crc = 0;     // of the plain bytes
    QString error;
};

// One reusable compressor per thread.
struct ZipCompressors
{
    ZipCompressors();
    ~ZipCompressors();
    ZipCompressors(const ZipCompressors&) = delete;
    ZipCompressors& operator=(const ZipCompressors&) = delete;
    void* deflate = nullptr; // libdeflate, for whole files
    void* zlib = nullptr;    // zlib raw stream, for chunks
    std::vector<unsigned char> input;
};

class ZipDeflater
{
public:
    // Jobs stay owned by the caller and must outlive the deflater.
    ZipDeflater(std::vector<ZipDeflateJob>& jobs, int threads, qint64 window);
    ~ZipDeflater();
    ZipDeflater(const ZipDeflater&) = delete;
    ZipDeflater& operator=(const ZipDeflater&) = delete;

    void start();
    // Waits until job i is done, running it on this thread if nobody took it.
    // False when it failed (its error is in the job).
    bool acquire(int i);
    // Job i has its results (sizes and CRC stay after release).
    bool ready(int i) const;
    // The writer has copied job i: its memory is given back to the window.
    void release(int i);
    // A worker failed on some job; the writer may stop early.
    bool anyFailure() const;
    QString firstFailure() const;
    void stop();

    // Deflates (or, for stored jobs, reads) one job in the calling thread.
    static bool run(ZipDeflateJob& job, ZipCompressors& compressors);

private:
    void workerLoop();
    qint64 cost(const ZipDeflateJob& job) const;

    std::vector<ZipDeflateJob>& m_jobs;
    int m_threadCount;
    qint64 m_window;
    std::vector<std::thread> m_threads;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    size_t m_next = 0; // first job a worker may still take
    qint64 m_held = 0; // bytes of finished or running jobs not yet released
    bool m_stop = false;
    bool m_failure = false;
    QString m_firstFailure;
    std::unique_ptr<ZipCompressors> m_inline;
};
