// The folders of src/ form layers: every include between two folders
// points one way, so no folder needs one that needs it back (CONTRIBUTING
// draws the layers). A folder is a subsystem, "core/session" or
// "gui/revision", with everything below it; a platform's implementations
// ("core/platform/linux") stand above the interfaces they implement and
// count apart. This fails on a circle and names the includes that make it.

#include "testenvironment.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>

namespace {

const QString kSource = QStringLiteral(VELLUM_SOURCE_DIR "/src");

QString folderOf(const QString& path)
{
    const QStringList parts = QDir(kSource).relativeFilePath(QFileInfo(path).absolutePath()).split(u'/');
    const int depth =
        parts.size() >= 2 && parts[0] == QLatin1String("core") && parts[1] == QLatin1String("platform") ? 3 : 2;
    return parts.mid(0, depth).join(u'/');
}

// Where the compiler looks for a quoted include of the file after the
// file's own folder: the include paths of the target it is built into.
QStringList includePaths(const QString& file)
{
    const QString part = QDir(kSource).relativeFilePath(file).section(u'/', 0, 0);
    if (part == QLatin1String("core") || part == QLatin1String("cli"))
        return {kSource + QStringLiteral("/core")};
    return {kSource + QStringLiteral("/gui"), kSource + QStringLiteral("/core")};
}

// folder -> folder it includes -> the includes that say so
using Graph = QHash<QString, QHash<QString, QStringList>>;

Graph includeGraph(int& files)
{
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""));
    Graph graph;
    QDirIterator it(kSource, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        ++files;
        const QString from = folderOf(path);
        graph[from];
        const QStringList places = QStringList{QFileInfo(path).absolutePath()} + includePaths(path);
        for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
            const QRegularExpressionMatch m = include.match(line);
            if (!m.hasMatch())
                continue;
            for (const QString& place : places) {
                const QString target = QDir::cleanPath(place + u'/' + m.captured(1));
                if (!QFileInfo(target).isFile())
                    continue; // generated files (ui_*.h, buildinfo.h) are found nowhere here
                const QString to = folderOf(target);
                if (to != from)
                    graph[from][to] << QDir(kSource).relativeFilePath(path) + QStringLiteral(" includes ")
                            + m.captured(1);
                break;
            }
        }
    }
    return graph;
}

// The strongly connected groups of more than one folder (Tarjan).
QList<QStringList> circles(const Graph& graph)
{
    QHash<QString, int> index;
    QHash<QString, int> low;
    QStringList stack;
    QSet<QString> onStack;
    QList<QStringList> found;
    int next = 0;
    std::function<void(const QString&)> visit = [&](const QString& v) {
        index[v] = low[v] = next++;
        stack << v;
        onStack << v;
        for (auto it = graph.value(v).cbegin(); it != graph.value(v).cend(); ++it) {
            const QString& w = it.key();
            if (!index.contains(w)) {
                visit(w);
                low[v] = qMin(low[v], low[w]);
            } else if (onStack.contains(w)) {
                low[v] = qMin(low[v], index[w]);
            }
        }
        if (low[v] != index[v])
            return;
        QStringList group;
        QString w;
        do {
            w = stack.takeLast();
            onStack.remove(w);
            group << w;
        } while (w != v);
        if (group.size() > 1) {
            group.sort();
            found << group;
        }
    };
    QStringList folders = graph.keys();
    folders.sort();
    for (const QString& folder : folders) {
        if (!index.contains(folder))
            visit(folder);
    }
    return found;
}

} // namespace

class TestLayers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void noCircleBetweenFolders();
};

void TestLayers::noCircleBetweenFolders()
{
    int files = 0;
    const Graph graph = includeGraph(files);
    QVERIFY2(files > 100, "the sources were not found");
    // The scan is worthless if it cannot see the arrows that must be there.
    QVERIFY(graph.value(QStringLiteral("core/session")).contains(QStringLiteral("core/app")));
    QVERIFY(graph.value(QStringLiteral("gui/revision")).contains(QStringLiteral("gui/app")));
    QVERIFY(graph.value(QStringLiteral("core/platform/linux")).contains(QStringLiteral("core/platform")));

    QStringList report;
    for (const QStringList& group : circles(graph)) {
        report << QStringLiteral("circle: ") + group.join(QStringLiteral(", "));
        for (const QString& from : group) {
            for (const QString& to : group) {
                const QStringList why = graph.value(from).value(to);
                if (!why.isEmpty())
                    report << QStringLiteral("  %1 -> %2: %3").arg(from, to, why.mid(0, 3).join(QStringLiteral("; ")));
            }
        }
    }
    QVERIFY2(report.isEmpty(), qPrintable(u'\n' + report.join(u'\n')));
}

VELLUM_TEST_MAIN(TestLayers)
#include "tst_layers.moc"
