#pragma once
// The kit's clock, version and floating-point control services. Dates and times are
// local; texts are formatted in the C locale (English month abbreviations). Each clock
// operation sets its status to 1 first and to 0 once the clock has been read; when it
// cannot be read the values are 0 and the texts empty.

// Local day of month (1-31), month (1-12) and four-digit year.
void vsy_DateGet(int* status, int* day, int* month, int* year);
// Local second, minute and hour.
void vsy_TimeGet(int* status, int* second, int* minute, int* hour);
// "%d-%b-%y", for example 05-Mar-24, into a buffer of at least 11 bytes.
void vsy_DateText(int* status, char* buffer);
// "%H:%M:%S", for example 14:03:09, into a buffer of at least 9 bytes.
void vsy_TimeText(int* status, char* buffer);
// "ZPH 447 <date text> <time text>", into a buffer of at least 32 bytes; the model writers
// put it into the files they write.
void vsy_VersionText(char* text);

// The floating-point control word, in the layout of the Windows runtime (exception masks
// 0x0008001F, rounding 0x300, denormal control 0x03000000). Format code saves it, sets a
// known word around calls into foreign code and restores the saved one.
void vsy_FPControlGet(int* word);
// Clears the floating-point status flags, then sets the denormal control, the denormal,
// invalid, zero-divide, overflow and underflow masks and the rounding from word (mask
// 0x0308031E; the inexact mask and the precision are not touched). Returns 0.
int vsy_FPControlSet(int word);
