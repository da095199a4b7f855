/*
 * Expands to a complete main() for one widget test class: environment first, then the application,
 * then the test object, with the result of QTest::qExec as the exit code.
 */
#pragma once

// VELLUM_TEST_MAIN for widget tests: the same private folders, with a
// QApplication instead of a QCoreApplication. Header-only, because the
// support library links QtCore only.

#include "testenvironment.h"

#include <QApplication>

// The environment is built before QApplication so that HOME and the XDG variables already point
// into the temporary folder when Qt starts up. Locals are destroyed in reverse order, so the
// folder goes last.
#define VELLUM_GUI_TEST_MAIN(TestObject)                                                                               \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        TestEnvironment vellumTestEnvironment;                                                                         \
        QApplication app(argc, argv);                                                                                  \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                                       \
        TestObject tc;                                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
