#pragma once
// The exceptions of the output-database API. Every failure of the API (a file that cannot be
// read, a file that is not an output database, a name or index that does not exist, an
// operation the API does not offer) arrives as one of them, with a text that says what failed.
#include <exception>

#include "platform/odbapi/odbString.h"

class nex_Exception : public std::exception
{
public:
    explicit nex_Exception(const odb_String& text) : m_text(text) {}
    ~nex_Exception() override = default;

    // The message text (empty when the exception has none).
    virtual odb_String text() const { return m_text; }
    const char* what() const noexcept override { return m_text.cStr(); }

private:
    odb_String m_text;
};

// Failures of database-level operations (upgrading, creating and writing databases).
class odb_Exception : public nex_Exception
{
public:
    using nex_Exception::nex_Exception;
};
