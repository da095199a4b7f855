// Feeds arbitrary bytes to the INI layer and the project-file reader.
// Invariants: nothing crashes, counts always match their lists, no value
// read back exceeds the length limit, and a parsed file saves to a stable form.

#include "common/inifile.h"
#include "model/projectfile.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    IniFile ini;
    ini.parse(bytes);
    for (const QString& section : ini.sections()) {
        for (const QString& key : ini.keys(section))
            check(ini.readString(section, key).size() <= IniFile::MaxValueLength);
    }
    ini.writeString(QStringLiteral("project"), QStringLiteral("name"), QStringLiteral("x\ny"));
    const QByteArray once = ini.serialize();
    IniFile again;
    again.parse(once);
    check(again.serialize() == once);

    // A folder per input: a static one would be removed at exit, after Qt's
    // own globals are gone.
    QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    const QString path = dir.filePath(QStringLiteral("input.hrp"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        tprojectrecord project;
        ReadProjectFile(project, path);
        check(project.revisions == project.revision.size());
        check(project.releases == project.release.size());
        check(project.custom_locations == project.custom_location.size());
        check(project.distrib.filenames == project.distrib.filename.size());
        check(project.distrib.destinations == project.distrib.destination.size());
        // Nothing in a file may describe more records than it has lines.
        check(project.revisions <= bytes.count('\n') + 1);
    }
    return 0;
}
