#include "httpurl.h"

#include <QUrl>
#include <QtTest>

using namespace Zentrin::Netrove;

class tst_HttpUrl : public QObject {
    Q_OBJECT

private slots:
    void onlyHttpAddressesWithAHostAreFetchable_data();
    void onlyHttpAddressesWithAHostAreFetchable();
    void loggedUrlsKeepNoQueryOrUserInfo_data();
    void loggedUrlsKeepNoQueryOrUserInfo();
};

void tst_HttpUrl::onlyHttpAddressesWithAHostAreFetchable_data() {
    // A requester's base URL, a download's URL and a redirect's target pass this one check: schemes that
    // read local or embedded data, addresses without a host, and ones a strict parse rejects stay out.
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("fetchable");
    QTest::addRow("http") << "http://127.0.0.1:8080/a.png" << true;
    QTest::addRow("https") << "https://pictures.example/a.png" << true;
    QTest::addRow("empty") << "" << false;
    QTest::addRow("no host") << "http://" << false;
    QTest::addRow("relative") << "pictures/a.png" << false;
    QTest::addRow("no scheme") << "127.0.0.1:8080" << false;
    QTest::addRow("ftp") << "ftp://127.0.0.1/a.png" << false;
    QTest::addRow("file") << "file:///etc/hostname" << false;
    QTest::addRow("qrc") << "qrc:/default/close.png" << false;
    QTest::addRow("data") << "data:image/png;base64,iVBORw0KGgo=" << false;
    QTest::addRow("space in the host") << "http://pictures example/a.png" << false;
}

void tst_HttpUrl::onlyHttpAddressesWithAHostAreFetchable() {
    QFETCH(QString, url);
    QFETCH(bool, fetchable);
    QCOMPARE(HttpUrl::isFetchable(QUrl(url, QUrl::StrictMode)), fetchable);
}

void tst_HttpUrl::loggedUrlsKeepNoQueryOrUserInfo_data() {
    // A query or user info may hold a secret; an address that is not fetched shows only its scheme.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("logged");
    QTest::addRow("query, fragment and user info")
        << QStringLiteral("http://user:secret@127.0.0.1:8080/a.png?token=t#f")
        << QStringLiteral("http://127.0.0.1:8080/a.png");
    QTest::addRow("not http(s)") << QStringLiteral("file:///etc/hostname") << QStringLiteral("<file URL>");
    QTest::addRow("no scheme") << QStringLiteral("pictures/a.png") << QStringLiteral("<no URL>");
}

void tst_HttpUrl::loggedUrlsKeepNoQueryOrUserInfo() {
    QFETCH(QString, url);
    QFETCH(QString, logged);
    QCOMPARE(HttpUrl::forLog(QUrl(url, QUrl::StrictMode)), logged);
}

QTEST_APPLESS_MAIN(tst_HttpUrl)

#include "tst_httpurl.moc"
