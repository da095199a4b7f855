#include "updateprotocol.h"

#include "common/textutils.h"

#include <limits>

namespace {

// Accepts ASCII digits only, so signs, blanks and the digits of other scripts are refused. On
// failure value may hold a partial number; callers therefore pass a local and copy it out on
// success.
bool parseDigits(QStringView text, quint64 limit, quint64& value)
{
    if (text.isEmpty())
        return false;
    value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + quint64(c.unicode() - u'0');
        if (value > limit)
            return false;
    }
    return true;
}

} // namespace

QString UpdateCommandText(UpdateCommand command)
{
    switch (command) {
    case UpdateCommand::GetBuild: return QStringLiteral("GETBUILD");
    case UpdateCommand::GetDate: return QStringLiteral("GETDATE");
    case UpdateCommand::GetList: return QStringLiteral("GETLIST");
    case UpdateCommand::GetFile: return QStringLiteral("GETFILE");
    }
    return QString();
}

QByteArray ToSevenBit(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A character outside the basic plane is one "?", not two.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        bytes.append(c < 128 ? char(c) : '?');
    }
    return bytes;
}

QByteArray EncodeUpdateRequest(const QString& header, UpdateCommand command, const QString& argument)
{
    // A line break inside a value would shift the server's reading of the
    // lines after it; it goes out as "?" like any other character the
    // request cannot carry.
    QByteArray request;
    for (const QString& text : {header, UpdateCommandText(command), argument}) {
        request.append(ToSevenBit(text).replace('\r', '?').replace('\n', '?'));
        request.append("\r\n");
    }
    return request;
}

QString UpdateBareName(const QString& path)
{
    // lastIndexOf() gives -1 for a separator that is absent, so a plain name comes back whole.
    // "a/b\c.txt" has its separators at 1 and 3 and yields "c.txt"; a path ending in a separator
    // yields an empty name.
    const qsizetype cut = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(cut + 1);
}

bool IsUsableUpdateFileName(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    for (const QStringView part : QStringView(name).split(u'/')) {
        for (const QStringView piece : part.split(u'\\')) {
            if (piece == u"." || piece == u"..")
                return false;
        }
    }
    return UpdateBareName(name).size() > 0;
}

QString UpdateStatusText(const QString& status)
{
    if (status == QLatin1String("HDR"))
        return QStringLiteral("Header check failed");
    if (status == QLatin1String("ERR"))
        return QStringLiteral("Error occured while checking update");
    if (status == QLatin1String("FNF"))
        return QStringLiteral("File was not found on server");
    if (status == QLatin1String("UCM"))
        return QStringLiteral("Unknown command reply from server");
    return QStringLiteral("Unknown response from server");
}

bool ParseUpdateNumber(const QString& text, qint32& value)
{
    QStringView digits = QStringView(text).trimmed();
    bool negative = false;
    // One sign at most, directly before the digits: "+5" reads as 5, while "- 5" and "--5" are
    // refused.
    if (digits.startsWith(u'-') || digits.startsWith(u'+')) {
        negative = digits.front() == u'-';
        digits = digits.mid(1);
    }
    quint64 magnitude = 0;
    // The negative range reaches one further: -2147483648 is accepted, 2147483648 is not. That
    // magnitude does not fit qint32, which is why the negation below is done in 64 bits.
    const quint64 limit =
        negative ? quint64(std::numeric_limits<qint32>::max()) + 1 : std::numeric_limits<qint32>::max();
    if (!parseDigits(digits, limit, magnitude))
        return false;
    value = negative ? qint32(-qint64(magnitude)) : qint32(magnitude);
    return true;
}

bool ParseUpdateSize(const QString& text, qint64& value)
{
    quint64 magnitude = 0;
    if (!parseDigits(text, std::numeric_limits<qint64>::max(), magnitude))
        return false;
    value = qint64(magnitude);
    return true;
}

UpdateReplyParser::UpdateReplyParser(UpdateCommand command, const QString& argument, qint64 maxFileSize)
    : m_command(command)
    , m_maskName(command == UpdateCommand::GetList ? UpdateBareName(argument) : QString())
    , m_maxFileSize(maxFileSize)
{
}

// Returns the result so that callers can end with "return fail(...)". The stage moves to End
// together with the result, and the half-read line is dropped.
UpdateReplyParser::Result UpdateReplyParser::fail(Failure failure)
{
    m_stage = Stage::End;
    m_result = Result::Failed;
    m_failure = failure;
    m_partial.clear();
    return m_result;
}

UpdateReplyParser::Result UpdateReplyParser::feed(const char* data, qsizetype size)
{
    qsizetype at = 0;
    // The result is tested on every round because line() or takeData() may complete or fail the
    // reply in the middle of a block; the rest of that block is then dropped.
    while (at < size && m_result == Result::Pending) {
        if (m_stage == Stage::Data) {
            // At least one byte is taken each time, since a file of size 0 never enters this
            // stage, so the loop moves forward.
            qsizetype used = 0;
            takeData(data + at, size - at, used);
            at += used;
            continue;
        }
        const char* begin = data + at;
        const char* newline = static_cast<const char*>(memchr(begin, '\n', size_t(size - at)));
        // The length is checked before appending, so a peer that sends no LF cannot grow m_partial
        // beyond 16385 bytes. A line of 16384 bytes plus CR passes here and, once the CR is gone,
        // below; 16385 bytes without a CR pass here but fail below.
        const qsizetype piece = newline ? newline - begin : size - at;
        // One byte more than the limit may be a CR that the LF drops.
        if (m_partial.size() + piece > MaxLineLength + 1)
            return fail(Failure::LineTooLong);
        m_partial.append(begin, piece);
        at += piece;
        if (!newline)
            break;
        ++at; // the LF
        // Looks at the gathered line, not at the new piece: CR and LF may arrive in separate
        // calls.
        if (m_partial.endsWith('\r'))
            m_partial.chop(1);
        if (m_partial.size() > MaxLineLength)
            return fail(Failure::LineTooLong);
        QString text(m_partial.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < m_partial.size(); ++i) {
            const auto byte = static_cast<unsigned char>(m_partial.at(i));
            text[i] = byte < 128 ? QChar(byte) : QChar(u'?');
        }
        m_partial.clear();
        ++m_lines;
        line(text);
    }
    return m_result;
}

UpdateReplyParser::Result UpdateReplyParser::line(const QString& text)
{
    if (m_stage == Stage::Status) {
        m_status = text;
        if (text != QLatin1String("YES"))
            return fail(Failure::Status);
        m_stage = Stage::Lines;
        return m_result;
    }

    auto done = [this]() {
        m_stage = Stage::End;
        m_result = Result::Done;
        return m_result;
    };
    switch (m_command) {
    case UpdateCommand::GetBuild:
        // Text that is no number still completes the reply, with 0 as the result.
        if (!ParseUpdateNumber(text, m_number))
            m_number = 0;
        return done();
    case UpdateCommand::GetDate:
        if (text.isEmpty())
            return fail(Failure::EmptyDate);
        if (!ParseUpdateNumber(text, m_number))
            m_number = 0;
        return done();
    case UpdateCommand::GetList:
        // The line after the status is the count of names. Zero or less means that no names
        // follow, so waiting for them would only end in a time-out.
        if (m_lines == 2) {
            if (!ParseUpdateNumber(text, m_number))
                m_number = 0;
            return m_number <= 0 ? done() : m_result;
        }
        if (text.isEmpty())
            return done();
        if (MatchWildcard(text, m_maskName, true))
            m_names.append(text);
        // Counts names the mask rejects too, because the announced count covers them. With a count
        // of 3 and one match, the third name still ends the list.
        return ++m_listLines >= m_number ? done() : m_result;
    case UpdateCommand::GetFile: {
        if (text.isEmpty() || text == QLatin1String("ERR") || !ParseUpdateSize(text, m_size)) {
            m_size = -1;
            return fail(Failure::SizeLine);
        }
        // Checked before onFileSize, so no target is prepared for a file that will be refused.
        if (m_size > m_maxFileSize)
            return fail(Failure::SizeTooLarge);
        if (onFileSize && !onFileSize(m_size))
            return fail(Failure::Target);
        // No data will follow an empty file, so it completes here; onFileSize has been called,
        // onFileData is not.
        if (m_size == 0)
            return done();
        m_stage = Stage::Data;
        return m_result;
    }
    }
    return m_result;
}

UpdateReplyParser::Result UpdateReplyParser::takeData(const char* data, qsizetype size, qsizetype& used)
{
    // Takes no more than the file still lacks: with 1000 bytes announced and 900 received, a block
    // of 300 gives 100 to the file, and feed() ignores the other 200.
    used = qsizetype(std::min<qint64>(size, m_size - m_received));
    if (onFileData && !onFileData(data, used))
        return fail(Failure::Target);
    m_received += used;
    if (m_received == m_size) {
        m_stage = Stage::End;
        m_result = Result::Done;
    }
    return m_result;
}

UpdateReplyParser::Result UpdateReplyParser::finish()
{
    // A last line without its LF is a broken reply, like any other.
    return m_result == Result::Pending ? fail(Failure::Closed) : m_result;
}
