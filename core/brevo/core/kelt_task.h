#pragma once
// A unit of work for a reactor thread.

#include "core/brevo/core/kelt_smartptr_mtbase.h"

class kelt_task : public virtual kelt_smartptr_mtbase
{
public:
    virtual void run() = 0;
};
