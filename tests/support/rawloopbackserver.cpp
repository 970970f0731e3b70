#include "rawloopbackserver.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// How long a read waits before it looks at the stop flag again.
constexpr int pollMs = 50;

size_t declaredLength(const std::string& head) {
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos)
        return 0;
    // 17 is the length of the searched text, line break and colon included; strtoull skips the
    // blanks before the number.
    return size_t(std::strtoull(lower.c_str() + at + 17, nullptr, 10));
}

} // namespace

// This form serves one request per connection: the wrapper returns false, which ends the loop in
// serve().
RawLoopbackServer::RawLoopbackServer(Responder respond)
    : responder([respond = std::move(respond)](const std::string& head, int, const Send& send) {
        respond(head, send);
        return false;
    }) {
    listen();
}

RawLoopbackServer::RawLoopbackServer(KeptAliveResponder respond)
    : responder(std::move(respond)) {
    listen();
}

void RawLoopbackServer::listen() {
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in address is still 0, so the system picks a free one, and getsockname reads it
    // back.
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd, 64) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("raw loopback server: cannot listen on 127.0.0.1");
    boundPort = ntohs(address.sin_port);
    listener = std::thread([this] { acceptLoop(); });
}

RawLoopbackServer::~RawLoopbackServer() {
    stopping = true;
    // Joined first, so that no client or worker is added while the loops below go through them.
    listener.join();
    ::close(listenFd);
    {
        // Unblocks responders in the middle of a write.
        std::lock_guard<std::mutex> lock(mutex);
        for (const int fd : clients)
            ::shutdown(fd, SHUT_RDWR);
    }
    // Outside the lock, since each worker takes the mutex to finish.
    for (std::thread& worker : workers)
        worker.join();
}

QString RawLoopbackServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(boundPort).arg(path);
}

void RawLoopbackServer::acceptLoop() {
    while (!stopping) {
        pollfd wait{listenFd, POLLIN, 0};
        if (::poll(&wait, 1, pollMs) <= 0)
            continue;
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++accepted;
        // Held until the descriptor is listed and its worker stored, so a quick worker cannot try
        // to remove the descriptor before it is there.
        std::lock_guard<std::mutex> lock(mutex);
        clients.push_back(fd);
        workers.emplace_back([this, fd] { serve(fd); });
    }
}

bool RawLoopbackServer::readRequest(int fd, std::string& buffer, std::string& head) {
    // The head, then as much of the body as it declares, so that the client is done sending.
    while (!stopping) {
        const size_t headEnd = buffer.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            // With the blank line found at 100 and a declared length of 20, the request is whole
            // at 124 bytes.
            const size_t whole = headEnd + 4 + declaredLength(buffer.substr(0, headEnd));
            if (buffer.size() >= whole) {
                head = buffer.substr(0, headEnd);
                // Bytes past this request stay in the buffer for the next call, as when a client
                // sends two at once.
                buffer.erase(0, whole);
                return true;
            }
        }
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, pollMs) <= 0)
            continue;
        char bytes[16384];
        const ssize_t got = ::recv(fd, bytes, sizeof bytes, 0);
        if (got <= 0)
            return false;
        buffer.append(bytes, size_t(got));
    }
    return false;
}

RawLoopbackServer::Send RawLoopbackServer::sender(int fd) {
    return [this, fd](const std::string& bytes) {
        // An empty string sends nothing: it discards input until the client closes its side or the
        // connection fails, then returns false.
        while (bytes.empty() && !stopping) {
            pollfd wait{fd, POLLIN, 0};
            if (::poll(&wait, 1, pollMs) <= 0)
                continue;
            char buffer[4096];
            if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
                return false;
        }
        size_t sent = 0;
        while (sent < bytes.size()) {
            if (stopping)
                return false;
            // MSG_NOSIGNAL makes a write to a closed connection return an error, where SIGPIPE
            // would by default end the process. It may take only part of the bytes, hence the
            // loop.
            const ssize_t wrote = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote <= 0)
                return false;
            sent += size_t(wrote);
        }
        return true;
    };
}

void RawLoopbackServer::serve(int fd) {
    const Send send = sender(fd);
    std::string buffer;
    std::string head;
    for (int onConnection = 0; readRequest(fd, buffer, head) && !stopping; ++onConnection) {
        if (!responder(head, onConnection, send))
            break;
    }
    // Closing and unlisting under one lock keeps the destructor from shutting down a descriptor
    // number that has been closed and perhaps reused.
    std::lock_guard<std::mutex> lock(mutex);
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    clients.erase(std::remove(clients.begin(), clients.end(), fd), clients.end());
}
