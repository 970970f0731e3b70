#pragma once

#include "rawloopbackserver.h"

#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>

// Keeps a connection open after its answer, and closes it, without a byte of answer, as the next request
// arrives on it: a kept-alive connection the server drops just as the client uses it again. Qt sends such a
// request again by itself most of the time, on a connection of its own; so that what the HTTP library does
// shows, after the first answer this server answers only the first request of a connection that asks for the
// connection to be closed (as the library's own resend does), or none at all (dropAll).
class KeepAliveLoopbackServer {
public:
    // The body of the answer to a request for a path (JSON, status 200).
    using Answer = std::function<std::string(const std::string& path)>;

    KeepAliveLoopbackServer(bool dropAll, Answer answer);

    QString baseUrl() const { return raw.url(QString()); }
    int answered() const { return answers.load(); }
    // How many times a path arrived, answered or dropped.
    int arrivalsOf(const QString& path) const;

private:
    bool respond(const std::string& head, int onConnection, const RawLoopbackServer::Send& send);

    const bool dropAll;
    const Answer answer;
    std::atomic<int> answers{0};
    mutable std::mutex mutex;
    std::map<std::string, int> arrivals;
    // Last: its threads stop before what they use goes.
    RawLoopbackServer raw;
};
