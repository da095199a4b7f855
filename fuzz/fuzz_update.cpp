// Feeds arbitrary replies to the update protocol's reply parser, split into
// reads where the fuzzer chooses. Byte 0 picks the command and the list
// mask, byte 1 how the rest is cut into reads; the rest is what the server
// sent. Besides the sanitizers' findings it aborts when the reading depends
// on the split, when more file bytes arrive than were announced, when an
// announced size passes the cap, or when a name breaks the line rules.

#include "update/updateprotocol.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr qint64 kCap = 1 << 20;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Reading
{
    UpdateReplyParser::Result result;
    UpdateReplyParser::Failure failure;
    qint32 number;
    QStringList names;
    qint64 size;
    QByteArray data;
    int sizeCalls = 0;
};

Reading read(UpdateCommand command, const QString& mask, const QByteArray& stream, quint8 cut, bool whole)
{
    UpdateReplyParser parser(command, mask, kCap);
    Reading r{};
    parser.onFileSize = [&r](qint64 size) {
        ++r.sizeCalls;
        check(size >= 0 && size <= kCap);
        return true;
    };
    parser.onFileData = [&r](const char* data, qsizetype size) {
        check(size >= 0);
        r.data.append(data, size);
        return true;
    };
    quint32 state = 0x9e3779b9u ^ cut;
    const quint32 longest = 1u << (cut % 13);
    qsizetype at = 0;
    while (at < stream.size()) {
        qsizetype piece = stream.size() - at;
        if (!whole) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            piece = std::min<qsizetype>(piece, 1 + qsizetype(state % longest));
        }
        const UpdateReplyParser::Result before = parser.result();
        parser.feed(stream.constData() + at, piece);
        // A finished reply stays as it finished.
        check(before == UpdateReplyParser::Result::Pending || parser.result() == before);
        check(parser.received() <= std::max<qint64>(parser.fileSize(), 0));
        at += piece;
    }
    parser.finish();
    check(parser.result() != UpdateReplyParser::Result::Pending);
    r.result = parser.result();
    r.failure = parser.failure();
    r.number = parser.number();
    r.names = parser.names();
    r.size = parser.fileSize();
    check(r.data.size() == parser.received());
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const auto command = static_cast<UpdateCommand>(data[0] % 4);
    static const QString masks[] = {QStringLiteral("*"), QStringLiteral("*.txt"), QStringLiteral("dir\\a?c*")};
    const QString& mask = masks[(data[0] / 4) % 3];
    const QByteArray stream(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    const Reading split = read(command, mask, stream, data[1], false);
    const Reading whole = read(command, mask, stream, data[1], true);
    check(split.result == whole.result && split.failure == whole.failure && split.number == whole.number
          && split.names == whole.names && split.size == whole.size && split.data == whole.data
          && split.sizeCalls == whole.sizeCalls);

    check(split.sizeCalls <= 1);
    // A larger size is only ever announced, never taken.
    check(split.size <= kCap || split.failure == UpdateReplyParser::Failure::SizeTooLarge);
    check(split.data.size() <= kCap);
    check(split.names.size() <= std::max(split.number, 0));
    for (const QString& name : split.names) {
        check(!name.isEmpty() && name.size() <= UpdateReplyParser::MaxLineLength);
        for (const QChar c : name)
            check(c.unicode() < 128 && c != u'\n');
    }
    if (split.result == UpdateReplyParser::Result::Done && command == UpdateCommand::GetFile)
        check(split.data.size() == split.size);
    return 0;
}
