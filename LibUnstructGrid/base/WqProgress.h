#pragma once
// The progress sink that long operations report to. Nested sub-ranges map a callee's
// 0..100 % into the caller's share of the whole. The base class ignores reports; a
// derived class receives them through SetProgress and SetProgressText.
//
// The static helpers take the (optional) sink first and do nothing for null.

#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqValueTypes.h"

class WqProgress
{
public:
    WqProgress() = default;
    virtual ~WqProgress() = default;

    virtual void SetProgress(int percent);
    // Asked by long operations; the base class never asks them to stop.
    virtual bool IsCancelRequested();
    virtual void SetProgressText(const WqString& text);

    // A percent of the current sub-range as a percent of the whole.
    int MapPercent(int percent) const;
    int GetRangeMin() const { return m_rangeMin; }
    int GetRangeMax() const { return m_rangeMax; }
    int GetDepth() const { return m_depth; }

    static void SetPercent(WqProgress* progress, int percent);
    // done of total steps; total 0 (or a negative done) reports 100 %.
    static void SetStep(WqProgress* progress, int done, int total);
    static void SetText(WqProgress* progress, const WqString& text);
    static void SetTextFormat(WqProgress* progress, const wchar_t* format, ...);
    // Narrows the range to [from, to] % of the current one; returns the saved range
    // ((0, 100) for a null sink) to hand back to EndSubRange.
    static WqIntPair BeginSubRange(WqProgress* progress, int from, int to);
    static WqIntPair BeginSubRangePair(WqProgress* progress, const WqIntPair& range);
    static void EndSubRange(WqProgress* progress, const WqIntPair& saved);

private:
    int m_rangeMin = 0;
    int m_rangeMax = 100;
    int m_depth = 0;
};
