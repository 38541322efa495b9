#pragma once
// The stitch wizard in its two assemblies: options only (files of the browser and
// images of the thumbnail strip), or the image page first, then the options
// (open images). The caller reads the pages once the wizard has finished.

#include "ui/WizardSheet.h"
#include "compose/stitch/StitchPages.h"

class CStitchPropertySheet : public CWizardSheet
{
    Q_OBJECT
public:
    // The options-only wizard: the image page is built empty and not added.
    explicit CStitchPropertySheet(QWidget* parent = nullptr);
    // The wizard that begins with the images of `refs`.
    explicit CStitchPropertySheet(const OpenImageRefs& refs, QWidget* parent = nullptr);

    CStitchImagePage* ImagePage() const { return m_image; }
    CStitchOption1Page* Option1Page() const { return m_option1; }
    CStitchOption2Page* Option2Page() const { return m_option2; }
    StitchOptions Options() const { return StitchOptionsOf(*m_option1, *m_option2); }

private:
    CStitchImagePage* m_image;
    CStitchOption1Page* m_option1;
    CStitchOption2Page* m_option2;
};
