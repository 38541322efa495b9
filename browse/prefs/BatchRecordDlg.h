#pragma once
// The batch-record page of the astronomy edition's preferences: how many videos a
// batch records and how many seconds it pauses between two of them. It edits only
// ("BatchRecord", "Number") and ("BatchRecord", "Inteval"); the live window reads
// them when a batch starts.

#include "ui/PropertySheet.h"

class CSpinButtonCtrl;
class QLineEdit;

class CBatchRecordDlg : public CMFCPropertyPage
{
    Q_OBJECT
public:
    enum ControlId {
        kNumberEditId = 1086,
        kNumberSpinId = 1498,
        kIntervalEditId = 1089,
        kIntervalSpinId = 1114,
    };
    static constexpr int kMinNumber = 2;
    static constexpr int kMaxNumber = 10000;
    static constexpr int kMaxInterval = 36000;

    // The values as the sheet loaded them (already within their ranges).
    CBatchRecordDlg(unsigned number, unsigned interval, QWidget* parent = nullptr);

    bool OnApply() override;

protected:
    void OnInitDialog() override;

private:
    // Reads an edit's whole number within [lower, upper]; on a fault the edit takes
    // the focus and the information box says why.
    bool ReadEdit(QLineEdit* edit, unsigned lower, unsigned upper, unsigned& value);

    unsigned m_number;
    unsigned m_interval;
    QLineEdit* m_numberEdit;
    QLineEdit* m_intervalEdit;
    CSpinButtonCtrl* m_numberSpin;
    CSpinButtonCtrl* m_intervalSpin;
};
