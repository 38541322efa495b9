/*
 * Builds the wizard with or without the image page in front of the two option pages; both forms
 * create all three pages, so the accessors stay valid.
 */
#include "compose/stitch/StitchPropertySheet.h"

#include "libs/parlo/parlo.h"

// Members are initialised in the order the class declares them, so m_option1 exists when m_option2
// takes its pointer.
CStitchPropertySheet::CStitchPropertySheet(QWidget* parent)
    : CWizardSheet(parlo_string(QStringLiteral("ids_stitch")), parent), m_image(new CStitchImagePage({}, this)),
      m_option1(new CStitchOption1Page(1, this)), m_option2(new CStitchOption2Page(m_option1, this))
{
    // A child widget that is not added as a page would otherwise show up inside the sheet.
    m_image->hide();
    AddPage(CStitchOption1Page::IDD, m_option1);
    AddPage(CStitchOption2Page::IDD, m_option2);
    setStartId(CStitchOption1Page::IDD);
}

CStitchPropertySheet::CStitchPropertySheet(const OpenImageRefs& refs, QWidget* parent)
    : CWizardSheet(parlo_string(QStringLiteral("ids_stitch")), parent), m_image(new CStitchImagePage(refs, this)),
      m_option1(new CStitchOption1Page(0, this)), m_option2(new CStitchOption2Page(m_option1, this))
{
    AddPage(CStitchImagePage::IDD, m_image);
    AddPage(CStitchOption1Page::IDD, m_option1);
    AddPage(CStitchOption2Page::IDD, m_option2);
    setStartId(CStitchImagePage::IDD);
}
