#pragma once
// What the image windows tell the parts above them that follow every window: the
// compare windows, the thumbnail strip, the line-profile dialog, the count result
// list, the main frame's status bar and zoom box, the recent-file list, and the
// libraries that add their commands to each view. Views are made in many places
// (image, live, playback, focus-stacking and stitching windows) and those parts
// follow all of them, so they connect once to this one object of the process
// rather than to each view. What happens to an image (a new one, pixels edited in
// place, a new name, its end) is its document's news (view/ImageDocument.h): a
// follower connects to the document of the window it shows.

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <map>

class CScopeView;
class QWidget;
class UndoHistory;

class ViewEvents : public QObject
{
    Q_OBJECT
public:
    static ViewEvents& Instance();

    // Connects `slot` under `name`, replacing what was connected under that name
    // before: an installer that runs again (each test of a library installs it
    // anew) keeps one connection.
    template <typename Signal, typename Slot>
    void Listen(const char* name, Signal signal, Slot slot)
    {
        Forget(name);
        m_listeners[QByteArray(name)] = connect(this, signal, this, std::move(slot));
    }
    void Forget(const char* name);

    // The signals nothing listens to, by name: after start-up none (the program's
    // wiring test asks).
    QStringList Unheard() const;

signals:
    // A view was made: the libraries above add their commands to it.
    void viewMade(CScopeView* view);
    // A view is closing: the strip drops it.
    void viewClosing(CScopeView* view);
    // A view became active: the compare windows showing other views redraw.
    void otherViewsRefresh(CScopeView* active);
    // The count result list follows the view (true) or lets go of any view.
    void countResultsFollow(CScopeView* view, bool follow);
    // A visible line-profile dialog shows this view.
    void profileFollows(CScopeView* view);
    // The line-profile dialog redraws when it is visible and shows this view; the
    // second also needs the view's selection to be the profile line shown there.
    void profileChanged(CScopeView* view);
    void profileLineChanged(CScopeView* view);
    // A live or composition window has a picture for the strip: a live window once
    // it has its live part, a focus stack or panorama once it is done. (Image
    // windows join through their documents.)
    void thumbnailChanged(CScopeView* view);
    // A live view painted a frame: its compare and strip cells redraw.
    void livePainted(CScopeView* view);
    // The active window's zoom, for the main toolbar's zoom box.
    void zoomShown(unsigned num, unsigned den);
    // A text for a pane of the main frame's status bar (the pipette's read-out
    // goes to pane 179).
    void statusPaneText(int pane, const QString& text);
    // The undo pane shows this history: the active view's document's, or the one a
    // view just started or loaded afresh. Null empties the pane.
    void undoHistoryShown(UndoHistory* history);
    // The histogram pane should show the view's counts (`show`) or let go of them:
    // the pane's owner hands its pane to the view's Panes().FillHistogramPane.
    void histogramPaneWanted(CScopeView* view, bool show);
    // A file was opened or saved under `path`: it goes to the recent-file list.
    void fileUsed(const QString& path);
    // File commands of a view: the browse window shows a folder (the folders pane
    // selects it and shows itself), the properties window of a file over `parent`.
    void folderBrowseRequested(const QString& folder);
    void filePropertiesRequested(const QString& path, QWidget* parent);

private:
    ViewEvents() = default;
    std::map<QByteArray, QMetaObject::Connection> m_listeners;
};
