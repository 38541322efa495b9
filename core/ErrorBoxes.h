#pragma once
// The shared error boxes: a failed action ends in one of these on the UI thread.

#include <QString>

#include <cstdint>

// The system's text for an error code: the C library's text for an errno value, the
// program's own text for the codes of the video and camera paths; empty when there
// is none.
QString GetSystemErrorText(std::uint32_t code);

// The box for the calling thread's last error (errno): the generic error text when
// it is 0, else as ShowErrorCodeBox.
void ShowLastErrorBox();
// The box for an error code or HRESULT: the system's text, else the generic error
// text followed by the code ("An error occurred. 0x80004005").
void ShowErrorCodeBox(std::uint32_t code);
// The out-of-memory box.
void ShowOutOfMemoryBox();
