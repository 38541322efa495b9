#pragma once
// The numbers of untitled images: the next one takes the number after the last
// one given ("0001", "0002", ...), whatever windows were closed in between. The
// program keeps one for all its windows.

class UntitledNumbers
{
public:
    unsigned Next() { return ++m_last; }
    // The number the last untitled image was given; 0 before any.
    unsigned Last() const { return m_last; }

private:
    unsigned m_last = 0;
};
