#pragma once

// The update server's wire format as the client speaks it. A request is
// three lines ended by CR LF: the header word, the command, the argument.
// The reply is a status line, the command's lines (each ended by LF, a CR
// before it dropped, bytes of 128 and above read as "?") and, for a file,
// exactly the announced number of raw bytes.
//
// The reply parser only consumes bytes: the connection hands it whatever
// the socket delivered, split anywhere, so the fuzz harness drives the very
// code the client runs.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

enum class UpdateCommand { GetBuild, GetDate, GetList, GetFile };

QString UpdateCommandText(UpdateCommand command);

// Text as the server reads it: every character outside ASCII becomes "?".
QByteArray ToSevenBit(const QString& text);
// The three request lines, each ended by CR LF.
QByteArray EncodeUpdateRequest(const QString& header, UpdateCommand command, const QString& argument);

// The bare-name part of a file name or mask as the server knows it: what
// follows the last "/" or "\".
QString UpdateBareName(const QString& path);

// Whether a configured file name can be asked for and written here: not
// empty, no control character (a NUL would cut the local name short), and
// no path part "." or ".." (which would leave the target folder).
bool IsUsableUpdateFileName(const QString& name);

// The log text for a status line that is not "YES".
QString UpdateStatusText(const QString& status);

// A decimal number in 32 bits (blanks around it allowed); false when the
// text is anything else.
bool ParseUpdateNumber(const QString& text, qint32& value);
// A size: decimal digits only, in 63 bits.
bool ParseUpdateSize(const QString& text, qint64& value);

class UpdateReplyParser
{
public:
    static constexpr int MaxLineLength = 16384;

    enum class Result { Pending, Done, Failed };
    enum class Failure {
        None,
        Status,       // the status line was not "YES"
        EmptyDate,    // "GETDATE" answered an empty line
        SizeLine,     // "GETFILE": "ERR", empty, negative or not a number
        SizeTooLarge, // "GETFILE": above the size cap
        Target,       // the file could not be created or written
        LineTooLong,  // a line longer than MaxLineLength
        Closed,       // the connection ended before the reply was complete
    };

    // `argument` is the request's argument; a "GETLIST" mask filters the names.
    UpdateReplyParser(UpdateCommand command, const QString& argument, qint64 maxFileSize);

    // Called once the size line of a file is read; false fails the reply
    // (the target could not be prepared).
    std::function<bool(qint64 size)> onFileSize;
    // Takes the file's bytes; false fails the reply.
    std::function<bool(const char* data, qsizetype size)> onFileData;

    // Consumes what arrived. Bytes after a complete reply are ignored.
    Result feed(const char* data, qsizetype size);
    Result feed(const QByteArray& bytes) { return feed(bytes.constData(), bytes.size()); }
    // The connection ended: a reply still pending fails.
    Result finish();

    Result result() const { return m_result; }
    Failure failure() const { return m_failure; }
    // Lines read so far and file bytes taken: the connection's time-out
    // starts over whenever this grows.
    qint64 progress() const { return m_lines + m_received; }

    // The status line as read.
    QString status() const { return m_status; }
    // "GETBUILD", "GETDATE": the number (0 when it did not parse);
    // "GETLIST": the announced count.
    qint32 number() const { return m_number; }
    // "GETLIST": the names that match the mask.
    QStringList names() const { return m_names; }
    // "GETFILE": the announced size (-1 before the size line) and the bytes taken.
    qint64 fileSize() const { return m_size; }
    qint64 received() const { return m_received; }

private:
    enum class Stage { Status, Lines, Data, End };

    Result fail(Failure failure);
    Result line(const QString& text);
    Result takeData(const char* data, qsizetype size, qsizetype& used);

    UpdateCommand m_command;
    QString m_maskName;
    qint64 m_maxFileSize;
    Stage m_stage = Stage::Status;
    Result m_result = Result::Pending;
    Failure m_failure = Failure::None;
    QByteArray m_partial;
    qint64 m_lines = 0;
    QString m_status;
    qint32 m_number = 0;
    qint32 m_listLines = 0;
    QStringList m_names;
    qint64 m_size = -1;
    qint64 m_received = 0;
};
