#pragma once
// The small modal dialogs in which the user types an exact exposure time or gain.
// The caller sets the range and the current value, runs the dialog and applies
// Value() only after IDOK; a value outside the range is never returned.

#include "ui/Dialog.h"

#include <QChar>

#include <cstdint>

class CSpinButtonCtrl;
class QLabel;
class QLineEdit;
class QToolButton;

// An up-down control without a buddy: a 32-bit position inside a range, stepped by
// its arrows, that reports each step.
class CExposureUpDown : public QWidget
{
    Q_OBJECT
public:
    explicit CExposureUpDown(QWidget* parent = nullptr);
    void SetRange32(std::int64_t lower, std::int64_t upper);
    void SetPos32(std::int64_t position);
    std::int64_t GetPos32() const { return m_position; }
    void Step(int delta);

signals:
    void scrolled(std::int64_t position);

private:
    std::int64_t m_lower = 0;
    std::int64_t m_upper = 100;
    std::int64_t m_position = 0;
};

// The reader of a whole 16-bit number typed in control `id`: an empty text is 0.
// Anything after the number moves the focus to the control and shows "ids_inputv";
// a number above 65535 shows "ids_outofrange" (rather than keeping its low bits).
bool ReadDlgItemUShort(CDialog* dialog, int id, std::uint16_t& out, int base);

// Shared members of the entry dialogs: the range, the current value, the result.
class CEntryDlgBase : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kEditId = 1039;
    static constexpr int kUpDownId = 1149;
    static constexpr int kRangeId = 1410;

    void SetValues(std::uint32_t min, std::uint32_t max, std::uint32_t current)
    {
        m_min = min;
        m_max = max;
        m_current = current;
    }
    std::uint32_t Value() const { return m_value; }

protected:
    // The times are written and read with `decimalSeparator`; a gain has none.
    explicit CEntryDlgBase(QWidget* parent, QChar decimalSeparator = u'.')
        : CDialog(parent), m_decimalSeparator(decimalSeparator)
    {
    }
    QLineEdit* AddEdit(int id);
    QLabel* AddLabel(int id, const QString& text);
    // Moves the focus to `field` (when given) and shows the text in an information box.
    void Inform(QWidget* field, const QString& text);
    QString OutOfRangeText(std::uint32_t minMicroseconds, std::uint32_t maxMicroseconds) const;
    // Reads the field as milliseconds within the range into m_value and ends the
    // dialog with OK; a refused entry is said and the dialog stays.
    void AcceptMilliseconds(QLineEdit* field);

    std::uint32_t m_min = 0;
    std::uint32_t m_max = 0;
    std::uint32_t m_current = 0;
    std::uint32_t m_value = 0;
    const QChar m_decimalSeparator;
};

// Exposure times below 10 s, typed in milliseconds with three decimals.
class CExposureTimeDlg : public CEntryDlgBase
{
    Q_OBJECT
public:
    explicit CExposureTimeDlg(QChar decimalSeparator, QWidget* parent = nullptr);
    static constexpr int TemplateId() { return 135; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_edit;
    CExposureUpDown* m_upDown;
    QLabel* m_range;
};

// Exposure times of 10 s or more, typed as seconds, milliseconds and microseconds.
class CExposureTimeSecDlg : public CEntryDlgBase
{
    Q_OBJECT
public:
    static constexpr int kSecondsId = 1434;
    static constexpr int kMicrosecondsId = 1435;
    static constexpr int kSecondsUpDownId = 1431;
    static constexpr int kMicrosecondsUpDownId = 1154;

    explicit CExposureTimeSecDlg(QChar decimalSeparator, QWidget* parent = nullptr);
    static constexpr int TemplateId() { return 1378; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_seconds;
    QLineEdit* m_milliseconds;
    QLineEdit* m_microseconds;
    CSpinButtonCtrl* m_secondsUpDown;
    QLabel* m_microLabel;
    QLabel* m_range;
};

// Bridge cameras that count whole milliseconds; the values are milliseconds.
class CExposureTimeFbsHisDlg : public CEntryDlgBase
{
    Q_OBJECT
public:
    explicit CExposureTimeFbsHisDlg(QChar decimalSeparator, QWidget* parent = nullptr);
    static constexpr int TemplateId() { return 1374; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_edit;
    CSpinButtonCtrl* m_upDown;
    QLabel* m_range;
};

// The sam bridge: microseconds shown and typed as milliseconds.
class CExposureTimeSamDlg : public CEntryDlgBase
{
    Q_OBJECT
public:
    explicit CExposureTimeSamDlg(QChar decimalSeparator, QWidget* parent = nullptr);
    static constexpr int TemplateId() { return 1648; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_edit;
    QLabel* m_range;
};

// A gain: a whole 16-bit number.
class CGainDlg : public CEntryDlgBase
{
    Q_OBJECT
public:
    explicit CGainDlg(QWidget* parent = nullptr);
    static constexpr int TemplateId() { return 1694; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    QLineEdit* m_edit;
    CSpinButtonCtrl* m_upDown;
    QLabel* m_range;
};
