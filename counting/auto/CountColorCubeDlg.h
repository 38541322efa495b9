#pragma once
// Two method pages of the automatic counting dialog. The colour-cube page builds
// a category from colour boxes picked on the image (each click adds the clicked
// colour ± a tolerance per channel, to count or to exclude) and previews every
// change; the Otsu page only names a watershed or Otsu category and sets its
// colours and size limits.

#include "counting/auto/CountAutoRules.h"
#include "counting/view/CountRecords.h"
#include "ui/Dialog.h"

#include <vector>

class CCountAutoDlg;
class CScopeView;
class CSpinButtonCtrl;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// What every method page hands its owner when it closes.
class CCountMethodPage : public CDialog
{
    Q_OBJECT
public:
    CCountMethodPage(CCountAutoDlg* owner, int index, const QString& name, std::uint32_t color,
                     const CountExtra& extra);

    bool Accepted() const { return m_accepted; }
    int EditedIndex() const { return m_index; }
    const QString& Name() const { return m_name; }
    std::uint32_t Color() const { return m_color; }
    const CountExtra& Extra() const { return m_extra; }
    virtual CountMethodParam GetParams() const = 0;

    QLineEdit* NameEdit() const { return m_nameEdit; }
    QPushButton* OkButton() const { return m_ok; }

    // Ends the page: the owner hears of it once, then the object goes.
    void Destroy();

protected:
    CScopeView* View() const;
    // The name as typed, trimmed; the page is accepted.
    void TakeName();
    // The options dialog for the page's category; true when it ended with OK.
    bool RunOptions();
    // The options dialog ended with OK: the page's colour and limits are new.
    virtual void OnOptionsAccepted() {}
    // Tells the owner that the page closed; the owner reads the page meanwhile.
    virtual void NotifyOwner() = 0;
    void OnCancel() override { Destroy(); }

    CCountAutoDlg* m_owner;
    bool m_accepted = false;
    int m_index;
    QString m_name;
    std::uint32_t m_color;
    CountExtra m_extra;
    QLineEdit* m_nameEdit;
    QPushButton* m_options;
    QPushButton* m_preset;
    QPushButton* m_ok = nullptr;

private:
    bool m_destroyed = false;
};

class CCountColorCubeDlg : public CCountMethodPage
{
    Q_OBJECT
public:
    // A new category: the colour and limits of new categories, no cubes.
    explicit CCountColorCubeDlg(CCountAutoDlg* owner);
    // An existing category with a copy of its cubes.
    CCountColorCubeDlg(CCountAutoDlg* owner, int index, const QString& name, std::uint32_t color,
                       const CountExtra& extra, const std::vector<CountCubeRange>& cubes);

    CountMethodParam GetParams() const override;
    // Shows the tolerances and the name, and previews the cubes.
    void Refresh();
    // A colour clicked on the image: a box around it, counted or excluded by the
    // pressed button.
    void AddPickedColor(int red, int green, int blue);
    // The colour under the mouse, or "RGB:" for none.
    void ShowPixelColor(int c0, int c1, int c2);

    const std::vector<CountCubeRange>& Cubes() const { return m_cubes; }
    const CubeTolerances& Tolerances() const { return m_tolerances; }
    QToolButton* AddButton() const { return m_addButton; }
    QToolButton* ExcludeButton() const { return m_excludeButton; }
    QLineEdit* ToleranceEdit(int channel) const { return m_toleranceEdits[channel]; }

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void NotifyOwner() override;
    void OnOptionsAccepted() override;

private:
    void Build();
    void PressAdd(bool add);
    void OnToleranceChanged(int channel);
    void OnNeighbourhoodChanged(int index);
    void Preview();
    void EnableOkWithCubes();

    QToolButton* m_addButton;
    QToolButton* m_excludeButton;
    bool m_initialised = false;
    CubeTolerances m_tolerances;
    std::vector<CountCubeRange> m_cubes;
    QComboBox* m_neighbourhood;
    QLabel* m_probe;
    QLineEdit* m_toleranceEdits[3];
    CSpinButtonCtrl* m_toleranceSpins[3];
};

class CCountOtsuDlg : public CCountMethodPage
{
    Q_OBJECT
public:
    // method 3 watershed, 4 Otsu dark, 5 Otsu bright; index -1 for a new category.
    CCountOtsuDlg(int method, CCountAutoDlg* owner, int index, const QString& name, std::uint32_t color,
                  const CountExtra& extra);

    int Method() const { return m_method; }
    CountMethodParam GetParams() const override;

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void NotifyOwner() override;

private:
    int m_method;
};
