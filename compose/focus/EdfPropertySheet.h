/*
 * Declares a sheet that holds the wizard's results and the pages that fill it. Each page keeps a
 * pointer to the sheet and reads or writes its public members, so a choice on one page is visible
 * to the next. CEdfSliderPage carries what the two slider pages share and leaves the defaults to
 * them.
 */
#pragma once
// The focus-stacking wizard over stored images: the images (chosen on the
// selection page for open windows), the stacking method with its parameters, and
// the alignment. Sources: 0 the browser's files, 1 the open image windows, 2 open
// images the caller chose. Page ids are the templates of the source's set.

#include "compose/ImageSelector.h"
#include "ui/WizardSheet.h"
#include "compose/focus/EdfWizardValues.h"

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;
class CEdfPropertySheet;

// The template ids of one source's pages.
struct EdfPageIds
{
    // EdfPageIdsFor fills these by position, so a new member or another order must be matched
    // there.
    int select, method, pyramid, pyramidStack, align, focusMeasure;
};
EdfPageIds EdfPageIdsFor(int source);

class CEdfPage : public CWizardPage
{
    Q_OBJECT
public:
    CEdfPage(CEdfPropertySheet* sheet, const char* titleKey);

protected:
    // The page is created with the sheet as its parent; the sheet's public members are the pages'
    // common store.
    CEdfPropertySheet* const m_sheet;
    const EdfPageIds& Ids() const;
};

class CEDFSelectPage : public CEdfPage
{
    Q_OBJECT
public:
    explicit CEDFSelectPage(CEdfPropertySheet* sheet);

    void AddImages(const OpenImageRefs& refs);
    ImageSelector* Selector() const { return m_selector; }

    void OnSetActive() override;
    bool OnKillActive() override;
    int NextPageId() const override;

private:
    ImageSelector* m_selector;
};

class CEdfMethodPage : public CEdfPage
{
    Q_OBJECT
public:
    static constexpr int kMethodId = 1143;
    explicit CEdfMethodPage(CEdfPropertySheet* sheet);

    QComboBox* Combo() const { return m_combo; }
    void OnSetActive() override;
    bool OnKillActive() override;
    int NextPageId() const override;

private:
    QComboBox* m_combo;
};

// A page of sliders with value statics and a Defaults button.
class CEdfSliderPage : public CEdfPage
{
    Q_OBJECT
public:
    static constexpr int kDefaultsId = 1092;
    CEdfSliderPage(CEdfPropertySheet* sheet, const char* titleKey, const std::vector<int>& sliderIds,
                   const std::vector<int>& valueIds);

    // The index is not checked; it counts from 0 in the order of the ids given to the constructor.
    QSlider* Slider(int i) const { return m_sliders[std::size_t(i)]; }
    void SetValues(const std::vector<int>& values);
    std::vector<int> Values() const;

protected:
    virtual void OnDefaults() = 0;

    // Runs parallel to m_values: entry i of both belongs to the same row.
    std::vector<QSlider*> m_sliders;
    std::vector<QLabel*> m_values;
};

class CEdfPydPage : public CEdfSliderPage
{
    Q_OBJECT
public:
    explicit CEdfPydPage(CEdfPropertySheet* sheet);

    void OnSetActive() override;
    bool OnKillActive() override;
    int NextPageId() const override;
    void OnDefaults() override;

private:
    // The method whose values the sliders show; -1 matches no method, so the first visit loads
    // them.
    int m_loadedMethod = -1;
};

class CZivEdoVuvorPage : public CEdfSliderPage
{
    Q_OBJECT
public:
    explicit CZivEdoVuvorPage(CEdfPropertySheet* sheet);

    void OnSetActive() override;
    bool OnKillActive() override;
    int NextPageId() const override;
    void OnDefaults() override;
};

class CEdfAlignPage : public CEdfPage
{
    Q_OBJECT
public:
    // Some of these numbers, such as 1421 and 1141, also name controls on the slider pages, so a
    // search by object name must stay within one page.
    static constexpr int kNoneId = 1197, kShiftScaleId = 1207, kRotateId = 1206, kSliderId = 1421,
                         kValueId = 1141, kLabelId = 1177;
    explicit CEdfAlignPage(CEdfPropertySheet* sheet);

    QSlider* AngleSlider() const { return m_slider; }
    QLabel* AngleText() const { return m_value; }
    void OnSetActive() override;
    bool OnKillActive() override;

private:
    void SetMode(int mode);
    void ShowAngle();

    // Indexed by alignment mode, 0 to 2.
    QRadioButton* m_radios[3];
    QSlider* m_slider;
    QLabel* m_value;
    QLabel* m_label;
};

class CEdfFmPage : public CEdfPage
{
    Q_OBJECT
public:
    static constexpr int kAutoRefId = 1059;
    explicit CEdfFmPage(CEdfPropertySheet* sheet);

    void OnSetActive() override;
    bool OnKillActive() override;

private:
    QCheckBox* m_check;
};

class CEdfPropertySheet : public CWizardSheet
{
    Q_OBJECT
public:
    explicit CEdfPropertySheet(int source, QWidget* parent = nullptr);

    const int source;
    const EdfPageIds ids;
    std::int32_t method = 0;
    // Slots 0 to 2 hold the pyramid page's values, 0 to 4 the pyramid-stack page's, slot 0 alone
    // the automatic reference flag, and slot 5 the largest angle in tenths.
    EdfSheetParams parameters{};
    std::int32_t alignMode = 0;
    // Plain pointers to images the sheet does not own; the selection page refills them each time
    // it is left with a complete selection.
    std::vector<PackedDib*> images;

    CEDFSelectPage* SelectPage() const { return m_select; }
    CEdfMethodPage* MethodPage() const { return m_method; }
    CEdfPydPage* PydPage() const { return m_pyd; }
    CZivEdoVuvorPage* PydStackPage() const { return m_pydStack; }
    CEdfAlignPage* AlignPage() const { return m_align; }
    CEdfFmPage* FmPage() const { return m_fm; }

private:
    // The pages are children of the sheet and are created in its constructor, so these pointers
    // are set for every source.
    CEDFSelectPage* m_select;
    CEdfMethodPage* m_method;
    CEdfPydPage* m_pyd;
    CZivEdoVuvorPage* m_pydStack;
    CEdfAlignPage* m_align;
    CEdfFmPage* m_fm;
};
