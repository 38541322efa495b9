/*
 * Starts the stacking engine together with its QObject and finds it again by searching the main
 * window's direct children.
 */
#include "compose/focus/FocusStacker.h"

FocusStacker::FocusStacker(QObject* mainWindow) : QObject(mainWindow)
{
    setObjectName(QStringLiteral("focusStacker"));
    m_engine.Start();
}

EdfJobRunner* FocusStacker::Of(const QObject* mainWindow)
{
    auto* stacker = mainWindow ? mainWindow->findChild<FocusStacker*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return stacker ? &stacker->Engine() : nullptr;
}
