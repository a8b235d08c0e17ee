#pragma once
// Helpers shared by the source files of the database export.
#include <string>

#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqString.h"

class QelmAccess;

// One reference to a block for the time of a scope: the creator's reference of a new block
// (adopted) or one taken on an existing block.
template <class B>
class QelmDbExpBlockRef
{
public:
    explicit QelmDbExpBlockRef(B* block, bool takeReference = true) : m_block(block)
    {
        if (m_block && takeReference)
            m_block->AddRef();
    }
    ~QelmDbExpBlockRef()
    {
        if (m_block)
            m_block->Release();
    }
    QelmDbExpBlockRef(const QelmDbExpBlockRef&) = delete;
    QelmDbExpBlockRef& operator=(const QelmDbExpBlockRef&) = delete;

    B* get() const { return m_block; }
    B* operator->() const { return m_block; }
    explicit operator bool() const { return m_block != nullptr; }

private:
    B* m_block;
};

// One progress line on standard output (line end and flush included).
void QelmDbExpPrintLine(const std::string& line);
