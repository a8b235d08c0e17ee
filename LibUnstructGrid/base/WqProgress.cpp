/*
 * Maps nested progress sub-ranges onto the whole 0..100 scale and forwards reports to the virtual
 * sink methods, which the base class leaves empty.
 */
#include "LibUnstructGrid/base/WqProgress.h"

#include <climits>

void WqProgress::SetProgress(int) {}

bool WqProgress::IsCancelRequested()
{
    return false;
}

void WqProgress::SetProgressText(const WqString&) {}

int WqProgress::MapPercent(int percent) const
{
    if (m_rangeMin == 0 && m_rangeMax == 100)
        return percent;
    const float span = static_cast<float>(m_rangeMax - m_rangeMin);
    // Adding 0.5 before truncating rounds the result. For example, with range 20..60 and percent
    // 50, 40 × 0.5 + 0.5 = 20.5, which gives 20, plus 20 = 40.
    const float mapped = span * (static_cast<float>(percent) / 100.0f) + 0.5f;
    return static_cast<int>(mapped) + m_rangeMin;
}

void WqProgress::SetPercent(WqProgress* progress, int percent)
{
    if (progress)
        progress->SetProgress(progress->MapPercent(percent));
}

void WqProgress::SetStep(WqProgress* progress, int done, int total)
{
    if (!progress)
        return;
    // The multiplication is done in 64 bits so that a done near INT_MAX cannot overflow. For
    // example, 3 of 4 gives 300/4 = 75.
    const long long scaled = static_cast<long long>(done) * 100;
    long long percent = 100;
    if (total != 0 && scaled >= 0)
        percent = scaled / total;
    if (percent > INT_MAX)
        percent = INT_MAX;
    if (percent < INT_MIN)
        percent = INT_MIN;
    SetPercent(progress, static_cast<int>(percent));
}

void WqProgress::SetText(WqProgress* progress, const WqString& text)
{
    if (progress)
        progress->SetProgressText(text);
}

void WqProgress::SetTextFormat(WqProgress* progress, const wchar_t* format, ...)
{
    if (!progress)
        return;
    va_list args;
    va_start(args, format);
    WqString text = WqString::FromFormatV(format, args);
    va_end(args);
    progress->SetProgressText(text);
}

WqIntPair WqProgress::BeginSubRange(WqProgress* progress, int from, int to)
{
    if (!progress)
        return WqIntPair(0, 100);
    const WqIntPair saved(progress->m_rangeMin, progress->m_rangeMax);
    // Both ends are mapped through the current range before it is replaced, so nesting composes:
    // inside 20..60, (0, 50) becomes 20..40.
    const int newMin = progress->MapPercent(from);
    const int newMax = progress->MapPercent(to);
    progress->m_rangeMin = newMin;
    progress->m_rangeMax = newMax;
    // Callers must pass each returned pair to EndSubRange in reverse order of the Begin calls, so
    // that each restore puts back the enclosing range.
    ++progress->m_depth;
    return saved;
}

WqIntPair WqProgress::BeginSubRangePair(WqProgress* progress, const WqIntPair& range)
{
    return BeginSubRange(progress, range.first, range.second);
}

void WqProgress::EndSubRange(WqProgress* progress, const WqIntPair& saved)
{
    if (!progress)
        return;
    progress->m_rangeMin = saved.first;
    progress->m_rangeMax = saved.second;
    --progress->m_depth;
}
