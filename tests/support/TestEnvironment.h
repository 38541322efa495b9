#pragma once
// What every test program shares: a private home for settings and data files, and
// a message-box recorder that answers boxes without a modal window.

#include "platform/MessageBox.h"

#include <QString>
#include <QStringList>

#include <vector>

// The temporary folder that stands in for the user's home in this test program
// ($HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and TMPDIR lie below it).
QString TestHome();

// The folder holding the built programs and libraries, and the source tree.
QString BinDir();
QString SourceDir();

// Records every message box while alive and answers each with `answer` (or the
// box's default button when answer is 0).
class MessageBoxRecorder
{
public:
    explicit MessageBoxRecorder(int answer = 0);
    ~MessageBoxRecorder();
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    const std::vector<MessageBoxRequest>& Boxes() const { return m_boxes; }
    QStringList Texts() const;
    void SetAnswer(int answer) { m_answer = answer; }
    void Clear() { m_boxes.clear(); }

private:
    std::vector<MessageBoxRequest> m_boxes;
    int m_answer;
    MessageBoxHandler m_previous;
};
