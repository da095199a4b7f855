#pragma once

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

// Points every folder the program could write to (data folder, home, XDG
// folders, the trash) into a private temporary folder, so a test never
// touches the real home or settings of whoever runs it.
class TestEnvironment
{
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_root.path(); }
    QString dataDir() const;
    QString homeDir() const;

    static TestEnvironment* instance();

private:
    QTemporaryDir m_root;
};

#define VELLUM_TEST_MAIN(TestObject)                                                                                   \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestEnvironment vellumTestEnvironment;                                                                         \
        QCoreApplication app(argc, argv);                                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
