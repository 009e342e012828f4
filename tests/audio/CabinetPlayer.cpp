// A JACK client that plays a known cabinet for the end-to-end tests: it takes
// one port's signal, convolves it with an IR read from a file (raw 32-bit
// floats), and plays it on up to six outputs, each with its own delay and
// gain, connected to the given input ports.
//
//   cabinet_player IR_FILE SOURCE_PORT DELAY:GAIN:DESTINATION_PORT ...
//
// Connects to the server that JACK_DEFAULT_SERVER names, prints "ready" once
// every connection is made, and runs until SIGTERM or SIGINT.

#include <jack/jack.h>

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Output {
    jack_port_t* port = nullptr;
    std::size_t delay = 0;
    float gain = 1.0f;
    std::string destination;
};

struct Cabinet {
    jack_port_t* input = nullptr;
    std::vector<Output> outputs;
    std::vector<float> ir;
    std::vector<float> history;   // input, cyclic
    std::vector<float> convolved; // cabinet output before delay and gain, cyclic
    std::size_t mask = 0;
    std::size_t now = 0;          // absolute sample count
};

int process(jack_nframes_t frames, void* arg)
{
    auto& c = *static_cast<Cabinet*>(arg);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(c.input, frames));
    for (jack_nframes_t j = 0; j < frames; ++j) {
        const std::size_t t = c.now + j;
        c.history[t & c.mask] = in[j];
        float y = 0.0f;
        for (std::size_t i = 0; i < c.ir.size() && i <= t; ++i)
            y += c.ir[i] * c.history[(t - i) & c.mask];
        c.convolved[t & c.mask] = y;
    }
    for (auto& o : c.outputs) {
        auto* out = static_cast<float*>(jack_port_get_buffer(o.port, frames));
        for (jack_nframes_t j = 0; j < frames; ++j) {
            const std::size_t t = c.now + j;
            out[j] = t >= o.delay ? o.gain * c.convolved[(t - o.delay) & c.mask] : 0.0f;
        }
    }
    c.now += frames;
    return 0;
}

bool waitForPort(jack_client_t* client, const std::string& name)
{
    for (int i = 0; i < 1000; ++i) {
        if (jack_port_by_name(client, name.c_str()) != nullptr)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s IR_FILE SOURCE_PORT DELAY:GAIN:DESTINATION ...\n", argv[0]);
        return 2;
    }
    Cabinet cabinet;
    {
        std::ifstream file(argv[1], std::ios::binary);
        float v = 0.0f;
        while (file.read(reinterpret_cast<char*>(&v), sizeof v))
            cabinet.ir.push_back(v);
    }
    if (cabinet.ir.empty()) {
        std::fprintf(stderr, "cabinet_player: no IR in %s\n", argv[1]);
        return 2;
    }
    const std::string source = argv[2];
    std::size_t longest = 0;
    for (int a = 3; a < argc; ++a) {
        const std::string spec = argv[a];
        const auto first = spec.find(':');
        const auto second = spec.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            std::fprintf(stderr, "cabinet_player: bad output %s\n", argv[a]);
            return 2;
        }
        Output o;
        o.delay = std::stoul(spec.substr(0, first));
        o.gain = std::stof(spec.substr(first + 1, second - first - 1));
        o.destination = spec.substr(second + 1);
        longest = std::max(longest, o.delay);
        cabinet.outputs.push_back(o);
    }
    std::size_t size = 1;
    while (size < cabinet.ir.size() + longest + 8192)
        size <<= 1;
    cabinet.history.assign(size, 0.0f);
    cabinet.convolved.assign(size, 0.0f);
    cabinet.mask = size - 1;

    // The signals that end the run wait for sigwait below; JACK's threads
    // inherit the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    jack_status_t status{};
    jack_client_t* client = nullptr;
    for (int i = 0; i < 500 && client == nullptr; ++i) {
        client = jack_client_open("cabinet", JackNoStartServer, &status);
        if (client == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (client == nullptr) {
        std::fprintf(stderr, "cabinet_player: no JACK server (status 0x%x)\n", static_cast<unsigned>(status));
        return 1;
    }
    cabinet.input = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    for (std::size_t k = 0; k < cabinet.outputs.size(); ++k)
        cabinet.outputs[k].port = jack_port_register(client, ("out_" + std::to_string(k + 1)).c_str(),
                                                     JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_set_process_callback(client, process, &cabinet);
    if (jack_activate(client) != 0) {
        std::fprintf(stderr, "cabinet_player: cannot activate\n");
        return 1;
    }
    bool ok = waitForPort(client, source) &&
              jack_connect(client, source.c_str(), jack_port_name(cabinet.input)) == 0;
    for (const auto& o : cabinet.outputs)
        ok = ok && waitForPort(client, o.destination) &&
             jack_connect(client, jack_port_name(o.port), o.destination.c_str()) == 0;
    if (!ok) {
        std::fprintf(stderr, "cabinet_player: cannot connect the ports\n");
        jack_client_close(client);
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    jack_client_close(client);
    return 0;
}
