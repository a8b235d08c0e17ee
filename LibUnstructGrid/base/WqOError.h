#pragma once
// The error holder that callers pass (by pointer, null allowed) into operations that
// can fail. It carries only a code; the operation that stores a code logs the text.

enum WqErrorCode
{
    WQ_ERR_NOT_SET = 0,     // no error stored
    WQ_ERR_RESERVED = 1,    // defined, never stored
    WQ_ERR_INVALID = 2,     // invalid request or inconsistent content
    WQ_ERR_FILE_OPEN = 3,   // a companion file cannot be opened
    WQ_ERR_FILE_ACCESS = 4, // a file exists but cannot be read
    WQ_ERR_OPEN = 5,        // the input cannot be opened or its reader not initialised
    WQ_ERR_READ = 6,        // reading failed
    WQ_ERR_FILE_TYPE = 7,   // the file is not of the expected type
    WQ_ERR_NOT_FOUND = 8,   // a referenced item does not exist
    WQ_ERR_PASSWORD = 9     // wrong password for a protected file
};

class WqError
{
public:
    WqError() = default;

    // Stores code in the caller's holder when there is one. Storing WQ_ERR_NOT_SET is
    // a programming error (reported as a failed assertion; the code is stored anyway).
    static void Set(WqError* error, int errorCode);

    int GetCode() const { return m_code; }
    bool IsSet() const { return m_code != WQ_ERR_NOT_SET; }
    void Reset() { m_code = WQ_ERR_NOT_SET; }

private:
    int m_code = WQ_ERR_NOT_SET;
};
