/*
 * Reads the test folders from the environment, and records message boxes through a handler that
 * takes the place of the previous one.
 */
#include "tests/support/TestEnvironment.h"

#include <QDir>

QString TestHome()
{
    return qEnvironmentVariable("HOME");
}

QString BinDir()
{
    return qEnvironmentVariable("NORVANE_BIN_DIR");
}

QString SourceDir()
{
    return qEnvironmentVariable("NORVANE_SOURCE_DIR");
}

MessageBoxRecorder::MessageBoxRecorder(int answer) : m_answer(answer)
{
    m_previous = SetMessageBoxHandler([this](const MessageBoxRequest& request) {
        m_boxes.push_back(request);
        return m_answer != 0 ? m_answer : DefaultMessageBoxResult(request.type);
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    // Recorders must end in the reverse order of their making, since each puts back the handler it
    // found.
    SetMessageBoxHandler(m_previous);
}

QStringList MessageBoxRecorder::Texts() const
{
    QStringList texts;
    for (const MessageBoxRequest& b : m_boxes)
        texts << b.text;
    return texts;
}
