#include "gui/rig/SoundServer.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "support/TestSupport.h"

namespace gui_rig {
namespace {

constexpr const char* kSink = "rig_sink";
constexpr int kRecordRate = 48000;
// Read in small pieces: a stream's first read may otherwise wait for one large fragment.
constexpr std::size_t kReadSamples = 960;

struct SimpleDeleter {
    void operator()(pa_simple* stream) const { pa_simple_free(stream); }
};
using SimpleStream = std::unique_ptr<pa_simple, SimpleDeleter>;

SimpleStream OpenMonitor(const std::string& address, int* error) {
    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, kRecordRate, 1};
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize = static_cast<std::uint32_t>(kReadSamples * sizeof(float));
    const std::string monitor = std::string(kSink) + ".monitor";
    return SimpleStream(pa_simple_new(address.c_str(), "gui-rig", PA_STREAM_RECORD, monitor.c_str(),
                                      "sink monitor", &format, nullptr, &attributes, error));
}

}  // namespace

SoundServerStart PrepareSoundServer(const std::string& folder,
                                    const std::vector<std::string>& extraEnv) {
    const std::string socket = folder + "/native";
    // The sink plays at the rate the monitor is read at, so nothing is resampled on the way.
    // No cookie: the folder is the test user's alone, and so is the socket in it.
    const std::string sink = kSink;
    testing_support::WriteFile(folder + "/server.pa",
                               "load-module module-native-protocol-unix socket=" + socket +
                                   " auth-anonymous=1\n" +
                                   "load-module module-null-sink sink_name=" + sink +
                                   " rate=48000 channels=2\n" + "set-default-sink " + sink + "\n");
    SoundServerStart start;
    start.address = "unix:" + socket;
    // -n: no default script; --exit-idle-time=-1: the server stays while no client is
    // connected; shared memory off, so a client of another session can never map ours. Only
    // errors are logged: running as root and finding no cookie or bus are expected here.
    start.argv = {"pulseaudio",
                  "-n",
                  "-F",
                  folder + "/server.pa",
                  "--daemonize=no",
                  "--system=no",
                  "--use-pid-file=no",
                  "--exit-idle-time=-1",
                  "--realtime=no",
                  "--high-priority=no",
                  "--disable-shm=yes",
                  "--log-target=stderr",
                  "--log-level=error"};
    // Its own home and runtime folders, and a bus that does not exist: the server finds no
    // cookie, configuration or state of the user's, and starts no bus of its own through X11.
    start.env = {"PATH=/usr/bin:/bin",
                 "LC_ALL=C",
                 "HOME=" + folder,
                 "XDG_CONFIG_HOME=" + folder + "/config",
                 "XDG_RUNTIME_DIR=" + folder,
                 "PULSE_RUNTIME_PATH=" + folder,
                 "PULSE_STATE_PATH=" + folder + "/state",
                 "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/no-bus"};
    start.env.insert(start.env.end(), extraEnv.begin(), extraEnv.end());
    return start;
}

void WriteSoundClientConfig(const std::string& path) {
    testing_support::WriteFile(path, "autospawn = no\n");
}

bool SoundServerAccepts(const std::string& address) {
    int error = 0;
    return OpenMonitor(address, &error) != nullptr;
}

SoundClip RecordSink(const std::string& address, std::chrono::milliseconds duration) {
    int error = 0;
    SimpleStream stream = OpenMonitor(address, &error);
    if (!stream) {
        throw std::runtime_error("cannot record the sound server's sink at " + address + ": " +
                                 pa_strerror(error));
    }
    SoundClip clip;
    clip.rate = kRecordRate;
    const std::size_t wanted =
        static_cast<std::size_t>(duration.count()) * static_cast<std::size_t>(kRecordRate) / 1000;
    clip.samples.resize(wanted);
    for (std::size_t at = 0; at < wanted; at += kReadSamples) {
        const std::size_t count = std::min(kReadSamples, wanted - at);
        if (pa_simple_read(stream.get(), clip.samples.data() + at, count * sizeof(float), &error) <
            0) {
            throw std::runtime_error(std::string("recording the sink failed: ") +
                                     pa_strerror(error));
        }
    }
    return clip;
}

}  // namespace gui_rig
