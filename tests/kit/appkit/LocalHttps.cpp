/*
 * Gives tests an HTTPS server on loopback that ordinary clients can reach by host name and verify.
 * enterPrivateNetwork moves the process into its own network and mounts, where only the given CA
 * is trusted and the test hosts point to 127.0.0.1. TestPki makes that CA, a server certificate
 * from it, and a second one from a CA that is not in caPem. LocalServer runs one accepting thread
 * and one thread per connection; they share routes, the TLS context and the request log under one
 * mutex. The namespaces have to be entered before a server starts its threads.
 */
#include "tests/kit/appkit/LocalHttps.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace test {

namespace {

// Reads errno, so it has to be called before another system call can change it.
std::string lastError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writeFile(const char* path, const std::string& text)
{
    // No O_CREAT: this is for files under /proc that the kernel already provides. The text must go
    // out in one write, because an id map accepts only a single one.
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

bool writeNewFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Flushing here brings a late write error into the result. Left to the destructor, it would be
    // lost.
    return static_cast<bool>(out.flush());
}

bool loopbackUp(std::string& why)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = lastError("socket");
        return false;
    }
    ifreq ifr {};
    // The struct is zeroed and one byte is left over, so the name stays terminated.
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
    if (ok) {
        // The current flags are read first and extended, because the second ioctl sets them as a
        // whole.
        ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP | IFF_RUNNING);
        ok = ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
    }
    if (!ok)
        why = lastError("bringing lo up");
    ::close(fd);
    return ok;
}

// ------------------------------------------------------------------- certificates

struct KeyAndCert {
    // Both pointers are owned and freed with the struct, so it must not be copied. The OpenSSL
    // free functions accept null, which covers a struct left half filled when makeCert throws.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    ~KeyAndCert()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// Throws instead of using a gtest check, so a failure ends the TestPki constructor and no
// half-made PKI is handed to a test.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test PKI: ") + what);
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The context tells OpenSSL whose keys to use: "hash" is worked out from the subject's key,
    // "keyid" is copied from the issuer's certificate.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // X509_add_ext stores a copy at the end of the list, so the extension made here is still ours
    // to free.
    check(ext != nullptr && X509_add_ext(cert, ext, -1) == 1, "extension");
    X509_EXTENSION_free(ext);
}

// A CA when `issuer` is null (self-signed), else a server certificate for
// the test hosts signed by it.
void makeCert(KeyAndCert& out, const char* commonName, const KeyAndCert* issuer, long serial)
{
    out.key = EVP_EC_gen("P-256");
    check(out.key != nullptr, "key");
    out.cert = X509_new();
    // The value 2 means X.509 version 3, the version that allows extensions.
    check(out.cert != nullptr && X509_set_version(out.cert, 2) == 1, "certificate");
    ASN1_INTEGER_set(X509_get_serialNumber(out.cert), serial);
    // Valid from an hour ago for seven days from now, so a small difference between clocks does
    // not make it invalid.
    X509_gmtime_adj(X509_getm_notBefore(out.cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(out.cert), 7 * 24 * 3600);
    X509_set_pubkey(out.cert, out.key);
    X509_NAME* name = X509_get_subject_name(out.cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // A self-signed certificate is its own signer. The subject name must be filled in before this
    // point, since the issuer name is then read from the same certificate.
    X509* signer = issuer != nullptr ? issuer->cert : out.cert;
    X509_set_issuer_name(out.cert, X509_get_subject_name(signer));
    // Needs the public key set above. The CA's identifier is in turn what a server certificate
    // refers to, so the CA has to be complete before it signs.
    addExtension(out.cert, signer, NID_subject_key_identifier, "hash");
    if (issuer == nullptr) {
        addExtension(out.cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(out.cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(out.cert, signer, NID_authority_key_identifier, "keyid:always");
        addExtension(out.cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(out.cert, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(out.cert, signer, NID_ext_key_usage, "serverAuth");
        // Clients compare the host with these names. They are written out here, while the hosts
        // file uses kUpdatesHost and kOtherHost, so a change in one place needs the same change in
        // the other.
        addExtension(out.cert, signer, NID_subject_alt_name, "DNS:updates.test,DNS:other.test");
    }
    // Comes last because the signature covers everything set before. X509_sign returns the
    // signature's size, so success is a value above 0.
    check(X509_sign(out.cert, issuer != nullptr ? issuer->key : out.key, EVP_sha256()) > 0, "signing");
}

SSL_CTX* serverContext(const KeyAndCert& server)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    // The context takes its own references to the certificate and key, so the KeyAndCert may go
    // away afterwards.
    check(ctx != nullptr && SSL_CTX_use_certificate(ctx, server.cert) == 1 && SSL_CTX_use_PrivateKey(ctx, server.key) == 1,
          "server context");
    return ctx;
}

std::string pemOf(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // The memory belongs to the BIO and has no terminating zero, so it is copied by length before
    // the BIO is freed.
    std::string pem(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return pem;
}

const char* reasonOf(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    default: return "Status";
    }
}

std::string lower(std::string s)
{
    // tolower is defined only for unsigned char values and EOF, so the bytes are taken as
    // unsigned.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The system's CA folder replaced by one holding only `caPem` as its bundle,
// and the hosts file by one naming the test hosts.
bool trustOnly(const std::string& caPem, std::string& why)
{
    const char* certs = "/etc/ssl/certs";
    // The empty tmpfs hides the system's folder from this mount namespace only. That relies on
    // enterPrivateNetwork having made the mounts private first.
    if (::mount("ferrow-test-ca", certs, "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755,size=1m") != 0) {
        why = lastError("mounting a CA folder of the test's own over /etc/ssl/certs");
        return false;
    }
    // The hosts file is placed in the new tmpfs because a bind mount needs an existing source. The
    // system's own /etc/hosts is covered and not written to.
    const std::string hosts = std::string(certs) + "/hosts";
    if (!writeNewFile(std::string(certs) + "/ca-certificates.crt", caPem)
        || !writeNewFile(hosts, "127.0.0.1 localhost " + std::string(kUpdatesHost) + " " + kOtherHost + "\n")) {
        why = lastError("writing the test's CA bundle and hosts file");
        return false;
    }
    if (::mount(hosts.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) {
        why = lastError("mounting the test's hosts file over /etc/hosts");
        return false;
    }
    return true;
}

} // namespace

// ------------------------------------------------------------------- the namespaces

bool enterPrivateNetwork(const std::string& trustedCaPem, std::string& why)
{
    // Read before unshare: in a new user namespace without a mapping, both ids would show up as
    // the overflow id.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    bool ownUsers = true;
    // The new user namespace gives an ordinary user the rights to mount and to set up the network
    // inside it. The kernel refuses it to a process with several threads.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNET | CLONE_NEWNS) != 0) {
        why = lastError("unshare of new user, network and mount namespaces");
        // Root may be refused user namespaces and still be allowed the others.
        if (uid != 0 || ::unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
            if (uid == 0)
                why += "; " + lastError("unshare of network and mount namespaces as root");
            return false;
        }
        // Root stays in the old user namespace, so there are no ids to map.
        ownUsers = false;
    }
    // The order matters: without privileges, gid_map can be written only after setgroups is
    // denied. For uid 1000 the map reads "0 1000 1", which makes that one user id 0 inside.
    if (ownUsers
        && (!writeFile("/proc/self/setgroups", "deny") || !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))) {
        why = lastError("mapping the user into the new user namespace");
        return false;
    }
    // Must come before trustOnly. With shared mounts, the replaced CA folder and hosts file would
    // spread to the rest of the system.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        why = lastError("making the mounts private");
        return false;
    }
    return loopbackUp(why) && trustOnly(trustedCaPem, why);
}

// ------------------------------------------------------------------- the PKI

TestPki::TestPki()
{
    // These live only as long as the constructor. What is needed later is kept in caPem and in the
    // two contexts.
    KeyAndCert ca;
    KeyAndCert server;
    KeyAndCert otherCa;
    KeyAndCert otherServer;
    makeCert(ca, "Ferrow Test CA", nullptr, 1);
    makeCert(server, kUpdatesHost, &ca, 2);
    // The second server certificate carries the same host names and differs in its CA, so a client
    // that trusts only caPem should refuse it for the issuer alone.
    makeCert(otherCa, "Ferrow Stranger CA", nullptr, 3);
    makeCert(otherServer, kUpdatesHost, &otherCa, 4);
    caPem = pemOf(ca.cert);
    good = serverContext(server);
    stranger = serverContext(otherServer);
}

TestPki::~TestPki()
{
    // LocalServer keeps a plain pointer to a context, so servers should be gone before the PKI is.
    SSL_CTX_free(good);
    SSL_CTX_free(stranger);
}

// ------------------------------------------------------------------- the server

std::string response(int status, const std::string& headers, const std::string& body)
{
    // The extra headers are inserted as they are, so each line in them must end in CRLF.
    std::string r = "HTTP/1.1 " + std::to_string(status) + " " + reasonOf(status) + "\r\nServer: ferrow-test\r\nConnection: close\r\n" + headers;
    const auto h = lower(headers);
    // A length is added only if the caller names neither a length nor a transfer encoding. A test
    // can thus announce a length that does not match the body.
    if (h.find("content-length:") == std::string::npos && h.find("transfer-encoding:") == std::string::npos)
        r += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return r + "\r\n" + body;
}

LocalServer::LocalServer(int port, SSL_CTX* context)
    : tls(context)
{
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // Bound to loopback only, so the server is not reachable from other machines.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
        ::close(listener);
        // A failed start leaves -1 and no accepting thread. The destructor handles both, and
        // nothing is thrown.
        listener = -1;
        return;
    }
    // Started last, when the listener is ready for use by the loop.
    acceptor = std::thread([this] { acceptLoop(); });
}

LocalServer::~LocalServer()
{
    // The accepting thread is joined first because it alone adds to handlers. After that the list
    // can be walked without the lock, and the listener is closed once nobody polls it.
    stop = true;
    if (acceptor.joinable())
        acceptor.join();
    for (auto& t : handlers)
        t.join();
    if (listener >= 0)
        ::close(listener);
}

// The bytes are sent exactly as given, so a route can hold a response() or something malformed. A
// second call for the same path replaces the first.
void LocalServer::route(const std::string& path, std::string rawResponse)
{
    const std::lock_guard g(m);
    routes[path] = std::move(rawResponse);
}

// Such a path wins over a route of the same name. The server sends the given start, perhaps
// nothing, and then holds the connection open.
void LocalServer::silent(const std::string& path, std::string start)
{
    const std::lock_guard g(m);
    silentPaths[path] = std::move(start);
}

// Applies to connections that have not yet picked up their context. Null means plain HTTP.
void LocalServer::useTls(SSL_CTX* context)
{
    const std::lock_guard g(m);
    tls = context;
}

std::vector<std::pair<std::string, std::string>> LocalServer::requests()
{
    const std::lock_guard g(m);
    // Returns a copy made under the lock, so the caller can read it while more requests arrive.
    // Each pair is host, then path.
    return seen;
}

int LocalServer::connections()
{
    const std::lock_guard g(m);
    return accepted;
}

void LocalServer::acceptLoop()
{
    while (!stop) {
        pollfd p { listener, POLLIN, 0 };
        // Waits at most 50 ms, so a stop is noticed soon even when nobody connects.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The new thread may have to wait for this lock, but nothing here waits for the thread, so
        // they cannot block each other.
        const std::lock_guard g(m);
        ++accepted;
        handlers.emplace_back([this, fd] { serve(fd); });
    }
}

void LocalServer::serve(int fd)
{
    // Reads and writes wake every 50 ms, so that the server can stop.
    timeval tick { 0, 50000 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tick, sizeof tick);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tick, sizeof tick);
    SSL_CTX* context = nullptr;
    {
        const std::lock_guard g(m);
        // Copied once, so a later useTls does not change a connection halfway through.
        context = tls;
    }
    SSL* ssl = nullptr;
    if (context != nullptr) {
        ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
    }
    // Tells a time-out, which is tried again, from an end or an error. On a plain socket 0 means
    // the client has closed. Once stop is set nothing is repeated, which lets the destructor join
    // the thread.
    auto retry = [&](int result) {
        if (ssl == nullptr)
            return result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) && !stop;
        const int e = SSL_get_error(ssl, result);
        return (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) && !stop;
    };
    auto receive = [&](char* buffer, int n) {
        for (;;) {
            const int got = ssl != nullptr ? SSL_read(ssl, buffer, n) : static_cast<int>(::recv(fd, buffer, static_cast<std::size_t>(n), 0));
            if (got > 0 || !retry(got))
                return got;
        }
    };
    auto sendAll = [&](const std::string& data) {
        // A send may take only part of the data. On a retry the position has not moved, so
        // SSL_write gets the same bytes again, as OpenSSL requires.
        for (std::size_t at = 0; at < data.size();) {
            const int n = static_cast<int>(data.size() - at);
            const int put = ssl != nullptr ? SSL_write(ssl, data.data() + at, n)
                                           : static_cast<int>(::send(fd, data.data() + at, static_cast<std::size_t>(n), MSG_NOSIGNAL));
            if (put > 0)
                at += static_cast<std::size_t>(put);
            else if (!retry(put))
                return;
        }
    };

    bool handshake = true;
    if (ssl != nullptr) {
        int r = 0;
        while ((r = SSL_accept(ssl)) != 1 && retry(r)) {
        }
        handshake = r == 1;
        // SSL_get_error also looks at the thread's error queue, so old entries must not be left
        // for the calls that follow.
        ERR_clear_error();
    }
    std::string request;
    char buffer[4096];
    // Reads up to the blank line after the headers. A request body is not waited for.
    while (handshake && request.find("\r\n\r\n") == std::string::npos) {
        const int got = receive(buffer, sizeof buffer);
        if (got <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    if (request.find("\r\n\r\n") != std::string::npos) {
        const auto firstSpace = request.find(' ');
        const auto secondSpace = request.find(' ', firstSpace + 1);
        // The text between the first two spaces: "GET /a HTTP/1.1" has them at 3 and 6, which
        // gives "/a".
        const auto path = request.substr(firstSpace + 1, secondSpace - firstSpace - 1);
        std::string host;
        // Lower-casing keeps the length, so the position also fits the original text. The 8
        // skipped characters are the line break and "host: ".
        const auto at = lower(request).find("\r\nhost: ");
        if (at != std::string::npos)
            host = request.substr(at + 8, request.find("\r\n", at + 8) - at - 8);
        std::string answer;
        bool quiet = false;
        {
            // The request is logged before the answer goes out, so a client that has its answer
            // will find itself in requests(). Sending happens after the lock is released, so a
            // slow client does not hold up the others.
            const std::lock_guard g(m);
            seen.emplace_back(host, path);
            const auto it = routes.find(path);
            answer = it != routes.end() ? it->second : response(404, "", "not here");
            if (const auto hush = silentPaths.find(path); hush != silentPaths.end()) {
                quiet = true;
                answer = hush->second;
            }
        }
        sendAll(answer);
        // Reads and discards until the client closes, an error occurs or the server stops.
        while (quiet && receive(buffer, sizeof buffer) > 0) {
        }
    }
    if (ssl != nullptr) {
        SSL_shutdown(ssl);
        // This does not close the socket, which SSL_set_fd leaves to the caller.
        SSL_free(ssl);
    }
    ::close(fd);
}

} // namespace test
