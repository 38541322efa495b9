#pragma once
// The calibration dialog: modeless, owned by one view, fed with the line the
// user draws over the view's picture. From the line's length in pixels, the true
// length typed and its unit it computes the resolution, stores it as a new named
// magnification and calibrates the view.

#include "ui/Dialog.h"
#include "view/ViewDialogs.h"

#include <QPointF>

#include <functional>

class CScopeView;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

class CCalibrateDlg : public CDialog, public ICalibrationDialog
{
    Q_OBJECT
public:
    explicit CCalibrateDlg(CScopeView* view);
    ~CCalibrateDlg() override;

    // How the calibration line's ends are drawn: 0 small square handles, 1 guide
    // lines across the picture. The user's choice, kept in ("Settings", "EndPoint");
    // by default the marks of the user's nation.
    int EndPointStyle() const { return m_endPointStyle; }

    // Makes, centres and shows the dialog of the view: the opener the program lends
    // its windows (view/WindowServices.h).
    static ICalibrationDialog* OpenForView(CScopeView* view);
    // Installs the drawing of the line over the views (start-up).
    static void Install();

    // ICalibrationDialog
    bool IsPinned() const override { return false; }
    void SetLine(const QPointF& first, const QPointF& second) override;
    // The view closes the dialog: it has forgotten it already.
    void Close() override;
    bool IsShowingMessage() const override { return m_showingMessage; }

    // Recomputes the resolution from the fields: the resolution, or -1.0 with the
    // reason in the resolution field. On success the unit's abbreviation goes to
    // `abbreviation` when given; on failure the faulty field takes the focus when
    // `focus` is set.
    double UpdateResult(QString* abbreviation, bool focus);
    // The label the view draws above the line; empty with no unit selected.
    QString FormatLineLabel() const;

    double PixelLength() const { return m_pixelLength; }
    double Result() const { return m_result; }
    QString StoredName() const { return m_name; }
    CScopeView* View() const { return m_view; }

    void OnApply();
    // The "End Point" button: the menu with the current style checked, then the
    // style chosen (1 for "&H Style", 0 for anything else).
    void OnEndPointMenu();

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnFieldChanged();
    void FillUnitList();
    void RenderIllustration();
    void ApplyToView(double resolution);
    // A stop box while the view keeps the dialog open for it.
    void ShowStopBox(const QString& text);
    // Ends the dialog: the view forgets it and repaints without the line.
    void Destroy();

    // The owning view; null once the dialog has let go of it. The view closes the
    // dialog before it goes.
    CScopeView* m_view;
    double m_pixelLength = 0;
    QPointF m_first, m_second;
    double m_result = -1.0;
    QString m_name;
    bool m_showingMessage = false;
    bool m_destroyed = false;
    int m_endPointStyle;

    QComboBox* m_nameBox;
    QLineEdit* m_length;
    QComboBox* m_units;
    QLineEdit* m_pixels;
    QLineEdit* m_resolution;
    QToolButton* m_endPoint;
    QPushButton* m_apply;
    QLabel* m_picture;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

// The normalised name of a magnification name box: the selected item's text, or
// the typed text when no item is selected (NormaliseMagnificationName).
QString GetMagnificationNameText(const QComboBox* box);
