#pragma once

// What a recording of the sound server holds, and the measures that tell a tone from silence
// or from noise. Plain arithmetic: the rig's own test checks it on synthetic signals.

#include <functional>
#include <ostream>
#include <vector>

namespace gui_rig {

// Mono samples in [-1, 1] at rate samples a second.
struct SoundClip {
    std::vector<float> samples;
    int rate = 48000;
};

// The root-mean-square level in decibels below full scale (a full-scale sine is -3 dBFS);
// -infinity for digital silence or an empty clip.
double LevelDbfs(const SoundClip& clip);

// The dominant frequency by counting zero crossings (of the signal less its mean, with a band
// against noise): the right answer for one tone, a meaningless one for a mix. 0 when the clip
// never crosses.
double ZeroCrossingFrequency(const SoundClip& clip);

// The share of the clip's power that lies at hz, by a Goertzel filter over a Hann window: about
// 1 for a pure tone at hz (0.7 or more up to half a bin off), about 0 for another tone or for
// white noise.
double ToneShare(const SoundClip& clip, double hz);

// A clip that carries the tone at hz: audible (above -40 dBFS), most of its power at hz, and its
// zero crossings within 2 % of hz.
bool CarriesTone(const SoundClip& clip, double hz);

// Nothing audible: below -60 dBFS.
bool IsSilent(const SoundClip& clip);

// The tests above as predicates, for GuiSession::WaitForSound.
std::function<bool(const SoundClip&)> ToneAt(double hz);
std::function<bool(const SoundClip&)> Silence();

// "-12.0 dBFS, 440.0 Hz by zero crossings", for failure messages.
std::ostream& operator<<(std::ostream& out, const SoundClip& clip);

}  // namespace gui_rig
