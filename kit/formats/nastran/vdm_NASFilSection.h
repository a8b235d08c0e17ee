#pragma once
// Standard bar and beam cross-sections of the Nastran libraries: a section type name and
// its dimensions (as a PBARL or PBEAML card, or the matching records of the result files,
// give them) turned into what the kit's beam-section property holds: the kit's section
// type, the section dimensions in the kit's order, the stress recovery points C, D, E and
// F, the section's orientation angle, the number of values one station of the card holds
// (the dimensions and the non-structural mass) and the non-structural mass.

enum {
    VDM_NASFIL_SECTIONDIMS = 10,   // dimensions D0 .. D9 of a section
    VDM_NASFIL_SECTIONTYPES = 21,  // section names known
    VDM_NASFIL_SECTIONVALUES = 20  // section values of one end in the beam-section property
};

struct vdm_NASFilSection
{
    int type;     // kit section type, -1 when the name is none of the known ones
    double dims[VDM_NASFIL_SECTIONDIMS];
    double nsm;   // the value at position base + count
    double angle; // degrees: 0, 90 or 270
    int count;    // values of one station: the dimensions and the non-structural mass
    double points[8]; // C, D, E, F as (y, z) pairs
    int param1;   // two integers of the section, always 0 for these sections
    int param2;
};

// The section of the type name (exact: upper case, no blanks) from the values, DIM1 at
// values[1], DIM2 at values[2] and so on, the non-structural mass at values[base + count].
// Positions at or beyond `length` read as 0 (a card that ends early). Every output is
// cleared first; a name that matches no section leaves them cleared with type -1.
void vdm_NASFil_SectionDims(const double* values, int length, const char* name, int base, vdm_NASFilSection* out);

// What the beam-section builder (vdm_NASFil_DefBeamSection) takes of a section's two ends:
// the dimensions of end A, then of end B, VDM_NASFIL_SECTIONVALUES each (D0 .. D9, the rest
// 0); the two non-structural masses; the stress points C, D, E, F, each as (y, z) at end A
// followed by (y, z) at end B.
void vdm_NASFil_SectionEnds(const vdm_NASFilSection* a, const vdm_NASFilSection* b,
                            double dims[2 * VDM_NASFIL_SECTIONVALUES], double nsm[2], double points[16]);

// The name of section row n (0 .. VDM_NASFIL_SECTIONTYPES - 1), null outside; for the
// tests and the deck writers that list what the reader knows.
const char* vdm_NASFil_SectionName(int n);
