#pragma once
// Small bookkeeping value types of the grid library: the result identifier, int and
// double pairs, the min/max range of result statistics and integer utilities.

struct WqResultID
{
    int resultId = -1;   // -1: none
    int sectionId = -1;  // -1: none

    WqResultID() = default;
    WqResultID(int id, int section) : resultId(id), sectionId(section) {}

    void Set(int id, int section)
    {
        resultId = id;
        sectionId = section;
    }
    void SetUndefined() { Set(-1, -1); }
    bool IsUndefined() const { return resultId == -1 && sectionId == -1; }

    bool operator==(const WqResultID& o) const { return resultId == o.resultId && sectionId == o.sectionId; }
    bool operator!=(const WqResultID& o) const { return !(*this == o); }
    // By result id, then section id: the key order of maps of results.
    bool operator<(const WqResultID& o) const
    {
        return resultId != o.resultId ? resultId < o.resultId : sectionId < o.sectionId;
    }
};

// The undefined result id (-1, -1).
extern const WqResultID WqUndefinedResultID;

// A pair of ints, typically (first, last) or (x, y) / (width, height).
struct WqIntPair
{
    int first = 0;
    int second = 0;

    WqIntPair() = default;
    WqIntPair(int a, int b) : first(a), second(b) {}

    void Set(int a, int b)
    {
        first = a;
        second = b;
    }
    int GetSize() const { return second - first; }
    bool IsZero() const { return first == 0 && second == 0; }
    bool operator==(const WqIntPair& o) const { return first == o.first && second == o.second; }
    bool operator!=(const WqIntPair& o) const { return !(*this == o); }
    bool operator<(const WqIntPair& o) const { return first != o.first ? first < o.first : second < o.second; }
};

struct WqDoublePair
{
    double first = 0.0;
    double second = 0.0;

    WqDoublePair() = default;
    WqDoublePair(double a, double b) : first(a), second(b) {}
};

// A value range with the positions of its extremes. A reset range is invalid.
struct WqRange
{
    double min = 1e300;
    double max = -1e300;
    int minIndex = -1;
    int maxIndex = -1;

    WqRange() = default;
    void Reset();
    void ResetValues();
    // With skipUndefined, a value above 1e308 is ignored (false). True when min or max changed.
    bool Update(double value, int index, bool skipUndefined);
    bool IsInvalid(bool checkUndefined) const;
};

// Clamps value into [low, high]; true when it changed.
bool WqClamp(int& value, int low, int high);
inline bool WqIsInRange(int value, int low, int high)
{
    return low <= value && value <= high;
}
inline void WqSwap(int& a, int& b)
{
    int t = a;
    a = b;
    b = t;
}

// Colour of three floats in [0, 1] to three bytes (x 255, rounded to one decimal
// half away from zero, integer part kept).
void WqColor3fToUbyte(const float rgb[3], unsigned char out[3]);
