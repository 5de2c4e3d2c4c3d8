#pragma once

#include "app/programme.h"

#include <QApplication>
#include <QTimer>

// Asking the application to quit while its main loop is not running marks every event loop of
// the thread as finished (message boxes included) until the main loop runs again: run it once,
// so that the next test starts with working loops.
inline void viderDemandeDeFin()
{
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}
