#pragma once
// The base of the parts a view owns for its whole life (its command sets, its
// interaction controllers, its live part): made with the view, never copied, and
// reaching the view through m_view.

class CScopeView;

class ViewCollaborator
{
public:
    ViewCollaborator(const ViewCollaborator&) = delete;
    ViewCollaborator& operator=(const ViewCollaborator&) = delete;

protected:
    explicit ViewCollaborator(CScopeView& view) : m_view(view) {}
    ~ViewCollaborator() = default;

    CScopeView& m_view;
};
