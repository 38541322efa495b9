#pragma once
// The file commands of a view's tab menu and File menu: copy the full path, open
// or browse the folder, the file's properties, the reports and the database
// insert. The view owns one and the commands register on it.

#include "view/ViewCollaborator.h"

#include <QString>

class ViewFileCommands : private ViewCollaborator
{
public:
    explicit ViewFileCommands(CScopeView& view);

    // The file the tab menu's file commands act on: the image's own path, or for a
    // live or playback view the video file its frame plays (else empty).
    QString CommandFilePath() const;
    // The folder part of the view's own path; empty when the path names no folder.
    QString OwnFolder() const;

private:
    void Register();
    // Whether there is a picture to report: the image, or a frame the live source
    // can grab.
    bool CanReport() const;
    // Fills a report from the template (the default one when null) with the image
    // (or a grabbed live frame) rendered for export and the rows of the view's
    // layers.
    void RunReport(const QString* templateName);

};
