#pragma once
// Closing several image windows at once: which views need saving, which are
// temporary captures, the one question asked for the whole set (its answer handed
// to each window's own close check as it closes), and Batch Save, which saves
// every unsaved image in one go and names the untitled ones automatically.

#include "core/CaptureOffers.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

class CScopeView;
class QWidget;

// The image is modified, or (ordinary edition) its layers are unsaved.
bool ViewNeedsSaving(const CScopeView* view);
// A captured image without a file name that the user has not named.
bool IsTemporaryView(const CScopeView* view);

// Asks once for two or more views that need saving; true when closing may go on.
// `answer` is the group's answer (save_prompt::None when fewer than two need
// saving: each window asks for itself).
bool PromptSaveModified(const std::vector<CScopeView*>& views, QWidget* parent, std::int32_t& answer);
// Closes the view's window with the group's answer for its own close check; true
// when it closed. A window that stays open asks for itself again next time.
bool CloseViewWithAnswer(CScopeView* view, std::int32_t answer);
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
bool RunBatchSaveDialog(BatchSaveChoice& choice, const CaptureOffers& offers, QWidget* parent);
