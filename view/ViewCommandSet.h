#pragma once
// The command classes of a view (view/View*Commands.h), made together. Their
// commands are the view's own (ViewCommandContext::View), so no two of them may
// handle one command. The view owns one set.

#include <memory>

class CScopeView;
class ViewEditCommands;
class ViewExtraCommands;
class ViewFileCommands;
class ViewMeasureCommands;
class ViewSaveCommands;
class ViewSerCommands;

class ViewCommandSet
{
public:
    explicit ViewCommandSet(CScopeView& view);
    ~ViewCommandSet();
    ViewCommandSet(const ViewCommandSet&) = delete;
    ViewCommandSet& operator=(const ViewCommandSet&) = delete;

    // Save, Save As, Quick Save, the close question and the export rendering.
    ViewSaveCommands& Save() const { return *m_save; }
    // Cut, Copy, Paste, Delete, the image's resolution and DPI.
    ViewEditCommands& Edit() const { return *m_edit; }
    // The SER frame stepping and seek slider.
    ViewSerCommands& Ser() const { return *m_ser; }
    // The tab menu's file commands, the reports and the database insert.
    ViewFileCommands& File() const { return *m_file; }
    // The measurement kinds, scale bar, drawing order and layer dialogs.
    ViewMeasureCommands& Measure() const { return *m_measure; }
    // External Application, Deep Copy, white balance, Rename and ST4 Test.
    ViewExtraCommands& Extra() const { return *m_extra; }

private:
    std::unique_ptr<ViewSaveCommands> m_save;
    std::unique_ptr<ViewEditCommands> m_edit;
    std::unique_ptr<ViewSerCommands> m_ser;
    std::unique_ptr<ViewFileCommands> m_file;
    std::unique_ptr<ViewMeasureCommands> m_measure;
    std::unique_ptr<ViewExtraCommands> m_extra;
};
