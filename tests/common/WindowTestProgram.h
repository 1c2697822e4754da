// The window tests share one program, so that Qt's headers are compiled for a few test files at a
// time rather than once per file. Each test file adds its test class under the class's name, and
// the program runs the class its first argument names (one CTest entry each, run side by side):
//
//   WINDOW_TEST_MAIN(MainWindowTest)    // under a QApplication made as QTEST_MAIN makes it
//   const bool responsivenessTestAdded = addWindowTest("ResponsivenessTest", runResponsivenessTest);
//                                       // with a set-up of its own
//
// The files of a batch are compiled as one, so names a file keeps to itself must differ from the
// other files' too.
#pragma once

#include <QApplication>
#include <QTest>

// Runs one test class: gets the command line without the class's name, returns the exit code.
using WindowTestRun = int (*)(int argc, char* argv[]);

// Adds a test class to the program; returns true, so that a file can call it from a static
// initialiser.
bool addWindowTest(const char* name, WindowTestRun run);

// Runs a test class under the application Qt Test's QTEST_MAIN makes.
template <class TestClass>
int runWindowTest(int argc, char* argv[])
{
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    TestClass test;
    return QTest::qExec(&test, argc, argv);
}

#define WINDOW_TEST_MAIN(TestClass)                                                                                    \
    [[maybe_unused]] static const bool windowTestAdded##TestClass = addWindowTest(#TestClass, runWindowTest<TestClass>);
