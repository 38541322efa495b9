#pragma once
// A numeric edit field and the up-down control that drives it. The field holds one
// floating-point value within a range, shows it with as many decimals as the values
// shown so far needed (never fewer), and undoes at once any keystroke that leaves
// its text invalid. The up-down control keeps no value of its own: every click
// steps its buddy's value by the buddy's step, clamped to the buddy's range.

#include <QLineEdit>
#include <QString>
#include <QWidget>

#include <cstdint>

class QToolButton;

class CNumEdit : public QLineEdit
{
public:
    // What IsValid answers.
    enum Validity : int { Valid = 0, OutOfRange = 1, NotANumber = 2, SignAlone = 3 };

    explicit CNumEdit(QWidget* parent = nullptr);

    // GetValue + delta × step, held to the range; SetValue's result.
    virtual int ChangeBy(int delta);
    virtual float GetStep() const { return m_step; }
    virtual void SetStep(float step) { m_step = step; }
    virtual void GetRange(float& minimum, float& maximum) const;
    // Stores the range as given (no order check); the text stays.
    virtual void SetRange(float minimum, float maximum);
    virtual bool GetVerbose() const { return m_verbose; }
    virtual void SetVerbose(bool verbose) { m_verbose = verbose; }
    // The text read as a number followed by nothing but blanks; a lone "+" or "-"
    // is SignAlone. With verbose set, OutOfRange and NotANumber show a message.
    virtual int IsValid(const QString& text) const;
    virtual int IsValid() const { return IsValid(text()); }
    // 0 and nothing changed for a value outside the range; else the text becomes
    // the value in the current format and 1.
    virtual int SetValue(float value);
    // The text's number, or the minimum while the text is not valid.
    virtual float GetValue() const;
    // The fixed-point format ("%.Nf") for the value: the decimals grow to the
    // digits after the point of the value's "%G" form.
    virtual QString& ConstructFormat(QString& out, float value);

    int Decimals() const { return m_decimals; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::uint8_t m_decimals = 0;
    bool m_verbose = false;
    float m_step = 1.0f;
    float m_minimum;
    float m_maximum;
};

class CNumSpinCtrl : public QWidget
{
public:
    // The control's own position range and the position it returns to.
    static constexpr int kPositionRange = 1000;
    static constexpr int kRestPosition = 50;

    explicit CNumSpinCtrl(QWidget* parent = nullptr);

    // Each works on a CNumEdit buddy only; without one the getters answer 0.
    virtual void SetStep(float step);
    virtual float GetStep() const;
    // Makes the edit the buddy (null: none); the buddy then shows 0 when it may.
    virtual void SetBuddy(CNumEdit* edit);
    virtual CNumEdit* GetBuddy() const { return m_buddy; }
    virtual void GetRange(float& minimum, float& maximum) const;
    virtual void SetRange(float minimum, float maximum);
    virtual float GetPos() const;
    virtual int SetPos(float value);

    // One click of the arrows: +1 up, -1 down.
    void Step(int delta);
    // The control's own position (kept away from its ends).
    int Position() const { return m_position; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CNumEdit* m_buddy = nullptr;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_position = kRestPosition;
};
