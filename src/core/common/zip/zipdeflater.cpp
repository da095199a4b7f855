/*
 * Prepares the data of an add in worker threads while one writer consumes it in order. Workers
 * take Pending jobs from m_next upwards, run() reads, checksums and compresses one, and the writer
 * calls acquire(), copies the data and calls release(). Job states, m_next and m_held are guarded
 * by m_mutex, while the slow work in run() is done unlocked by whichever thread set the job to
 * Running. Each change that may unblock somebody is announced through m_changed.
 */
#include "common/zip/zipdeflater.h"

#include "common/utf8bytes.h"
#include "platform/nativefile.h"

#include <QDir>

#include <libdeflate.h>
#include <zlib.h>

#include <cstring>

namespace {

// libdeflate's level 5 still packs tighter than zip's default (-6) on
// source trees, at about four fifths of the processor time of its level 6.
constexpr int kCompressionLevel = 5;
constexpr size_t kSampleSize = 64 * 1024;
// The length field of a stored deflate block has 16 bits, so 65535 is the most one block can
// carry.
constexpr size_t kStoredBlock = 65535;

using Buffer = std::unique_ptr<unsigned char, ZipDeflateJob::FreeDeleter>;

QString shown(const QString& path)
{
    return PrintableText(QDir::toNativeSeparators(path));
}

// Uses malloc because run() later shrinks the block with realloc. A size of 0 still asks for one
// byte, so a null result means that memory ran out.
Buffer allocate(size_t size)
{
    return Buffer(static_cast<unsigned char*>(std::malloc(size ? size : 1)));
}

// Data that does not shrink (media, archives under other names) costs a
// deflater several times what it costs to copy: a sample decides, and such
// data goes out as stored deflate blocks, which any reader inflates.
bool looksIncompressible(libdeflate_compressor* fast, const unsigned char* data, size_t size,
                         std::vector<unsigned char>& scratch)
{
    // Below 256 KiB the sample would be a large part of the whole work, so the data is simply
    // compressed.
    if (size < 4 * kSampleSize)
        return false;
    scratch.resize(kSampleSize + 1024);
    const size_t n = libdeflate_deflate_compress(fast, data, kSampleSize, scratch.data(), scratch.size());
    // libdeflate returns 0 when the output does not fit. Otherwise the sample must save at least
    // 1/32: 65536 bytes have to shrink to 63488 or less to count as compressible.
    return n == 0 || n > kSampleSize - kSampleSize / 32;
}

size_t storedBlocksBound(size_t size)
{
    // Five header bytes per block, with the block count rounded up. For 100000 bytes that is two
    // blocks and 100010 bytes.
    return size + 5 * (size / kStoredBlock + 1);
}

// Writes data as stored blocks; the stream ends only when last is set.
size_t writeStoredBlocks(const unsigned char* data, size_t size, bool last, unsigned char* out)
{
    size_t at = 0;
    size_t done = 0;
    // The body runs once even for size 0, since an empty piece still needs a block header.
    do {
        const size_t n = std::min(kStoredBlock, size - done);
        const bool final = last && done + n == size;
        // The block header is three bits padded to a full byte, so 1 marks a final stored block
        // and 0 one that is followed by more. This relies on the output starting at a byte
        // boundary.
        out[at++] = final ? 1 : 0;
        out[at++] = static_cast<unsigned char>(n & 0xff);
        out[at++] = static_cast<unsigned char>(n >> 8);
        // The format wants the length repeated with its bits inverted; a reader rejects the block
        // if the two do not match.
        out[at++] = static_cast<unsigned char>(~n & 0xff);
        out[at++] = static_cast<unsigned char>((~n >> 8) & 0xff);
        std::memcpy(out + at, data + done, n);
        at += n;
        done += n;
    } while (done < size);
    return at;
}

} // namespace

ZipCompressors::ZipCompressors() = default;

ZipCompressors::~ZipCompressors()
{
    if (deflate)
        libdeflate_free_compressor(static_cast<libdeflate_compressor*>(deflate));
    if (zlib) {
        deflateEnd(static_cast<z_stream*>(zlib));
        delete static_cast<z_stream*>(zlib);
    }
}

ZipDeflater::ZipDeflater(std::vector<ZipDeflateJob>& jobs, int threads, qint64 window)
    : m_jobs(jobs)
    , m_threadCount(threads)
    , m_window(window)
{
}

ZipDeflater::~ZipDeflater()
{
    stop();
}

void ZipDeflater::start()
{
    for (int i = 0; i < m_threadCount; ++i)
        m_threads.emplace_back([this] { workerLoop(); });
}

// Workers finish the job they are running before they see m_stop. The thread list is cleared after
// joining, so the destructor may call this again after an explicit stop. m_stop stays set, so a
// later start() would have its workers leave at once.
void ZipDeflater::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    for (std::thread& t : m_threads)
        t.join();
    m_threads.clear();
}

// Estimates the memory of a running job: a stored one needs just its bytes, others the input plus
// an output of about the same size. A 1 MiB file to compress counts as 2101248 bytes until its
// real size is known.
qint64 ZipDeflater::cost(const ZipDeflateJob& job) const
{
    return job.kind == ZipDeflateJob::Stored ? job.size : 2 * job.size + 4096;
}

bool ZipDeflater::run(ZipDeflateJob& job, ZipCompressors& c)
{
    NativeFile file;
    if (!file.openRead(job.path)) {
        job.error = QStringLiteral("Cannot read \"%1\": %2.").arg(shown(job.path), file.errorString());
        return false;
    }
    const size_t size = size_t(job.size);
    Buffer stored;
    unsigned char* target;
    // Stored bytes are read straight into the buffer that becomes the result; other kinds use the
    // thread's reusable input buffer, which must not leave this function.
    if (job.kind == ZipDeflateJob::Stored) {
        stored = allocate(size);
        target = stored.get();
    } else {
        if (c.input.size() < size)
            c.input.resize(size);
        target = c.input.data();
    }
    if (!target) {
        job.error = QStringLiteral("Out of memory reading \"%1\".").arg(shown(job.path));
        return false;
    }
    const qint64 got = file.readAt(job.offset, target, qint64(size));
    if (got < 0) {
        job.error = QStringLiteral("Cannot read \"%1\": %2.").arg(shown(job.path), file.errorString());
        return false;
    }
    // The size was fixed when the job was made, so a short read means the file has changed since
    // and the job cannot deliver what it declared.
    if (got < qint64(size)) {
        job.error =
            QStringLiteral("Cannot read \"%1\": the file became shorter while it was added.").arg(shown(job.path));
        return false;
    }
    // Taken from the plain bytes before compression. For a chunk it covers that piece alone.
    job.crc = quint32(libdeflate_crc32(0, target, size));
    if (job.kind == ZipDeflateJob::Stored) {
        job.data = std::move(stored);
        job.dataSize = qint64(size);
        return true;
    }

    if (!c.deflate)
        c.deflate = libdeflate_alloc_compressor(kCompressionLevel);
    auto* compressor = static_cast<libdeflate_compressor*>(c.deflate);
    if (!compressor) {
        job.error = QStringLiteral("Out of memory compressing \"%1\".").arg(shown(job.path));
        return false;
    }
    std::vector<unsigned char> sample;
    Buffer out;
    size_t n = 0;
    // Stored blocks suit chunks too: they end on a byte boundary, and the final bit is set only if
    // job.last is.
    if (looksIncompressible(compressor, target, size, sample)) {
        out = allocate(storedBlocksBound(size));
        if (out)
            n = writeStoredBlocks(target, size, job.last, out.get());
    } else if (job.kind == ZipDeflateJob::Whole) {
        const size_t bound = libdeflate_deflate_compress_bound(compressor, size);
        out = allocate(bound);
        if (out)
            n = libdeflate_deflate_compress(compressor, target, size, out.get(), bound);
    } else {
        // Chunks of one file must chain: zlib can end a piece on a byte
        // boundary without ending the stream, which libdeflate cannot.
        if (!c.zlib) {
            auto* z = new z_stream();
            // Negative window bits select raw deflate without a zlib header or trailer, which is
            // what a ZIP entry holds.
            if (deflateInit2(z, kCompressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
                delete z;
                z = nullptr;
            }
            c.zlib = z;
        }
        auto* z = static_cast<z_stream*>(c.zlib);
        if (z) {
            // Each chunk starts with a fresh state and refers to no earlier chunk, so chunks can
            // be compressed in any order by different threads.
            deflateReset(z);
            // The extra 64 bytes leave room for the empty block that a sync flush appends.
            const size_t bound = deflateBound(z, uLong(size)) + 64;
            out = allocate(bound);
            if (out) {
                z->next_in = target;
                z->avail_in = uInt(size);
                z->next_out = out.get();
                z->avail_out = uInt(bound);
                const int r = deflate(z, job.last ? Z_FINISH : Z_SYNC_FLUSH);
                // Accepts the output only if a single call took all the input; otherwise n stays 0
                // and the job fails below.
                if ((job.last && r == Z_STREAM_END) || (!job.last && r == Z_OK && z->avail_in == 0))
                    n = bound - z->avail_out;
            }
        }
    }
    if (!out || n == 0) {
        job.error = QStringLiteral("Cannot compress \"%1\".").arg(shown(job.path));
        return false;
    }
    // Shrinking in place keeps the window's accounting honest.
    if (auto* shrunk = static_cast<unsigned char*>(std::realloc(out.get(), n))) {
        (void)out.release();
        out.reset(shrunk);
    }
    job.data = std::move(out);
    job.dataSize = qint64(n);
    return true;
}

void ZipDeflater::workerLoop()
{
    ZipCompressors compressors;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        // Skips jobs that the writer has already taken in acquire().
        while (m_next < m_jobs.size() && m_jobs[m_next].state != ZipDeflateJob::Pending)
            ++m_next;
        if (m_stop || m_failure || m_next >= m_jobs.size())
            break;
        ZipDeflateJob& job = m_jobs[m_next];
        const qint64 need = cost(job);
        // A job larger than the whole window still runs once nothing is held, so it cannot block
        // the queue for good. After waiting, the loop starts over because m_next or the stop flags
        // may have changed.
        if (m_held > 0 && m_held + need > m_window) {
            m_changed.wait(lock);
            continue;
        }
        // Set before unlocking, so that acquire() waits for this job instead of running it a
        // second time.
        job.state = ZipDeflateJob::Running;
        m_held += need;
        ++m_next;
        lock.unlock();
        const bool ok = run(job, compressors);
        // Inputs of very different sizes would otherwise keep the largest
        // buffer per worker for the whole run.
        if (compressors.input.capacity() > (size_t(8) << 20))
            std::vector<unsigned char>().swap(compressors.input);
        lock.lock();
        // Replaces the estimate by the real result size. The 1 MiB file above that packs to 300000
        // bytes gives 1801248 bytes back to the window.
        m_held -= need;
        if (ok) {
            job.state = ZipDeflateJob::Done;
            m_held += job.dataSize;
        } else {
            job.state = ZipDeflateJob::Failed;
            if (!m_failure) {
                m_failure = true;
                m_firstFailure = job.error;
            }
        }
        // Wakes the writer waiting for this job as well as workers waiting for room in the window.
        m_changed.notify_all();
    }
}

// Meant for one calling thread, since m_inline is used without the lock.
bool ZipDeflater::acquire(int i)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ZipDeflateJob& job = m_jobs[size_t(i)];
        switch (job.state) {
        case ZipDeflateJob::Done: return true;
        case ZipDeflateJob::Failed: return false;
        case ZipDeflateJob::Running: m_changed.wait(lock); continue;
        case ZipDeflateJob::Pending:
        // A released job has lost its data, so asking for it again reads and compresses the file
        // once more. The inline run ignores the window: the writer must get on even when finished
        // jobs fill it.
        case ZipDeflateJob::Released: {
            job.state = ZipDeflateJob::Running;
            lock.unlock();
            if (!m_inline)
                m_inline = std::make_unique<ZipCompressors>();
            const bool ok = run(job, *m_inline);
            lock.lock();
            job.state = ok ? ZipDeflateJob::Done : ZipDeflateJob::Failed;
            if (ok)
                m_held += job.dataSize;
            m_changed.notify_all();
            return ok;
        }
        }
    }
}

void ZipDeflater::release(int i)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ZipDeflateJob& job = m_jobs[size_t(i)];
    // Only a Done job holds counted memory; this also keeps a second release from subtracting the
    // size twice.
    if (job.state != ZipDeflateJob::Done)
        return;
    m_held -= job.dataSize;
    job.data.reset();
    job.state = ZipDeflateJob::Released;
    m_changed.notify_all();
}

bool ZipDeflater::ready(int i) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const ZipDeflateJob::State state = m_jobs[size_t(i)].state;
    return state == ZipDeflateJob::Done || state == ZipDeflateJob::Released;
}

bool ZipDeflater::anyFailure() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failure;
}

QString ZipDeflater::firstFailure() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firstFailure;
}
