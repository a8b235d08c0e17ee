/*
 * Decodes a text file line by line from a stream that the caller opened. Construction and every
 * Rewind run DetectForm, which picks the form from a byte-order mark and leaves the stream just
 * past it. NextUnit then yields bytes or 16-bit units in that form, and ReadLine gathers them into
 * a byte or wide buffer until a line feed.
 */
#include "MorImportCae/Readers/JdForge/ForgeTextFile.h"

#include "LibCore/gznString.h"
#include "platform/os/qpFileInfo.h"

ForgeTextFile::ForgeTextFile(std::FILE* stream, Encoding encoding) : m_stream(stream), m_encoding(encoding)
{
    DetectForm();
}

void ForgeTextFile::DetectForm()
{
    m_form = BYTES;
    if (!m_stream || m_encoding == EIGHT_BIT)
        return;
    unsigned char mark[3] = {0, 0, 0};
    // Up to three bytes are read: a UTF-16 mark uses two, so the stream goes back to byte 2; a
    // UTF-8 mark uses all three and the stream stays; with no mark the stream returns to byte 0.
    const std::size_t n = std::fread(mark, 1, 3, m_stream);
    if (n >= 2 && mark[0] == 0xFF && mark[1] == 0xFE)
    {
        m_form = UTF16LE;
        qplatform::streamSeek(m_stream, 2, SEEK_SET);
    }
    else if (n >= 2 && mark[0] == 0xFE && mark[1] == 0xFF)
    {
        m_form = UTF16BE;
        qplatform::streamSeek(m_stream, 2, SEEK_SET);
    }
    else if (n == 3 && mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF)
        m_form = UTF8;
    else
        qplatform::streamSeek(m_stream, 0, SEEK_SET);
}

bool ForgeTextFile::Rewind()
{
    if (!m_stream || !qplatform::streamSeek(m_stream, 0, SEEK_SET))
        return false;
    // Clears the end-of-file flag left by the last read, or getc would keep reporting the end.
    std::clearerr(m_stream);
    DetectForm();
    return true;
}

int ForgeTextFile::NextUnit()
{
    const int b0 = std::getc(m_stream);
    if (b0 == EOF || m_form == BYTES || m_form == UTF8)
        return b0 == EOF ? -1 : b0;
    const int b1 = std::getc(m_stream);
    if (b1 == EOF)
        return -1;  // half a unit at the end is dropped
    // Two bytes make one unit in the file's byte order: 0x41 then 0x00 gives 0x0041 in
    // little-endian and 0x4100 in big-endian.
    return m_form == UTF16BE ? ((b0 << 8) | b1) : ((b1 << 8) | b0);
}

bool ForgeTextFile::ReadLine(WqString& line)
{
    if (!m_stream)
        return false;
    m_bytes.clear();
    m_units.clear();
    bool any = false;
    // A NUL unit would end the text early; it cannot be part of a name or a key, so it reads
    // as a blank.
    for (;;)
    {
        const int u = NextUnit();
        if (u < 0)
        {
            if (!any || std::ferror(m_stream))
                return false;
            break;
        }
        any = true;
        if (u == '\n')
            break;
        if (m_form == UTF8)
            m_bytes.push_back(u == 0 ? ' ' : static_cast<char>(u));
        else
            m_units.push_back(u == 0 ? L' ' : static_cast<wchar_t>(u));
    }
    if (m_form == UTF8)
    {
        if (!m_bytes.empty() && m_bytes.back() == '\r')
            m_bytes.pop_back();
        line = WqString(gzn::String::fromUtf8(m_bytes.c_str()));
        return true;
    }
    if (!m_units.empty() && m_units.back() == L'\r')
        m_units.pop_back();
    if (!line.Set(m_units.data(), static_cast<int>(m_units.size())))
        return false;
    return true;
}
