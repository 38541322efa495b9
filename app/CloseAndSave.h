#pragma once
// Closing several image windows at once: which views need saving, which are
// temporary captures, the one question asked for the whole set (its answer kept in
// SavePromptAnswer for the windows' own close checks), and Batch Save, which saves
// every unsaved image in one go and names the untitled ones automatically.

#include "app/Edition.h"

#include <QString>

#include <functional>
#include <vector>

class CScopeView;
class QWidget;

// The image is modified, or (ordinary edition) its layers are unsaved.
bool ViewNeedsSaving(const CScopeView* view);
// A captured image without a file name that the user has not named.
bool IsTemporaryView(const CScopeView* view);

// Asks once for two or more views that need saving; true when closing may go on.
// Sets SavePromptAnswer (0 when fewer than two need saving).
bool PromptSaveModified(const std::vector<CScopeView*>& views, QWidget* parent);
// Saves every view of the list that needs saving; true when none needs saving
// afterwards.
bool SaveModifiedImages(const std::vector<CScopeView*>& views, QWidget* parent);
// Close All Temporary Images.
void CloseTemporaryImages(const std::vector<CScopeView*>& openViews, QWidget* parent);

// What the batch-save dialog answers for the untitled images: numbered from
// startNumber, or each by its own counter.
struct BatchSaveChoice
{
    int startNumber = 1;
    bool numbering = false;
};
// The batch-save dialog, which also stores the naming the untitled images get;
// false when cancelled.
bool RunBatchSaveDialog(BatchSaveChoice& choice, Edition edition, QWidget* parent);
