// Times opening a language file and applying it, as a start with a
// remembered language does: a window of 300 named texts and a file of
// 1,000, 10,000 and 100,000 keys (a translation of these windows plus
// lines for windows this copy does not have). Prints the CPU time of
// each, so ten times the keys should take about ten times as long.
//
// Usage: vellum-bench-language FOLDER   (the files are written there)

#include "components/language.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdio>
#include <ctime>

namespace {

constexpr int kWindowTexts = 300;

double cpuSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

bool writeLanguage(const QString& path, int keys)
{
    QByteArray data;
    for (int i = 0; i < keys; ++i) {
        const QByteArray owner = i < kWindowTexts ? QByteArray("f_bench") : "f_other" + QByteArray::number(i / 50);
        data += owner + ".label" + QByteArray::number(i) + ".Caption=Beschriftung " + QByteArray::number(i) + "\r\n";
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vellum-bench-language FOLDER\n");
        return 2;
    }
    QWidget window;
    window.setObjectName(QStringLiteral("f_bench"));
    auto* layout = new QVBoxLayout(&window);
    for (int i = 0; i < kWindowTexts; ++i) {
        auto* label = new QLabel(QStringLiteral("Caption %1").arg(i), &window);
        label->setObjectName(QStringLiteral("label%1").arg(i));
        layout->addWidget(label);
    }
    std::printf("%10s %10s %12s %12s\n", "keys", "bytes", "cpu s", "wall s");
    for (const int keys : {1000, 10000, 100000}) {
        const QString path = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/bench%1.lng").arg(keys);
        if (!writeLanguage(path, keys))
            return 1;
        TOrb_Language language;
        language.Windows = [&window] { return QList<QWidget*>{&window}; };
        const double cpu = cpuSeconds();
        QElapsedTimer wall;
        wall.start();
        if (!language.OpenLanguage(path, true)) {
            std::fprintf(stderr, "%s\n", qPrintable(language.LastError()));
            return 1;
        }
        const double spent = cpuSeconds() - cpu;
        std::printf("%10d %10lld %12.3f %12.3f\n", keys, QFile(path).size(), spent, wall.nsecsElapsed() / 1e9);
        if (language.All.size() != keys || !language.UnTranslated.isEmpty()) {
            std::fprintf(stderr, "merged %lld texts, %lld untranslated\n", qlonglong(language.All.size()),
                         qlonglong(language.UnTranslated.size()));
            return 1;
        }
    }
    return 0;
}
