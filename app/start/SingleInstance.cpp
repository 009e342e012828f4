/*
 * Decides whether this process is the first instance and carries a later start's arguments to it.
 * The first instance runs listen() on its own thread, which polls a wake pipe, the listening
 * socket and its clients; a later start calls handOff(), which sends one message, closes its
 * sending side and waits for one byte. Received messages reach the callback through the message
 * thread, never directly from the listening thread. The destructor stops and joins that thread
 * before it closes any descriptor.
 */
#include "app/start/SingleInstance.h"

#include "app/start/Arguments.h"
#include "platform/Folders.h"
#include "platform/LocalSocket.h"
#include "platform/Utf8.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarn {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kAnswer = 'k';
constexpr std::size_t kMaxMessage = 1 << 20;        // far beyond any command line of files
// Shorter than the sender's wait of 15 s for its answer, so a sender the listener drops sees the
// connection close before its own wait runs out.
constexpr auto kClientTime = std::chrono::seconds(10); // a client that says nothing is dropped then
constexpr std::size_t kMaxClients = 16;
constexpr auto kConnectFor = std::chrono::milliseconds(2000);
constexpr auto kConnectPause = std::chrono::milliseconds(50);
constexpr int kAnswerWaitMs = 15000;

// One accepted connection; listen() owns its descriptor and closes it. The deadline is set once,
// on accepting, and is not moved on by data, so a slow sender cannot hold a place for longer.
struct Client
{
    int fd = -1;
    std::string message;
    Clock::time_point deadline;
};

bool sendAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        // A send may take only part of the data, so the loop goes on from `done`. MSG_NOSIGNAL
        // turns a closed peer into an error return, where SIGPIPE would end the process.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads what the client has sent so far. True when its message is complete
// (it closed its side); `broken` when it failed or sent too much.
bool readFrom(Client& client, bool& broken)
{
    char buffer[65536];
    // Reads until the socket is drained. The descriptor must be non-blocking, as accept4 makes it,
    // or one quiet client would hold up the whole listening thread.
    for (;;) {
        const ssize_t n = ::read(client.fd, buffer, sizeof buffer);
        if (n > 0) {
            client.message.append(buffer, static_cast<std::size_t>(n));
            if (client.message.size() > kMaxMessage) {
                broken = true;
                return false;
            }
            continue;
        }
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        // Nothing more to read for now is no failure: both results are false then, and the client
        // stays for the next poll.
        broken = errno != EAGAIN && errno != EWOULDBLOCK;
        return false;
    }
}

} // namespace

namespace detail {

std::string encodeHandOff(const HandOff& handOff)
{
    std::string message = handOff.workingDirectory;
    message.push_back('\0');
    for (const auto& argument : handOff.arguments) {
        message += argument;
        message.push_back('\0');
    }
    return message;
}

std::optional<HandOff> decodeHandOff(const std::string& message)
{
    // The closing NUL guarantees that each find below succeeds and that there is at least one
    // field. "/home", NUL, "a", NUL gives the fields "/home" and "a"; a lone NUL gives one empty
    // field, which is refused as a working directory.
    if (message.empty() || message.back() != '\0')
        return std::nullopt;
    std::vector<std::string> fields;
    for (std::size_t start = 0; start < message.size();) {
        const std::size_t end = message.find('\0', start);
        fields.push_back(message.substr(start, end - start));
        start = end + 1;
    }
    HandOff handOff;
    handOff.workingDirectory = fields.front();
    if (handOff.workingDirectory.empty() || handOff.workingDirectory.front() != '/'
        || !korvex::platform::utf8CodePoints(handOff.workingDirectory))
        return std::nullopt;
    for (std::size_t i = 1; i < fields.size(); ++i)
        if (korvex::platform::utf8CodePoints(fields[i]))
            handOff.arguments.push_back(std::move(fields[i]));
    return handOff;
}

} // namespace detail

SingleInstance::SingleInstance(std::function<void(const HandOff&)> received)
    : lock_(kLockName)
    , folder_(korvex::platform::lockFolder())
{
    // Three outcomes: held elsewhere makes this the second instance, held here the first, and
    // neither leaves the role at unguarded.
    if (lock_.state() == korvex::platform::NamedLock::State::heldElsewhere) {
        role_ = Role::second;
        return;
    }
    if (!lock_.held())
        return;
    role_ = Role::first;
    // Holding the lock, whatever stands at the socket's name was left by an
    // instance that ended without removing it.
    std::error_code error;
    // The role is already first at this point. If listening fails, the process stays the first
    // instance without a thread, and a later start's handOff() returns false.
    listener_ = korvex::platform::listenLocal(folder_, kSocketName, true, error);
    if (listener_ < 0)
        return;
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0 || ::fcntl(listener_, F_SETFL, O_NONBLOCK) != 0) {
        ::close(listener_);
        listener_ = -1;
        return;
    }
    // Must be set before the thread starts, since listen() takes its weak pointer from it.
    received_ = std::make_shared<std::function<void(const HandOff&)>>(std::move(received));
    thread_ = std::thread([this] { listen(); });
}

SingleInstance::~SingleInstance()
{
    // The thread exists only if the whole setup succeeded. The byte in the pipe ends its poll,
    // which may otherwise wait without limit.
    if (thread_.joinable()) {
        const char stop = 's';
        (void)::write(wake_[1], &stop, 1);
        thread_.join();
    }
    // Calls already posted but not yet run hold only a weak pointer; from here on they find it
    // empty and do nothing.
    received_.reset();
    if (listener_ >= 0) {
        ::close(listener_);
        ::unlink((folder_ / kSocketName).c_str()); // still under the lock
    }
    for (const int fd : wake_)
        if (fd >= 0)
            ::close(fd);
}

void SingleInstance::listen()
{
    const std::weak_ptr<std::function<void(const HandOff&)>> target = received_;
    const uid_t self = ::geteuid();
    std::vector<Client> clients;
    std::vector<pollfd> polled;
    for (;;) {
        // The order is relied on below: entry 0 is the wake pipe, 1 the listener, and 2 + i is
        // client i. With 16 clients the listener is polled for no events, so waiting connections
        // do not make the loop spin.
        polled.assign({ { wake_[0], POLLIN, 0 },
                        { listener_, static_cast<short>(clients.size() < kMaxClients ? POLLIN : 0), 0 } });
        for (const auto& client : clients)
            polled.push_back({ client.fd, POLLIN, 0 });
        // Without clients the poll waits for as long as it takes; otherwise it wakes for the
        // earliest deadline. The cast to milliseconds cuts off the fraction, so one is added: 4.6
        // ms left waits 5 ms, not 4, which would wake too early. A deadline already past gives 0.
        int timeout = -1;
        if (!clients.empty()) {
            const auto first = std::min_element(clients.begin(), clients.end(), [](const Client& a, const Client& b) {
                return a.deadline < b.deadline;
            })->deadline;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left + 1, 0, 60000));
        }
        if (::poll(polled.data(), polled.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (polled[0].revents != 0)
            break;

        const auto now = Clock::now();
        // Backwards, so that erasing client i moves only clients already handled, and 2 + i still
        // matches for the rest. New clients are accepted after this loop because they have no
        // entry in `polled` yet.
        for (std::size_t i = clients.size(); i-- > 0;) {
            Client& client = clients[i];
            bool complete = false;
            bool broken = false;
            if (polled[2 + i].revents != 0)
                complete = readFrom(client, broken);
            if (complete) {
                // The answer means that the message was read and its call posted, not that the
                // callback has run. A message that does not decode gets no answer, only the close,
                // which the sender takes as a refusal.
                if (auto handOff = detail::decodeHandOff(client.message)) {
                    juce::MessageManager::callAsync([target, handOff = std::move(*handOff)] {
                        if (auto call = target.lock())
                            (*call)(handOff);
                    });
                    (void)::send(client.fd, &kAnswer, 1, MSG_NOSIGNAL);
                }
            }
            if (complete || broken || now >= client.deadline) {
                ::close(client.fd);
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }

        if ((polled[1].revents & POLLIN) != 0) {
            // Takes all waiting connections up to the limit; accept4 fails once none is left, as
            // the listener is non-blocking.
            while (clients.size() < kMaxClients) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                // Only a process running as this one's effective user is heard; others are closed
                // before anything is read from them.
                if (korvex::platform::peerUser(fd) != self) {
                    ::close(fd);
                    continue;
                }
                clients.push_back({ fd, {}, now + kClientTime });
            }
        }
    }
    for (const auto& client : clients)
        ::close(client.fd);
}

bool SingleInstance::handOff(const std::vector<std::string>& arguments)
{
    const std::string here = workingDirectory();
    // The receiver refuses a message whose directory is not absolute, so "/" stands in for an
    // unknown one. Only absolute arguments are sent with it, and those do not use the directory.
    HandOff message { here.empty() ? std::string(1, '/') : here, {} };
    for (const auto& argument : arguments)
        // Without a known working directory a relative name could only be
        // taken from the wrong folder.
        if (!here.empty() || (!argument.empty() && argument.front() == '/'))
            message.arguments.push_back(argument);

    const auto folder = korvex::platform::lockFolder();
    // The time is checked after each attempt, so there is at least one, then others 50 ms apart
    // until 2 s have passed.
    const auto giveUp = Clock::now() + kConnectFor;
    int fd = -1;
    for (;;) {
        std::error_code error;
        fd = korvex::platform::connectLocal(folder, kSocketName, error);
        if (fd >= 0 || Clock::now() >= giveUp)
            break;
        std::this_thread::sleep_for(kConnectPause);
    }
    if (fd < 0)
        return false;
    bool taken = false;
    // Closing the sending side is what marks the message as complete: the receiver's read then
    // returns 0. The other direction stays open for the answer.
    if (sendAll(fd, detail::encodeHandOff(message)) && ::shutdown(fd, SHUT_WR) == 0) {
        pollfd answer { fd, POLLIN, 0 };
        char byte = 0;
        // A timeout, an error, a close without a byte and a different byte all count as not taken.
        taken = ::poll(&answer, 1, kAnswerWaitMs) == 1 && ::read(fd, &byte, 1) == 1 && byte == kAnswer;
    }
    ::close(fd);
    return taken;
}

} // namespace tarn
