// Reads (and optionally writes back) a project file, for the project-file
// benchmark: `vellum-bench-projectfile read|rewrite FILE`. Prints the
// in-process milliseconds of each step on stdout.

#include "model/projectfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    if (args.size() != 3 || (args.at(1) != QLatin1String("read") && args.at(1) != QLatin1String("rewrite"))) {
        QTextStream(stderr) << "usage: vellum-bench-projectfile read|rewrite FILE\n";
        return 2;
    }
    tprojectrecord project;
    QElapsedTimer timer;
    timer.start();
    if (!ReadProjectFile(project, args.at(2))) {
        QTextStream(stderr) << "error: cannot read " << args.at(2) << '\n';
        return 1;
    }
    out << "read_ms " << timer.nsecsElapsed() / 1e6 << " revisions " << project.revisions << '\n';
    if (args.at(1) == QLatin1String("rewrite")) {
        timer.restart();
        if (!WriteProjectFile(project, args.at(2))) {
            QTextStream(stderr) << "error: cannot write " << args.at(2) << '\n';
            return 1;
        }
        out << "write_ms " << timer.nsecsElapsed() / 1e6 << '\n';
    }
    return 0;
}
