/*
 * Builds the raw bytes of LS-DYNA test files. Words are encoded one at a time into a byte string
 * and appended to the last member of a Family. Control lays out a 64-word header through that
 * Family. Family::write then stores each member under a numbered name. The remaining functions
 * format the fixed-column text lines of "swforc" and "ncforc" files.
 */
#include "kit/formats/lsdyna/tests/d3plot/D3plotTestFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "kit/tests/KitTestSupport.h"

namespace d3test {

namespace {

// Copies the value's bytes in machine order; reversing the whole word gives the other byte order,
// so this suits only one word at a time.
std::string Bytes(const void* p, std::size_t n, bool swap)
{
    std::string s(static_cast<const char*>(p), n);
    if (swap)
        std::reverse(s.begin(), s.end());
    return s;
}

} // namespace

std::string IntWord(std::int64_t v, const Format& f)
{
    // A 4-byte integer word truncates v to 32 bits.
    if (f.bytes == 4) {
        const std::int32_t i = static_cast<std::int32_t>(v);
        return Bytes(&i, 4, f.swap);
    }
    unsigned char w[8] = {0};
    // With inthalf 0 the full 64-bit value fills the word; otherwise its low 32 bits go to bytes
    // 4..7 and bytes 0..3 stay zero, before any swap reverses all 8 bytes.
    if (f.inthalf == 0) {
        std::memcpy(w, &v, 8);
    } else {
        const std::int32_t i = static_cast<std::int32_t>(v);
        std::memcpy(w + 4, &i, 4);
    }
    return Bytes(w, 8, f.swap);
}

std::string RealWord(double v, const Format& f)
{
    if (f.bytes == 4) {
        const float x = static_cast<float>(v);
        return Bytes(&x, 4, f.swap);
    }
    return Bytes(&v, 8, f.swap);
}

void Family::ints(const std::vector<std::int64_t>& values)
{
    for (std::int64_t v : values)
        i(v);
}

void Family::reals(const std::vector<double>& values)
{
    for (double v : values)
        r(v);
}

void Family::text(const std::string& t, int words)
{
    std::string s = t;
    // Resizing both pads with blanks and cuts longer text, so the text always takes exactly words
    // * f.bytes bytes, e.g. 10 words of 4 bytes = 40 bytes.
    s.resize(static_cast<std::size_t>(words) * f.bytes, ' ');
    members.back() += s;
}

void Family::partNames(const std::vector<std::pair<int, std::string>>& parts)
{
    i(90001);
    i(static_cast<std::int64_t>(parts.size()));
    for (const auto& part : parts) {
        i(part.first);
        // 72 / f.bytes gives 18 words of 4 bytes or 9 of 8, so each name is 72 bytes in either
        // format.
        text(part.second, 72 / f.bytes);
    }
}

std::vector<std::string> Family::write(const std::string& dir, const std::string& name) const
{
    std::vector<std::string> paths;
    for (std::size_t m = 0; m < members.size(); ++m) {
        char suffix[8] = "";
        if (m > 0)
            std::snprintf(suffix, sizeof suffix, m < 99 ? "%02d" : "%03d", static_cast<int>(m));
        const std::string path = dir + "/" + name + suffix;
        KitTestWriteFile(path, members[m]);
        paths.push_back(path);
    }
    return paths;
}

Control::Control()
{
    w[ICODE] = 6;
    w[NDIM] = 4;
    w[FILETYPE] = 1;
    w[IOSHL1] = w[IOSHL2] = w[IOSHL3] = w[IOSHL4] = 999;
}

void Control::write(Family& family) const
{
    // The title fills words 1..10, so the loop starts at word 11 and 64 words are written in all.
    family.text(title, 10);
    for (int k = 11; k <= 64; ++k) {
        if (k == VERSION)
            family.r(version);
        else
            family.i(w[k]);
    }
}

std::string SwforcLine(int weld, double axial, double shear, double time, int element, double length)
{
    std::string line(110, ' ');
    // Overwrites n characters at a 0-based column of the blank line, so each field keeps a fixed
    // position.
    const auto put = [&line](std::size_t column, const char* format, auto value) {
        char field[32];
        const int n = std::snprintf(field, sizeof field, format, value);
        line.replace(column, static_cast<std::size_t>(n), field, static_cast<std::size_t>(n));
    };
    put(1, "%6d", weld);
    put(12, "%12.5E", axial);
    put(25, "%12.5E", shear);
    put(38, "%12.5E", time);
    put(52, "%s", "failure  0.00000E+00  status");
    put(87, "%5d", element);
    put(93, "%12.5E", length);
    return line + "\n";
}

std::string SwforcHeader()
{
    return " ls-dyna  test run\n\n spotweld forces\n";
}

std::string SwforcBlockHeader(double time)
{
    char line[96];
    std::snprintf(line, sizeof line, " output at time  %12.5E   weld   axial   shear   time   element  length\n", time);
    return line;
}

std::string NcforcBlock(double time, int interface)
{
    char line[128];
    std::snprintf(line, sizeof line, " forces (t=%12.5E) for interface %4d slave side\n", time, interface);
    return std::string(line) + "\n   node       x-force/      y-force/      z-force/     pressure/\n" +
           "               x-coor        y-coor        z-coor\n";
}

std::string NcforcNode(int id, double fx, double fy, double fz, double pressure)
{
    char line[160];
    // The coordinate line always carries the fixed values 0.5, 0.25, 0.125.
    std::snprintf(line, sizeof line, "%9d %13.6E %13.6E %13.6E %13.6E\n          %13.6E %13.6E %13.6E\n", id, fx, fy,
                  fz, pressure, 0.5, 0.25, 0.125);
    return line;
}

std::string NcforcHeader()
{
    return " n o d a l   c o n t a c t   f o r c e s\n ls-dyna  test run\n\n";
}

} // namespace d3test
