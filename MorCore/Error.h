#pragma once
// The public error holder of the data-source model: one error code, 0 when constructed.
// Operations take an optional pointer to one and store a code through setErrorCode.
#include <cstdint>

namespace mor {
namespace ug {

enum ErrorCode
{
    ERR_NONE = 0,
    ERR_UNSPECIFIED = 1,
    ERR_GENERAL = 2,
    ERR_FILE_NOT_FOUND = 3,
    ERR_FILE_OPEN = 4,
    ERR_FILE_READ = 5,
    ERR_FILE_TYPE = 6,
    ERR_FILE_CONTENT = 7,
    ERR_PASSWORD = 8
};

class Error
{
public:
    Error() : m_code(ERR_NONE) {}

    ErrorCode code() const { return static_cast<ErrorCode>(m_code); }
    void setCode(ErrorCode code) { m_code = static_cast<std::int32_t>(code); }

private:
    std::int32_t m_code;
};

// Stores the code when the pointer is not null; does nothing otherwise.
void setErrorCode(Error* error, ErrorCode code);

} // namespace ug
} // namespace mor
