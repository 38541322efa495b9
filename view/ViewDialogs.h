#pragma once
// The modeless dialogs that work on one view and take its mouse first: the manual
// and automatic counting dialogs and the calibration dialog. They live above the
// view; the view reaches them only through these interfaces, which the dialogs
// implement and attach to the view while they are open.

#include <QPoint>
#include <QPointF>
#include <QString>

#include <cstdint>

#include <utility>
#include <vector>

class CScopeView;
class QPainter;

// A mark type of manual counting: its name, colour (0x00BBGGRR), size (1-7: half
// the side of a mark at 100 % and 96 dpi, which also sets how near a click must
// come to delete a mark), shape (0-6) and its marks in image pixels in the order
// they were added.
struct ManualCountMarkType
{
    std::vector<QPoint> marks;
    int sizeIndex = 4;
    QString name;
    std::uint32_t color = 0x0000FF;
    int shape = 0;
};

class IManualCountDialog
{
public:
    virtual ~IManualCountDialog() = default;
    virtual std::vector<ManualCountMarkType>& MarkTypes() = 0;
    // The type that a click on the image adds to; -1 for none.
    virtual int CurrentType() const = 0;
    // Clicks delete marks instead of adding them.
    virtual bool IsDeleteMode() const = 0;
    // The marks changed: the dialog refreshes its counts.
    virtual void MarksChanged() = 0;
    virtual void Close() = 0;

    // Moving to the view that became active. The dialog lets go of its view: it keeps
    // its mark types (without marks) as the default and hands the marks back, which
    // the view keeps. The taking view then sets itself, exchanges its marks with the
    // dialog's, picks the type and refills the type list.
    virtual std::vector<ManualCountMarkType> DetachFromView() { return std::exchange(MarkTypes(), {}); }
    virtual const std::vector<ManualCountMarkType>& DefaultTypes() const
    {
        static const std::vector<ManualCountMarkType> none;
        return none;
    }
    virtual void SetView(CScopeView* view) { (void)view; }
    // -1 (no type) also disables the type controls.
    virtual void SetCurrentType(int type) { (void)type; }
    virtual void FillTypeList() {}

    // Draws the marks of every type scaled by the zoom, with a label weight (0-2,
    // or a font weight such as 400) and a size scale in percent.
    virtual void DrawMarks(QPainter& painter, int zoomNum, int zoomDen, int weight, int scalePercent)
    {
        (void)painter, (void)zoomNum, (void)zoomDen, (void)weight, (void)scalePercent;
    }
};

// A pixel colour as three channel values; -1 each for none.
struct PixelColor
{
    int r = -1, g = -1, b = -1;
    bool IsValid() const { return r >= 0 && g >= 0 && b >= 0; }
};

class IAutoCountDialog
{
public:
    virtual ~IAutoCountDialog() = default;
    // A colour-picking mode is on: clicks on the image pick colours.
    virtual bool IsPicking() const = 0;
    // The HSV histogram page is shown, which also follows the colour under the mouse.
    virtual bool ShowsHsvPage() const = 0;
    // A dialog of its own is open over it (the split stroke waits then).
    virtual bool HasChildDialog() const = 0;
    // The method page that is open: 0 none, 1 the colour cube, 2 the RGB histogram,
    // 3 the HSV histogram.
    virtual int OpenMethodPage() const { return ShowsHsvPage() ? 3 : IsPicking() ? 1 : 0; }
    virtual void ShowPixelColor(const PixelColor& color) = 0;
    virtual void AddPickedColor(const PixelColor& color) = 0;
    virtual void Close() = 0;
};

class ICalibrationDialog
{
public:
    virtual ~ICalibrationDialog() = default;
    // A pinned dialog stays open when other actions close the view's dialogs.
    virtual bool IsPinned() const = 0;
    // The line drawn on the image, in image pixels.
    virtual void SetLine(const QPointF& first, const QPointF& second) = 0;
    virtual void Close() = 0;
    // A message box of the dialog is open (the dialog must outlive it).
    virtual bool IsShowingMessage() const { return false; }
};

// The dialogs open on one view; null while closed.
struct ViewDialogs
{
    IManualCountDialog* manualCount = nullptr;
    IAutoCountDialog* autoCount = nullptr;
    ICalibrationDialog* calibration = nullptr;
    ICalibrationDialog* guiding = nullptr; // the guiding dialog closes like the calibration dialog
    // False while a modal dialog started from the view's tool dialogs runs.
    bool interactive = true;
};

class CScopeView;
class QDialog;

// Closes the modeless dialogs of every open view that is interactive: the
// calibration and guiding dialogs unless pinned, and both counting dialogs.
void CloseModelessViewDialogs();
// The same before `view` opens a tool dialog of its own: its own dialogs close
// too, also when the list does not hold it (a live view).
void CloseModelessViewDialogsFor(CScopeView& view);
// Runs a dialog modally for a view, which is not interactive meanwhile.
int DoModalForView(QDialog* dialog, CScopeView* view);
