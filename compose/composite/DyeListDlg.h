#pragma once
// The dye list editor: the user's copy of the ".dye" list, one dye at a time
// (name, excitation and emission wavelength, display colour), with New, Delete,
// Save, Reset and Reload All. Every write goes to the user's copy.

#include "compose/composite/CompositeMath.h"
#include "ui/Dialog.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class ColorComposites;
class CExtraColorButton;
class CGradient;
class QComboBox;
class QLabel;
class QSlider;
class QSpinBox;

struct DyeEntry
{
    int excitation = 546; // nm
    int emission = 647;   // nm
    COLORREF colour = 255;
};

// Asks for a new dye's name (edit 1031).
class CDialogNewDye : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kNameId = 1031;
    explicit CDialogNewDye(const QString& name, QWidget* parent = nullptr);
    QString Name() const;

protected:
    void OnInitDialog() override;
};

class CDialogDyeList : public CDialog
{
    Q_OBJECT
public:
    static constexpr int kTemplateId = 132;

    // `nextNewDye`, the run's number of the next "New Dye %d", is counted on by New.
    explicit CDialogDyeList(int& nextNewDye, QWidget* parent = nullptr);

    // Reads the user's copy, else the installed one; with installedOnly just the
    // installed copy. False (with "ids_extraopenfail" when the file exists but
    // cannot be opened) when nothing was read.
    bool LoadDyeFile(bool installedOnly);
    // Writes the user's copy: the header, the dyes in the list's order, the end line
    // without a line end. Whole or not at all.
    bool SaveDyeFile();

    void OnHue(int position);
    void OnWavelengthEdited();
    void OnNameChosen(int comboIndex);
    void OnNew();
    void OnDelete();
    void OnSave();
    void OnReset();
    void OnReloadAll();
    void SetEditedColour(COLORREF colour);

    QComboBox* Names() const { return m_names; }
    const std::vector<DyeEntry>& Entries() const { return m_entries; }
    bool Modified() const { return m_modified; }
    COLORREF EditedColour() const { return m_colour; }
    QSpinBox* Excitation() const { return m_excitation; }
    QSpinBox* Emission() const { return m_emission; }
    QSlider* Hue() const { return m_hue; }

protected:
    void OnInitDialog() override;
    void OnOK() override;

private:
    void UpdateDisplay();
    // Reads both wavelengths; false (with "ids_intminmax") for one outside 300..800.
    bool ReadControls();
    void LoadEdited();
    bool StoreEdited();
    int EntryOf(int comboIndex) const;
    void AddName(const QString& name, int entry);

    int& m_nextNewDye;
    QByteArray m_header;
    bool m_modified = false;
    bool m_initialised = false;
    std::vector<DyeEntry> m_entries;
    int m_selected = -1; // combo index
    int m_excitationValue = 546;
    int m_emissionValue = 647;
    COLORREF m_colour = 255;
    QComboBox* m_names;
    QSpinBox* m_excitation;
    QSpinBox* m_emission;
    CGradient* m_gradient;
    QSlider* m_hue;
    CExtraColorButton* m_colourButton;
    QLabel* m_rgb;
};

// ID_OPTIONS_DYE_LIST: the editor, modal without parent; enabled while no composite
// window is open and a ".dye" file is found.
void RunDyeListEditor(ColorComposites& composites);
bool DyeListEditorAllowed(const ColorComposites& composites);
