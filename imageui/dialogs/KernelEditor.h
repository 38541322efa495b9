/*
 * Declares two modal dialogs: one asks for a single number from 0 to 100, the other edits a
 * kernel's name, size, anchor and cell values. The second opens the first to fill its grid. It
 * works on text cells and touches the page's list when the kernel is stored, so cancelling leaves
 * the list alone.
 */
#pragma once
// The kernel editor of the filter sheet's kernel page and its fill dialog.

#include "imaging/Kernels.h"
#include "ui/Dialog.h"

#include <QPoint>
#include <vector>

class CKerPage;
class QLineEdit;
class QSpinBox;
class QWidget;

class CFillDialog : public CDialog
{
    Q_OBJECT
public:
    enum : int { kValue = 1800 };
    explicit CFillDialog(QWidget* parent = nullptr);
    int Value() const { return m_value; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    // The last value accepted with OK, 1 until then.
    int m_value = 1;
    QSpinBox* m_spin;
};

class CKerStructDlg : public CDialog
{
    Q_OBJECT
public:
    // Cells are numbered upwards from kCell0, row by row.
    enum : int { kName = 1810, kWidth, kHeight, kAnchorX, kAnchorY, kBias, kFill, kBoostLabel, kCell0 = 1900 };

    // kernel: the one edited, or null for a new 3 x 3 one.
    CKerStructDlg(CKerPage* page, const KERNAL* kernel, QWidget* parent = nullptr);

    void BuildCellGrid(int width, int height, int fill);
    void SetAnchorCell(int width, int x, int y);
    bool StoreKernel();

    QSpinBox* SizeSpin(bool height) const { return height ? m_height : m_width; }
    QSpinBox* AnchorSpin(bool y) const { return y ? m_anchorY : m_anchorX; }
    QLineEdit* NameEdit() const { return m_name; }
    const std::vector<QLineEdit*>& Cells() const { return m_cells; }
    QPoint GridSize() const { return {m_gridWidth, m_gridHeight}; }
    int AnchorIndex() const { return m_anchor; }
    void OnFill();
    // The width or height edit left.
    void OnSizeEdited();
    // An arrow of an up-down.
    void OnSpin(QSpinBox* spin);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void paintEvent(QPaintEvent* event) override;

private:
    CKerPage* m_page;
    // Not owned; cleared when StoreKernel erases that kernel from the list.
    const KERNAL* m_kernel;
    bool m_morphological;
    bool m_modified = false;
    QLineEdit* m_name;
    QSpinBox *m_width, *m_height, *m_anchorX, *m_anchorY, *m_bias;
    QWidget* m_grid;
    std::vector<QLineEdit*> m_cells;
    // The size the cells were built for, which can differ from the numbers in the size edits.
    int m_gridWidth = 0;
    int m_gridHeight = 0;
    int m_anchor = -1;
};
