#include "httpurl.h"

#include <QUrl>

namespace Zentrin {
namespace Netrove {

bool HttpUrl::isFetchable(const QUrl& url) {
    const QString scheme = url.scheme();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QString HttpUrl::forLog(const QUrl& url) {
    if (!isFetchable(url))
        return QStringLiteral("<%1 URL>")
            .arg(url.scheme().isEmpty() ? QStringLiteral("no") : url.scheme().left(16));
    return url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).left(200);
}

} // namespace Netrove
} // namespace Zentrin
