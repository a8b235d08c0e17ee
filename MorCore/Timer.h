#pragma once
// The component layer's stopwatch, started at construction.

namespace mor {

class TimerPrivate;

class Timer
{
public:
    Timer();
    ~Timer();

    // Seconds since construction; 0 without a high-resolution clock.
    double time() const;
    // Seconds since the previous lap (or construction); sets the lap mark to now.
    double lapTime();

private:
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    TimerPrivate* m_private; // never null
};

} // namespace mor
