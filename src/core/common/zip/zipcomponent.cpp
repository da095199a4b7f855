/*
 * Turns the settings on a ZipComponent into one add, extraction or listing and keeps the outcome
 * for the accessors. Adds and extractions run in a job object that is given the component and
 * lives only for the call; a listing reads the central directory right here. Each operation clears
 * the last message and count first and ends in finish(), which settles the archive size.
 */
#include "common/zip/zipcomponent.h"

#include "common/cancelflag.h"
#include "common/zip/zipadd.h"
#include "common/zip/zipcentraldir.h"
#include "common/zip/zipentrystream.h"
#include "common/zip/zipextract.h"
#include "common/zip/zipformat.h"
#include "common/zip/zipoutputtap.h"
#include "common/zip/zipprogress.h"
#include "common/zip/zipsource.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <limits>

ZipComponent::ZipComponent() = default;
ZipComponent::~ZipComponent() = default;

// Returns the code it is given, so that a caller sets message and result in one expression.
int ZipComponent::fail(int code, const QString& message)
{
    m_errMessage = message;
    return code;
}

void ZipComponent::finish()
{
    // An archive on a store was measured when it was read.
    if (IsZipSourceScheme(ZipFileName))
        return;
    const QFileInfo info(ZipFileName);
    m_zipFileSize = info.isFile() ? info.size() : 0;
    // An archive sent on by the tap was not kept here.
    if (!info.isFile() && OutputTap && OutputTap->finishedSize() >= 0)
        m_zipFileSize = OutputTap->finishedSize();
}

bool ZipComponent::cancelled() const
{
    return Cancel && Cancel->requested();
}

int ZipComponent::workerCount() const
{
    // Zero and negative values both mean one per core: on eight cores, 0 gives 8. The result is at
    // least 1.
    return Threads > 0 ? Threads : qMax(1, QThread::idealThreadCount());
}

ZipDirEntry ZipComponent::DirEntry(int index) const
{
    if (index < 0 || index >= m_entries.size())
        return ZipDirEntry();
    return m_entries[index];
}

int ZipComponent::Add()
{
    m_errMessage.clear();
    m_count = 0;
    int result;
    {
        // The inner scope destroys the job before finish() measures the file.
        ZipAddJob job(*this);
        result = job.run();
    }
    finish();
    return result;
}

int ZipComponent::runExtractJob(const std::function<int(ZipExtractJob&)>& work)
{
    m_errMessage.clear();
    m_count = 0;
    int result;
    {
        ZipExtractJob job(*this);
        result = work(job);
    }
    finish();
    return result;
}

int ZipComponent::Extract()
{
    // Reset here rather than in runExtractJob(), which the calls that write no files also go
    // through.
    m_written = 0;
    return runExtractJob([](ZipExtractJob& job) { return job.run(); });
}

int ZipComponent::ExtractData(const DataSink& sink)
{
    return runExtractJob([&sink](ZipExtractJob& job) { return job.runData(sink); });
}

int ZipComponent::ExtractDataEach(const EntryDataSink& sink)
{
    return runExtractJob([&sink](ZipExtractJob& job) { return job.runDataEach(sink); });
}

std::unique_ptr<ZipEntryStream> ZipComponent::OpenEntry(int* result)
{
    std::unique_ptr<ZipEntryStream> stream;
    // The job is destroyed before the caller gets the stream, so the stream must not refer to it.
    const int code = runExtractJob([&stream](ZipExtractJob& job) {
        int opened = ZipOk;
        stream = job.openEntry(opened);
        return opened;
    });
    if (result)
        *result = code;
    return stream;
}

int ZipComponent::List()
{
    m_errMessage.clear();
    m_count = 0;
    m_entries.clear();
    m_archiveComment.clear();
    // For an archive on a store finish() returns early, so without this a failed listing would
    // still show the previous size.
    m_zipFileSize = 0;
    int result = ZipOk;
    const QString shown = QDir::toNativeSeparators(ZipFileName);
    ZipCentralDirectory dir;
    QString reason;
    if (ZipFileName.isEmpty()) {
        result = fail(ZipErrArguments, QStringLiteral("No archive name given."));
    } else if (!IsZipSourceScheme(ZipFileName) && !QFileInfo(ZipFileName).isFile()) {
        result = fail(ZipErrOpen, QStringLiteral("Archive \"%1\" does not exist.").arg(shown));
    } else if (!ReadZipCentralDirectory(ZipFileName, dir, reason)) {
        // QFileInfo cannot look into a store, so a missing archive there shows only by this reason
        // text.
        result = reason == ZipSourceMissingReason()
            ? fail(ZipErrOpen, QStringLiteral("Archive \"%1\" does not exist.").arg(shown))
            : fail(ZipErrOpen, QStringLiteral("Cannot open archive \"%1\": %2.").arg(shown, reason));
    } else {
        m_zipFileSize = qint64(dir.fileSize);
        ZipProgressGate progress(OnProgress);
        progress.report(0, shown, 0, qint64(dir.fileSize), true);
        m_entries.reserve(dir.entries.size());
        const QVector<double> days = ZipEntryDayCounts(dir);
        for (qsizetype i = 0; i < dir.entries.size(); ++i) {
            const ZipCentralEntry& e = dir.entries.at(i);
            ZipDirEntry entry;
            entry.FileName = e.name;
            entry.DateTime = days.at(i);
            // The declared size is unsigned: 2^63 or more would turn negative in qint64, so it is
            // capped at 2^63 - 1.
            entry.UncompressedSize = qint64(qMin<quint64>(e.size, quint64(std::numeric_limits<qint64>::max())));
            entry.IsDirOnly = e.isDirectory();
            m_entries.append(entry);
        }
        m_count = int(m_entries.size());
        // A comment carries no UTF-8 flag or host of its own; passing Dos avoids the Unix rule of
        // keeping undecodable bytes.
        m_archiveComment = DecodeZipName(dir.comment, false, ZipFormat::Host::Dos);
        progress.report(100, shown, qint64(dir.fileSize), qint64(dir.fileSize), true);
    }
    finish();
    return result;
}
