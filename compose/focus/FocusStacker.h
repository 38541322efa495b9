#pragma once
// The focus-stacking engine of the main window: made as the window's child, so that
// it is shut down when the window goes. The commands that stack images find it
// through the main window they are given.

#include "compose/edf/EdfApi.h"

#include <QObject>

class FocusStacker : public QObject
{
    Q_OBJECT
public:
    // Starts the engine's job thread.
    explicit FocusStacker(QObject* mainWindow);

    EdfJobRunner& Engine() { return m_engine; }

    // The engine of `mainWindow`; null when it has none.
    static EdfJobRunner* Of(const QObject* mainWindow);

private:
    EdfJobRunner m_engine;
};
