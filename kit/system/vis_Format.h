#pragma once
// Real numbers written into the fixed-width fields of card formats (the model writers'
// bulk data, input decks and neutral files). Printing is in the C locale; nothing is
// allocated or reported. Mode 0 keeps the trailing zeros of the fraction, any other mode
// removes them, and mode 2 also writes an empty text for the value 0.
//
// A form that a width cannot hold (a sign position, a digit, the point, and for the
// exponent form the exponent letter, its sign and digits) is refused: an empty text, and
// for the fixed form the fail flag. Non-finite values have no fixed form; their exponent
// form is the printer's word ("NAN", "INF", "-INF", lower case without the upper-case flag)
// when it fits the width.

// The exponent form in w characters (text holds w + 1 bytes): the mantissa of "%23.15E"
// with a sign position (a blank for values >= 0, "-" otherwise) cut, not rounded, to what
// the width leaves, then "E" or "e", the exponent's sign and digits. With m <= 1 a leading
// "0" of a two-digit exponent is dropped; of a three-digit exponent one leading "0" with
// m <= 2, a second with m <= 1; fewer than m digits are padded with leading zeros. In the
// removing modes the mantissa keeps its first decimal. 1234.5 in 12 characters with m 0:
// " 1.234500E+3".
void vis_FormatRealExp(double value, int w, int m, int upper, int mode, char* text);
// The fixed form in at most min(w, 16) characters (text holds min(w, 16) + 1
// bytes): the value printed with about 16 significant digits, the zero before the point
// of a magnitude below 1 left out (.25, -.5), cut (not rounded) to the width; the value 0
// is "0.". fail is 1 (and the text empty) for magnitudes below about 1e-4 or above 1e10,
// and where the point does not fall within the width.
void vis_FormatRealFixed(double value, int w, int mode, char* text, int* fail);
// The fixed form when it succeeds in mode 0, else the exponent form with as few exponent
// digits as possible in w characters (values >= 0 without their sign blank); in the
// removing modes the shorter of the two. text holds w + 1 bytes.
void vis_FormatReal(double value, int w, int upper, int mode, char* text);
