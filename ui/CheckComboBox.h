#pragma once
// A drop-down list whose items carry check boxes. A click on an item in the open
// list inverts its check state and leaves the list open; the combo's own
// selection never changes by it. The check state is the item's data (Qt::UserRole):
// 0 unchecked, anything else checked. The owner sets and reads the states and
// hears of each toggle through selChange, then selEndOk.

#include <QComboBox>

class CCheckComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit CCheckComboBox(QWidget* parent = nullptr);

    bool IsChecked(int index) const;
    void SetChecked(int index, bool checked);

    // The height of every item: the font's height and external leading plus 2 px
    // (at 96 dpi).
    static int ItemHeight(const QFont& font);

    // A button press in the open list at a point of its viewport: inverts the item
    // there. False when the point lies on no item (below the last one).
    bool ToggleItemAt(const QPoint& viewportPos);

signals:
    // After an item's check state was inverted by the user (in this order).
    void selChange(int index);
    void selEndOk(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
