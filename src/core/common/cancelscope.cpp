/*
 * Keeps one cancel flag per thread; a scope sets it and its end restores the previous.
 */
#include "cancelscope.h"

namespace {

thread_local const CancelFlag* t_current = nullptr;

} // namespace

const CancelFlag* CurrentCancelFlag()
{
    return t_current;
}

CancelScope::CancelScope(const CancelFlag* flag)
    : m_previous(t_current)
{
    t_current = flag;
}

CancelScope::~CancelScope()
{
    t_current = m_previous;
}
