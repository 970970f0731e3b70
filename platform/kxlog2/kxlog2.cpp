#include "kxlog2.h"

#include "environmentvalue.h"
#include "localtime.h"
#include "rotatinglogfile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <utility>

// A record is one line, for example "2026-12-22 15:33:39.123 [INFO] path/to/file.cpp:42 function - text":
// local time with milliseconds, the level in brackets (DEBUG, INFO, WARNING, ERROR, or LEVEL<n> for an
// unknown one), the source file and line, the function (left out with its space when empty), " - " and the
// text. File, function and text are escaped so that one record can never look like two or hide bytes:
// a backslash as \\, \n \r \t, every other control byte (0x00-0x1F, 0x7F) as \xHH, bytes that are not
// valid UTF-8 as \xHH each, and as \uHHHH (\UHHHHHH past U+FFFF) the Unicode controls that some viewers
// break lines at (U+0080-U+009F, U+2028, U+2029) and every format control (general category Cf: the bidi
// embeddings, overrides and isolates, the marks, joiners and the other invisible ones), which could reorder
// or hide what a line shows. Valid UTF-8 otherwise passes unchanged.

namespace kx {
namespace {

// Calls come from any thread. The lock is recursive so that a sink may itself write a record (which then
// goes to the file only); the sink is called under it, so once setLogSink returns, the old sink is never
// called again.
struct LogState {
    std::recursive_mutex mutex;
    RotatingLogFile file; // not open: standard error
    LogSink sink;

    LogState() {
        std::string initial;
        if (sys::EnvironmentValue::read("KXLOG2_FILE", initial))
            open(initial);
    }

    bool open(const std::string& path) {
        file.close();
        if (path.empty())
            return true;
        std::string why;
        if (file.open(path, why))
            return true;
        std::fprintf(stderr, "KXLog2: cannot open log file %s (%s), writing to standard error\n",
                     path.c_str(), why.c_str());
        return false;
    }
};

// Never destroyed: records may still be written while other static objects are torn down.
LogState& state() {
    static LogState* s = new LogState;
    return *s;
}

const char* levelName(int level) {
    switch (level) {
    case LoglevelDebug:
        return "DEBUG";
    case LoglevelInfo:
        return "INFO";
    case LoglevelWarning:
        return "WARNING";
    case LoglevelError:
        return "ERROR";
    default:
        return nullptr;
    }
}

void appendHexByte(std::string& out, unsigned char byte) {
    static const char digits[] = "0123456789ABCDEF";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
}

void appendCodePointEscape(std::string& out, unsigned int codePoint) {
    char buffer[12];
    if (codePoint > 0xFFFF)
        std::snprintf(buffer, sizeof buffer, "\\U%06X", codePoint);
    else
        std::snprintf(buffer, sizeof buffer, "\\u%04X", codePoint);
    out += buffer;
}

// The code points of general category Cf (format), as of Unicode 15, in ranges.
bool isFormatControl(unsigned int c) {
    static const unsigned int ranges[][2] = {
        {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
        {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x202A, 0x202E},
        {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    };
    for (const auto& range : ranges) {
        if (c < range[0])
            return false;
        if (c <= range[1])
            return true;
    }
    return false;
}

// Length of the valid UTF-8 sequence at text[i] (2 to 4) and its code point, or 0 when it is not valid:
// overlong forms, surrogates and values above U+10FFFF are rejected.
size_t utf8Sequence(const std::string& text, size_t i, unsigned int& codePoint) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = 0;
    unsigned int minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

void appendEscaped(std::string& out, const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            switch (byte) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F)
                    appendHexByte(out, byte);
                else
                    out += static_cast<char>(byte);
            }
            ++i;
            continue;
        }
        unsigned int codePoint = 0;
        const size_t length = utf8Sequence(text, i, codePoint);
        if (length == 0) {
            appendHexByte(out, byte);
            ++i;
        } else if (codePoint <= 0x9F || codePoint == 0x2028 || codePoint == 0x2029 ||
                   isFormatControl(codePoint)) {
            appendCodePointEscape(out, codePoint);
            i += length;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
}

std::string localTimestamp() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    const std::tm local = sys::LocalTime::of(seconds);
    char buffer[40];
    const size_t length = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(buffer + length, sizeof buffer - length, ".%03d", static_cast<int>(millis));
    return buffer;
}

void writeRecord(const char* file, int line, int level, const char* function, const std::string& text) {
    const char* safeFile = file ? file : "";
    const char* safeFunction = function ? function : "";
    const std::string record = formatRecord(safeFile, line, level, safeFunction, text) + '\n';

    LogState& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    if (!s.file.write(record)) {
        std::fwrite(record.data(), 1, record.size(), stderr);
        std::fflush(stderr);
    }
    // A record that the sink itself writes goes to the file only: handing it to the sink again would
    // recurse without end.
    thread_local bool inSink = false;
    if (s.sink && !inSink) {
        inSink = true;
        s.sink(safeFile, line, level, safeFunction, text);
        inSink = false;
    }
}

} // namespace

bool setLogFile(const std::string& path) {
    LogState& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.open(path);
}

void setLogFileLimit(std::size_t maxBytes, int keptFiles) {
    LogState& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.file.setLimit(maxBytes, keptFiles);
}

void setLogSink(LogSink sink) {
    LogState& s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    s.sink = std::move(sink);
}

std::string formatRecord(const char* file, int line, int level, const char* function,
                         const std::string& text) {
    std::string out = localTimestamp();
    out += " [";
    if (const char* name = levelName(level))
        out += name;
    else
        out += "LEVEL" + std::to_string(level);
    out += "] ";
    appendEscaped(out, file ? file : "");
    out += ':';
    out += std::to_string(line);
    if (function && *function) {
        out += ' ';
        appendEscaped(out, function);
    }
    out += " - ";
    appendEscaped(out, text);
    return out;
}

LogStream& LogStream::operator<<(const char* text) {
    buffer += text ? text : "(null)";
    return *this;
}

LogStream& LogStream::operator<<(const std::string& text) {
    buffer += text;
    return *this;
}

LogStream& LogStream::operator<<(int value) {
    buffer += std::to_string(value);
    return *this;
}

LogMessage::LogMessage(const char* file, int line, int level, const char* function)
    : file(file)
    , line(line)
    , level(level)
    , function(function) {}

LogMessage::~LogMessage() {
    // A destructor must not throw; a record that cannot be built (out of memory) is dropped.
    try {
        writeRecord(file, line, level, function, logStream.text());
    } catch (...) {
    }
}

} // namespace kx
