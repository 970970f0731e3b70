#include "avatararrivals.h"

AvatarArrivals& AvatarArrivals::instance() {
    static AvatarArrivals arrivals;
    return arrivals;
}

void AvatarArrivals::announce(const QString& path) {
    emit sglPictureArrived(path);
}
