#pragma once
// The constant rows behind kit/elements/results/vis_RType.h (internal to the element library).

struct vis_RTypeRow
{
    const char* name;
    const char* desc;
    const char* abbr; // four characters
    int dataType;
};

struct vis_CompRow
{
    const char* name;
    const char* desc;
};

// VIS_RTYPE_MAX and VIS_COMP_MAX rows, indexed by code.
extern const vis_RTypeRow vis_RTypeRows[];
extern const vis_CompRow vis_CompRows[];
