#include "gui/rig/SoundClip.h"

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <limits>
#include <numbers>

namespace gui_rig {
namespace {

constexpr double kAudibleDbfs = -40.0;
constexpr double kSilentDbfs = -60.0;
constexpr double kMinToneShare = 0.5;
constexpr double kFrequencyTolerance = 0.02;

double MeanSquare(const SoundClip& clip) {
    double sum = 0.0;
    for (const float s : clip.samples) {
        sum += static_cast<double>(s) * s;
    }
    return clip.samples.empty() ? 0.0 : sum / static_cast<double>(clip.samples.size());
}

double Mean(const SoundClip& clip) {
    double sum = 0.0;
    for (const float s : clip.samples) {
        sum += s;
    }
    return clip.samples.empty() ? 0.0 : sum / static_cast<double>(clip.samples.size());
}

}  // namespace

double LevelDbfs(const SoundClip& clip) {
    const double meanSquare = MeanSquare(clip);
    if (meanSquare <= 0.0) {
        return -std::numeric_limits<double>::infinity();
    }
    return 10.0 * std::log10(meanSquare);
}

double ZeroCrossingFrequency(const SoundClip& clip) {
    if (clip.samples.size() < 2 || clip.rate <= 0) {
        return 0.0;
    }
    // A crossing counts once the signal is a quarter of its RMS past the mean on the other
    // side, so that noise riding on a tone does not add crossings of its own. Crossings are
    // counted between the first and the last one, so a clip cut mid-period does not skew the
    // count.
    const double mean = Mean(clip);
    const double band = 0.25 * std::sqrt(std::max(0.0, MeanSquare(clip) - mean * mean));
    long first = -1;
    long last = -1;
    long crossings = 0;
    int side = 0;  // -1 below the band, 1 above it, 0 not yet known
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        const double value = clip.samples[i] - mean;
        const int now = value > band ? 1 : value < -band ? -1 : side;
        if (now != side && side != 0) {
            if (first < 0) {
                first = static_cast<long>(i);
            } else {
                ++crossings;
            }
            last = static_cast<long>(i);
        }
        side = now;
    }
    if (crossings == 0 || last <= first) {
        return 0.0;
    }
    const double seconds = static_cast<double>(last - first) / clip.rate;
    return crossings / (2.0 * seconds);
}

double ToneShare(const SoundClip& clip, double hz) {
    const std::size_t n = clip.samples.size();
    const double meanSquare = MeanSquare(clip);
    if (n < 2 || meanSquare <= 0.0 || clip.rate <= 0) {
        return 0.0;
    }
    const double omega = 2.0 * std::numbers::pi * hz / clip.rate;
    const double coefficient = 2.0 * std::cos(omega);
    double s1 = 0.0;
    double s2 = 0.0;
    double windowSum = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / (n - 1));
        windowSum += w;
        const double s0 = w * clip.samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    // A sine of amplitude A gives power (A/2 * windowSum)^2 and a mean square of A^2/2.
    return 2.0 * power / (meanSquare * windowSum * windowSum);
}

bool CarriesTone(const SoundClip& clip, double hz) {
    return LevelDbfs(clip) > kAudibleDbfs && ToneShare(clip, hz) >= kMinToneShare &&
           std::abs(ZeroCrossingFrequency(clip) - hz) <= kFrequencyTolerance * hz;
}

bool IsSilent(const SoundClip& clip) {
    return LevelDbfs(clip) < kSilentDbfs;
}

std::function<bool(const SoundClip&)> ToneAt(double hz) {
    return [hz](const SoundClip& clip) { return CarriesTone(clip, hz); };
}

std::function<bool(const SoundClip&)> Silence() {
    return [](const SoundClip& clip) { return IsSilent(clip); };
}

std::ostream& operator<<(std::ostream& out, const SoundClip& clip) {
    const std::ios_base::fmtflags flags = out.flags();
    const std::streamsize precision = out.precision();
    out << std::fixed << std::setprecision(1) << LevelDbfs(clip) << " dBFS, "
        << ZeroCrossingFrequency(clip) << " Hz by zero crossings (" << clip.samples.size()
        << " samples at " << clip.rate << " Hz)";
    out.flags(flags);
    out.precision(precision);
    return out;
}

}  // namespace gui_rig
