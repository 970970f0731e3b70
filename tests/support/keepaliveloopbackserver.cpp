/*
 * Decides request by request whether to answer or to drop the connection without a byte. respond()
 * is called from the raw server's threads, so the mutex guards the arrival map and the answer
 * count is atomic; its return value tells the raw server whether to read another request from that
 * connection.
 */
#include "keepaliveloopbackserver.h"

#include <cctype>
#include <utility>

namespace {

bool asksForClose(const std::string& head) {
    std::string lower = head;
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("\r\nconnection: close") != std::string::npos;
}

std::string pathOf(const std::string& head) {
    // For "GET /a HTTP/1.1" from is 4 and the length 2, which gives "/a".
    const size_t from = head.find(' ') + 1;
    return head.substr(from, head.find(' ', from) - from);
}

} // namespace

KeepAliveLoopbackServer::KeepAliveLoopbackServer(bool dropAll, Answer answer)
    : dropAll(dropAll)
    , answer(std::move(answer))
    , raw([this](const std::string& head, int onConnection, const RawLoopbackServer::Send& send) {
        return respond(head, onConnection, send);
    }) {}

int KeepAliveLoopbackServer::arrivalsOf(const QString& path) const {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = arrivals.find(path.toStdString());
    return it == arrivals.end() ? 0 : it->second;
}

bool KeepAliveLoopbackServer::respond(const std::string& head, int onConnection,
                                      const RawLoopbackServer::Send& send) {
    const std::string path = pathOf(head);
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++arrivals[path];
    }
    const bool close = asksForClose(head);
    // While nothing has been answered, any request gets through, even with dropAll.
    if (answers.load() > 0 && (dropAll || onConnection > 0 || !close))
        return false;
    const std::string body = answer(path);
    const std::string bytes = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(body.size()) +
                              "\r\nConnection: " + (close ? "close" : "keep-alive") + "\r\n\r\n" + body;
    // Only a complete send counts, so a failed first answer leaves the next request to be
    // answered.
    if (send(bytes))
        ++answers;
    return !close;
}
