#pragma once
// The colour-composite dialog: two process-wide instances, one composing from
// files, one from the live camera. Each is modeless and has a window only while it
// is open.

class QWidget;

class CDialogColorComposite
{
public:
    // live: the channels come from the live camera, else from files.
    explicit CDialogColorComposite(bool live);

    bool IsLive() const { return m_live; }
    // The dialog's window while it is open, else null.
    QWidget* Window() const { return m_window; }

    // The F8 action: in live mode takes the current live frame into the waiting
    // channel; in files mode edits the selected channel.
    void AssignChannel();

private:
    bool m_live;
    QWidget* m_window = nullptr;
};

// The instance that composes from files and the one that composes from the live
// camera.
CDialogColorComposite& FilesColorComposite();
CDialogColorComposite& LiveColorComposite();
