/*
 * Opens Unix-domain stream sockets that are found by a folder and a plain name. Listening and
 * connecting take the same path: build an Address, make a socket, then bind or connect with that
 * address. The Address has to outlive that call, since a long path is resolved through the folder
 * descriptor it holds. Failures come back as -1 with the cause in the error argument.
 */
#include "platform/LocalSocket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvex::platform {

namespace {

std::error_code lastError() { return { errno, std::generic_category() }; }

bool plainName(const std::string& name)
{
    // A slash could lead out of the folder, and an absolute name would replace it altogether in
    // folder / name. A NUL would cut the C string short.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
        && name.find('\0') == std::string::npos;
}

// A socket address for folder/name, and the folder's descriptor when the
// address had to go through it (closed by the destructor).
class Address {
public:
    Address(const std::filesystem::path& folder, const std::string& name, std::error_code& error)
    {
        if (!plainName(name)) {
            error = { EINVAL, std::generic_category() };
            return;
        }
        address_.sun_family = AF_UNIX;
        std::string path = (folder / name).native();
        // One byte is kept for the closing NUL: with Linux's 108-byte sun_path, 107 bytes still go
        // in directly and 108 take the detour.
        if (path.size() >= sizeof address_.sun_path) {
            folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (folderFd_ < 0) {
                error = lastError();
                return;
            }
            // The kernel follows this link to the open folder, so only the name's length still
            // counts: "/proc/self/fd/7/" takes 16 bytes and leaves 91 for the name.
            path = "/proc/self/fd/" + std::to_string(folderFd_) + "/" + name;
            if (path.size() >= sizeof address_.sun_path) {
                error = { ENAMETOOLONG, std::generic_category() };
                return;
            }
        }
        std::memcpy(address_.sun_path, path.c_str(), path.size() + 1);
        ok_ = true;
    }

    ~Address()
    {
        if (folderFd_ >= 0)
            ::close(folderFd_);
    }

    Address(const Address&) = delete;
    Address& operator=(const Address&) = delete;

    bool ok() const { return ok_; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t size() const { return sizeof address_; }

private:
    sockaddr_un address_ {};
    int folderFd_ = -1;
    bool ok_ = false;
};

int newSocket(std::error_code& error)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        error = lastError();
    return fd;
}

} // namespace

int listenLocal(const std::filesystem::path& folder, const std::string& name, bool replaceExisting,
                std::error_code& error)
{
    error.clear();
    Address address(folder, name, error);
    if (!address.ok())
        return -1;
    // The full path will do here, as unlink isn't bound by the socket address limit. A name that
    // is already absent is no failure.
    if (replaceExisting && ::unlink((folder / name).c_str()) != 0 && errno != ENOENT) {
        error = lastError();
        return -1;
    }
    const int fd = newSocket(error);
    if (fd < 0)
        return -1;
    if (::bind(fd, address.get(), address.size()) != 0 || ::listen(fd, 16) != 0) {
        // Read errno before close, which may overwrite it.
        error = lastError();
        ::close(fd);
        return -1;
    }
    return fd;
}

int connectLocal(const std::filesystem::path& folder, const std::string& name, std::error_code& error)
{
    error.clear();
    Address address(folder, name, error);
    if (!address.ok())
        return -1;
    const int fd = newSocket(error);
    if (fd < 0)
        return -1;
    if (::connect(fd, address.get(), address.size()) != 0) {
        error = lastError();
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<uid_t> peerUser(int socket) noexcept
{
    ucred credentials {};
    socklen_t size = sizeof credentials;
    // The kernel recorded these credentials when the connection was set up, so they don't depend
    // on anything the peer sends.
    if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

} // namespace korvex::platform
