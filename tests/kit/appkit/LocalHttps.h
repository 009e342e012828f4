#pragma once

// A private network for the tests of the real web request: new user, network
// and mount namespaces with only the loopback device, a CA of the test's own
// as the system's CA bundle, a hosts file naming the test hosts, and small
// HTTPS and HTTP servers on 127.0.0.1. Nothing reaches any other network.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace test {

// The test hosts, all on 127.0.0.1.
inline constexpr const char* kUpdatesHost = "updates.test";
inline constexpr const char* kOtherHost = "other.test";

// Enters the namespaces, with `trustedCaPem` as the only CA there. Must run
// before any thread starts. False with the reason when the system refuses.
bool enterPrivateNetwork(const std::string& trustedCaPem, std::string& why);

// The certificates: one CA that the system trusts inside the namespace, one
// that it does not, and a server certificate of each for the test hosts.
class TestPki {
public:
    TestPki();
    ~TestPki();
    const std::string& trustedCaPem() const { return caPem; }
    SSL_CTX* trustedServer() const { return good; }
    SSL_CTX* untrustedServer() const { return stranger; }

private:
    std::string caPem;
    SSL_CTX* good = nullptr;
    SSL_CTX* stranger = nullptr;
};

// A raw HTTP/1.1 response with "Server" first, "Connection: close" and a
// "Content-Length" of the body unless the headers give a framing of their own.
std::string response(int status, const std::string& headers = "", const std::string& body = "");

// Serves one raw response per path, over TLS when it has a context, on
// 127.0.0.1 at its port. A path it does not know gets a 404; a silent path
// gets the start of an answer, or none, and then nothing more. Records every
// request's host and path.
class LocalServer {
public:
    LocalServer(int port, SSL_CTX* tls);
    ~LocalServer();

    void route(const std::string& path, std::string rawResponse);
    void silent(const std::string& path, std::string start = "");
    void useTls(SSL_CTX* tls);
    bool listening() const { return listener >= 0; }

    std::vector<std::pair<std::string, std::string>> requests(); // (host, path)
    int connections();

private:
    void acceptLoop();
    void serve(int fd);

    int listener = -1;
    std::atomic<bool> stop { false };
    std::mutex m;
    SSL_CTX* tls = nullptr;
    std::map<std::string, std::string> routes;
    std::map<std::string, std::string> silentPaths;
    std::vector<std::pair<std::string, std::string>> seen;
    int accepted = 0;
    std::vector<std::thread> handlers;
    std::thread acceptor;
};

} // namespace test
