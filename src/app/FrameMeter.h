#pragma once

#include <cstdio>
#include <string>

namespace tw {

// The corner readout of the windowed game: frames per second and the CPU time of a frame, each averaged
// over about half a second of real time so that the figures can be read.
class FrameMeter {
public:
    static constexpr double WINDOW_SECONDS = 0.5;

    // One frame: the real seconds since the one before, and the seconds of work it took.
    void Add(double frameSeconds, double cpuSeconds) {
        m_Seconds += frameSeconds;
        m_Cpu += cpuSeconds;
        ++m_Frames;
        if (m_Seconds >= WINDOW_SECONDS) {
            m_Fps = static_cast<double>(m_Frames) / m_Seconds;
            m_CpuMilliseconds = m_Cpu / static_cast<double>(m_Frames) * 1000.0;
            m_Known = true;
            m_Seconds = 0.0;
            m_Cpu = 0.0;
            m_Frames = 0;
        }
    }
    bool Known() const { return m_Known; }
    double Fps() const { return m_Fps; }
    double CpuMilliseconds() const { return m_CpuMilliseconds; }
    // "60 fps  1.25 ms"; dashes until the first half second is in.
    std::string Text() const {
        if (!m_Known) {
            return "-- fps  -- ms";
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.0f fps  %.2f ms", m_Fps, m_CpuMilliseconds);
        return text;
    }

private:
    double m_Seconds = 0.0;
    double m_Cpu = 0.0;
    int m_Frames = 0;
    bool m_Known = false;
    double m_Fps = 0.0;
    double m_CpuMilliseconds = 0.0;
};

} // namespace tw
