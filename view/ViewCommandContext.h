#pragma once
// The parts of the program that add commands to an image or live view, in the
// order the view asks them: where two of them handle the same command, the one
// listed first runs, and so does its update handler. Each part holds at most one
// handler and one update handler for a command on a view; a second is refused
// (CommandTarget). The list follows the layers: the view's own parts come first,
// then the libraries above the views, which add theirs as each view is made.

#include "platform/CommandRouter.h"

enum class ViewCommandContext : CommandRank
{
    // The view itself: its grid, zoom, mouse modes, selection, counting and
    // panes, its command classes (view/ViewCommandSet.h) and what a kind of view
    // adds for itself (the focus stacking and stitching views).
    View,
    // The Image and Process commands and the grid burning (imageui/commands).
    Imaging,
    // The colour composite and the dyeing (compose/composite).
    Compose,
    // View > Compare (browse).
    Browse,
};
