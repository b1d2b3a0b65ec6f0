// SPDX-License-Identifier: MIT
// The navigation rules without a web engine: the platform's link and form rules, then its
// origins, then what may leave for the desktop.
#include "main/browsing.h"
#include "main/navigationpolicy.h"

#include <QTest>

using NavigationPolicy::Kind;
Q_DECLARE_METATYPE(NavigationPolicy::Kind)

namespace {

const NavigationPolicy::Origins Platform{QStringLiteral("http://school.test:8080/"),
                                         {QStringLiteral("video.trusted.test")}};
const QString Base = Platform.baseUrl;

} // namespace

class TstNavigation : public QObject
{
    Q_OBJECT

private slots:
    void decide_data();
    void decide();
    void origins_data();
    void origins();
    void failures_data();
    void failures();
    void sessionPages_data();
    void sessionPages();
};

void TstNavigation::decide_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("mainFrame");
    QTest::addColumn<QString>("outcome"); // "view", "outside" (and refused) or "refused"
    QTest::addColumn<int>("flag");        // -1: left alone, 0/1: the new subsystem-login flag
    QTest::addColumn<bool>("logged");

    const Kind link = Kind::LinkClicked;
    const Kind form = Kind::FormSubmitted;
    const Kind other = Kind::Other;
    const QString office =
        QStringLiteral("https://view.officeapps.live.com/op/view.aspx?src=x.docx");
    const auto row = [](const char *name, const QString &url, Kind kind) {
        return &(QTest::newRow(name) << url << kind);
    };

    // The platform's own rules, for its own addresses.
    *row("plain-link", Base + "orvane/index", link) << true << "view" << 0 << false;
    *row("link-in-frame-logged", Base + "orvane/index", link) << false << "view" << 0 << true;
    *row("dedeLogin-sets-flag", Base + "dedeLogin?to=exam", link) << true << "view" << 1 << false;
    *row("zariLogin-sets-flag", Base + "zari/zariLogin", link) << true << "view" << 1 << false;
    *row("flag-case-sensitive", Base + "DedeLogin", link) << true << "view" << 0 << false;
    *row("office-viewer", office, link) << true << "outside" << 0 << false;
    *row("notice-upload", Base + "upload/notice/a.pdf", link) << true << "outside" << 0 << false;
    *row("notice-upload-in-query", Base + "x?file=upload/notice", link)
        << true << "outside" << 0 << false;
    *row("notice-upload-upper-case", Base + "UPLOAD/NOTICE/a.pdf", link)
        << true << "view" << 0 << false;
    *row("student-export", Base + "exam/exportStudent.action?id=3", link)
        << true << "outside" << 0 << false;
    *row("student-export-no-query", Base + "exam/exportStudent.action", link)
        << true << "view" << 0 << false;
    *row("import-teacher", Base + "orvane/user/import/teacher", link)
        << true << "outside" << 0 << false;
    *row("import-student", Base + "orvane/user/import/student", link)
        << true << "outside" << 0 << false;
    *row("salary-template", Base + "orvane/oa/salary/exportSalaryTemplate", link)
        << true << "outside" << 0 << false;
    *row("import-with-query-stays", Base + "orvane/user/import/teacher?x=1", link)
        << true << "view" << 0 << false;
    *row("subsystem-link-to-upload", Base + "dedeLogin/upload/notice", link)
        << true << "outside" << 1 << false;
    *row("form-attendance-export", Base + "a/classAttendanceListExport", form)
        << true << "outside" << -1 << true;
    *row("form-student-export-stays", Base + "exam/exportStudent.action?id=3", form)
        << true << "view" << -1 << true;
    *row("script-notice-upload-stays", Base + "upload/notice/a.pdf", other)
        << true << "view" << -1 << false;
    *row("script-dedeLogin-keeps-flag", Base + "dedeLogin", other) << true << "view" << -1 << false;
    // Before: any site could take the main window over, by every route.
    *row("link-elsewhere-to-browser", "http://evil.test/", link) << true << "outside" << 0 << false;
    *row("form-elsewhere-to-browser", "http://evil.test/collect", form)
        << true << "outside" << -1 << true;
    *row("zariLogin-elsewhere", "http://zari.test/zariLogin", link)
        << true << "outside" << 1 << false;
    *row("import-other-base", "http://other.test/orvane/user/import/teacher", link)
        << true << "outside" << 0 << false;
    *row("script-elsewhere-refused", "http://evil.test/", other) << true << "refused" << -1 << true;
    *row("redirect-elsewhere-refused", "https://evil.test/", other)
        << true << "refused" << -1 << true;
    *row("data-url-refused", "data:text/html,<b>x</b>", other) << true << "refused" << -1 << true;
    *row("history-elsewhere-kept", "http://evil.test/", Kind::BackForward)
        << true << "view" << -1 << false;
    *row("reload-elsewhere-kept", "http://evil.test/", Kind::Reload)
        << true << "view" << -1 << false;
    *row("frame-elsewhere-loads", "http://maps.test/embed", other)
        << false << "view" << -1 << false;
    *row("trusted-host-in-view", "https://video.trusted.test/v/1", link)
        << true << "view" << 0 << false;
    *row("about-blank", "about:blank", other) << true << "view" << -1 << false;
    // Before: whatever rule matched, the URL went to the desktop whatever its scheme.
    *row("ssh-notice-refused", "ssh://attacker@127.0.0.1/upload/notice", link)
        << true << "refused" << 0 << true;
    *row("file-notice-refused", "file:///etc/hostname?upload/notice", link)
        << true << "refused" << 0 << true;
    *row("javascript-notice-refused", "javascript:void('upload/notice')", link)
        << true << "refused" << 0 << true;
    *row("mailto-to-mail-client", "mailto:office@school.test", link)
        << true << "outside" << 0 << false;
}

void TstNavigation::decide()
{
    QFETCH(QString, url);
    QFETCH(Kind, kind);
    QFETCH(bool, mainFrame);
    QFETCH(QString, outcome);
    QFETCH(int, flag);
    QFETCH(bool, logged);

    const NavigationPolicy::Decision d =
        NavigationPolicy::decide(QUrl(url, QUrl::TolerantMode), kind, mainFrame, Platform);
    QCOMPARE(d.openOutside, outcome == QLatin1String("outside"));
    QCOMPARE(d.refuse, outcome != QLatin1String("view"));
    QCOMPARE(d.setsSubSystemLogin, flag != -1);
    if (flag != -1)
        QCOMPARE(d.subSystemLogin, flag == 1);
    QCOMPARE(d.logUrl, logged);
}

void TstNavigation::origins_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("platform");

    const QString base = QStringLiteral("http://school.test:8080/");
    QTest::newRow("same-origin") << base << "http://school.test:8080/orvane/main" << true;
    QTest::newRow("upper-case-host") << base << "http://SCHOOL.test:8080/x" << true;
    QTest::newRow("other-port") << base << "http://school.test:9090/" << false;
    QTest::newRow("other-scheme") << base << "https://school.test:8080/" << false;
    QTest::newRow("subdomain") << base << "https://exam.school.test/" << true;
    QTest::newRow("deep-subdomain") << base << "http://a.b.school.test:81/" << true;
    QTest::newRow("look-alike") << base << "http://evilschool.test:8080/" << false;
    QTest::newRow("suffix-as-subdomain") << base << "http://school.test.evil.test/" << false;
    QTest::newRow("user-info-trick") << base << "http://school.test:8080@evil.test/" << false;
    QTest::newRow("subdomain-not-web") << base << "ftp://exam.school.test/" << false;
    QTest::newRow("trusted-host") << base << "http://video.trusted.test/" << true;
    QTest::newRow("trusted-host-subdomain") << base << "http://a.video.trusted.test/" << false;
    QTest::newRow("ip-literal") << "http://127.0.0.1:18080/"
                                << "http://127.0.0.1:18080/x" << true;
    QTest::newRow("ip-literal-other-port") << "http://127.0.0.1:18080/"
                                           << "http://127.0.0.1:18081/" << false;
    QTest::newRow("ip-literal-no-subdomains") << "http://127.0.0.1:18080/"
                                              << "http://1.127.0.0.1:18080/" << false;
    QTest::newRow("default-port") << "https://school.test/"
                                  << "https://school.test:443/x" << true;
}

void TstNavigation::origins()
{
    QFETCH(QString, base);
    QFETCH(QString, url);
    QFETCH(bool, platform);
    const NavigationPolicy::Origins origins{base, {QStringLiteral("video.trusted.test")}};
    QCOMPARE(origins.contains(QUrl(url)), platform);
}

void TstNavigation::failures_data()
{
    QTest::addColumn<int>("error"); // QNetworkReply::NetworkError of our own request for the page
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("failure"); // Browsing::Failure
    QTest::addColumn<QString>("title");
    using F = Browsing::Failure;
    QTest::newRow("refused") << int(QNetworkReply::ConnectionRefusedError) << 0
                             << int(F::Connection) << "无法连接到平台";
    QTest::newRow("no-host") << int(QNetworkReply::HostNotFoundError) << 0 << int(F::Connection)
                             << "无法连接到平台";
    QTest::newRow("http-500") << int(QNetworkReply::InternalServerError) << 500
                              << int(F::HttpStatus) << "平台出错了（错误 500）";
    QTest::newRow("http-404") << int(QNetworkReply::ContentNotFoundError) << 404
                              << int(F::HttpStatus) << "平台出错了（错误 404）";
    QTest::newRow("certificate") << int(QNetworkReply::SslHandshakeFailedError) << 0
                                 << int(F::Certificate)
                                 << "无法验证服务器 campus.example.edu 的证书";
    QTest::newRow("our-deadline") << int(QNetworkReply::OperationCanceledError) << 0
                                  << int(F::Timeout) << "平台没有及时响应";
    QTest::newRow("answered") << int(QNetworkReply::NoError) << 200 << int(F::Other)
                              << "网页没能打开";
}

void TstNavigation::failures()
{
    QFETCH(int, error);
    QFETCH(int, status);
    QFETCH(int, failure);
    QFETCH(QString, title);
    const Browsing::Failure kind = Browsing::classify(QNetworkReply::NetworkError(error), status);
    QCOMPARE(int(kind), failure);
    const Browsing::Message message = Browsing::describe(kind, status, "campus.example.edu");
    QCOMPARE(message.title, title);
    // The page names the host at most: never the address, which holds the token.
    QVERIFY(!message.detail.contains("token") && !message.detail.contains("http"));
    // Retries wait longer each time, never over a minute.
    const QList<int> delays{2, 4, 8, 16, 32, 60, 60};
    for (int attempt = 0; attempt < delays.size(); ++attempt)
        QCOMPARE(Browsing::retryDelaySeconds(attempt), delays.at(attempt));
}

void TstNavigation::sessionPages_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("login");    // the platform's login: the session has ended
    QTest::addColumn<bool>("returnTo"); // may be opened again after a new login
    QTest::newRow("expired") << "http://p.example/orvane/login?expired=1" << true << true;
    QTest::newRow("login") << "http://p.example/orvane/login" << true << true;
    QTest::newRow("register") << "http://p.example/orvane/login?type=register" << false << true;
    QTest::newRow("other-port") << "http://p.example:81/orvane/login" << false << true;
    QTest::newRow("other-host") << "http://q.example/orvane/login" << false << true;
    QTest::newRow("classroom") << "http://p.example/orvane/index?menuId=4" << false << true;
    QTest::newRow("start-page") << "http://p.example/orvane/main?token=T" << false << false;
    QTest::newRow("qr-start") << "http://p.example/orvane/loginMainIndex?userName=u&passWord=p"
                              << false << false;
}

void TstNavigation::sessionPages()
{
    QFETCH(QString, url);
    QFETCH(bool, login);
    QFETCH(bool, returnTo);
    QCOMPARE(Browsing::isPlatformLogin(QUrl(url), "http://p.example/"), login);
    QCOMPARE(Browsing::isPageToReturnTo(QUrl(url)), returnTo);
}

QTEST_GUILESS_MAIN(TstNavigation)
#include "tst_navigation.moc"
