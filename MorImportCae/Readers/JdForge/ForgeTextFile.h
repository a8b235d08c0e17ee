#pragma once
// Line reading of the text files of a forging analysis (data files, the processor list) from
// an open C stream that the caller owns. The encoding follows a byte-order mark (UTF-8,
// UTF-16 little- or big-endian); without one, and always in 8-bit mode, each byte widens to
// the unit of the same value. Lines of any length are read whole; a CR before the line end is
// dropped and a last line without line end counts.
#include "LibUnstructGrid/base/WqString.h"

#include <cstdio>
#include <string>

class ForgeTextFile
{
public:
    enum Encoding
    {
        BY_BYTE_ORDER_MARK,
        EIGHT_BIT
    };

    ForgeTextFile(std::FILE* stream, Encoding encoding);

    std::FILE* GetStream() const { return m_stream; }
    // The next line without its line end; false at the end of the file or on a read error.
    bool ReadLine(WqString& line);
    // Back to the first line; false when the stream cannot be positioned.
    bool Rewind();

private:
    enum Form
    {
        BYTES,
        UTF8,
        UTF16LE,
        UTF16BE
    };
    void DetectForm();
    // The next code unit (a byte, or a 16-bit unit); -1 at the end.
    int NextUnit();

    std::FILE* m_stream;
    Encoding m_encoding;
    Form m_form = BYTES;
    std::string m_bytes;
    std::wstring m_units;
};
