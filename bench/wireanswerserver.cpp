/*
 * Serves one stored answer to each request for the list route and notes when its last byte was
 * written. The benchmark's thread swaps or drops the answer while the server's threads send it, so
 * the pointer is guarded by a mutex and the bytes it points to are never changed.
 */
#include "wireanswerserver.h"

#include "loopbackserver.h"

#include <algorithm>
#include <chrono>

namespace {

// The server's answer goes out a piece at a time, as a real one's would.
constexpr size_t pieceBytes = 256 * 1024;

} // namespace

WireAnswerServer::WireAnswerServer() {
    server = std::make_unique<LoopbackServer>([this](httplib::Server& http, LoopbackServer&) {
        // As a production server sends: the head and the body's pieces without waiting for the client's
        // delayed acknowledgement of each (40 ms a time on loopback).
        http.set_tcp_nodelay(true);
        http.Post("/quenzo/gappserv/paidMessage/getStickyMessage", [this](const httplib::Request&,
                                                                          httplib::Response& res) {
            // Shared ownership, captured by the provider, keeps these bytes alive until the
            // response is done, even if the answer is replaced or dropped meanwhile.
            const std::shared_ptr<const std::string> bytes = current();
            res.set_content_provider(bytes->size(), "application/json",
                                     [this, bytes](size_t offset, size_t length, httplib::DataSink& sink) {
                                         // The library asks again with a higher offset until all
                                         // is sent: 600 KiB goes out as 256, 256 and 88 KiB.
                                         const size_t piece = std::min(length, pieceBytes);
                                         if (!sink.write(bytes->data() + offset, piece))
                                             return false;
                                         // Stamped after the write has succeeded, and for the
                                         // closing piece only.
                                         if (offset + piece == bytes->size())
                                             writtenNs = steadyNs();
                                         return true;
                                     });
        });
    });
}

// Defined here, where LoopbackServer is a complete type, as unique_ptr needs to delete it.
WireAnswerServer::~WireAnswerServer() = default;

QString WireAnswerServer::baseUrl() const {
    return server->url(QString());
}

void WireAnswerServer::setAnswer(std::string bytes) {
    // The new string is built before the lock is taken, so a large answer does not hold up a
    // request.
    auto next = std::make_shared<const std::string>(std::move(bytes));
    std::lock_guard<std::mutex> lock(mutex);
    answer = std::move(next);
}

void WireAnswerServer::dropAnswer() {
    std::lock_guard<std::mutex> lock(mutex);
    answer.reset();
}

std::shared_ptr<const std::string> WireAnswerServer::current() const {
    std::lock_guard<std::mutex> lock(mutex);
    return answer ? answer : std::make_shared<const std::string>("{}");
}

qint64 WireAnswerServer::steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
