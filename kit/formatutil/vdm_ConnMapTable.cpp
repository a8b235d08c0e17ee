// Generated from the node-order tables of the formats; do not edit by hand.
#include "kit/formatutil/vdm_ConnMapTable.h"

namespace {

const int kNastranTri2[] = {0, 2, 4, 1, 3, 5};
const int kNastranQuad2[] = {0, 4, 1, 7, 8, 5, 3, 6, 2};
const int kNastranWed1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11};
const int kNastranHex1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15};

const int kPatranLine1[] = {0, 2, 1};
const int kPatranLine2[] = {0, 2, 3, 1};
const int kPatranQuad3[] = {0, 4, 1, 7, 8, 5, 3, 6, 2};
const int kPatranQuad4[] = {0, 4, 5, 1, 11, 12, 13, 6, 10, 15, 14, 7, 3, 9, 8, 2};
const int kPatranTet2[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 11, 14, 12, 15};
const int kPatranWed1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11};
const int kPatranWed2[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18, 19, 20, 21, 22, 23, 12, 15, 13, 16, 14, 17};
const int kPatranHex1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15};
const int kPatranHex2[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31, 16, 20, 17, 21, 18, 22, 19, 23};
const int kPatranHex3[] = {0, 8, 1, 11, 21, 9, 3, 10, 2, 12, 25, 13, 23, 20, 24, 15, 26, 14, 4, 16, 5, 19, 22, 17, 7, 18, 6};
const int kPatranHex4[] = {0, 8, 9, 1, 15, 32, 33, 10, 14, 35, 34, 11, 3, 13, 12, 2, 16, 36, 37, 17, 43, 44, 45, 38, 42, 47, 46, 39, 19, 41, 40, 18, 20, 48, 49, 21, 55, 56, 57, 50, 54, 59, 58, 51, 23, 53, 52, 22, 4, 24, 25, 5, 31, 60, 61, 26, 30, 63, 62, 27, 7, 29, 28, 6};

const int kFidapTri1[] = {0, 2, 4, 1, 3, 5};
const int kFidapQuad1[] = {0, 2, 4, 6, 1, 3, 5, 7};
const int kFidapQuad2[] = {0, 1, 2, 7, 8, 3, 6, 5, 4};
const int kFidapTet1[] = {0, 2, 5, 9, 1, 4, 3, 6, 7, 8};
const int kFidapWed1[] = {0, 2, 5, 9, 11, 14, 1, 4, 3, 10, 13, 12, 6, 7, 8};
const int kFidapHex0[] = {0, 1, 3, 2, 4, 5, 7, 6};
const int kFidapHex1[] = {0, 2, 7, 5, 12, 14, 19, 17, 1, 4, 6, 3, 13, 16, 18, 15, 8, 9, 11, 10};

const int kIdeasTri1[] = {0, 2, 4, 1, 3, 5};
const int kIdeasTri2[] = {0, 3, 6, 1, 2, 4, 5, 7, 8};
const int kIdeasQuad1[] = {0, 2, 4, 6, 1, 3, 5, 7};
const int kIdeasQuad2[] = {0, 3, 6, 9, 1, 2, 4, 5, 7, 8, 10, 11};
const int kIdeasTet1[] = {0, 2, 4, 9, 1, 3, 5, 6, 7, 8};
const int kIdeasTet2[] = {0, 2, 4, 9, 1, 3, 5, 6, 7, 8};
const int kIdeasTet4[] = {0, 2, 9, 4, 1, 7, 6, 5, 3, 8};
const int kIdeasTet5[] = {0, 3, 6, 15, 1, 2, 4, 5, 7, 8, 9, 12, 10, 13, 11, 14};
const int kIdeasPyr1[] = {0, 2, 4, 6, 12, 1, 3, 5, 7, 8, 9, 10, 11};
const int kIdeasPyr2[] = {0, 3, 6, 9, 20, 1, 2, 4, 5, 7, 8, 10, 11, 12, 16, 13, 17, 14, 18, 15, 19};
const int kIdeasWed1[] = {0, 2, 4, 9, 11, 13, 1, 3, 5, 10, 12, 14, 6, 7, 8};
const int kIdeasWed2[] = {15, 18, 21, 0, 3, 6, 16, 17, 19, 20, 22, 23, 1, 2, 4, 5, 7, 8, 12, 9, 13, 10, 14, 11};
const int kIdeasWed3[] = {0, 2, 4, 1, 3, 5, 6, 8, 10, 7, 9, 11};
const int kIdeasWed4[] = {0, 3, 6, 1, 2, 4, 5, 7, 8, 9, 12, 15, 10, 11, 13, 14, 16, 17};
const int kIdeasWed5[] = {0, 2, 4, 9, 11, 13, 1, 3, 5, 10, 12, 14, 6, 7, 8};
const int kIdeasHex1[] = {0, 2, 4, 6, 12, 14, 16, 18, 1, 3, 5, 7, 13, 15, 17, 19, 8, 9, 10, 11};
const int kIdeasHex2[] = {20, 23, 26, 29, 0, 3, 6, 9, 21, 22, 24, 25, 27, 28, 30, 31, 1, 2, 4, 5, 7, 8, 10, 11, 16, 12, 17, 13, 18, 14, 19, 15};
const int kIdeasHex3[] = {0, 2, 4, 6, 1, 3, 5, 7, 8, 10, 12, 14, 9, 11, 13, 15};
const int kIdeasHex4[] = {0, 3, 6, 9, 1, 2, 4, 5, 7, 8, 10, 11, 12, 15, 18, 21, 13, 14, 16, 17, 19, 20, 22, 23};
const int kIdeasHex5[] = {0, 2, 4, 6, 12, 14, 16, 18, 1, 3, 5, 7, 13, 15, 17, 19, 8, 9, 10, 11};

const int kAbaqusLine1[] = {0, 2, 1};
const int kAbaqusQuad2[] = {0, 4, 1, 7, 8, 5, 3, 6, 2};
const int kAbaqusQuad3[] = {0, 1, 5, 4, 3, 2};
const int kAbaqusQuad4[] = {0, 4, 1, 7, 8, 5, 3, 6, 2};
const int kAbaqusQuad5[] = {0, 1, 4, 5, 3, 2};
const int kAbaqusWed2[] = {0, 1, 2, 6, 7, 8, 3, 4, 5};
const int kAbaqusWed3[] = {0, 1, 2, 9, 10, 11, 6, 7, 8, 15, 16, 17, 3, 4, 5, 12, 13, 14};
const int kAbaqusWed4[] = {0, 6, 1, 8, 7, 2, 12, 15, 13, 17, 16, 14, 3, 9, 4, 11, 10, 5};
const int kAbaqusWed5[] = {0, 1, 2, 6, 7, 8, 3, 4, 5};
const int kAbaqusHex2[] = {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7};
const int kAbaqusHex3[] = {0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11, 20, 21, 22, 23, 4, 5, 6, 7, 16, 17, 18, 19};
const int kAbaqusHex4[] = {0, 4, 1, 7, 16, 5, 3, 6, 2, 8, 12, 9, 15, 17, 13, 11, 14, 10};
const int kAbaqusHex5[] = {0, 8, 1, 16, 23, 17, 4, 12, 5, 11, 21, 9, 26, 20, 24, 15, 22, 13, 3, 10, 2, 19, 25, 18, 7, 14, 6};
const int kAbaqusHex6[] = {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7};

const int kCgnsLine1[] = {0, 2, 1};
const int kCgnsPyr1[] = {0, 5, 1, 8, 13, 6, 3, 7, 2, 9, 10, 12, 11, 4};

const int kFemapLine1[] = {0, 2, 1};
const int kFemapWed1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11};
const int kFemapHex1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15};

const int kPamLine1[] = {0, 2, 1};
const int kPamWed1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 9, 10, 11};
const int kPamHex1[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 12, 13, 14, 15};

const int kGmvTet1[] = {0, 2, 1, 3};
const int kGmvPyr1[] = {1, 2, 3, 4, 0};
const int kGmvWed1[] = {3, 4, 5, 0, 1, 2};
const int kGmvHex1[] = {4, 5, 6, 7, 0, 1, 2, 3};

const int kPermasTri1[] = {0, 2, 4, 1, 3, 5};
const int kPermasQuad1[] = {0, 2, 4, 6, 1, 3, 5, 7};
const int kPermasTet1[] = {0, 2, 4, 9, 1, 3, 5, 6, 7, 8};
const int kPermasWed1[] = {0, 2, 4, 9, 11, 13, 1, 3, 5, 10, 12, 14, 6, 7, 8};
const int kPermasWed2[] = {0, 1, 2, 5, 3, 4, 6, 7, 8, 11, 9, 10, 12, 13, 14, 17, 15, 16};
const int kPermasHex1[] = {0, 2, 4, 6, 12, 14, 16, 18, 1, 3, 5, 7, 13, 15, 17, 19, 8, 9, 10, 11};

const int kVtkLegacyLine1[] = {0, 2, 1};
const int kVtkLegacyLine2[] = {0, 2, 3, 1};
const int kVtkLegacyQuad1[] = {0, 1, 3, 2};
const int kVtkLegacyQuad2[] = {0, 4, 1, 7, 8, 5, 3, 6, 2};
const int kVtkLegacyQuad3[] = {0, 4, 1, 3, 7, 2};
const int kVtkLegacyWed1[] = {0, 2, 1, 3, 5, 4};
const int kVtkLegacyWed2[] = {0, 2, 1, 3, 5, 4, 8, 7, 6, 11, 10, 9, 12, 14, 13};
const int kVtkLegacyWed3[] = {0, 2, 1, 3, 5, 4, 8, 7, 6, 11, 10, 9};
const int kVtkLegacyHex1[] = {0, 1, 3, 2, 4, 5, 7, 6};
const int kVtkLegacyHex2[] = {0, 8, 1, 11, 24, 9, 3, 10, 2, 16, 22, 17, 20, 26, 21, 19, 23, 18, 4, 12, 5, 15, 25, 13, 7, 14, 6};

const int kAnsysPoint3[] = {0, 1, 2, 4, 5, 7};
const int kAnsysLine1[] = {0, 2, 1};
const int kAnsysTri3[] = {0, 1, 2, 4, 5, 7};
const int kAnsysQuad4[] = {0, 4, 1, 3, 5, 2};
const int kAnsysTet2[] = {0, 1, 2, 4};
const int kAnsysTet3[] = {0, 1, 2, 4, 8, 9, 11, 16, 17, 18};
const int kAnsysPyr3[] = {0, 1, 2, 3, 4, 8, 9, 10, 11, 16, 17, 18, 19};
const int kAnsysWed2[] = {0, 1, 2, 4, 5, 6};
const int kAnsysWed3[] = {0, 1, 2, 4, 5, 6, 8, 9, 11, 12, 13, 15, 16, 17, 18};
const int kAnsysHex4[] = {0, 1, 2, 3, 8, 9, 10, 11, 4, 5, 6, 7, 12, 13, 14, 15};

const int kMarcQuad2[] = {0, 4, 1, 7, 8, 5, 3, 6, 2};
const int kMarcQuad3[] = {0, 1, 5, 4, 3, 2};
const int kMarcHex1[] = {0, 1, 4, 5, 9, 8, 11, 10, 3, 2, 7, 6};
const int kMarcHex2[] = {0, 8, 1, 16, 24, 17, 4, 12, 5, 11, 20, 9, 23, 25, 21, 15, 22, 13, 3, 10, 2, 19, 26, 18, 7, 14, 6};

// Every kit node takes the format's first node.
const int kZeros[64] = {};

const vdm_ConnMapRow kNastranRows[] = {
    {2, 2, 6, 6, kNastranTri2},
    {3, 2, 9, 9, kNastranQuad2},
    {6, 1, 15, 15, kNastranWed1},
    {7, 1, 20, 20, kNastranHex1},
};

const vdm_ConnMapRow kPatranRows[] = {
    {1, 1, 3, 3, kPatranLine1},
    {1, 2, 4, 4, kPatranLine2},
    {3, 3, 9, 9, kPatranQuad3},
    {3, 4, 16, 16, kPatranQuad4},
    {4, 2, 16, 16, kPatranTet2},
    {6, 1, 15, 15, kPatranWed1},
    {6, 2, 24, 24, kPatranWed2},
    {7, 1, 20, 20, kPatranHex1},
    {7, 2, 32, 32, kPatranHex2},
    {7, 3, 27, 27, kPatranHex3},
    {7, 4, 64, 64, kPatranHex4},
};

const vdm_ConnMapRow kFidapRows[] = {
    {2, 1, 6, 6, kFidapTri1},
    {3, 1, 8, 8, kFidapQuad1},
    {3, 2, 9, 9, kFidapQuad2},
    {4, 1, 10, 10, kFidapTet1},
    {6, 1, 15, 15, kFidapWed1},
    {7, 0, 8, 8, kFidapHex0},
    {7, 1, 20, 20, kFidapHex1},
};

const vdm_ConnMapRow kIdeasRows[] = {
    {2, 1, 6, 6, kIdeasTri1},
    {2, 2, 9, 9, kIdeasTri2},
    {3, 1, 8, 8, kIdeasQuad1},
    {3, 2, 12, 12, kIdeasQuad2},
    {4, 1, 10, 10, kIdeasTet1},
    {4, 2, 10, 10, kIdeasTet2},
    {4, 4, 10, 10, kIdeasTet4},
    {4, 5, 16, 16, kIdeasTet5},
    {5, 1, 13, 13, kIdeasPyr1},
    {5, 2, 21, 21, kIdeasPyr2},
    {6, 1, 15, 15, kIdeasWed1},
    {6, 2, 24, 24, kIdeasWed2},
    {6, 3, 12, 12, kIdeasWed3},
    {6, 4, 18, 18, kIdeasWed4},
    {6, 5, 15, 15, kIdeasWed5},
    {7, 1, 20, 20, kIdeasHex1},
    {7, 2, 32, 32, kIdeasHex2},
    {7, 3, 16, 16, kIdeasHex3},
    {7, 4, 24, 24, kIdeasHex4},
    {7, 5, 20, 20, kIdeasHex5},
};

const vdm_ConnMapRow kAbaqusRows[] = {
    {1, 1, 3, 3, kAbaqusLine1},
    {3, 2, 9, 9, kAbaqusQuad2},
    {3, 3, 6, 6, kAbaqusQuad3},
    {3, 4, 9, 9, kAbaqusQuad4},
    {3, 5, 6, 6, kAbaqusQuad5},
    {6, 2, 9, 9, kAbaqusWed2},
    {6, 3, 18, 18, kAbaqusWed3},
    {6, 4, 18, 18, kAbaqusWed4},
    {6, 5, 9, 9, kAbaqusWed5},
    {7, 2, 12, 12, kAbaqusHex2},
    {7, 3, 24, 24, kAbaqusHex3},
    {7, 4, 18, 18, kAbaqusHex4},
    {7, 5, 27, 27, kAbaqusHex5},
    {7, 6, 12, 12, kAbaqusHex6},
};

const vdm_ConnMapRow kCgnsRows[] = {
    {1, 1, 3, 3, kCgnsLine1},
    {5, 1, 14, 14, kCgnsPyr1},
};

const vdm_ConnMapRow kFemapRows[] = {
    {1, 1, 3, 3, kFemapLine1},
    {6, 1, 15, 15, kFemapWed1},
    {7, 1, 20, 20, kFemapHex1},
};

const vdm_ConnMapRow kPamRows[] = {
    {1, 1, 3, 3, kPamLine1},
    {6, 1, 15, 15, kPamWed1},
    {7, 1, 20, 20, kPamHex1},
};

const vdm_ConnMapRow kGmvRows[] = {
    {4, 1, 4, 4, kGmvTet1},
    {5, 1, 5, 5, kGmvPyr1},
    {6, 1, 6, 6, kGmvWed1},
    {7, 1, 8, 8, kGmvHex1},
};

const vdm_ConnMapRow kPermasRows[] = {
    {2, 1, 6, 6, kPermasTri1},
    {3, 1, 8, 8, kPermasQuad1},
    {4, 1, 10, 10, kPermasTet1},
    {6, 1, 15, 15, kPermasWed1},
    {6, 2, 18, 18, kPermasWed2},
    {7, 1, 20, 20, kPermasHex1},
};

const vdm_ConnMapRow kVtkLegacyRows[] = {
    {1, 1, 3, 3, kVtkLegacyLine1},
    {1, 2, 4, 4, kVtkLegacyLine2},
    {3, 1, 4, 4, kVtkLegacyQuad1},
    {3, 2, 9, 9, kVtkLegacyQuad2},
    {3, 3, 6, 6, kVtkLegacyQuad3},
    {6, 1, 6, 6, kVtkLegacyWed1},
    {6, 2, 15, 15, kVtkLegacyWed2},
    {6, 3, 12, 12, kVtkLegacyWed3},
    {7, 1, 8, 8, kVtkLegacyHex1},
    {7, 2, 27, 27, kVtkLegacyHex2},
};

const vdm_ConnMapRow kAnsysRows[] = {
    {0, 3, 6, 8, kAnsysPoint3},
    {1, 1, 3, 3, kAnsysLine1},
    {2, 3, 6, 8, kAnsysTri3},
    {3, 4, 6, 6, kAnsysQuad4},
    {4, 2, 4, 8, kAnsysTet2},
    {4, 3, 10, 20, kAnsysTet3},
    {5, 3, 13, 20, kAnsysPyr3},
    {6, 2, 6, 8, kAnsysWed2},
    {6, 3, 15, 20, kAnsysWed3},
    {7, 4, 16, 16, kAnsysHex4},
    {3, 2, 64, 1, kZeros},
    {3, 3, 64, 1, kZeros},
    {7, 2, 64, 1, kZeros},
    {7, 3, 64, 1, kZeros},
};

const vdm_ConnMapRow kMarcRows[] = {
    {3, 2, 9, 9, kMarcQuad2},
    {3, 3, 6, 6, kMarcQuad3},
    {7, 1, 12, 12, kMarcHex1},
    {7, 2, 27, 27, kMarcHex2},
};

} // namespace

const vdm_ConnMapFormat vdm_ConnMapFormats[VDM_CONNMAP_NUMFORMATS] = {
    {"Nastran", 4, {10, 18, 33, 34}, 4, kNastranRows},
    {"Patran neutral file", 1, {20, 0, 0, 0}, 11, kPatranRows},
    {"FIDAP neutral file", 1, {19, 0, 0, 0}, 7, kFidapRows},
    {"I-DEAS universal file", 1, {14, 0, 0, 0}, 20, kIdeasRows},
    {"Abaqus", 3, {8, 9, 13, 0}, 14, kAbaqusRows},
    {"CGNS", 1, {26, 0, 0, 0}, 2, kCgnsRows},
    {"FEMAP neutral file", 1, {37, 0, 0, 0}, 3, kFemapRows},
    {"PAM-CRASH Daisy file, PAM-CRASH ERF file, PAM input file", 3, {15, 39, 46, 0}, 3, kPamRows},
    {"GMV", 1, {48, 0, 0, 0}, 4, kGmvRows},
    {"PERMAS", 1, {49, 0, 0, 0}, 6, kPermasRows},
    {"VTK legacy format", 1, {50, 0, 0, 0}, 10, kVtkLegacyRows},
    {"ANSYS", 2, {16, 22, 0, 0}, 14, kAnsysRows},
    {"Marc", 2, {27, 58, 0, 0}, 4, kMarcRows},
};
