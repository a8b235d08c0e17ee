#pragma once
// A stopwatch over the high-resolution clock.
#include "LibCore/gznObject.h"

#include <cstdint>
#include <memory>

namespace gzn {

class Timer : public Object {
public:
    Timer();
    ~Timer() override;

    // Starts measuring again from now (also the lap mark).
    void restart();
    // Seconds since the start.
    double time() const;
    // Seconds since the last lap mark (or the start); the mark then moves to now.
    double lapTime();

private:
    struct TimerState {
        std::int64_t frequency;
        std::int64_t startCount;
        std::int64_t lapCount;
    };
    std::unique_ptr<TimerState> m_timerState;
};

} // namespace gzn
