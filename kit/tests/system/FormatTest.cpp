#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kit/system/vis_Format.h"

namespace format_test {

namespace {

// Every text is written into a buffer of the documented size followed by guard bytes that
// must stay untouched.
constexpr char kGuard = '#';

std::string Checked(const char* buffer, std::size_t size)
{
    for (std::size_t i = size; i < 64; ++i)
        EXPECT_EQ(buffer[i], kGuard) << "written beyond the " << size << "-byte buffer";
    return std::string(buffer);
}

std::string Exp(double value, int w, int m, int upper, int mode)
{
    char buffer[64];
    std::fill(buffer, buffer + 64, kGuard);
    vis_FormatRealExp(value, w, m, upper, mode, buffer);
    const std::string text = Checked(buffer, w + 1 > 0 ? w + 1 : 1);
    EXPECT_LE(static_cast<int>(text.size()), w < 0 ? 0 : w);
    return text;
}

std::string Fixed(double value, int w, int mode, int* fail)
{
    char buffer[64];
    std::fill(buffer, buffer + 64, kGuard);
    *fail = -1;
    vis_FormatRealFixed(value, w, mode, buffer, fail);
    const int n = w < 16 ? w : 16;
    return Checked(buffer, n + 1 > 0 ? n + 1 : 1);
}

std::string Fixed(double value, int w, int mode)
{
    int fail = 0;
    const std::string text = Fixed(value, w, mode, &fail);
    EXPECT_EQ(fail, 0) << value;
    return text;
}

std::string Real(double value, int w, int upper, int mode)
{
    char buffer[64];
    std::fill(buffer, buffer + 64, kGuard);
    vis_FormatReal(value, w, upper, mode, buffer);
    const std::string text = Checked(buffer, w + 1 > 0 ? w + 1 : 1);
    EXPECT_LE(static_cast<int>(text.size()), w < 0 ? 0 : w);
    return text;
}

TEST(KitFormat, ExponentForm)
{
    EXPECT_EQ(Exp(1234.5, 12, 0, 1, 0), " 1.234500E+3");
    EXPECT_EQ(Exp(1234.5, 12, 0, 1, 1), " 1.2345E+3");
    EXPECT_EQ(Exp(-0.00012, 10, 2, 0, 0), "-1.200e-04");
    // The mantissa is cut, not rounded; the first decimal always stays.
    EXPECT_EQ(Exp(2.0 / 3.0, 8, 1, 1, 0), " 6.66E-1");
    EXPECT_EQ(Exp(1.0, 8, 1, 1, 1), " 1.0E+0");
    EXPECT_EQ(Exp(1e12, 9, 0, 1, 1), " 1.0E+12");
    // Three-digit exponents keep their digits; fewer digits than m are padded.
    EXPECT_EQ(Exp(1.5e-100, 12, 0, 1, 0), " 1.5000E-100");
    EXPECT_EQ(Exp(-2.5e200, 12, 3, 0, 0), "-2.5000e+200");
    EXPECT_EQ(Exp(1.5, 10, 3, 1, 0), " 1.50E+000");
    EXPECT_EQ(Exp(1.5, 10, 2, 1, 0), " 1.500E+00");
    // A wide field takes the whole printed mantissa and no more.
    EXPECT_EQ(Exp(-1.25, 40, 2, 1, 0), "-1.250000000000000E+00");
    // Value 0: mode 2 gives an empty text.
    EXPECT_EQ(Exp(0.0, 10, 2, 1, 2), "");
    EXPECT_EQ(Exp(0.0, 10, 2, 1, 1), " 0.0E+00");
    // Widths that leave no room for a sign position, a digit and the point are refused.
    EXPECT_EQ(Exp(1.5, 6, 1, 1, 0), " 1.E+0");
    EXPECT_EQ(Exp(1.5, 5, 1, 1, 0), "");
    EXPECT_EQ(Exp(1.5, 6, 2, 1, 0), "");
    EXPECT_EQ(Exp(1.5, 0, 0, 1, 0), "");
    EXPECT_EQ(Exp(1.5, -3, 0, 1, 0), "");
    EXPECT_EQ(Exp(1.5, 30, 60, 1, 0), "");
    // Non-finite values are written as the printer's word where it fits.
    EXPECT_EQ(Exp(std::numeric_limits<double>::quiet_NaN(), 8, 2, 1, 0), "NAN");
    EXPECT_EQ(Exp(-std::numeric_limits<double>::infinity(), 8, 2, 0, 0), "-inf");
    EXPECT_EQ(Exp(std::numeric_limits<double>::infinity(), 2, 2, 0, 0), "");
}

TEST(KitFormat, FixedForm)
{
    EXPECT_EQ(Fixed(0.25, 8, 1), ".25");
    EXPECT_EQ(Fixed(123.456, 16, 0), "123.456000000000");
    EXPECT_EQ(Fixed(2.0 / 3.0, 8, 0), ".6666666");
    EXPECT_EQ(Fixed(-0.5, 8, 1), "-.5");
    EXPECT_EQ(Fixed(0.0, 8, 2), "");
    EXPECT_EQ(Fixed(0.0, 8, 0), "0.");
    EXPECT_EQ(Fixed(0.0, 8, 1), "0.");
    EXPECT_EQ(Fixed(100.0, 8, 1), "100.");
    EXPECT_EQ(Fixed(-1234.5, 30, 0), "-1234.5000000000");
    EXPECT_EQ(Fixed(1e-4, 16, 1), ".0001");
    EXPECT_EQ(Fixed(1e10, 16, 1), "10000000000.");

    int fail = 0;
    for (double value : {1e12, -1e12, 2e10, 9e-5, -1e-7}) {
        EXPECT_EQ(Fixed(value, 16, 0, &fail), "") << value;
        EXPECT_EQ(fail, 1) << value;
    }
    // The point must fall within the width.
    EXPECT_EQ(Fixed(123456789.0, 8, 0, &fail), "");
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(Fixed(12345678.0, 9, 1, &fail), "12345678.");
    EXPECT_EQ(fail, 0);
    // Widths that hold no digit are refused.
    EXPECT_EQ(Fixed(-0.5, 2, 0, &fail), "");
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(Fixed(0.0, 1, 0, &fail), "");
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(Fixed(0.5, 0, 0, &fail), "");
    EXPECT_EQ(fail, 1);
    EXPECT_EQ(Fixed(std::numeric_limits<double>::quiet_NaN(), 16, 0, &fail), "");
    EXPECT_EQ(fail, 1);
}

TEST(KitFormat, CombinedForm)
{
    EXPECT_EQ(Real(1e12, 8, 1, 1), "1.0E+12");
    EXPECT_EQ(Real(1e12, 8, 1, 0), "1.00E+12");
    EXPECT_EQ(Real(2.5, 8, 1, 1), "2.5");
    EXPECT_EQ(Real(2.5, 8, 1, 0), "2.500000");
    // Negative values take the width without a sign blank.
    EXPECT_EQ(Real(-1e12, 8, 0, 0), "-1.0e+12");
    EXPECT_EQ(Real(-2.5e-7, 8, 1, 1), "-2.5E-7");
    // In the removing modes the shorter text wins.
    EXPECT_EQ(Real(1.0 / 3.0, 8, 1, 1), ".3333333");
    EXPECT_EQ(Real(0.0001234, 8, 1, 1), ".0001234");
    EXPECT_EQ(Real(0.00012345678, 8, 1, 1), ".0001234");
    // A tie goes to the exponent form.
    EXPECT_EQ(Real(1e5, 8, 1, 1), "1.0E+5");
    EXPECT_EQ(Real(0.0, 8, 1, 2), "");
    EXPECT_EQ(Real(0.0, 8, 1, 1), "0.");
    // -0 has the sign of a negative value.
    EXPECT_EQ(Real(-0.0, 8, 1, 1), "0.");
    EXPECT_EQ(Real(std::numeric_limits<double>::infinity(), 8, 1, 0), "INF");
    // Too narrow for either form.
    EXPECT_EQ(Real(1e12, 3, 1, 0), "");
    EXPECT_EQ(Real(5.0, 2, 1, 1), "5.");
}

} // namespace

} // namespace format_test
