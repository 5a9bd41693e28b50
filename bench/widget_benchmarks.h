#pragma once

#include <QApplication>
#include <QByteArray>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

// The main of a benchmark of widgets: the registered benchmarks run in an
// offscreen application whose settings and data go to the test locations,
// never to those of an installed app.
inline int run_widget_benchmarks(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
