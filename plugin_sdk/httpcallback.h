#pragma once

#include <QString>

#include <functional>

namespace Zentrin {
namespace Netrove {

// code 0: the server answered and data is the body of its answer; any other code is a failed exchange.
using HttpCallback = std::function<void(int code, QString data, int)>;

} // namespace Netrove
} // namespace Zentrin
