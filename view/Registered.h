#pragma once
// The one implementation of an interface that a lower folder declares and a folder
// above implements (the main window's host, the browse windows' host, the report
// driver, the measurement tools): the upper side registers it once at start-up
// and unregisters it (null) as it goes; the lower side asks for it and does
// without while there is none.

template <class Interface>
class Registered
{
public:
    static Interface* Get() { return s_instance; }
    static void Set(Interface* instance) { s_instance = instance; }

private:
    static inline Interface* s_instance = nullptr;
};
