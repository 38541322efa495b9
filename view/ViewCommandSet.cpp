/*
 * Creates the view's six command objects, handing each the same view, and destroys them here,
 * where their classes are complete; the header only declares them, which is not enough for
 * unique_ptr to delete them.
 */
#include "view/ViewCommandSet.h"

#include "view/ViewEditCommands.h"
#include "view/ViewExtraCommands.h"
#include "view/ViewFileCommands.h"
#include "view/ViewMeasureCommands.h"
#include "view/ViewSaveCommands.h"
#include "view/ViewSerCommands.h"

ViewCommandSet::ViewCommandSet(CScopeView& view)
    : m_save(std::make_unique<ViewSaveCommands>(view))
    , m_edit(std::make_unique<ViewEditCommands>(view))
    , m_ser(std::make_unique<ViewSerCommands>(view))
    , m_file(std::make_unique<ViewFileCommands>(view))
    , m_measure(std::make_unique<ViewMeasureCommands>(view))
    , m_extra(std::make_unique<ViewExtraCommands>(view))
{
}

ViewCommandSet::~ViewCommandSet() = default;
