#pragma once
// An up-down control beside an edit field (its buddy): the arrows, and the Up and
// Down keys in the field, step the field's whole number by one within the range.
// The field itself takes any text; its owner checks what was typed.

#include <QWidget>

#include <functional>

class QEvent;
class QLineEdit;
class QToolButton;

// The arrows of a spin control: an up and a down button stacked over the whole of
// `owner`, repeating while held, each click calling `step` with +1 or -1.
void MakeSpinArrows(QWidget* owner, QToolButton*& up, QToolButton*& down, const std::function<void(int)>& step);
// A key press of Up or Down in a spin control's field calls `step` with +1 or -1
// and is taken (true); any other event is left to the field.
bool StepOnArrowKey(const QEvent* event, const std::function<void(int)>& step);

class CSpinButtonCtrl : public QWidget
{
public:
    explicit CSpinButtonCtrl(QWidget* parent = nullptr);

    void SetBuddy(QLineEdit* buddy);
    void SetRange32(int lower, int upper);
    int Lower() const { return m_lower; }
    int Upper() const { return m_upper; }

    // Steps the buddy's number by delta, kept in the range; a text that is no
    // number starts from the lower end.
    void Step(int delta);
    // Called after each step with the buddy's new number (the owner that acts on
    // the position rather than on what was typed).
    void SetStepHandler(std::function<void(int)> handler) { m_stepHandler = std::move(handler); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_buddy = nullptr;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_lower = 0;
    int m_upper = 100;
    std::function<void(int)> m_stepHandler;
};
