#pragma once
// The records in which the composition tools hand their result images to the main
// frame, which shows them in image windows.

#include "imaging/PackedDib.h"

#include <QPointer>

#include <mutex>
#include <optional>

class CScopeView;

// WM_USER+1004, carried by the message: the focus-stacking result. A missing
// record means resolution 0 and not captured.
struct FocusStackResult
{
    double resolution = 0.0;
    bool captured = false;
};
struct FocusStackDelivery
{
    DibHandle image;
    std::optional<FocusStackResult> record;
};

// WM_USER+122, wParam points at it (the sender keeps it); lParam the action:
// 0 show the image (in `view` when it is open, else in a new window that `view`
// then names), 1 release `view` and close it, 2 open the image in a new window
// (which takes it over), 3 release every view.
struct CompositeResultRecord
{
    QPointer<CScopeView> view;
    PackedDib* image = nullptr;
    double resolution = 0.0;
    std::mutex* mutex = nullptr;   // guards the image while the composition runs
};
